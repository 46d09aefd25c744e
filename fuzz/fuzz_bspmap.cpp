// Feeds arbitrary bytes to the BSP map reader: it must accept or refuse them
// without a crash, a hang or an out-of-bounds access.
#include <cstddef>
#include <cstdint>

#include "tools/bspconv/BspConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CBspConverter converter(nullptr);
    if (converter.OpenBspMemory(data, size, "fuzz")) {
        // Touch what a conversion reads first.
        volatile std::size_t names = 0;
        for (const std::string& name : converter.ShaderNames())
            names = names + name.size();
        (void)converter.FindModelAt(D3DXVECTOR3(0, 0, 0));
    }
    return 0;
}
