/*
 * Implements an indexed triangle mesh held in system-memory vectors: vertex records laid out by
 * FvfLayout, three 16- or 32-bit indices per face and one attribute id per face. Locks hand out
 * pointers into these vectors, and writable locks bump version counters. SyncDeviceBuffers
 * compares those versions before copying into the device vertex and index buffers that DrawSubset
 * uses. BuildAttributeTable builds the table of face and vertex ranges per id, IndexAttributeTable
 * indexes it for lookup, and a writable attribute lock drops it. Adjacency comes from collapsing
 * coincident vertices to point representatives and pairing edges whose end points match, while
 * cloning and optimising build a new mesh through Create.
 */
#include "platform/d3dx8/mesh/MeshObject.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>
#include <stdexcept>

namespace {

// Marks an empty hash slot, an already matched edge, and a face edge with no neighbour in
// adjacency output.
constexpr DWORD kNoFace = 0xFFFFFFFFu;
// The largest vertex count Create accepts for a mesh without D3DXMESH_32BIT.
constexpr DWORD kMax16BitVertices = 65535;

// Copies the components both layouts have; the destination starts zeroed.
void ConvertVertices(const FvfLayout& from, const BYTE* src, const FvfLayout& to, BYTE* dst, DWORD count)
{
    // Identical codes give identical layouts, so one block copy covers all vertices.
    if (from.fvf == to.fvf) {
        std::memcpy(dst, src, static_cast<size_t>(count) * from.stride);
        return;
    }
    const bool samePosition = (from.fvf & D3DFVF_POSITION_MASK) == (to.fvf & D3DFVF_POSITION_MASK);
    // Matching position formats copy the whole block, including rhw or blend weights; otherwise
    // only x, y, z are copied. XYZB2 to XYZ copies 12 of the 20 bytes, and extra destination
    // floats stay zero.
    const UINT positionBytes = samePosition ? from.positionSize : 12;
    const UINT texSets = std::min(from.texCount, to.texCount);
    for (DWORD v = 0; v < count; ++v, src += from.stride, dst += to.stride) {
        std::memcpy(dst, src, positionBytes);
        if (from.normal >= 0 && to.normal >= 0)
            std::memcpy(dst + to.normal, src + from.normal, 12);
        if (from.psize >= 0 && to.psize >= 0)
            std::memcpy(dst + to.psize, src + from.psize, 4);
        if (from.diffuse >= 0 && to.diffuse >= 0)
            std::memcpy(dst + to.diffuse, src + from.diffuse, 4);
        if (from.specular >= 0 && to.specular >= 0)
            std::memcpy(dst + to.specular, src + from.specular, 4);
        // Only texture sets both formats have are copied, each with the smaller float count. A
        // 2-float set copied into a 3-float set leaves the third coordinate zero.
        for (UINT t = 0; t < texSets; ++t)
            std::memcpy(dst + to.tex[t], src + from.tex[t], 4 * std::min(from.texFloats[t], to.texFloats[t]));
    }
}

// Adding +0 turns -0 into +0 under default rounding. This matters because the hash reads raw bits
// while the probe compares with ==, where -0 equals +0.
float PositiveZero(float f) { return f + 0.0f; } // -0 and +0 hash alike

struct PositionKey {
    float x, y, z;
};

struct PositionHash {
    // Hashes the raw bit patterns of the three floats, so only keys whose bits agree are certain
    // to land on the same start slot.
    size_t operator()(const PositionKey& k) const
    {
        DWORD bits[3];
        std::memcpy(bits, &k, sizeof bits);
        std::uint64_t h = bits[0];
        h = h * 0x9E3779B97F4A7C15ull ^ bits[1];
        h = h * 0x9E3779B97F4A7C15ull ^ bits[2];
        // Final mix: grid positions leave the low bits zero, which the table's mask keeps.
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return static_cast<size_t>(h);
    }
};

} // namespace

// Validation comes before allocation: a non-null device, nonzero face and vertex counts, a layout
// FvfLayout accepts, and at most 65535 vertices unless D3DXMESH_32BIT is set. If allocation fails,
// the half-built object is released and *mesh stays null.
HRESULT MeshObject::Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                           MeshObject** mesh)
{
    if (!mesh)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    const FvfLayout layout(fvf);
    if (!device || numFaces == 0 || numVertices == 0 || !layout.Valid())
        return D3DERR_INVALIDCALL;
    if (!(options & D3DXMESH_32BIT) && numVertices > kMax16BitVertices)
        return D3DERR_INVALIDCALL;
    MeshObject* object = new (std::nothrow) MeshObject(options, layout, device);
    if (!object)
        return E_OUTOFMEMORY;
    const HRESULT hr = object->Allocate(numFaces, numVertices);
    if (FAILED(hr)) {
        object->Release();
        return hr;
    }
    *mesh = object;
    return D3D_OK;
}

