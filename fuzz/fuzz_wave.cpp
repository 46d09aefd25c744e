// WAVE files opened for reading, then read to the end.
#include "framework/WaveFile.h"
#include "fuzz/FuzzSupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile("sound.wav", data, size);
    CWaveFile wave;
    if (FAILED(wave.Open(path.c_str(), nullptr, WAVEFILE_READ)))
        return 0;
    std::vector<BYTE> buffer(4096);
    // Two passes read the file to its end, the second after Rewind, so rewinding and reading again
    // are both exercised.
    for (int pass = 0; pass < 2; ++pass) {
        DWORD read = 0;
        // The loop ends on a failed read or a read of zero bytes, which is how the end of the data
        // shows.
        while (SUCCEEDED(wave.Read(buffer.data(), static_cast<DWORD>(buffer.size()), &read)) && read > 0) {
        }
        wave.Rewind();
    }
    return 0;
}
