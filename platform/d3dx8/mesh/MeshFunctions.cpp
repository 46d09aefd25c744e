// D3DX buffer, mesh creation and the measuring helpers.
#include "platform/d3dx8/mesh/MeshObject.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Buffer returned through LPD3DXBUFFER that owns its byte array. GetBufferSize reports the size
// asked for, even when the array is one byte larger.
class D3DXBufferObject final : public RefCounted<ID3DXBuffer> {
public:
    explicit D3DXBufferObject(std::unique_ptr<BYTE[]> bytes, DWORD size) : m_bytes(std::move(bytes)), m_size(size) {}
    LPVOID GetBufferPointer() override { return m_bytes.get(); }
    DWORD GetBufferSize() override { return m_size; }

private:
    std::unique_ptr<BYTE[]> m_bytes;
    DWORD m_size;
};

} // namespace

HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // A request for 0 bytes still allocates one byte, so GetBufferPointer never yields null. The
    // trailing () zero-fills the bytes.
    std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[numBytes ? numBytes : 1]());
    if (!bytes)
        return E_OUTOFMEMORY;
    // If the wrapper cannot be allocated, the unique_ptr frees the bytes on return and *buffer
    // stays null.
    D3DXBufferObject* object = new (std::nothrow) D3DXBufferObject(std::move(bytes), numBytes);
    if (!object)
        return E_OUTOFMEMORY;
    *buffer = object;
    return D3D_OK;
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                          LPD3DXMESH* mesh)
{
    // A null result pointer is rejected before anything is written. On failure *mesh receives the
    // null that Create left in object.
    if (!mesh)
        return D3DERR_INVALIDCALL;
    MeshObject* object = nullptr;
    const HRESULT hr = MeshObject::Create(numFaces, numVertices, options, fvf, device, &object);
    *mesh = object;
    return hr;
}

HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const DWORD* declaration,
                       IDirect3DDevice8* device, LPD3DXMESH* mesh)
{
    // *mesh is cleared first so that it is null on every failure path, including a bad declaration
    // that never reaches D3DXCreateMeshFVF.
    if (mesh)
        *mesh = nullptr;
    DWORD fvf = 0;
    // Only declarations that map onto an FVF code are accepted; the mesh is then created from that
    // code.
    const HRESULT hr = D3DXFVFFromDeclarator(declaration, &fvf);
    if (FAILED(hr))
        return hr;
    return D3DXCreateMeshFVF(numFaces, numVertices, options, fvf, device, mesh);
}