MeshObject::MeshObject(DWORD options, const FvfLayout& layout, IDirect3DDevice8* device)
    : m_device(device), m_options(options), m_layout(layout)
{
    // The mesh holds a device reference for its whole life. The destructor drops the device
    // buffers first and then this reference.
    m_device->AddRef();
}

MeshObject::~MeshObject()
{
    ReleaseDeviceBuffers();
    m_device->Release();
}

// Sizes all three zero-filled arrays. A length_error from a request beyond vector's limit is
// reported as out of memory, like bad_alloc. The counts are stored only after every array has
// succeeded.
HRESULT MeshObject::Allocate(DWORD numFaces, DWORD numVertices)
{
    try {
        m_vertices.assign(static_cast<size_t>(numVertices) * m_layout.stride, 0);
        if (Has32BitIndices())
            m_indices32.assign(static_cast<size_t>(numFaces) * 3, 0);
        else
            m_indices16.assign(static_cast<size_t>(numFaces) * 3, 0);
        m_attributes.assign(numFaces, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::length_error&) {
        return E_OUTOFMEMORY;
    }
    m_numFaces = numFaces;
    m_numVertices = numVertices;
    // Bumping both versions makes the next SyncDeviceBuffers upload the fresh contents.
    ++m_vertexVersion;
    ++m_indexVersion;
    return D3D_OK;
}

// Reads x, y, z from the first 12 bytes of the record; vertex must be below the vertex count.
D3DXVECTOR3 MeshObject::Position(DWORD vertex) const
{
    D3DXVECTOR3 p;
    std::memcpy(&p.x, m_vertices.data() + static_cast<size_t>(vertex) * m_layout.stride, 12);
    return p;
}

// ---- Drawing ----

void MeshObject::IndexAttributeTable()
{
    // Recomputes FindRange's lookup aids. It records whether ids strictly rise through the table
    // and, when the highest id is small enough, builds a slot array mapping each id to its table
    // position + 1, with 0 meaning absent.
    m_tableSlot.clear();
    m_tableSorted = true;
    DWORD highest = 0;
    for (size_t i = 0; i < m_table.size(); ++i) {
        highest = std::max(highest, m_table[i].AttribId);
        m_tableSorted = m_tableSorted && (i == 0 || m_table[i - 1].AttribId < m_table[i].AttribId);
    }
    // Dense ids (the usual 0, 1, 2 ...) get a slot each; sparse ones are
    // searched for. The first entry of an id is the one drawn.
    if (!m_table.empty() && highest < m_table.size() * 4 + 1024) {
        // The dense array is built only while its length stays under 4 per entry plus 1024. Ids
        // {0, 2} give slots {1, 0, 2}.
        m_tableSlot.assign(static_cast<size_t>(highest) + 1, 0);
        // Walking backwards lets the earliest entry of a repeated id overwrite later ones.
        for (size_t i = m_table.size(); i-- > 0;)
            m_tableSlot[m_table[i].AttribId] = static_cast<DWORD>(i + 1);
    }
}

// Uses the slot array when one is built, a binary search when ids strictly rise, and a linear scan
// otherwise. Each way returns the first entry with the id, or null.
const D3DXATTRIBUTERANGE* MeshObject::FindRange(DWORD attribId) const
{
    if (!m_tableSlot.empty()) {
        const DWORD slot = attribId < m_tableSlot.size() ? m_tableSlot[attribId] : 0;
        return slot ? &m_table[slot - 1] : nullptr;
    }
    if (m_tableSorted) {
        const auto it = std::lower_bound(m_table.begin(), m_table.end(), attribId,
                                         [](const D3DXATTRIBUTERANGE& r, DWORD id) { return r.AttribId < id; });
        return it != m_table.end() && it->AttribId == attribId ? &*it : nullptr;
    }
    for (const D3DXATTRIBUTERANGE& range : m_table)
        if (range.AttribId == attribId)
            return &range;
    return nullptr;
}

void MeshObject::ReleaseDeviceBuffers()
{
    if (m_deviceVertices) {
        m_deviceVertices->Release();
        m_deviceVertices = nullptr;
    }
    if (m_deviceIndices) {
        m_deviceIndices->Release();
        m_deviceIndices = nullptr;
    }
}

// Brings the device copies up to date with the system-memory arrays. Buffers are created on first
// use, and each is refilled only when its recorded version differs from the mesh's.
HRESULT MeshObject::SyncDeviceBuffers()
{
    const UINT vertexBytes = static_cast<UINT>(m_vertices.size());
    const UINT indexBytes = static_cast<UINT>(Has32BitIndices() ? m_indices32.size() * 4 : m_indices16.size() * 2);
    if (m_deviceVertices) {
        D3DVERTEXBUFFER_DESC desc{};
        // A vertex buffer whose size no longer matches, as after compaction in OptimizeInplace, is
        // released and recreated.
        if (FAILED(m_deviceVertices->GetDesc(&desc)) || desc.Size != vertexBytes) {
            m_deviceVertices->Release();
            m_deviceVertices = nullptr;
        }
    }
    if (!m_deviceVertices) {
        // D3DXMESH_VB_SYSTEMMEM and D3DXMESH_IB_SYSTEMMEM choose the system-memory pool; otherwise
        // the pool is managed.
        const D3DPOOL pool = (m_options & D3DXMESH_VB_SYSTEMMEM) ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
        const HRESULT hr =
            m_device->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, m_layout.fvf, pool, &m_deviceVertices);
        if (FAILED(hr))
            return hr;
        // Resetting the recorded version marks the new buffer as not yet filled for the version
        // check below.
        m_deviceVertexVersion = 0;
    }
    if (!m_deviceIndices) {
        const D3DPOOL pool = (m_options & D3DXMESH_IB_SYSTEMMEM) ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
        const HRESULT hr = m_device->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY,
                                                       Has32BitIndices() ? D3DFMT_INDEX32 : D3DFMT_INDEX16, pool,
                                                       &m_deviceIndices);
        if (FAILED(hr))
            return hr;
        m_deviceIndexVersion = 0;
    }
    BYTE* data = nullptr;
    if (m_deviceVertexVersion != m_vertexVersion) {
        // Whole buffers are refilled under D3DLOCK_DISCARD. A failed lock is reported as
        // D3DERR_INVALIDCALL rather than the device's own code.
        if (FAILED(m_deviceVertices->Lock(0, 0, &data, D3DLOCK_DISCARD)))
            return D3DERR_INVALIDCALL;
        std::memcpy(data, m_vertices.data(), vertexBytes);
        m_deviceVertices->Unlock();
        m_deviceVertexVersion = m_vertexVersion;
    }
    if (m_deviceIndexVersion != m_indexVersion) {
        if (FAILED(m_deviceIndices->Lock(0, 0, &data, D3DLOCK_DISCARD)))
            return D3DERR_INVALIDCALL;
        if (Has32BitIndices())
            std::memcpy(data, m_indices32.data(), indexBytes);
        else
            std::memcpy(data, m_indices16.data(), indexBytes);
        m_deviceIndices->Unlock();
        m_deviceIndexVersion = m_indexVersion;
    }
    return D3D_OK;
}

