/*
 * Opens the shader source only to check that it reads, then reports E_NOTIMPL, with a fixed reason
 * in the error buffer when one is asked for.
 */
#include "platform/d3dx8/d3dx8shader.h"

#include "platform/win32/path.h"

#include <cstdio>
#include <cstring>

HRESULT D3DXAssembleShaderFromFileA(LPCSTR srcFile, DWORD /*flags*/, LPD3DXBUFFER* constants,
                                    LPD3DXBUFFER* compiledShader, LPD3DXBUFFER* compilationErrors)
{
    // Nulled first so every early return leaves no stale outputs.
    for (LPD3DXBUFFER* out : {constants, compiledShader, compilationErrors}) {
        if (out)
            *out = nullptr;
    }
    if (!srcFile || !compiledShader)
        return D3DERR_INVALIDCALL;
    std::FILE* file = OpenGameFile(srcFile, "rb");
    if (!file)
        return D3DXERR_INVALIDDATA;
    std::fclose(file);
    if (compilationErrors) {
        // sizeof counts the terminating null, so the buffer holds a whole C string.
        static const char kReason[] = "no shader assembler: the device has the fixed-function pipeline only\n";
        if (SUCCEEDED(D3DXCreateBuffer(sizeof(kReason), compilationErrors)))
            std::memcpy((*compilationErrors)->GetBufferPointer(), kReason, sizeof(kReason));
    }
    return E_NOTIMPL;
}
