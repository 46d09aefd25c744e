// Zip archives without a password.
#include "fuzz/ZipFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ReadZip(data, size, nullptr);
    return 0;
}