HRESULT MeshObject::DrawSubset(DWORD attribId)
{
    // A run of faces [first, first + faces) drawn from the device's copies
    // of the buffers, over the vertices [lowest, lowest + count).
    DWORD first = kNoFace;
    DWORD faces = 0;
    DWORD lowest = 0;
    DWORD count = m_numVertices;
    // With a table, the range for attribId supplies every draw parameter. An absent id or an empty
    // range draws nothing and succeeds.
    if (!m_table.empty()) {
        const D3DXATTRIBUTERANGE* range = FindRange(attribId);
        if (!range || range->FaceCount == 0)
            return D3D_OK;
        first = range->FaceStart;
        faces = range->FaceCount;
        lowest = range->VertexStart;
        count = range->VertexCount;
    } else {
        // No table: find the faces; a single run is drawn in place.
        DWORD last = 0;
        // Without a table, first and last bound the faces carrying this id and faces counts them.
        // faces == last - first + 1 means they form one unbroken run.
        for (DWORD f = 0; f < m_numFaces; ++f) {
            if (m_attributes[f] == attribId) {
                if (first == kNoFace)
                    first = f;
                last = f;
                ++faces;
            }
        }
        if (faces == 0)
            return D3D_OK;
        // Attributes {1, 0, 1} with attribId 1 give first 0, last 2 and faces 2, so those two
        // faces are gathered.
        if (faces != last - first + 1) {
            // Scattered faces: their indices gathered, drawn from memory.
            const UINT indexSize = Has32BitIndices() ? 4 : 2;
            const BYTE* indexBase = Has32BitIndices() ? reinterpret_cast<const BYTE*>(m_indices32.data())
                                                      : reinterpret_cast<const BYTE*>(m_indices16.data());
            try {
                // The scratch vector is a member, so repeated draws reuse its storage.
                m_drawScratch.resize(static_cast<size_t>(faces) * 3 * indexSize);
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            }
            BYTE* out = m_drawScratch.data();
            for (DWORD f = first; f <= last; ++f) {
                if (m_attributes[f] == attribId) {
                    std::memcpy(out, indexBase + static_cast<size_t>(f) * 3 * indexSize, 3 * indexSize);
                    out += 3 * indexSize;
                }
            }
            m_device->SetVertexShader(m_layout.fvf);
            // Drawn from system memory over the full vertex range, because the gathered indices
            // may reach any vertex.
            return m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, m_numVertices, faces,
                                                    m_drawScratch.data(),
                                                    Has32BitIndices() ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                                    m_vertices.data(), m_layout.stride);
        }
    }
    // The single-run case draws from the device buffers; without a table, lowest is 0 and count
    // covers all vertices.
    HRESULT hr = SyncDeviceBuffers();
    if (FAILED(hr))
        return hr;
    m_device->SetVertexShader(m_layout.fvf);
    m_device->SetStreamSource(0, m_deviceVertices, m_layout.stride);
    m_device->SetIndices(m_deviceIndices, 0);
    // The start index is three per preceding face, so a run starting at face 4 starts at index 12.
    return m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, lowest, count, first * 3, faces);
}

