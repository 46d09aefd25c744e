// CMeshModel: the text model format.
#include "models/MeshModel.h"

#include "core/Constants.h"
#include "core/TextIO.h"
#include "media/TextureManager.h"
#include "platform/win32/path.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Only the two vertex layouts the reader and writer handle are accepted.
bool KnownFormat(DWORD fvf) { return fvf == CModelVertex::FVF || fvf == CLevelVertex::FVF; }

// Releases a mesh and unlocks what was locked when it goes out of scope.
struct LockedCopy {
    ID3DXMesh* mesh = nullptr;
    BYTE* vertices = nullptr;
    BYTE* indices = nullptr;

    // The buffers are unlocked before the mesh is released. Only the members that were obtained
    // are non-null, so an early failure cleans up just those.
    ~LockedCopy()
    {
        if (vertices)
            mesh->UnlockVertexBuffer();
        if (indices)
            mesh->UnlockIndexBuffer();
        if (mesh)
            mesh->Release();
    }
};

} // namespace

bool CMeshModel::Load(const char* path, DWORD textureIdBase)
{
    // The base is set before reading because ReadText adds it to every nonzero texture id.
    m_textureIdBase = textureIdBase;
    std::ifstream in;
    if (!path || !OpenGameStream(in, path))
        return false;
    in >> *this;
    if (!in)
        return false;
    in >> std::ws;
    return true;
}

void CMeshModel::Save(const char* path)
{
    std::ofstream out;
    if (!path || !OpenGameStream(out, path))
        return;
    out << *this;
}

std::ostream& operator<<(std::ostream& os, const CMeshModel& model)
{
    if (!model.WriteText(os))
        os.setstate(std::ios::failbit);
    return os;
}

std::istream& operator>>(std::istream& is, CMeshModel& model)
{
    // A stream that has already failed leaves the model untouched.
    if (!is)
        return is;
    if (!model.ReadText(is)) {
        // Release zeroes the textures per subset, so the value is kept and restored. The model
        // keeps its slot count for its next read.
        const WORD texturesPerSubset = model.m_texturesPerSubset;
        model.Release();
        model.m_texturesPerSubset = texturesPerSubset;
        is.setstate(std::ios::failbit);
    }
    return is;
}

bool CMeshModel::WriteText(std::ostream& os) const
{
    // Every record comes from one copy of the mesh in the model's own format,
    // so the counts written always match the records.
    if (!m_mesh || !m_box || !KnownFormat(m_vertexFormat) || (m_mesh->GetOptions() & D3DXMESH_32BIT) ||
        m_mesh->GetNumVertices() != m_vertexCount || m_mesh->GetNumFaces() != m_faceCount)
        return false;
    // Meshes with 32-bit indices are refused above because each face is written as three 16-bit
    // indices, 6 bytes in all.
    LockedCopy copy;
    // The copy is cloned into system memory in the model's own format, so the records can be read
    // directly at that format's stride.
    if (FAILED(m_mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, m_vertexFormat, g_pd3dDevice, &copy.mesh)) ||
        FAILED(copy.mesh->LockVertexBuffer(D3DLOCK_READONLY, &copy.vertices)) ||
        FAILED(copy.mesh->LockIndexBuffer(D3DLOCK_READONLY, &copy.indices)))
        return false;

    // The header fields are written in the order ReadText reads them.
    os << m_vertexFormat << std::endl;
    os << m_vertexCount << std::endl;
    os << m_faceCount << std::endl;
    os << m_subsetCount << std::endl;
    os << m_reserved << std::endl;
    os << m_position << std::endl;
    os << *m_box << std::endl;

    const UINT stride = D3DXGetFVFVertexSize(m_vertexFormat);
    for (DWORD v = 0; v < m_vertexCount; ++v) {
        const BYTE* record = copy.vertices + static_cast<size_t>(v) * stride;
        if (m_vertexFormat == CModelVertex::FVF) {
            CModelVertex vertex;
            std::memcpy(&vertex, record, sizeof vertex);
            os << vertex << std::endl;
        } else {
            CLevelVertex vertex;
            std::memcpy(&vertex, record, sizeof vertex);
            os << vertex << std::endl;
        }
    }
    for (DWORD f = 0; f < m_faceCount; ++f) {
        CTriangle triangle;
        std::memcpy(triangle.index, copy.indices + static_cast<size_t>(f) * 6, 6);
        os << triangle << std::endl;
    }
    for (DWORD i = 0; i < m_subsetCount; ++i)
        os << m_subsets[i] << std::endl;
    return static_cast<bool>(os);
}

