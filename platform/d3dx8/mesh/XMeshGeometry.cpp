/*
 * Turns the meshes and frames of a parsed X file into one D3DX mesh. AppendXFileMeshes walks the
 * top-level objects, and AppendFrame recurses into frames, composing their transforms. Each mesh
 * goes to AppendXMesh, which checks its packed data through Cursor and reads its normal, texture
 * coordinate, colour, duplication and material children. It then splits vertices used with more
 * than one normal, fans faces into triangles and appends all of it to a shared XMeshGeometry,
 * offset past earlier meshes. CreateMeshFromXGeometry runs once every append is done: it gives
 * unassigned triangles a material, fills a MeshObject and builds the adjacency and material
 * buffers.
 */
#include "platform/d3dx8/mesh/XMeshGeometry.h"

#include "platform/d3dx8/mesh/MeshObject.h"
#include "platform/xfile/XObject.h"
#include "platform/xfile/xtemplates.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_map>

namespace {

// Marks a file vertex in firstNormal that no face corner has given a normal yet.
constexpr DWORD kNone = 0xFFFFFFFFu;
// Highest vertex count CreateMeshFromXGeometry accepts for a mesh without D3DXMESH_32BIT, whose
// indices are stored as WORDs.
constexpr DWORD kMax16BitVertices = 65535;

// Matches by GUID first, then by case-insensitive template name; an object with no type never
// matches.
bool IsA(const XObject& object, const GUID& guid, std::string_view name)
{
    return object.type && (object.type->guid == guid || EqualsNoCase(object.type->name, name));
}

// The object a child stands for: itself, or what its reference points at.
const XObject* ChildObject(const XChild& child)
{
    return child.IsReference() ? child.target : child.object.get();
}

// A bounds-checked walk through a packed data block (values may be unaligned).
class Cursor {
public:
    // Holds raw pointers into the block, so the vector must outlive the cursor and must not be
    // resized while it is in use.
    Cursor(const std::vector<BYTE>& block) : m_p(block.data()), m_end(block.data() + block.size()) {}