// ---- Description ----

HRESULT MeshObject::GetDeclaration(DWORD declaration[MAX_FVF_DECL_SIZE])
{
    return D3DXDeclaratorFromFVF(m_layout.fvf, declaration);
}

HRESULT MeshObject::GetDevice(IDirect3DDevice8** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    // The caller receives its own reference and must release it.
    m_device->AddRef();
    *device = m_device;
    return D3D_OK;
}

// No device buffer is handed out: the output is cleared and the call always fails. GetIndexBuffer
// behaves the same way.
HRESULT MeshObject::GetVertexBuffer(IDirect3DVertexBuffer8** vertexBuffer)
{
    if (vertexBuffer)
        *vertexBuffer = nullptr;
    return D3DERR_INVALIDCALL;
}

HRESULT MeshObject::GetIndexBuffer(IDirect3DIndexBuffer8** indexBuffer)
{
    if (indexBuffer)
        *indexBuffer = nullptr;
    return D3DERR_INVALIDCALL;
}

// A null table asks only for the entry count. Otherwise at most *attribTableSize entries are
// copied and the copied count is written back, so a too-small array is filled without an error.
HRESULT MeshObject::GetAttributeTable(D3DXATTRIBUTERANGE* attribTable, DWORD* attribTableSize)
{
    if (!attribTableSize)
        return D3DERR_INVALIDCALL;
    const DWORD count = static_cast<DWORD>(m_table.size());
    if (!attribTable) {
        *attribTableSize = count;
        return D3D_OK;
    }
    const DWORD n = std::min(count, *attribTableSize);
    std::copy_n(m_table.begin(), n, attribTable);
    *attribTableSize = n;
    return D3D_OK;
}

// ---- Locks ----

HRESULT MeshObject::LockVertexBuffer(DWORD flags, BYTE** data)
{
    // Hands out the system-memory array itself. A writable lock bumps the version at lock time so
    // the next draw uploads whatever gets written. The counter only keeps unlocks from going below
    // zero.
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = m_vertices.data();
    if (!(flags & D3DLOCK_READONLY))
        ++m_vertexVersion;
    ++m_vertexLocks;
    return D3D_OK;
}

HRESULT MeshObject::UnlockVertexBuffer()
{
    if (m_vertexLocks == 0)
        return D3DERR_INVALIDCALL;
    --m_vertexLocks;
    return D3D_OK;
}

HRESULT MeshObject::LockIndexBuffer(DWORD flags, BYTE** data)
{
    if (!data)
        return D3DERR_INVALIDCALL;
    // As with vertices, a lock without D3DLOCK_READONLY marks the indices as changed before the
    // caller writes.
    if (!(flags & D3DLOCK_READONLY))
        ++m_indexVersion;
    *data = Has32BitIndices() ? reinterpret_cast<BYTE*>(m_indices32.data())
                              : reinterpret_cast<BYTE*>(m_indices16.data());
    ++m_indexLocks;
    return D3D_OK;
}

HRESULT MeshObject::UnlockIndexBuffer()
{
    if (m_indexLocks == 0)
        return D3DERR_INVALIDCALL;
    --m_indexLocks;
    return D3D_OK;
}

HRESULT MeshObject::LockAttributeBuffer(DWORD flags, DWORD** data)
{
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = m_attributes.data();
    // Locks may nest, and each one needs its own unlock.
    ++m_attributeLocks;
    // New attributes may no longer match the table.
    if (!(flags & D3DLOCK_READONLY)) {
        // Once the table is empty, DrawSubset scans the attributes itself and no longer consults
        // FindRange.
        m_table.clear();
        m_tableSlot.clear();
    }
    return D3D_OK;
}

HRESULT MeshObject::UnlockAttributeBuffer()
{
    if (m_attributeLocks == 0)
        return D3DERR_INVALIDCALL;
    --m_attributeLocks;
    return D3D_OK;
}

