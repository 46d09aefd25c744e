// Shader assembly. The devices run the fixed-function pipeline only (their
// caps report no shader version), so nothing is assembled: a source that
// reads gives E_NOTIMPL with the reason in the error buffer (when one is
// asked for); a source that cannot be read gives D3DXERR_INVALIDDATA. The
// output pointers are set to null.
#pragma once

#include "platform/d3dx8/d3dx8err.h"
#include "platform/d3dx8/d3dx8mesh.h"

// Game paths ('\' separators, case-insensitive fallback).
HRESULT D3DXAssembleShaderFromFileA(LPCSTR srcFile, DWORD flags, LPD3DXBUFFER* constants,
                                    LPD3DXBUFFER* compiledShader, LPD3DXBUFFER* compilationErrors);
#define D3DXAssembleShaderFromFile D3DXAssembleShaderFromFileA
