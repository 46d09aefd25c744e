// The zip targets' one body: an archive in memory, every item listed, found
// by name and unpacked to memory in pieces.
#pragma once

#include "media/Zip.h"

#include <cstdint>
#include <vector>

namespace fuzz {

inline void ReadZip(const uint8_t* data, size_t size, const char* password)
{
    ZipHandle* zip = OpenZipMemory(data, static_cast<DWORD>(size), password);
    if (!zip)
        return;
    ZipItemInfo info{};
    if (GetZipItem(zip, -1, &info) == ZR_OK) {
        const int count = info.index;
        std::vector<BYTE> buffer(16384);
        for (int i = 0; i < count && i < 64; ++i) {
            if (GetZipItem(zip, i, &info) != ZR_OK)
                continue;
            int found = -1;
            FindZipItem(zip, info.name, true, &found, &info);
            // Bounded: a small archive may unpack to far more than it holds.
            for (int piece = 0; piece < 4096; ++piece) {
                if (UnzipItemToMemory(zip, i, buffer.data(), static_cast<DWORD>(buffer.size())) != ZR_MORE)
                    break;
            }
        }
    }
    CloseZip(zip);
}

} // namespace fuzz