// ---- Clones ----

HRESULT MeshObject::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device, LPD3DXMESH* cloneMesh)
{
    // Builds a mesh with the new options and FVF on the given device and converts the vertices
    // between layouts. Indices go through Index and SetIndex, so 16- and 32-bit widths convert;
    // Create rejects a 16-bit clone of more than 65535 vertices. Attributes and the table are
    // copied as they stand.
    if (!cloneMesh)
        return D3DERR_INVALIDCALL;
    *cloneMesh = nullptr;
    MeshObject* clone = nullptr;
    HRESULT hr = Create(m_numFaces, m_numVertices, options, fvf, device, &clone);
    if (FAILED(hr))
        return hr;
    ConvertVertices(m_layout, m_vertices.data(), clone->m_layout, clone->m_vertices.data(), m_numVertices);
    for (size_t i = 0; i < static_cast<size_t>(m_numFaces) * 3; ++i)
        clone->SetIndex(i, Index(i));
    clone->m_attributes = m_attributes;
    clone->SetAttributeTable(m_table);
    *cloneMesh = clone;
    return D3D_OK;
}

// Only declarations that D3DXFVFFromDeclarator accepts can be cloned to.
HRESULT MeshObject::CloneMesh(DWORD options, const DWORD* declaration, IDirect3DDevice8* device,
                              LPD3DXMESH* cloneMesh)
{
    if (cloneMesh)
        *cloneMesh = nullptr;
    DWORD fvf = 0;
    const HRESULT hr = D3DXFVFFromDeclarator(declaration, &fvf);
    if (FAILED(hr))
        return hr;
    return CloneMeshFVF(options, fvf, device, cloneMesh);
}

// ---- Adjacency ----

std::vector<DWORD> MeshObject::PointReps(float epsilon) const
{
    // Maps every vertex to a representative at the same position, or within epsilon. A
    // representative always has an index no higher than the vertex and is its own representative.
    std::vector<DWORD> reps(m_numVertices);
    // Zero, negative and NaN epsilon all take the exact path.
    if (!(epsilon > 0.0f)) {
        // Open addressing on the exact position; each vertex finds the first one there.
        size_t size = 16;
        // The table is a power of two, at least 16 and at least twice the vertex count, so it is
        // at most half full and every probe ends. 100 vertices give 256 slots.
        while (size < static_cast<size_t>(m_numVertices) * 2)
            size *= 2;
        std::vector<DWORD> slots(size, kNoFace);
        PositionHash hash;
        for (DWORD v = 0; v < m_numVertices; ++v) {
            const D3DXVECTOR3 p = Position(v);
            const PositionKey key{PositiveZero(p.x), PositiveZero(p.y), PositiveZero(p.z)};
            size_t at = hash(key) & (size - 1);
            for (;;) {
                const DWORD other = slots[at];
                if (other == kNoFace) {
                    slots[at] = v;
                    reps[v] = v;
                    break;
                }
                const D3DXVECTOR3 q = Position(other);
                // The comparison uses the raw position, where NaN never equals anything. Such a
                // vertex probes to an empty slot and becomes its own representative.
                if (q.x == p.x && q.y == p.y && q.z == p.z) {
                    reps[v] = other;
                    break;
                }
                at = (at + 1) & (size - 1);
            }
        }
        return reps;
    }
    // Sorted by x; each vertex takes the lowest earlier representative within epsilon.
    std::vector<DWORD> byX(m_numVertices);
    std::iota(byX.begin(), byX.end(), 0u);
    std::vector<float> xs(m_numVertices);
    for (DWORD v = 0; v < m_numVertices; ++v)
        xs[v] = Position(v).x;
    // Sorting indices by x lets each vertex search only the window [x - epsilon, x + epsilon].
    std::stable_sort(byX.begin(), byX.end(), [&](DWORD a, DWORD b) { return xs[a] < xs[b]; });
    for (DWORD v = 0; v < m_numVertices; ++v) {
        reps[v] = v;
        const D3DXVECTOR3 p = Position(v);
        auto it = std::lower_bound(byX.begin(), byX.end(), p.x - epsilon,
                                   [&](DWORD a, float x) { return xs[a] < x; });
        for (; it != byX.end() && xs[*it] <= p.x + epsilon; ++it) {
            const DWORD w = *it;
            // Only candidates below the current choice that are themselves representatives are
            // taken; since reps[v] starts at v, later vertices are never chosen. With epsilon 0.1
            // along x alone, x values 0, 0.05 and 0.12 give reps 0, 0, 2. Vertex 2 is 0.12 from
            // vertex 0, and vertex 1 is not a representative.
            if (w >= reps[v] || reps[w] != w)
                continue;
            const D3DXVECTOR3 q = Position(w);
            if (std::abs(q.y - p.y) <= epsilon && std::abs(q.z - p.z) <= epsilon && std::abs(q.x - p.x) <= epsilon)
                reps[v] = w;
        }
    }
    return reps;
}