    // Copies in host byte order; with fewer than 4 bytes left it fails and leaves both the value
    // and the position unchanged.
    bool Dword(DWORD& value)
    {
        if (m_end - m_p < 4)
            return false;
        std::memcpy(&value, m_p, 4);
        m_p += 4;
        return true;
    }
    // True when count records of size bytes are left.
    bool Has(size_t count, size_t size) const { return count <= static_cast<size_t>(m_end - m_p) / size; }
    // Does no bounds check: each caller checks Has for the same byte count first. Take(0) just
    // answers the current position.
    const BYTE* Take(size_t bytes)
    {
        const BYTE* at = m_p;
        m_p += bytes;
        return at;
    }

private:
    const BYTE* m_p;
    const BYTE* m_end;
};

// Copies rather than casts, because the field may sit at any byte offset in the block.
DWORD LoadDword(const BYTE* p)
{
    DWORD value;
    std::memcpy(&value, p, 4);
    return value;
}

// A MeshFace list: per face its corner count and corners. Checks every index
// against `limit` and answers where the list starts; `triangles` counts the
// triangles its fans make.
HRESULT ReadFaces(Cursor& cursor, DWORD limit, DWORD& faceCount, const BYTE*& faces, size_t& triangles)
{
    // Checks one DWORD per face up front, so an absurd count fails at once: faceCount 1000 with 40
    // bytes left is rejected before the loop.
    if (!cursor.Dword(faceCount) || !cursor.Has(faceCount, sizeof(DWORD)))
        return D3DXERR_INVALIDDATA;
    // Points at the first face's corner count; callers later re-walk the records by those counts,
    // trusting the checks made here.
    faces = cursor.Take(0);
    triangles = 0;
    for (DWORD f = 0; f < faceCount; ++f) {
        DWORD n = 0;
        // The corner count is checked against the bytes left before Take, so the cursor never
        // moves past its end.
        if (!cursor.Dword(n) || !cursor.Has(n, sizeof(DWORD)))
            return D3DXERR_INVALIDDATA;
        const BYTE* corners = cursor.Take(static_cast<size_t>(n) * 4);
        for (DWORD c = 0; c < n; ++c) {
            // An index equal to limit is rejected too, so later lookups by these indices stay
            // inside the vertex or normal arrays.
            if (LoadDword(corners + 4 * static_cast<size_t>(c)) >= limit)
                return D3DXERR_INVALIDDATA;
        }
        // A fan of n corners makes n-2 triangles: a quad gives 2, a pentagon 3. Faces of fewer
        // than 3 corners add none but stay in the list.
        triangles += n >= 3 ? n - 2 : 0;
    }
    return D3D_OK;
}

HRESULT ReadMaterial(const XObject& object, XMeshMaterial& out)
{
    // The first 11 floats are diffuse RGBA, power, specular RGB and emissive RGB.
    XDataReader reader(object.data.data(), object.data.size());
    float values[11];
    // Fewer than 11 floats makes the whole load fail.
    if (!reader.ReadFloats(values, 11))
        return D3DXERR_INVALIDDATA;
    D3DMATERIAL8& m = out.material;
    // Zeroing first leaves Ambient and the specular and emissive alphas at 0.
    m = D3DMATERIAL8{};
    m.Diffuse = {values[0], values[1], values[2], values[3]};
    m.Power = values[4];
    m.Specular = {values[5], values[6], values[7], 0.0f};
    m.Emissive = {values[8], values[9], values[10], 0.0f};
    // Only the first TextureFilename child counts, because of the break below. An empty or
    // unreadable name leaves the material without a texture.
    for (const XChild& child : object.children) {
        const XObject* texture = ChildObject(child);
        if (!texture || !IsA(*texture, TID_D3DRMTextureFilename, "TextureFilename"))
            continue;
        XDataReader names(texture->data.data(), texture->data.size());
        const char* name = nullptr;
        if (names.ReadString(name) && name && name[0] != '\0') {
            out.hasTexture = true;
            out.textureFilename = name;
        }
        break;
    }
    return D3D_OK;
}

// Fills the slots a material list names but does not hold, and the extra material added for
// triangles whose mesh had no list.
XMeshMaterial DefaultMaterial()
{
    XMeshMaterial material;
    material.material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    return material;
}

// The frame's world matrix is local times parent, so its own transform applies before its
// ancestors'. Only the first FrameTransformMatrix that is a direct child is used, never one
// reached by reference.
HRESULT AppendFrame(const XObject& frame, const D3DXMATRIX& parent, XMeshGeometry& out)
{
    D3DXMATRIX world = parent;
    for (const XChild& child : frame.children) {
        const XObject* object = child.object.get();
        if (object && IsA(*object, TID_D3DRMFrameTransformMatrix, "FrameTransformMatrix")) {
            XDataReader reader(object->data.data(), object->data.size());
            D3DXMATRIX local;
            // The 16 floats fill the matrix row by row from _11.
            if (!reader.ReadFloats(&local._11, 16))
                return D3DXERR_INVALIDDATA;
            D3DXMatrixMultiply(&world, &local, &parent);
            break;
        }
    }
    // An identity world is passed down as nullptr, so AppendXMesh skips its transform loop.
    const bool identity = D3DXMatrixIsIdentity(&world) != FALSE;
    for (const XChild& child : frame.children) {
        const XObject* object = ChildObject(child);
        if (!object)
            continue;
        HRESULT hr = D3D_OK;
        // A mesh is appended whether it is a child or a reference.
        if (IsA(*object, TID_D3DRMMesh, "Mesh"))
            hr = AppendXMesh(*object, identity ? nullptr : &world, out);
        else if (!child.IsReference() && IsA(*object, TID_D3DRMFrame, "Frame"))
            hr = AppendFrame(*object, world, out); // referenced frames are not followed: they could loop
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

} // namespace

// Position is always present; each other element is added once any appended mesh supplied it.
// Vertices of meshes without that element carry whatever XMeshVertex holds by default.
DWORD XMeshGeometry::Fvf() const
{
    DWORD fvf = D3DFVF_XYZ;
    if (hasNormals)
        fvf |= D3DFVF_NORMAL;
    if (hasColours)
        fvf |= D3DFVF_DIFFUSE;
    if (hasTexCoords)
        fvf |= D3DFVF_TEX1;
    return fvf;
}

HRESULT AppendXMesh(const XObject& mesh, const D3DXMATRIX* transform, XMeshGeometry& out)
{
    // Validation failures return before out is touched. From the resize below on, only an
    // allocation failure can stop the append, and out then keeps a partial append.
    try {
        Cursor cursor(mesh.data);
        DWORD vertexCount = 0;
        // Each vertex is three floats, 12 bytes.
        if (!cursor.Dword(vertexCount) || !cursor.Has(vertexCount, 12))
            return D3DXERR_INVALIDDATA;
        const BYTE* positions = cursor.Take(static_cast<size_t>(vertexCount) * 12);
        DWORD faceCount = 0;
        const BYTE* faces = nullptr;
        size_t triangleCount = 0;
        // Face indices are checked against vertexCount here, so every later lookup by file vertex
        // stays in range.
        HRESULT hr = ReadFaces(cursor, vertexCount, faceCount, faces, triangleCount);
        if (FAILED(hr))
            return hr;

        // Children: normals, coordinates, colours, materials; the rest is not ours.
        const BYTE* normals = nullptr;
        const BYTE* normalFaces = nullptr;
        const BYTE* coords = nullptr;
        DWORD coordCount = 0;
        std::vector<std::pair<DWORD, D3DCOLOR>> colours;
        bool hasColours = false;
        std::vector<DWORD> faceMaterials;
        std::vector<XMeshMaterial> materials;
        bool hasMaterialList = false;
        const BYTE* duplicates = nullptr; // per file vertex: the vertex it duplicates
        // For normals, texture coordinates and duplication tables, a later child of the same kind
        // replaces the pointers of an earlier one.
        for (const XChild& child : mesh.children) {
            const XObject* object = ChildObject(child);
            if (!object)
                continue;
            Cursor data(object->data);
            if (IsA(*object, TID_D3DRMMeshNormals, "MeshNormals")) {
                DWORD normalCount = 0;
                if (!data.Dword(normalCount) || !data.Has(normalCount, 12))
                    return D3DXERR_INVALIDDATA;
                normals = data.Take(static_cast<size_t>(normalCount) * 12);
                DWORD normalFaceCount = 0;
                size_t ignored = 0;
                // Normal-face indices are checked against normalCount, so vertexFor's reads into
                // normals stay in range.
                hr = ReadFaces(data, normalCount, normalFaceCount, normalFaces, ignored);
                if (FAILED(hr))
                    return hr;
                // Every face needs a normal per corner.
                if (normalFaceCount != faceCount)
                    return D3DXERR_INVALIDDATA;
                const BYTE* a = faces;
                const BYTE* b = normalFaces;
                // Equal corner counts per face let the face loop below step both lists in
                // lockstep.
                for (DWORD f = 0; f < faceCount; ++f) {
                    const DWORD n = LoadDword(a);
                    if (LoadDword(b) != n)
                        return D3DXERR_INVALIDDATA;
                    a += 4 * (static_cast<size_t>(n) + 1);
                    b += 4 * (static_cast<size_t>(n) + 1);
                }
            } else if (IsA(*object, TID_D3DRMMeshTextureCoords, "MeshTextureCoords")) {
                // Each entry is two floats, u then v, matched to vertices by position in the list.
                // coordCount may be smaller than vertexCount, and the remaining vertices keep
                // their default u and v.
                if (!data.Dword(coordCount) || !data.Has(coordCount, 8))
                    return D3DXERR_INVALIDDATA;
                coords = data.Take(static_cast<size_t>(coordCount) * 8);
            } else if (IsA(*object, TID_D3DRMMeshVertexColors, "MeshVertexColors")) {
                DWORD count = 0;
                // Each 20-byte entry is a vertex index followed by RGBA floats. Entries for
                // vertices out of range are dropped, and a later entry for the same vertex wins
                // when colours are applied.
                if (!data.Dword(count) || !data.Has(count, 20))
                    return D3DXERR_INVALIDDATA;
                colours.reserve(count);
                for (DWORD i = 0; i < count; ++i) {
                    const BYTE* entry = data.Take(20);
                    float rgba[4];
                    std::memcpy(rgba, entry + 4, 16);
                    const DWORD index = LoadDword(entry);
                    if (index < vertexCount)
                        colours.emplace_back(index, static_cast<DWORD>(D3DXCOLOR(rgba)));
                }
                hasColours = true;
            } else if (IsA(*object, DXFILEOBJ_VertexDuplicationIndices, "VertexDuplicationIndices")) {
                // Only a table that covers every vertex and stays inside them is used.
                DWORD count = 0;
                DWORD originals = 0;
                // The count of original vertices is read only to skip it.
                if (data.Dword(count) && data.Dword(originals) && count == vertexCount &&
                    data.Has(count, sizeof(DWORD))) {
                    const BYTE* table = data.Take(static_cast<size_t>(count) * 4);
                    bool inside = true;
                    // A single entry outside the vertices discards the whole table, and each
                    // vertex is then its own representative.
                    for (DWORD v = 0; v < count && inside; ++v)
                        inside = LoadDword(table + 4 * static_cast<size_t>(v)) < vertexCount;
                    if (inside)
                        duplicates = table;
                }
            } else if (IsA(*object, TID_D3DRMMeshMaterialList, "MeshMaterialList")) {
                DWORD materialCount = 0;
                DWORD indexCount = 0;
                // indexCount need not equal faceCount; the face loop repeats the last index for
                // faces past it.
                if (!data.Dword(materialCount) || !data.Dword(indexCount) || !data.Has(indexCount, sizeof(DWORD)))
                    return D3DXERR_INVALIDDATA;
                // Materials the file does not hold become defaults; no more of those
                // than there are faces and indices to use them.
                size_t present = 0;
                for (const XChild& entry : object->children) {
                    const XObject* material = ChildObject(entry);
                    present += material && IsA(*material, TID_D3DRMMaterial, "Material") ? 1 : 0;
                }
                // Example: 5 materials named, 2 Material children, 3 faces, 3 indices gives 5 ≤
                // 2+3, accepted with 3 defaults; 6 named would be rejected.
                if (materialCount > present + std::max<size_t>(faceCount, indexCount))
                    return D3DXERR_INVALIDDATA;
                faceMaterials.resize(indexCount);
                for (DWORD i = 0; i < indexCount; ++i) {
                    // The Has check above guarantees these reads succeed.
                    data.Dword(faceMaterials[i]);
                    if (faceMaterials[i] >= materialCount)
                        return D3DXERR_INVALIDDATA;
                }
                // As many materials as the list names, from its Material children in order.
                materials.reserve(materialCount);
                for (const XChild& entry : object->children) {
                    const XObject* material = ChildObject(entry);
                    if (!material || !IsA(*material, TID_D3DRMMaterial, "Material"))
                        continue;
                    // Material children beyond the named count are ignored.
                    if (materials.size() == materialCount)
                        break;
                    XMeshMaterial read;
                    hr = ReadMaterial(*material, read);
                    if (FAILED(hr))
                        return hr;
                    materials.push_back(std::move(read));
                }
                while (materials.size() < materialCount)
                    materials.push_back(DefaultMaterial());
                hasMaterialList = true;
            }
        }

        // Vertices: one per file vertex, plus one per further normal a vertex is used with.
        const size_t base = out.vertices.size();
        // base is the number of vertices from earlier appends; every local index in this mesh is
        // offset by it.
        out.vertices.resize(base + vertexCount);
        out.sourceVertex.reserve(base + vertexCount);
        for (DWORD v = 0; v < vertexCount; ++v) {
            XMeshVertex& vertex = out.vertices[base + v];
            std::memcpy(&vertex.position.x, positions + 12 * static_cast<size_t>(v), 12);
            if (v < coordCount) {
                std::memcpy(&vertex.u, coords + 8 * static_cast<size_t>(v), 4);
                std::memcpy(&vertex.v, coords + 8 * static_cast<size_t>(v) + 4, 4);
            }
            // Maps each output vertex to its file vertex, numbered across all meshes appended so
            // far.
            out.sourceVertex.push_back(out.fileVertexCount + v);
        }
        // Point representatives: the file vertex, or the one it duplicates.
        out.pointReps.reserve(base + vertexCount);
        // Representatives index out.vertices, so duplication entries are offset by base as well.
        for (DWORD v = 0; v < vertexCount; ++v)
            out.pointReps.push_back(static_cast<DWORD>(base) +
                                    (duplicates ? LoadDword(duplicates + 4 * static_cast<size_t>(v)) : v));
        for (const auto& [index, colour] : colours)
            out.vertices[base + index].colour = colour;

        // Per file vertex, the normal index it was first used with; empty when the mesh has no
        // normals.
        std::vector<DWORD> firstNormal(normals ? vertexCount : 0, kNone);
        std::unordered_map<std::uint64_t, DWORD> splits;
        // Gives the local vertex for a corner. Example: vertex 3 met with normal 7 keeps index 3
        // and takes normal 7. Later met with normal 9, it is copied to a new local index with
        // normal 9, and further uses of 3 with 9 find that copy again.
        auto vertexFor = [&](DWORD v, const BYTE* normalCorner) -> DWORD {
            if (!normals)
                return v;
            const DWORD n = LoadDword(normalCorner);
            if (firstNormal[v] == n)
                return v;
            if (firstNormal[v] == kNone) {
                firstNormal[v] = n;
                std::memcpy(&out.vertices[base + v].normal.x, normals + 12 * static_cast<size_t>(n), 12);
                return v;
            }
            // Packs the vertex into the high 32 bits and the normal index into the low 32, so each
            // pair has its own key.
            const std::uint64_t key = (static_cast<std::uint64_t>(v) << 32) | n;
            const auto found = splits.find(key);
            if (found != splits.end())
                return found->second;
            const DWORD copy = static_cast<DWORD>(out.vertices.size() - base);
            // The copy already carries the colour and texture coordinates set above. It shares the
            // original's source vertex and representative, so adjacency treats both as one point.
            XMeshVertex split = out.vertices[base + v];
            std::memcpy(&split.normal.x, normals + 12 * static_cast<size_t>(n), 12);
            out.vertices.push_back(split);
            out.sourceVertex.push_back(out.fileVertexCount + v);
            out.pointReps.push_back(out.pointReps[base + v]);
            splits.emplace(key, copy);
            return copy;
        };

        out.indices.reserve(out.indices.size() + triangleCount * 3);
        out.attributes.reserve(out.attributes.size() + triangleCount);
        // Offsets this mesh's material ids past the materials of earlier meshes.
        const DWORD firstMaterial = static_cast<DWORD>(out.materials.size());
        const BYTE* face = faces;
        const BYTE* normalFace = normalFaces;
        for (DWORD f = 0; f < faceCount; ++f) {
            const DWORD corners = LoadDword(face);
            const BYTE* at = face + 4;
            const BYTE* normalAt = normalFace ? normalFace + 4 : nullptr;
            // Both lists advance before the skip of short faces, keeping the face and normal-face
            // pointers in step.
            face += 4 * (static_cast<size_t>(corners) + 1);
            if (normalFace)
                normalFace += 4 * (static_cast<size_t>(corners) + 1);
            if (corners < 3)
                continue;
            DWORD attribute = XMeshGeometry::kNoMaterial;
            // Without a usable list the triangle keeps kNoMaterial, which CreateMeshFromXGeometry
            // resolves.
            if (hasMaterialList && !materials.empty()) {
                // A short list repeats its last index.
                const DWORD local = faceMaterials.empty() ? 0
                                    : f < faceMaterials.size() ? faceMaterials[f]
                                                               : faceMaterials.back();
                attribute = firstMaterial + local;
            }
            auto corner = [&](DWORD c) {
                return static_cast<DWORD>(base) +
                       vertexFor(LoadDword(at + 4 * static_cast<size_t>(c)),
                                 normalAt ? normalAt + 4 * static_cast<size_t>(c) : nullptr);
            };
            // Fans keep corner order: a pentagon 0..4 yields (0,1,2), (0,2,3), (0,3,4).
            const DWORD first = corner(0);
            DWORD previous = corner(1);
            for (DWORD c = 2; c < corners; ++c) {
                const DWORD next = corner(c);
                out.indices.push_back(first);
                out.indices.push_back(previous);
                out.indices.push_back(next);
                out.attributes.push_back(attribute);
                previous = next;
            }
        }

        if (transform) {
            // Normals use the inverse transpose so they stay perpendicular under non-uniform
            // scale; a singular matrix falls back to itself, and each normal is renormalised
            // afterward.
            D3DXMATRIX normalMatrix;
            if (D3DXMatrixInverse(&normalMatrix, nullptr, transform))
                D3DXMatrixTranspose(&normalMatrix, &normalMatrix);
            else
                normalMatrix = *transform;
            // The range from base includes the split copies made by vertexFor.
            for (size_t v = base; v < out.vertices.size(); ++v) {
                XMeshVertex& vertex = out.vertices[v];
                D3DXVec3TransformCoord(&vertex.position, &vertex.position, transform);
                if (normals) {
                    D3DXVec3TransformNormal(&vertex.normal, &vertex.normal, &normalMatrix);
                    D3DXVec3Normalize(&vertex.normal, &vertex.normal);
                }
            }
        }

        // Advanced only now, so the sourceVertex entries above used the count from before this
        // mesh.
        out.fileVertexCount += vertexCount;
        for (XMeshMaterial& material : materials)
            out.materials.push_back(std::move(material));
        out.hasNormals = out.hasNormals || normals;
        out.hasColours = out.hasColours || hasColours;
        out.hasTexCoords = out.hasTexCoords || coordCount > 0;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::length_error&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

// Every entry is dereferenced, so none may be null; other object types are skipped, and top-level
// meshes get no transform.
HRESULT AppendXFileMeshes(const std::vector<const XObject*>& topLevel, XMeshGeometry& out)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (const XObject* object : topLevel) {
        HRESULT hr = D3D_OK;
        if (IsA(*object, TID_D3DRMMesh, "Mesh"))
            hr = AppendXMesh(*object, nullptr, out);
        else if (IsA(*object, TID_D3DRMFrame, "Frame"))
            hr = AppendFrame(*object, identity, out);
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

// Changes geometry in place: it rewrites kNoMaterial attributes and may append a default material.
HRESULT CreateMeshFromXGeometry(XMeshGeometry& geometry, DWORD options, IDirect3DDevice8* device,
                                LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* materialCount,
                                LPD3DXMESH* mesh)
{
    const DWORD vertexCount = static_cast<DWORD>(geometry.vertices.size());
    const DWORD faceCount = static_cast<DWORD>(geometry.attributes.size());
    // Geometry that yielded no vertices or no triangles is reported as holding no data.
    if (vertexCount == 0 || faceCount == 0)
        return D3DXERR_LOADEDMESHASNODATA;
    if (!(options & D3DXMESH_32BIT) && vertexCount > kMax16BitVertices)
        return D3DXERR_INVALIDDATA;

    // Triangles of meshes without materials.
    bool unassigned = false;
    // Example: a mesh with 2 materials, then one without a list. The second mesh's triangles get
    // id 2 and a default material is appended, making 3. If no mesh had materials, every id
    // becomes 0 and no material is returned.
    for (DWORD& attribute : geometry.attributes) {
        if (attribute == XMeshGeometry::kNoMaterial) {
            attribute = static_cast<DWORD>(geometry.materials.size());
            unassigned = true;
        }
    }
    if (unassigned && !geometry.materials.empty()) {
        geometry.materials.push_back(DefaultMaterial());
    } else if (unassigned) {
        for (DWORD& attribute : geometry.attributes)
            attribute = 0;
    }

    MeshObject* object = nullptr;
    // Create checks the face and vertex counts and options; on failure nothing has been allocated
    // here to undo.
    HRESULT hr = MeshObject::Create(faceCount, vertexCount, options, geometry.Fvf(), device, &object);
    if (FAILED(hr))
        return hr;
    const FvfLayout& layout = object->Layout();
    // Vertices() and SetIndex() bump the mesh's versions, so the next DrawSubset copies this data
    // into the device buffers.
    BYTE* out = object->Vertices();
    // Position sits at offset 0 of each stride; a negative layout offset means the FVF lacks that
    // element.
    for (const XMeshVertex& vertex : geometry.vertices) {
        std::memcpy(out, &vertex.position.x, 12);
        if (layout.normal >= 0)
            std::memcpy(out + layout.normal, &vertex.normal.x, 12);
        if (layout.diffuse >= 0)
            std::memcpy(out + layout.diffuse, &vertex.colour, 4);
        if (layout.tex[0] >= 0) {
            std::memcpy(out + layout.tex[0], &vertex.u, 4);
            std::memcpy(out + layout.tex[0] + 4, &vertex.v, 4);
        }
        out += layout.stride;
    }
    for (size_t i = 0; i < geometry.indices.size(); ++i)
        object->SetIndex(i, geometry.indices[i]);
    // faceCount equals the attribute count, and the index list holds three entries per triangle,
    // matching the sizes the mesh allocated.
    std::memcpy(object->Attributes(), geometry.attributes.data(), geometry.attributes.size() * sizeof(DWORD));

    LPD3DXBUFFER adjacencyBuffer = nullptr;
    LPD3DXBUFFER materialBuffer = nullptr;
    if (adjacency) {
        // Adjacency holds three DWORDs per face, derived from the point representatives.
        hr = D3DXCreateBuffer(faceCount * 3 * sizeof(DWORD), &adjacencyBuffer);
        if (SUCCEEDED(hr)) {
            hr = object->ConvertPointRepsToAdjacency(geometry.pointReps.data(),
                                                     static_cast<DWORD*>(adjacencyBuffer->GetBufferPointer()));
        }
    }
    // With no materials the count is 0, no buffer is made and the caller receives null.
    const DWORD count = static_cast<DWORD>(geometry.materials.size());
    if (SUCCEEDED(hr) && materials && count > 0) {
        // The records, then their names, in one buffer.
        size_t bytes = count * sizeof(D3DXMATERIAL);
        for (const XMeshMaterial& material : geometry.materials)
            bytes += material.hasTexture ? material.textureFilename.size() + 1 : 0;
        // The total must fit the DWORD size D3DXCreateBuffer takes.
        if (bytes > 0xFFFFFFFFu)
            hr = E_OUTOFMEMORY;
        if (SUCCEEDED(hr))
            hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), &materialBuffer);
        if (SUCCEEDED(hr)) {
            BYTE* base = static_cast<BYTE*>(materialBuffer->GetBufferPointer());
            D3DXMATERIAL* records = reinterpret_cast<D3DXMATERIAL*>(base);
            char* names = reinterpret_cast<char*>(base + count * sizeof(D3DXMATERIAL));
            for (DWORD i = 0; i < count; ++i) {
                const XMeshMaterial& material = geometry.materials[i];
                records[i].MatD3D = material.material;
                records[i].pTextureFilename = nullptr;
                if (material.hasTexture) {
                    std::memcpy(names, material.textureFilename.c_str(), material.textureFilename.size() + 1);
                    records[i].pTextureFilename = names;
                    names += material.textureFilename.size() + 1;
                }
            }
        }
    }
    // Any failure releases both buffers and the mesh, and leaves every output parameter unwritten.
    if (FAILED(hr)) {
        SAFE_RELEASE(adjacencyBuffer);
        SAFE_RELEASE(materialBuffer);
        object->Release();
        return hr;
    }
    // Each reference created here passes to the caller.
    if (adjacency)
        *adjacency = adjacencyBuffer;
    if (materials)
        *materials = materialBuffer;
    if (materialCount)
        *materialCount = count;
    *mesh = object;
    return D3D_OK;
}