HRESULT D3DXCreateBox(IDirect3DDevice8* device, float width, float height, float depth, LPD3DXMESH* mesh,
                      LPD3DXBUFFER* adjacency)
{
    // The adjacency output is cleared before any validation, so a caller sees null there on every
    // early failure.
    if (adjacency)
        *adjacency = nullptr;
    if (!mesh)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    // The negated test makes NaN sizes fail as well. Zero sizes are allowed and give a flat box or
    // a point.
    if (!(width >= 0.0f && height >= 0.0f && depth >= 0.0f))
        return D3DERR_INVALIDCALL;
    MeshObject* box = nullptr;
    // Each of the 6 sides gets its own 4 vertices so it can carry its own normal, giving 24
    // vertices. Two triangles per side give 12 faces.
    HRESULT hr = MeshObject::Create(12, 24, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, device, &box);
    if (FAILED(hr))
        return hr;

    const D3DXVECTOR3 half(width / 2.0f, height / 2.0f, depth / 2.0f);
    const D3DXVECTOR3 normals[6] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    struct Vertex {
        D3DXVECTOR3 position;
        D3DXVECTOR3 normal;
    };
    Vertex* vertices = reinterpret_cast<Vertex*>(box->Vertices());
    for (int side = 0; side < 6; ++side) {
        const D3DXVECTOR3& n = normals[side];
        // Two axes across the side, ordered so that the corners run clockwise seen from outside.
        D3DXVECTOR3 u(n.y != 0 ? 1.0f : 0.0f, n.y != 0 ? 0.0f : 1.0f, 0.0f);
        D3DXVECTOR3 v;
        // v is n × u, and the second cross product v × u is tested against n; the axes are swapped
        // when it points inward. Side 0: n (-1,0,0) and u (0,1,0) give v (0,0,-1) and check
        // (1,0,0), whose dot with n is -1. So u becomes (0,0,-1) and v becomes (0,1,0).
        D3DXVec3Cross(&v, &n, &u);
        D3DXVECTOR3 check;
        D3DXVec3Cross(&check, &v, &u);
        if (D3DXVec3Dot(&check, &n) < 0)
            std::swap(u, v);
        const float su[4] = {-1, -1, 1, 1};
        const float sv[4] = {-1, 1, 1, -1};
        for (int c = 0; c < 4; ++c) {
            // Each component of unit is -1, 0 or 1 and is then scaled by the half sizes. For side
            // 0, corner 0 after the swap is (-1,0,0) + (0,0,1) + (0,-1,0) = (-1,-1,1), which
            // becomes (-width/2, -height/2, depth/2).
            const D3DXVECTOR3 unit = n + u * su[c] + v * sv[c];
            vertices[side * 4 + c] = {D3DXVECTOR3(unit.x * half.x, unit.y * half.y, unit.z * half.z), n};
        }
        const DWORD base = static_cast<DWORD>(side * 4);
        // The quad is split into triangles (0,1,2) and (0,2,3) of its corners, keeping the
        // corners' winding.
        const DWORD corners[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
        for (int i = 0; i < 6; ++i)
            box->SetIndex(static_cast<size_t>(side) * 6 + i, corners[i]);
    }
    // One range covers the whole box: attribute 0, 12 faces from face 0 and 24 vertices from
    // vertex 0. DrawSubset(0) therefore draws everything.
    box->SetAttributeTable({{0, 0, 12, 0, 24}});

    if (adjacency) {
        // The buffer holds three neighbour entries per face. With epsilon 0 only exactly equal
        // corners merge. That still links the sides, because the unit values are exact and every
        // box corner appears at the same position on three sides.
        hr = D3DXCreateBuffer(12 * 3 * sizeof(DWORD), adjacency);
        if (SUCCEEDED(hr))
            hr = box->GenerateAdjacency(0.0f, static_cast<DWORD*>((*adjacency)->GetBufferPointer()));
        // A failure in either step releases the partial buffer and the box, leaving both outputs
        // null.
        if (FAILED(hr)) {
            SAFE_RELEASE(*adjacency);
            box->Release();
            return hr;
        }
    }
    *mesh = box;
    return D3D_OK;
}

// Each face normal is the normalised cross product of two edges. It is added to the face's three
// vertices, and the sums are normalised again, so every adjacent face counts equally whatever its
// area. The second parameter is ignored.
HRESULT D3DXComputeNormals(LPD3DXBASEMESH mesh, const DWORD*)
{
    if (!mesh)
        return D3DERR_INVALIDCALL;
    const FvfLayout layout(mesh->GetFVF());
    // The FVF must carry a normal to write into. Positions are read from the first 12 bytes of
    // each vertex record.
    if (!layout.Valid() || layout.normal < 0)
        return D3DERR_INVALIDCALL;
    const DWORD numVertices = mesh->GetNumVertices();
    const DWORD numFaces = mesh->GetNumFaces();
    // D3DXMESH_32BIT decides whether ReadLockedIndex reads 4-byte or 2-byte indices.
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    BYTE* vertices = nullptr;
    BYTE* indices = nullptr;
    // Vertices are locked writable so the normals can be stored; indices are only read. If the
    // index lock fails, the vertex lock is undone before returning.
    HRESULT hr = mesh->LockVertexBuffer(0, &vertices);
    if (FAILED(hr))
        return hr;
    hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices);
    if (FAILED(hr)) {
        mesh->UnlockVertexBuffer();
        return hr;
    }
    auto position = [&](DWORD v) {
        D3DXVECTOR3 p;
        std::memcpy(&p.x, vertices + static_cast<size_t>(v) * layout.stride, 12);
        return p;
    };
    auto index = [&](size_t i) { return ReadLockedIndex(indices, wide, i); };
    try {
        std::vector<D3DXVECTOR3> sums(numVertices);
        for (DWORD f = 0; f < numFaces; ++f) {
            const DWORD a = index(static_cast<size_t>(f) * 3);
            const DWORD b = index(static_cast<size_t>(f) * 3 + 1);
            const DWORD c = index(static_cast<size_t>(f) * 3 + 2);
            // An index at or past the vertex count stops the loop before any normal is written.
            // The vertices are left unchanged and D3DXERR_INVALIDMESH is returned.
            if (a >= numVertices || b >= numVertices || c >= numVertices) {
                hr = D3DXERR_INVALIDMESH;
                break;
            }
            const D3DXVECTOR3 pa = position(a);
            const D3DXVECTOR3 e1 = position(b) - pa;
            const D3DXVECTOR3 e2 = position(c) - pa;
            D3DXVECTOR3 n;
            // The winding sets the sign: with edges a→b and a→c the normal is e1 × e2.
            D3DXVec3Cross(&n, &e1, &e2);
            D3DXVec3Normalize(&n, &n);
            sums[a] += n;
            sums[b] += n;
            sums[c] += n;
        }
        if (SUCCEEDED(hr)) {
            // Each result is written at v * stride + the normal offset, replacing whatever normal
            // was there.
            for (DWORD v = 0; v < numVertices; ++v) {
                D3DXVECTOR3 n;
                D3DXVec3Normalize(&n, &sums[v]);
                std::memcpy(vertices + static_cast<size_t>(v) * layout.stride + layout.normal, &n.x, 12);
            }
        }
    } catch (const std::bad_alloc&) {
        // Only the sums vector allocates, and running out of memory still reaches both unlocks
        // below.
        hr = E_OUTOFMEMORY;
    }
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    return hr;
}