bool CMeshModel::ReadText(std::istream& is)
{
    // The value is saved for the same reason as in operator>>: Release zeroes it.
    const WORD texturesPerSubset = m_texturesPerSubset;
    Release();
    m_texturesPerSubset = texturesPerSubset;
    // The nothrow form makes an allocation failure return false rather than throw out of
    // operator>>.
    m_box = new (std::nothrow) CBoundingBox(g_vZero, g_vZero, 1.0f);
    if (!m_box)
        return false;

    // Header.
    DWORD format = 0, vertexCount = 0, faceCount = 0, subsetCount = 0, reserved = 0;
    if (!ReadDword(is, format) || !KnownFormat(format))
        return false;
    // The format is stored first, because every later size and stride depends on it.
    m_vertexFormat = format;
    if (!ReadDword(is, vertexCount) || !ReadDword(is, faceCount) || !ReadDword(is, subsetCount) ||
        !ReadDword(is, reserved) || !(is >> m_position) || !(is >> *m_box))
        return false;
    // Zero subsets are allowed, but zero vertices or faces are not. The reserved value must fit in
    // a WORD.
    if (vertexCount == 0 || vertexCount > kMaxModelVertices || faceCount == 0 || faceCount > kMaxModelFaces ||
        subsetCount > kMaxModelSubsets || reserved > 0xFFFF)
        return false;
    m_reserved = static_cast<WORD>(reserved);

    // The mesh.
    DWORD declaration[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(format, declaration)) ||
        FAILED(D3DXCreateMesh(faceCount, vertexCount, D3DXMESH_MANAGED, declaration, g_pd3dDevice, &m_mesh)))
        return false;
    m_vertexCount = vertexCount;
    m_faceCount = faceCount;
    // With no subsets, m_subsets stays null and the subset count stays 0.
    if (subsetCount) {
        m_subsets = new (std::nothrow) CMeshSubset[subsetCount];
        if (!m_subsets)
            return false;
        m_subsetCount = subsetCount;
    }

    // Vertices, then faces, each index inside the vertex table.
    BYTE* vertices = nullptr;
    if (FAILED(m_mesh->LockVertexBuffer(D3DLOCK_NOSYSLOCK, &vertices)))
        return false;
    const UINT stride = D3DXGetFVFVertexSize(format);
    bool ok = true;
    for (DWORD v = 0; v < vertexCount && ok; ++v) {
        BYTE* record = vertices + static_cast<size_t>(v) * stride;
        if (format == CModelVertex::FVF) {
            CModelVertex vertex;
            ok = static_cast<bool>(is >> vertex);
            std::memcpy(record, &vertex, sizeof vertex);
        } else {
            CLevelVertex vertex; // the third coordinate pair is not stored: zero
            ok = static_cast<bool>(is >> vertex);
            std::memcpy(record, &vertex, sizeof vertex);
        }
    }
    // The buffer is unlocked before ok is checked, so a bad record never leaves it locked.
    m_mesh->UnlockVertexBuffer();
    if (!ok)
        return false;

    BYTE* indices = nullptr;
    if (FAILED(m_mesh->LockIndexBuffer(D3DLOCK_NOSYSLOCK, &indices)))
        return false;
    for (DWORD f = 0; f < faceCount && ok; ++f) {
        CTriangle triangle;
        // Every index must lie inside the vertex table that was read.
        ok = static_cast<bool>(is >> triangle) && triangle.index[0] < vertexCount &&
             triangle.index[1] < vertexCount && triangle.index[2] < vertexCount;
        std::memcpy(indices + static_cast<size_t>(f) * 6, triangle.index, 6);
    }
    m_mesh->UnlockIndexBuffer();
    if (!ok)
        return false;

    // Subsets: ranges inside the tables, texture ids inside the texture table.
    const DWORD textureLimit = g_pTextureManager ? g_pTextureManager->Capacity() : 0xFFFFFFFFu;
    DWORD* attributes = nullptr;
    if (FAILED(m_mesh->LockAttributeBuffer(0, &attributes)))
        return false;
    for (DWORD i = 0; i < subsetCount && ok; ++i) {
        CMeshSubset& subset = m_subsets[i];
        subset.Init(m_texturesPerSubset);
        // The sums are done in 64 bits so they cannot wrap. For example, faceStart 0xFFFFFFFF with
        // faceCount 2 would wrap to 1 in 32 bits.
        ok = static_cast<bool>(is >> subset) &&
             static_cast<std::uint64_t>(subset.faceStart) + subset.faceCount <= faceCount &&
             static_cast<std::uint64_t>(subset.vertexStart) + subset.vertexCount <= vertexCount;
        for (WORD t = 0; t < subset.textureCount && ok; ++t) {
            DWORD& id = subset.textureIds[t];
            if (id == 0)
                continue;
            // For example, with base 100 and id 3 the stored id is 103, which needs a texture
            // capacity above 103.
            const std::uint64_t absolute = static_cast<std::uint64_t>(id) + m_textureIdBase;
            ok = absolute < textureLimit;
            id = static_cast<DWORD>(absolute);
        }
        if (ok) {
            // The end of the range cannot overflow, because the range was checked against
            // faceCount above.
            for (DWORD f = subset.faceStart; f < subset.faceStart + subset.faceCount; ++f)
                attributes[f] = subset.attributeId;
        }
    }
    m_mesh->UnlockAttributeBuffer();
    if (!ok)
        return false;

    // Adjacency, then the sort (the content rules make it change nothing).
    m_adjacency = new (std::nothrow) DWORD[static_cast<size_t>(faceCount) * 3];
    std::vector<DWORD> adjacency;
    if (!m_adjacency)
        return false;
    try {
        adjacency.resize(static_cast<size_t>(faceCount) * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // An epsilon of 0 counts only exactly coincident vertices as shared.
    m_mesh->GenerateAdjacency(0.0f, adjacency.data());
    // The compact step drops vertices no face uses, and the attribute sort groups faces by
    // attribute id, so subset i draws attribute id i.
    if (FAILED(m_mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, adjacency.data(), m_adjacency,
                                       nullptr, nullptr)))
        return false;
    // A file with vertices no face uses loses them here; the counts follow the mesh.
    m_vertexCount = m_mesh->GetNumVertices();
    m_faceCount = m_mesh->GetNumFaces();
    return true;
}
