// D3DXLoadMeshFromX over the .x reader.
#include "platform/d3dx8/mesh/XMeshGeometry.h"
#include "platform/xfile/XFileReader.h"

#include <new>

HRESULT D3DXLoadMeshFromX(LPCSTR filename, DWORD options, IDirect3DDevice8* device, LPD3DXBUFFER* adjacency,
                          LPD3DXBUFFER* materials, DWORD* materialCount, LPD3DXMESH* mesh)
{
    if (adjacency)
        *adjacency = nullptr;
    if (materials)
        *materials = nullptr;
    if (materialCount)
        *materialCount = 0;
    // The optional outputs are cleared before the arguments are checked, so they read null or zero
    // even when a null filename, device or mesh rejects the call.
    if (!filename || !device || !mesh)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    // Any std::bad_alloc thrown while reading the file or assembling the geometry is returned as
    // E_OUTOFMEMORY.
    try {
        std::vector<BYTE> bytes;
        HRESULT hr = LoadXFileBytes(filename, bytes);
        if (FAILED(hr))
            return hr;
        XFileDocument document;
        hr = ReadXFile(bytes.data(), bytes.size(), StandardXTemplates(), document);
        if (FAILED(hr))
            return hr;
        // The read can succeed while the document carries an error of its own; that error is
        // returned as it stands.
        if (FAILED(document.error))
            return document.error;
        // Only non-owning pointers are gathered, so `document` must outlive the geometry step;
        // both live in this scope.
        std::vector<const XObject*> topLevel;
        topLevel.reserve(document.objects.size());
        for (const auto& object : document.objects)
            topLevel.push_back(object.get());
        XMeshGeometry geometry;
        hr = AppendXFileMeshes(topLevel, geometry);
        if (FAILED(hr))
            return hr;
        return CreateMeshFromXGeometry(geometry, options, device, adjacency, materials, materialCount, mesh);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
