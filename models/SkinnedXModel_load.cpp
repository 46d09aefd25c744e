// CSkinnedXModel: construction, emptying, loading of the .x file (frames,
// transform matrices, meshes with their materials and textures).
#include "models/SkinnedXModel.h"

#include "core/Constants.h"
#include "media/MediaGlobals.h"
#include "media/TextureManager.h"
#include "models/Held.h"
#include "models/MeshSubset.h"
#include "platform/xfile/xtemplates.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Returns a heap copy of text with its terminator, or an empty pointer when allocation fails;
// LoadXFile checks text for null before calling.
std::unique_ptr<char[]> CopyString(const char* text)
{
    const size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (copy)
        std::memcpy(copy.get(), text, length + 1);
    return copy;
}

} // namespace

// Asks for the name size first, then fills a buffer of that size. A size of zero (an unnamed
// object) succeeds and leaves out untouched, so out only ever receives a complete name.
HRESULT ReadObjectName(IDirectXFileObject* object, std::unique_ptr<char[]>& out)
{
    DWORD size = 0;
    HRESULT hr = object->GetName(nullptr, &size);
    if (FAILED(hr))
        return hr;
    if (size == 0)
        return S_OK;
    std::unique_ptr<char[]> name(new (std::nothrow) char[size]);
    if (!name)
        return E_OUTOFMEMORY;
    hr = object->GetName(name.get(), &size);
    if (FAILED(hr))
        return hr;
    // The reported size counts the terminator; zeroing the last byte keeps the copy terminated
    // even if the buffer comes back full.
    name[size - 1] = '\0';
    out = std::move(name);
    return S_OK;
}

CSkinnedXModel::CSkinnedXModel()
{
    D3DXMatrixIdentity(&m_orientation);
    m_drawMatrix = m_orientation;
}

CSkinnedXModel::~CSkinnedXModel()
{
    // Render meshes are released while the frame tree still exists; m_pAnimatedFrames is only
    // cleared, not deleted.
    ReleaseRenderMeshes(m_pFrameRoot);
    delete m_pFrameRoot;
    m_pFrameRoot = nullptr;
    m_fileName.reset();
    m_pAnimations.reset();
    m_pAnimatedFrames = nullptr;
}

// Returns the model to its unloaded state but keeps m_orientation, so Scale and Translate calls
// made before a load still apply to the next model.
void CSkinnedXModel::Empty()
{
    ReleaseRenderMeshes(m_pFrameRoot);
    delete m_pFrameRoot;
    m_pFrameRoot = nullptr;
    m_fileName.reset();
    ReleaseMesh();  // the model box stays for the footprint
    m_pAnimatedFrames = nullptr;
    m_vertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    m_pAnimations.reset();
    m_animationCount = 0;
    m_currentAnimation = 0;
    m_overrideColourOn = false;
    m_drawMatrix = m_orientation;
}

HRESULT CSkinnedXModel::LoadXFile(const char* path)
{
    // Rejected paths never reach Empty, so the loaded model stays; for example "a" returns
    // E_INVALIDARG. A failure after Empty leaves the model empty rather than half-read.
    if (!path || path[0] == '\0' || path[1] == '\0')
        return E_INVALIDARG;
    Empty();
    HRESULT hr = E_OUTOFMEMORY;
    m_fileName = CopyString(path);
    if (m_fileName) {
        m_pFrameRoot = new (std::nothrow) SkinFrame;
        if (m_pFrameRoot)
            hr = LoadTree(path);
    }
    if (FAILED(hr))
        Empty();
    return hr;
}