namespace {

// Every edge keyed by its two end points (point representatives, lower
// first) and sorted by them with two counting passes; edges with the same end
// points are matched in pairs, in face order.
template <class Index>
void MatchEdges(const Index* indices, DWORD faceCount, DWORD vertexCount, const DWORD* reps, DWORD* adjacency)
{
    // Each face contributes three edge slots: slot face*3 + e runs from corner e to the next
    // corner, wrapping from 2 to 0. Every adjacency entry starts as kNoFace.
    const size_t slots = static_cast<size_t>(faceCount) * 3;
    std::vector<DWORD> edges; // face * 3 + edge
    edges.reserve(slots);
    std::vector<DWORD> lows(slots);
    std::vector<DWORD> highs(slots);
    for (size_t f = 0; f < slots; f += 3) {
        for (size_t e = 0; e < 3; ++e) {
            adjacency[f + e] = kNoFace;
            DWORD a = indices[f + e];
            DWORD b = indices[f + (e == 2 ? 0 : e + 1)];
            // Edges with an out-of-range index, or whose ends share a representative, stay
            // unmatched.
            if (a >= vertexCount || b >= vertexCount || (a = reps[a]) == (b = reps[b]))
                continue;
            lows[f + e] = std::min(a, b);
            highs[f + e] = std::max(a, b);
            edges.push_back(static_cast<DWORD>(f + e));
        }
    }
    // Stable counting sorts: by the higher end point, then by the lower.
    std::vector<DWORD> sorted(edges.size());
    // Keys are representatives below vertexCount, so vertexCount + 1 counters suffice.
    std::vector<DWORD> count(static_cast<size_t>(vertexCount) + 1);
    // Counts by key, turns the counts into start positions with prefix sums, then places slots in
    // input order. Because placement is stable, the second pass by the lower end keeps the first
    // pass's order by the higher end.
    auto pass = [&](const std::vector<DWORD>& from, std::vector<DWORD>& to, const std::vector<DWORD>& key) {
        std::fill(count.begin(), count.end(), 0u);
        for (DWORD slot : from)
            ++count[key[slot] + 1];
        for (DWORD v = 0; v < vertexCount; ++v)
            count[v + 1] += count[v];
        for (DWORD slot : from)
            to[count[key[slot]]++] = slot;
    };
    pass(edges, sorted, highs);
    pass(sorted, edges, lows);
    // After sorting, edges with the same end points sit together. Each is paired with the next
    // unmatched one from another face, and the partner is marked kNoFace so it is not paired
    // again; winding is ignored. For faces (0,1,2) and (2,1,3), ends 1 and 2 meet at slots 1 and
    // 3, so adjacency[1] = 1 and adjacency[3] = 0.
    for (size_t i = 0; i < edges.size(); ++i) {
        const DWORD slot = edges[i];
        if (slot == kNoFace)
            continue;
        for (size_t j = i + 1; j < edges.size(); ++j) {
            const DWORD other = edges[j];
            if (other == kNoFace)
                continue;
            // Leaving the group of equal end points ends the search, because sorting keeps each
            // group contiguous.
            if (lows[other] != lows[slot] || highs[other] != highs[slot])
                break;
            // Two edges of one face never pair, so a face is never its own neighbour.
            if (other / 3 == slot / 3)
                continue;
            adjacency[slot] = other / 3;
            adjacency[other] = slot / 3;
            edges[j] = kNoFace;
            break;
        }
    }
}

} // namespace

void MeshObject::AdjacencyFromReps(const DWORD* reps, DWORD* adjacency) const
{
    // MatchEdges is instantiated for whichever index width the mesh stores.
    if (Has32BitIndices())
        MatchEdges(m_indices32.data(), m_numFaces, m_numVertices, reps, adjacency);
    else
        MatchEdges(m_indices16.data(), m_numFaces, m_numVertices, reps, adjacency);
}