// Reads the first 12 bytes of every record as x, y, z, stepping by the FVF's vertex size. The
// first vertex seeds both corners, so no sentinel values are needed; a count of 0 is rejected.
HRESULT D3DXComputeBoundingBox(const void* pointsFVF, DWORD numVertices, DWORD fvf, D3DXVECTOR3* min,
                               D3DXVECTOR3* max)
{
    const UINT stride = D3DXGetFVFVertexSize(fvf);
    if (!pointsFVF || !min || !max || numVertices == 0 || (fvf & D3DFVF_POSITION_MASK) == 0 || stride == 0)
        return D3DERR_INVALIDCALL;
    const BYTE* bytes = static_cast<const BYTE*>(pointsFVF);
    D3DXVECTOR3 lo;
    std::memcpy(&lo.x, bytes, 12);
    D3DXVECTOR3 hi = lo;
    for (DWORD v = 1; v < numVertices; ++v) {
        D3DXVECTOR3 p;
        std::memcpy(&p.x, bytes + static_cast<size_t>(v) * stride, 12);
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
    }
    *min = lo;
    *max = hi;
    return D3D_OK;
}

UINT D3DXGetFVFVertexSize(DWORD fvf) { return D3DFvfVertexSize(fvf); }

// Emits a stream-0 declaration with one register per FVF component in FVF order. It ends with
// D3DVSD_END and zero-fills the rest of the MAX_FVF_DECL_SIZE array.
HRESULT D3DXDeclaratorFromFVF(DWORD fvf, DWORD declaration[MAX_FVF_DECL_SIZE])
{
    if (!declaration)
        return D3DERR_INVALIDCALL;
    const FvfLayout layout(fvf);
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    // Pre-transformed positions and packed blend indices have no declaration.
    if (!layout.Valid() || position == D3DFVF_XYZRHW || (fvf & D3DFVF_LASTBETA_UBYTE4))
        return D3DERR_INVALIDCALL;
    DWORD n = 0;
    declaration[n++] = D3DVSD_STREAM(0);
    declaration[n++] = D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3);
    if (position != D3DFVF_XYZ) {
        // Five blend weights have no FLOAT5 type and are rejected. Otherwise the weight count
        // picks FLOAT1..FLOAT4, so XYZB3 gives FLOAT3.
        const DWORD weights = (position - D3DFVF_XYZRHW) / 2; // 1..5
        if (weights > 4)
            return D3DERR_INVALIDCALL;
        declaration[n++] = D3DVSD_REG(D3DVSDE_BLENDWEIGHT, D3DVSDT_FLOAT1 + weights - 1);
    }
    if (layout.normal >= 0)
        declaration[n++] = D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3);
    if (layout.psize >= 0)
        declaration[n++] = D3DVSD_REG(D3DVSDE_PSIZE, D3DVSDT_FLOAT1);
    if (layout.diffuse >= 0)
        declaration[n++] = D3DVSD_REG(D3DVSDE_DIFFUSE, D3DVSDT_D3DCOLOR);
    if (layout.specular >= 0)
        declaration[n++] = D3DVSD_REG(D3DVSDE_SPECULAR, D3DVSDT_D3DCOLOR);
    // Texture set t goes to register TEXCOORD0 + t with as many floats as FvfLayout found; 2
    // floats give FLOAT2.
    for (UINT t = 0; t < layout.texCount; ++t)
        declaration[n++] = D3DVSD_REG(D3DVSDE_TEXCOORD0 + t, D3DVSDT_FLOAT1 + layout.texFloats[t] - 1);
    declaration[n++] = D3DVSD_END();
    while (n < MAX_FVF_DECL_SIZE)
        declaration[n++] = 0;
    return D3D_OK;
}