HRESULT CSkinnedXModel::LoadTree(const char* path)
{
    Held<IDirectXFile> file;
    HRESULT hr = DirectXFileCreate(&file.p);
    if (FAILED(hr))
        return hr;
    // The standard templates must be registered before the enumerator is created; that is what
    // lets Frame, Mesh and FrameTransformMatrix objects parse.
    hr = file.p->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
    if (FAILED(hr))
        return hr;
    Held<IDirectXFileEnumObject> objects;
    hr = file.p->CreateEnumObject(path, DXFILELOAD_FROMFILE, &objects.p);
    if (FAILED(hr))
        return hr;

    // Any failure of the walk ends the file; what was read before stays.
    for (;;) {
        Held<IDirectXFileData> object;
        if (FAILED(objects.p->GetNextDataObject(&object.p)))
            break;
        // The system-memory option reaches D3DXLoadSkinMeshFromXof and the software build, so
        // ComputeFootprint can lock and read those meshes.
        hr = ReadFrameObject(object.p, D3DXMESH_SYSTEMMEM, m_vertexFormat, m_pFrameRoot);
        if (FAILED(hr))
            return hr;
    }

    // Bones are bound only once the whole file is read, since a mesh may name a frame that comes
    // later. ComputeFootprint then sets the root's recentring, which AnchorUnboundBones needs.
    ResolveBoneMatrices(m_pFrameRoot);
    hr = ComputeFootprint();
    if (FAILED(hr))
        return hr;
    // Only containers attached directly to the root are rebuilt here as write-only meshes; static
    // ones have no skin mesh and are skipped.
    for (SkinMeshContainer* container = m_pFrameRoot->pMeshContainer; container; container = container->pNext) {
        if (!container->pSkinMesh)
            continue;
        hr = BuildSkinMesh(container, D3DXMESH_WRITEONLY);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Dispatches on the template type. A mesh becomes a container on frame, and a transform matrix
// sets frame's local and rest matrices. Animation objects are read with their results ignored, a
// nested frame becomes a child, and any other type is skipped with success.
HRESULT CSkinnedXModel::ReadFrameObject(IDirectXFileData* object, DWORD options, DWORD format, SkinFrame* frame)
{
    const GUID* type = nullptr;
    HRESULT hr = object->GetType(&type);
    if (FAILED(hr))
        return hr;
    if (*type == TID_D3DRMMesh)
        return ReadMeshObject(object, options, format, frame);
    if (*type == TID_D3DRMFrameTransformMatrix) {
        DWORD size = 0;
        void* data = nullptr;
        hr = object->GetData(nullptr, &size, &data);
        if (FAILED(hr))
            return hr;
        // A short or missing payload fails with DXFILEERR_BADVALUE before any 4x4 matrix is
        // copied.
        if (!data || size < sizeof(D3DMATRIX))
            return DXFILEERR_BADVALUE;
        std::memcpy(&frame->matLocal.m[0][0], data, sizeof(D3DMATRIX));
        frame->matRest = frame->matLocal;
        return S_OK;
    }
    if (*type == TID_D3DRMAnimationSet) {
        ReadAnimationSetObject(object, options, format, frame);
        return S_OK;
    }
    if (*type == TID_D3DRMAnimation) {
        ReadAnimationObject(object, options, format, frame);
        return S_OK;
    }
    if (*type == TID_D3DRMFrame)
        return ReadFrameChild(object, options, format, frame);
    return S_OK;
}

// A name failure deletes the still-unattached child. After AddChild the child is not deleted here,
// so it stays in the tree even when a later object fails.
HRESULT CSkinnedXModel::ReadFrameChild(IDirectXFileData* object, DWORD options, DWORD format, SkinFrame* frame)
{
    SkinFrame* child = new (std::nothrow) SkinFrame;
    if (!child)
        return E_OUTOFMEMORY;
    HRESULT hr = ReadObjectName(object, child->name);
    if (FAILED(hr)) {
        delete child;
        return hr;
    }
    frame->AddChild(child);
    for (;;) {
        Held<IDirectXFileObject> item;
        if (FAILED(object->GetNextObject(&item.p)))
            break;
        Held<IDirectXFileData> data;
        if (FAILED(item.p->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&data.p))))
            continue; // references and binary objects
        hr = ReadFrameObject(data.p, options, format, child);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CSkinnedXModel::ReadMeshObject(IDirectXFileData* object, DWORD options, DWORD, SkinFrame* frame)
{
    // The unique_ptr owns the container until it is linked into frame, so every early return frees
    // it.
    std::unique_ptr<SkinMeshContainer> container(new (std::nothrow) SkinMeshContainer);
    if (!container)
        return E_OUTOFMEMORY;
    HRESULT hr = ReadObjectName(object, container->name);
    if (FAILED(hr))
        return hr;

    Held<ID3DXBuffer> adjacency;
    Held<ID3DXBuffer> materials;
    DWORD materialCount = 0;
    hr = D3DXLoadSkinMeshFromXof(object, options, g_pd3dDevice, &adjacency.p, &materials.p, &materialCount,
                                 &container->pBoneNames, &container->pBoneOffsets, &container->pSkinMesh);
    if (hr == D3DXERR_LOADEDMESHASNODATA)
        return S_OK; // an empty mesh is left out
    if (FAILED(hr))
        return hr;
    ID3DXSkinMesh* skin = container->pSkinMesh;

    // Adjacency: three words per face.
    const size_t words = static_cast<size_t>(skin->GetNumFaces()) * 3;
    // Example: 100 faces need 300 words (1200 bytes). They are copied into the container so every
    // later BuildSkinMesh can pass them.
    if (!adjacency.p || adjacency.p->GetBufferSize() < words * sizeof(DWORD))
        return D3DXERR_INVALIDDATA;
    container->pAdjacency.reset(new (std::nothrow) DWORD[words]);
    if (!container->pAdjacency)
        return E_OUTOFMEMORY;
    std::memcpy(container->pAdjacency.get(), adjacency.p->GetBufferPointer(), words * sizeof(DWORD));

    const DWORD bones = skin->GetNumBones();
    // With no bones, the original mesh becomes the render mesh and the skin mesh is released. A
    // null pSkinMesh is how drawing, releasing and rebuilding tell static containers apart.
    if (bones == 0) {
        hr = skin->GetOriginalMesh(&container->pRenderMesh);
        SAFE_RELEASE(container->pSkinMesh);
        if (FAILED(hr))
            return hr;
    } else {
        if (!container->pBoneNames || !container->pBoneOffsets ||
            container->pBoneNames->GetBufferSize() < bones * sizeof(char*) ||
            container->pBoneOffsets->GetBufferSize() < bones * sizeof(D3DXMATRIX))
            return D3DXERR_INVALIDDATA;
        container->ppBoneMatrices.reset(new (std::nothrow) D3DXMATRIX*[bones]);
        container->pUnboundBoneMatrices.reset(new (std::nothrow) D3DXMATRIX[bones]);
        if (!container->ppBoneMatrices || !container->pUnboundBoneMatrices)
            return E_OUTOFMEMORY;
        // The offset matrices are read in place, so they stay valid only while the container holds
        // pBoneOffsets.
        container->pBoneOffsetMatrices = static_cast<D3DXMATRIX*>(container->pBoneOffsets->GetBufferPointer());
        // Until the bones are bound, every bone holds its bind pose.
        for (DWORD i = 0; i < bones; ++i) {
            // Each unbound matrix is the bone's bind pose: the inverse of its offset, or identity
            // when the offset is singular. Every bone points at its own matrix until
            // ResolveBoneMatrices binds it.
            if (!D3DXMatrixInverse(&container->pUnboundBoneMatrices[i], nullptr, &container->pBoneOffsetMatrices[i]))
                D3DXMatrixIdentity(&container->pUnboundBoneMatrices[i]);
            container->ppBoneMatrices[i] = &container->pUnboundBoneMatrices[i];
        }
        hr = BuildSkinMesh(container.get(), options);
        if (FAILED(hr))
            return hr;
    }

    // Materials: one grey material without texture when the file gives none.
    const DWORD records = (materials.p && materialCount > 0) ? materialCount : 1;
    container->pMaterials = new (std::nothrow) CMeshSubset[records];
    if (!container->pMaterials)
        return E_OUTOFMEMORY;
    for (DWORD i = 0; i < records; ++i) {
        if (!container->pMaterials[i].Init(1))
            return E_OUTOFMEMORY;
        container->numMaterials = i + 1;
    }
    if (!materials.p || materialCount == 0) {
        D3DMATERIAL8 grey = {};
        grey.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
        grey.Specular = grey.Diffuse;
        container->pMaterials[0].material = grey;
    } else {
        if (materials.p->GetBufferSize() < materialCount * sizeof(D3DXMATERIAL))
            return D3DXERR_INVALIDDATA;
        const D3DXMATERIAL* loaded = static_cast<const D3DXMATERIAL*>(materials.p->GetBufferPointer());
        for (DWORD i = 0; i < materialCount; ++i) {
            D3DMATERIAL8 material = loaded[i].MatD3D;
            material.Ambient = {material.Diffuse.r, material.Diffuse.g, material.Diffuse.b, 1.0f};
            container->pMaterials[i].material = material;
            const char* texture = loaded[i].pTextureFilename;
            // An empty name names no texture (a prefix search would match any).
            if (texture && texture[0] != '\0' && g_pTextureManager) {
                // Find returning 0 means the texture is not loaded yet, so it is added from
                // g_szDataArchive; a known name reuses its id.
                UINT id = g_pTextureManager->Find(texture);
                if (id == 0)
                    id = g_pTextureManager->AddTexture(texture, g_szDataArchive);
                container->pMaterials[i].textureIds[0] = id;
            }
        }
    }
    // A static mesh draws one subset per material index; skinned containers get their group count
    // from BuildSkinMesh instead.
    if (bones == 0)
        container->numAttributeGroups = container->numMaterials;

    // Containers are pushed at the head of the list, so a frame lists them in reverse file order.
    container->pNext = frame->pMeshContainer;
    frame->pMeshContainer = container.release();
    return S_OK;
}

// Binds each bone of every container in the tree to the frame of the same name, searched from the
// root. The bone points at that frame's matCombined, so drawing follows the pose UpdateFrames
// computes. A bone with no such frame keeps pointing at its own bind-pose matrix.
HRESULT CSkinnedXModel::ResolveBoneMatrices(SkinFrame* frame)
{
    for (; frame; frame = frame->pSibling) {
        for (SkinMeshContainer* container = frame->pMeshContainer; container; container = container->pNext) {
            const DWORD bones = container->NumBones();
            if (!container->ppBoneMatrices)
                continue;
            for (DWORD i = 0; i < bones; ++i) {
                SkinFrame* bone = m_pFrameRoot ? m_pFrameRoot->FindFrame(container->BoneName(i)) : nullptr;
                container->ppBoneMatrices[i] = bone ? &bone->matCombined : &container->pUnboundBoneMatrices[i];
            }
        }
        if (frame->pFirstChild)
            ResolveBoneMatrices(frame->pFirstChild);
    }
    return S_OK;
}

// Only bones still pointing at their own matrix change. Each is rebuilt from its offset inverse
// and multiplied by the root's matPost, so it shifts with the recentring that bound bones get
// through matCombined. Rebuilding every time keeps repeated calls from stacking the shift; matPost
// must be set first.
void CSkinnedXModel::AnchorUnboundBones(SkinFrame* frame)
{
    for (; frame; frame = frame->pSibling) {
        for (SkinMeshContainer* container = frame->pMeshContainer; container; container = container->pNext) {
            if (!container->ppBoneMatrices)
                continue;
            for (DWORD i = 0; i < container->NumBones(); ++i) {
                D3DXMATRIX& rest = container->pUnboundBoneMatrices[i];
                if (container->ppBoneMatrices[i] != &rest)
                    continue;
                // Drawn like a bound bone: bind pose, then the root's recentring.
                if (!D3DXMatrixInverse(&rest, nullptr, &container->pBoneOffsetMatrices[i]))
                    D3DXMatrixIdentity(&rest);
                D3DXMatrixMultiply(&rest, &rest, &m_pFrameRoot->matPost);
            }
        }
        if (frame->pFirstChild)
            AnchorUnboundBones(frame->pFirstChild);
    }
}

// Copies path from its last backslash on, backslash included, or the whole path when there is
// none, cut to outSize - 1 characters. For example "data\a.x" gives "\a.x", and "abc.x" with
// outSize 4 gives "abc". A null path gives an empty string.
void GetPathFileName(const char* path, char* out, size_t outSize)
{
    if (!out || outSize == 0)
        return;
    out[0] = '\0';
    if (!path)
        return;
    const char* slash = std::strrchr(path, '\\');
    const char* from = slash ? slash : path;
    const size_t length = std::min(std::strlen(from), outSize - 1);
    std::memcpy(out, from, length);
    out[length] = '\0';
}