// adjacency must hold three entries per face. An epsilon that is not positive matches exact
// positions only.
HRESULT MeshObject::GenerateAdjacency(float epsilon, DWORD* adjacency)
{
    if (!adjacency)
        return D3DERR_INVALIDCALL;
    try {
        const std::vector<DWORD> reps = PointReps(epsilon);
        AdjacencyFromReps(reps.data(), adjacency);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

HRESULT MeshObject::ConvertPointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency)
{
    if (!adjacency)
        return D3DERR_INVALIDCALL;
    try {
        // A null pointReps gives the identity, and any entry not below the vertex count is
        // replaced by the vertex itself, keeping every key in range for MatchEdges.
        std::vector<DWORD> reps(m_numVertices);
        for (DWORD v = 0; v < m_numVertices; ++v)
            reps[v] = pointReps && pointReps[v] < m_numVertices ? pointReps[v] : v;
        AdjacencyFromReps(reps.data(), adjacency);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// Union-find over vertices: for each neighbouring face pair in adjacency, corners with exactly
// equal positions are joined, and each group's root is its lowest index. A null adjacency leaves
// every vertex as its own representative.
HRESULT MeshObject::ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps)
{
    if (!pointReps)
        return D3DERR_INVALIDCALL;
    // Vertices of neighbouring faces at the same position share the lowest index.
    std::vector<DWORD> parent(m_numVertices);
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&](DWORD v) {
        // Path halving points each visited vertex at its grandparent, shortening later walks.
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    if (adjacency) {
        for (DWORD f = 0; f < m_numFaces; ++f) {
            for (DWORD e = 0; e < 3; ++e) {
                const DWORD g = adjacency[f * 3 + e];
                // kNoFace and any other neighbour at or past the face count are skipped.
                if (g >= m_numFaces)
                    continue;
                for (DWORD i = 0; i < 3; ++i) {
                    const DWORD a = Index(f * 3 + i);
                    for (DWORD j = 0; j < 3; ++j) {
                        const DWORD b = Index(g * 3 + j);
                        if (a < m_numVertices && b < m_numVertices && Position(a) == Position(b)) {
                            const DWORD ra = find(a);
                            const DWORD rb = find(b);
                            // Linking the larger root under the smaller keeps the lowest index as
                            // each group's root.
                            if (ra != rb)
                                parent[std::max(ra, rb)] = std::min(ra, rb);
                        }
                    }
                }
            }
        }
    }
    for (DWORD v = 0; v < m_numVertices; ++v)
        pointReps[v] = find(v);
    return D3D_OK;
}

// ---- Optimisation ----

bool MeshObject::BuildAttributeTable()
{
    m_table.clear();
    for (DWORD f = 0; f < m_numFaces;) {
        const DWORD id = m_attributes[f];
        if (!m_table.empty() && id < m_table.back().AttribId) {
            m_table.clear();
            IndexAttributeTable();
            return false;
        }
        D3DXATTRIBUTERANGE range{id, f, 0, 0, 0};
        DWORD lo = 0xFFFFFFFFu;
        DWORD hi = 0;
        for (; f < m_numFaces && m_attributes[f] == id; ++f) {
            for (DWORD c = 0; c < 3; ++c) {
                const DWORD v = Index(static_cast<size_t>(f) * 3 + c);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            ++range.FaceCount;
        }
        range.VertexStart = lo;
        range.VertexCount = hi - lo + 1;
        m_table.push_back(range);
    }
    IndexAttributeTable();
    return true;
}

// ATTRSORT reorders faces by attribute and COMPACT drops vertices no face uses; no other flag bit
// is read here.
HRESULT MeshObject::OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                    LPD3DXBUFFER* vertexRemap)
{
    if (vertexRemap)
        *vertexRemap = nullptr;
    // Every index is checked before anything changes, so an invalid mesh comes back untouched.
    for (size_t i = 0; i < static_cast<size_t>(m_numFaces) * 3; ++i) {
        if (Index(i) >= m_numVertices)
            return D3DXERR_INVALIDMESH;
    }
    // Indices and vertices may move.
    ++m_vertexVersion;
    ++m_indexVersion;
    try {
        // Faces: a stable sort by attribute.
        std::vector<DWORD> order(m_numFaces);
        // order[new face] holds the old face and stays the identity when no sort happens.
        std::iota(order.begin(), order.end(), 0u);
        const bool sort = (flags & D3DXMESHOPT_ATTRSORT) != 0;
        // stable_sort keeps faces with equal ids in their previous order, and an already sorted
        // attribute buffer skips the work.
        if (sort && !std::is_sorted(m_attributes.begin(), m_attributes.end())) {
            std::stable_sort(order.begin(), order.end(),
                             [&](DWORD a, DWORD b) { return m_attributes[a] < m_attributes[b]; });
            std::vector<DWORD> attributes(m_numFaces);
            for (DWORD f = 0; f < m_numFaces; ++f)
                attributes[f] = m_attributes[order[f]];
            m_attributes.swap(attributes);
            if (Has32BitIndices()) {
                std::vector<DWORD> indices(m_indices32.size());
                for (DWORD f = 0; f < m_numFaces; ++f)
                    std::copy_n(&m_indices32[order[f] * 3], 3, &indices[f * 3]);
                m_indices32.swap(indices);
            } else {
                std::vector<WORD> indices(m_indices16.size());
                for (DWORD f = 0; f < m_numFaces; ++f)
                    std::copy_n(&m_indices16[static_cast<size_t>(order[f]) * 3], 3, &indices[f * 3]);
                m_indices16.swap(indices);
            }
        }

        // Vertices: drop those no face uses, keeping the order of the rest.
        std::vector<DWORD> kept; // new vertex -> old vertex
        if (flags & D3DXMESHOPT_COMPACT) {
            // Used vertices are marked 0 and then numbered in order, while unused ones stay
            // 0xFFFFFFFF. Used {0, 2, 3} out of 4 give newIndex {0, unused, 1, 2} and kept {0, 2,
            // 3}.
            std::vector<DWORD> newIndex(m_numVertices, 0xFFFFFFFFu);
            for (size_t i = 0; i < static_cast<size_t>(m_numFaces) * 3; ++i)
                newIndex[Index(i)] = 0;
            DWORD next = 0;
            for (DWORD v = 0; v < m_numVertices; ++v) {
                if (newIndex[v] == 0) {
                    newIndex[v] = next++;
                    kept.push_back(v);
                }
            }
            // When every vertex is used, nothing moves.
            if (next != m_numVertices) {
                std::vector<BYTE> vertices(static_cast<size_t>(next) * m_layout.stride);
                for (DWORD v = 0; v < next; ++v)
                    std::memcpy(&vertices[static_cast<size_t>(v) * m_layout.stride],
                                &m_vertices[static_cast<size_t>(kept[v]) * m_layout.stride], m_layout.stride);
                m_vertices.swap(vertices);
                for (size_t i = 0; i < static_cast<size_t>(m_numFaces) * 3; ++i)
                    SetIndex(i, newIndex[Index(i)]);
                // The smaller vertex array makes SyncDeviceBuffers recreate the device vertex
                // buffer.
                m_numVertices = next;
            }
        } else {
            // Without compaction, the vertex remap is the identity.
            kept.resize(m_numVertices);
            std::iota(kept.begin(), kept.end(), 0u);
        }

        if (adjacencyOut) {
            if (adjacencyIn) {
                std::vector<DWORD> oldToNew(m_numFaces);
                for (DWORD f = 0; f < m_numFaces; ++f)
                    oldToNew[order[f]] = f;
                // The input is copied first, so adjacencyIn and adjacencyOut may be the same
                // array. Old neighbours are mapped through oldToNew, and out-of-range entries
                // become kNoFace.
                const std::vector<DWORD> in(adjacencyIn, adjacencyIn + static_cast<size_t>(m_numFaces) * 3);
                for (DWORD f = 0; f < m_numFaces; ++f) {
                    for (DWORD e = 0; e < 3; ++e) {
                        const DWORD g = in[static_cast<size_t>(order[f]) * 3 + e];
                        adjacencyOut[static_cast<size_t>(f) * 3 + e] = g < m_numFaces ? oldToNew[g] : kNoFace;
                    }
                }
            } else {
                // Without input adjacency, adjacency is recomputed from exact positions of the
                // rearranged mesh.
                const std::vector<DWORD> reps = PointReps(0.0f);
                AdjacencyFromReps(reps.data(), adjacencyOut);
            }
        }
        // faceRemap[new face] receives the old face, one entry per face.
        if (faceRemap)
            std::copy(order.begin(), order.end(), faceRemap);
        if (vertexRemap) {
            // vertexRemap[new vertex] holds the old vertex, one DWORD per kept vertex.
            const HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(kept.size() * sizeof(DWORD)), vertexRemap);
            if (FAILED(hr))
                return hr;
            if (!kept.empty())
                std::memcpy((*vertexRemap)->GetBufferPointer(), kept.data(), kept.size() * sizeof(DWORD));
        }
        // The table is rebuilt after sorting, or when one already existed, because face order or
        // vertex numbers may have changed.
        if (sort || !m_table.empty())
            BuildAttributeTable();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// Works on a clone with this mesh's options, FVF and device, leaving this mesh unchanged. The
// clone is released if optimising it fails.
HRESULT MeshObject::Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                             LPD3DXBUFFER* vertexRemap, LPD3DXMESH* optMesh)
{
    if (!optMesh)
        return D3DERR_INVALIDCALL;
    *optMesh = nullptr;
    LPD3DXMESH clone = nullptr;
    HRESULT hr = CloneMeshFVF(m_options, m_layout.fvf, m_device, &clone);
    if (FAILED(hr))
        return hr;
    hr = clone->OptimizeInplace(flags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
    if (FAILED(hr)) {
        clone->Release();
        return hr;
    }
    *optMesh = clone;
    return D3D_OK;
}
