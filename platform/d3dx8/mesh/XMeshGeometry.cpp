#include "platform/d3dx8/mesh/XMeshGeometry.h"

#include "platform/d3dx8/mesh/MeshObject.h"
#include "platform/xfile/XObject.h"
#include "platform/xfile/xtemplates.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_map>

namespace {

constexpr DWORD kNone = 0xFFFFFFFFu;
constexpr DWORD kMax16BitVertices = 65535;

bool IsA(const XObject& object, const GUID& guid, std::string_view name)
{
    return object.type && (object.type->guid == guid || EqualsNoCase(object.type->name, name));
}

// The object a child stands for: itself, or what its reference points at.
const XObject* ChildObject(const XChild& child)
{
    return child.IsReference() ? child.target : child.object.get();
}

// One MeshFace list: per face its corner count and corners, checked against `limit`.
struct FaceList {
    std::vector<DWORD> starts; // per face: offset into corners
    std::vector<DWORD> counts;
    std::vector<DWORD> corners;
};

HRESULT ReadFaces(XDataReader& reader, DWORD limit, FaceList& out)
{
    DWORD faceCount = 0;
    if (!reader.ReadDword(faceCount) || !reader.Has(faceCount, sizeof(DWORD)))
        return D3DXERR_INVALIDDATA;
    out.starts.reserve(faceCount);
    out.counts.reserve(faceCount);
    out.corners.reserve(static_cast<size_t>(faceCount) * 3);
    for (DWORD f = 0; f < faceCount; ++f) {
        DWORD n = 0;
        if (!reader.ReadDword(n) || !reader.Has(n, sizeof(DWORD)))
            return D3DXERR_INVALIDDATA;
        out.starts.push_back(static_cast<DWORD>(out.corners.size()));
        out.counts.push_back(n);
        for (DWORD c = 0; c < n; ++c) {
            DWORD index = 0;
            reader.ReadDword(index);
            if (index >= limit)
                return D3DXERR_INVALIDDATA;
            out.corners.push_back(index);
        }
    }
    return D3D_OK;
}

HRESULT ReadMaterial(const XObject& object, XMeshMaterial& out)
{
    XDataReader reader(object.data.data(), object.data.size());
    float values[11];
    if (!reader.ReadFloats(values, 11))
        return D3DXERR_INVALIDDATA;
    D3DMATERIAL8& m = out.material;
    m = D3DMATERIAL8{};
    m.Diffuse = {values[0], values[1], values[2], values[3]};
    m.Power = values[4];
    m.Specular = {values[5], values[6], values[7], 0.0f};
    m.Emissive = {values[8], values[9], values[10], 0.0f};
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

XMeshMaterial DefaultMaterial()
{
    XMeshMaterial material;
    material.material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    return material;
}

HRESULT AppendFrame(const XObject& frame, const D3DXMATRIX& parent, XMeshGeometry& out)
{
    D3DXMATRIX world = parent;
    for (const XChild& child : frame.children) {
        const XObject* object = child.object.get();
        if (object && IsA(*object, TID_D3DRMFrameTransformMatrix, "FrameTransformMatrix")) {
            XDataReader reader(object->data.data(), object->data.size());
            D3DXMATRIX local;
            if (!reader.ReadFloats(&local._11, 16))
                return D3DXERR_INVALIDDATA;
            D3DXMatrixMultiply(&world, &local, &parent);
            break;
        }
    }
    const bool identity = D3DXMatrixIsIdentity(&world) != FALSE;
    for (const XChild& child : frame.children) {
        const XObject* object = ChildObject(child);
        if (!object)
            continue;
        HRESULT hr = D3D_OK;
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
    try {
        XDataReader reader(mesh.data.data(), mesh.data.size());
        DWORD vertexCount = 0;
        if (!reader.ReadDword(vertexCount) || !reader.Has(vertexCount, 12))
            return D3DXERR_INVALIDDATA;
        std::vector<D3DXVECTOR3> positions(vertexCount);
        if (vertexCount && !reader.ReadFloats(&positions[0].x, static_cast<size_t>(vertexCount) * 3))
            return D3DXERR_INVALIDDATA;
        FaceList faces;
        HRESULT hr = ReadFaces(reader, vertexCount, faces);
        if (FAILED(hr))
            return hr;
        const DWORD faceCount = static_cast<DWORD>(faces.counts.size());

        // Children: normals, coordinates, colours, materials; the rest is not ours.
        std::vector<D3DXVECTOR3> normals;
        FaceList normalFaces;
        bool hasNormals = false;
        std::vector<float> coords; // u, v per file vertex
        std::vector<std::pair<DWORD, D3DCOLOR>> colours;
        bool hasColours = false;
        std::vector<DWORD> faceMaterials;
        std::vector<XMeshMaterial> materials;
        bool hasMaterialList = false;
        for (const XChild& child : mesh.children) {
            const XObject* object = ChildObject(child);
            if (!object)
                continue;
            XDataReader data(object->data.data(), object->data.size());
            if (IsA(*object, TID_D3DRMMeshNormals, "MeshNormals")) {
                DWORD normalCount = 0;
                if (!data.ReadDword(normalCount) || !data.Has(normalCount, 12))
                    return D3DXERR_INVALIDDATA;
                normals.resize(normalCount);
                if (normalCount && !data.ReadFloats(&normals[0].x, static_cast<size_t>(normalCount) * 3))
                    return D3DXERR_INVALIDDATA;
                hr = ReadFaces(data, normalCount, normalFaces);
                if (FAILED(hr))
                    return hr;
                if (normalFaces.counts != faces.counts)
                    return D3DXERR_INVALIDDATA; // every face needs a normal per corner
                hasNormals = true;
            } else if (IsA(*object, TID_D3DRMMeshTextureCoords, "MeshTextureCoords")) {
                DWORD count = 0;
                if (!data.ReadDword(count) || !data.Has(count, 8))
                    return D3DXERR_INVALIDDATA;
                coords.resize(static_cast<size_t>(count) * 2);
                if (count && !data.ReadFloats(coords.data(), coords.size()))
                    return D3DXERR_INVALIDDATA;
            } else if (IsA(*object, TID_D3DRMMeshVertexColors, "MeshVertexColors")) {
                DWORD count = 0;
                if (!data.ReadDword(count) || !data.Has(count, 20))
                    return D3DXERR_INVALIDDATA;
                colours.reserve(count);
                for (DWORD i = 0; i < count; ++i) {
                    DWORD index = 0;
                    float rgba[4];
                    data.ReadDword(index);
                    data.ReadFloats(rgba, 4);
                    if (index < vertexCount)
                        colours.emplace_back(index, static_cast<DWORD>(D3DXCOLOR(rgba)));
                }
                hasColours = true;
            } else if (IsA(*object, TID_D3DRMMeshMaterialList, "MeshMaterialList")) {
                DWORD materialCount = 0;
                DWORD indexCount = 0;
                if (!data.ReadDword(materialCount) || !data.ReadDword(indexCount) ||
                    !data.Has(indexCount, sizeof(DWORD)))
                    return D3DXERR_INVALIDDATA;
                faceMaterials.resize(indexCount);
                for (DWORD i = 0; i < indexCount; ++i) {
                    data.ReadDword(faceMaterials[i]);
                    if (faceMaterials[i] >= materialCount)
                        return D3DXERR_INVALIDDATA;
                }
                // As many materials as the list names, from its Material children in order.
                for (const XChild& entry : object->children) {
                    const XObject* material = ChildObject(entry);
                    if (!material || !IsA(*material, TID_D3DRMMaterial, "Material"))
                        continue;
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
        const DWORD base = static_cast<DWORD>(out.vertices.size());
        std::vector<DWORD> firstNormal(vertexCount, kNone);
        std::unordered_map<std::uint64_t, DWORD> splits;
        std::vector<XMeshVertex> added(vertexCount);
        std::vector<DWORD> source(vertexCount);
        for (DWORD v = 0; v < vertexCount; ++v) {
            added[v].position = positions[v];
            if (2 * static_cast<size_t>(v) + 1 < coords.size()) {
                added[v].u = coords[2 * static_cast<size_t>(v)];
                added[v].v = coords[2 * static_cast<size_t>(v) + 1];
            }
            source[v] = out.fileVertexCount + v;
        }
        for (const auto& [index, colour] : colours)
            added[index].colour = colour;

        auto vertexFor = [&](DWORD face, DWORD corner) -> DWORD {
            const DWORD v = faces.corners[faces.starts[face] + corner];
            if (!hasNormals)
                return v;
            const DWORD n = normalFaces.corners[normalFaces.starts[face] + corner];
            if (firstNormal[v] == kNone) {
                firstNormal[v] = n;
                added[v].normal = normals[n];
                return v;
            }
            if (firstNormal[v] == n)
                return v;
            const std::uint64_t key = (static_cast<std::uint64_t>(v) << 32) | n;
            const auto found = splits.find(key);
            if (found != splits.end())
                return found->second;
            const DWORD copy = static_cast<DWORD>(added.size());
            XMeshVertex split = added[v];
            split.normal = normals[n];
            added.push_back(split);
            source.push_back(out.fileVertexCount + v);
            splits.emplace(key, copy);
            return copy;
        };

        for (DWORD f = 0; f < faceCount; ++f) {
            const DWORD corners = faces.counts[f];
            if (corners < 3)
                continue;
            DWORD attribute = XMeshGeometry::kNoMaterial;
            if (hasMaterialList && !materials.empty()) {
                // A short list repeats its last index.
                const DWORD local = faceMaterials.empty() ? 0
                                    : f < faceMaterials.size() ? faceMaterials[f]
                                                               : faceMaterials.back();
                attribute = static_cast<DWORD>(out.materials.size()) + local;
            }
            const DWORD first = vertexFor(f, 0);
            DWORD previous = vertexFor(f, 1);
            for (DWORD c = 2; c < corners; ++c) {
                const DWORD next = vertexFor(f, c);
                out.indices.push_back(base + first);
                out.indices.push_back(base + previous);
                out.indices.push_back(base + next);
                out.attributes.push_back(attribute);
                previous = next;
            }
        }

        if (transform) {
            D3DXMATRIX normalMatrix;
            if (D3DXMatrixInverse(&normalMatrix, nullptr, transform))
                D3DXMatrixTranspose(&normalMatrix, &normalMatrix);
            else
                normalMatrix = *transform;
            for (XMeshVertex& vertex : added) {
                D3DXVec3TransformCoord(&vertex.position, &vertex.position, transform);
                D3DXVec3TransformNormal(&vertex.normal, &vertex.normal, &normalMatrix);
                D3DXVec3Normalize(&vertex.normal, &vertex.normal);
            }
        }

        out.vertices.insert(out.vertices.end(), added.begin(), added.end());
        out.sourceVertex.insert(out.sourceVertex.end(), source.begin(), source.end());
        out.fileVertexCount += vertexCount;
        for (XMeshMaterial& material : materials)
            out.materials.push_back(std::move(material));
        out.hasNormals = out.hasNormals || hasNormals;
        out.hasColours = out.hasColours || hasColours;
        out.hasTexCoords = out.hasTexCoords || !coords.empty();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::length_error&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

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

HRESULT CreateMeshFromXGeometry(XMeshGeometry& geometry, DWORD options, IDirect3DDevice8* device,
                                LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* materialCount,
                                LPD3DXMESH* mesh)
{
    const DWORD vertexCount = static_cast<DWORD>(geometry.vertices.size());
    const DWORD faceCount = static_cast<DWORD>(geometry.attributes.size());
    if (vertexCount == 0 || faceCount == 0)
        return D3DXERR_LOADEDMESHASNODATA;
    if (!(options & D3DXMESH_32BIT) && vertexCount > kMax16BitVertices)
        return D3DXERR_INVALIDDATA;

    // Triangles of meshes without materials.
    bool unassigned = false;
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
    HRESULT hr = MeshObject::Create(faceCount, vertexCount, options, geometry.Fvf(), device, &object);
    if (FAILED(hr))
        return hr;
    const FvfLayout& layout = object->Layout();
    BYTE* out = object->Vertices();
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
    std::memcpy(object->Attributes(), geometry.attributes.data(), geometry.attributes.size() * sizeof(DWORD));

    LPD3DXBUFFER adjacencyBuffer = nullptr;
    LPD3DXBUFFER materialBuffer = nullptr;
    if (adjacency) {
        hr = D3DXCreateBuffer(faceCount * 3 * sizeof(DWORD), &adjacencyBuffer);
        if (SUCCEEDED(hr)) {
            hr = object->GenerateAdjacency(0.0f, static_cast<DWORD*>(adjacencyBuffer->GetBufferPointer()));
        }
    }
    const DWORD count = static_cast<DWORD>(geometry.materials.size());
    if (SUCCEEDED(hr) && materials && count > 0) {
        // The records, then their names, in one buffer.
        size_t bytes = count * sizeof(D3DXMATERIAL);
        for (const XMeshMaterial& material : geometry.materials)
            bytes += material.hasTexture ? material.textureFilename.size() + 1 : 0;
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
    if (FAILED(hr)) {
        SAFE_RELEASE(adjacencyBuffer);
        SAFE_RELEASE(materialBuffer);
        object->Release();
        return hr;
    }
    if (adjacency)
        *adjacency = adjacencyBuffer;
    if (materials)
        *materials = materialBuffer;
    if (materialCount)
        *materialCount = count;
    *mesh = object;
    return D3D_OK;
}
