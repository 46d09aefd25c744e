// Zip archives with encrypted items (the seeds' password is "fuzz").
#include "fuzz/ZipFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ReadZip(data, size, "fuzz");
    return 0;
}