// Reads back only the shape D3DXDeclaratorFromFVF writes and rejects any other token rather than
// approximating it.
HRESULT D3DXFVFFromDeclarator(const DWORD* declaration, DWORD* fvf)
{
    if (!declaration || !fvf)
        return D3DERR_INVALIDCALL;
    // Only what D3DXDeclaratorFromFVF writes: stream 0, registers in FVF order.
    DWORD n = 0;
    if (declaration[n++] != D3DVSD_STREAM(0))
        return D3DERR_INVALIDCALL;
    DWORD code = 0;
    int lastRegister = -1;
    for (; n < MAX_FVF_DECL_SIZE && declaration[n] != D3DVSD_END(); ++n) {
        const DWORD token = declaration[n];
        // Each token must be a stream-data register with bits 5..15 clear. The register number is
        // then the low 5 bits and the data type is bits 16..19.
        if ((token >> D3DVSD_TOKENTYPESHIFT) != D3DVSD_TOKEN_STREAMDATA || (token & 0x0000FFE0u) != 0)
            return D3DERR_INVALIDCALL;
        const DWORD reg = token & 0x1Fu;
        const DWORD type = (token >> 16) & 0xFu;
        // Register numbers must strictly rise. This rejects duplicates and keeps the components in
        // the order the FVF layout uses.
        if (static_cast<int>(reg) <= lastRegister)
            return D3DERR_INVALIDCALL;
        lastRegister = static_cast<int>(reg);
        if (reg == D3DVSDE_POSITION && type == D3DVSDT_FLOAT3) {
            code |= D3DFVF_XYZ;
        } else if (reg == D3DVSDE_BLENDWEIGHT && type <= D3DVSDT_FLOAT4 && (code & D3DFVF_POSITION_MASK) == D3DFVF_XYZ) {
            code = (code & ~D3DFVF_POSITION_MASK) | (D3DFVF_XYZRHW + 2 * (type + 1));
        } else if (reg == D3DVSDE_NORMAL && type == D3DVSDT_FLOAT3) {
            code |= D3DFVF_NORMAL;
        } else if (reg == D3DVSDE_PSIZE && type == D3DVSDT_FLOAT1) {
            code |= D3DFVF_PSIZE;
        } else if (reg == D3DVSDE_DIFFUSE && type == D3DVSDT_D3DCOLOR) {
            code |= D3DFVF_DIFFUSE;
        } else if (reg == D3DVSDE_SPECULAR && type == D3DVSDT_D3DCOLOR) {
            code |= D3DFVF_SPECULAR;
        } else if (reg >= D3DVSDE_TEXCOORD0 && reg < D3DVSDE_TEXCOORD0 + 8 && type <= D3DVSDT_FLOAT4) {
            const DWORD set = reg - D3DVSDE_TEXCOORD0;
            if (set != ((code & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT))
                return D3DERR_INVALIDCALL; // sets must follow each other from 0
            // The texture count grows by one per set, and the set's float count goes into its two
            // format bits at 16 + 2*set. Set 1 with FLOAT3 adds TEXTUREFORMAT3 << 18.
            code = (code & ~D3DFVF_TEXCOUNT_MASK) | ((set + 1) << D3DFVF_TEXCOUNT_SHIFT);
            static constexpr DWORD formats[4] = {D3DFVF_TEXTUREFORMAT1, D3DFVF_TEXTUREFORMAT2, D3DFVF_TEXTUREFORMAT3,
                                                 D3DFVF_TEXTUREFORMAT4};
            code |= formats[type] << (set * 2 + 16);
        } else {
            return D3DERR_INVALIDCALL;
        }
    }
    // Reaching the array end without D3DVSD_END, or finding no position register, fails, and
    // nothing is written to *fvf.
    if (n == MAX_FVF_DECL_SIZE || (code & D3DFVF_POSITION_MASK) == 0)
        return D3DERR_INVALIDCALL;
    *fvf = code;
    return D3D_OK;
}
