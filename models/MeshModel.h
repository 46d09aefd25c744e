// The static 3D model: a D3DX mesh split into subsets (material, texture ids,
// bounds each), with the model's position, world matrix and bounding box.
// Base of every drawable mesh of the game.
//
// - Drawing is the caller's sequence: SetupRenderStates / SetFilterAndBlend,
//   SetupTextureStages(0), then Render or RenderTinted. Nothing restores
//   states. Subset i draws the faces whose attribute id is i.
// - Render(m) with m multiplies the world matrix by m for good: a second call
//   with the same m applies it twice.
// - A model without a mesh draws nothing; out-of-range subsets and texture
//   ids draw without texture.
// - SetPosition places the model box at the position: repeated calls do not
//   move it further. Subset boxes are centred on the position.
// - Transform turns the mesh and the model box about the box's centre.
// - Readers (text model, .x) check every count, index and range; a bad file
//   leaves the model empty (no mesh, no subsets, no model box).
//
// Text model format: header (vertex format 274 or 850, vertex count, face
// count, subset count, reserved value, position, model box), the vertices,
// the faces (three 16-bit indices) and the subset records. Texture ids in a
// file are relative to the reading model's texture-id base (0 = none).
#pragma once

#include "core/BoundingBox.h"
#include "core/MeshRecords.h"
#include "models/MeshSubset.h"
#include "platform/d3dx8/d3dx8mesh.h"

#include <istream>
#include <ostream>

// Limits of a text model: 16-bit indices, and subsets as many as faces can carry.
constexpr DWORD kMaxModelVertices = 65535;
constexpr DWORD kMaxModelFaces = 65535;
constexpr DWORD kMaxModelSubsets = 65535;

// cos 30 degrees: welding threshold of SmoothNormals after a .x load.
constexpr float kWeldThreshold = 0.8660254f;

class CMeshModel {
public:
    CMeshModel(WORD texturesPerSubset, DWORD vertexFormat);
    virtual ~CMeshModel();
    CMeshModel(const CMeshModel&) = delete;
    CMeshModel& operator=(const CMeshModel&) = delete;

    // Reads a file holding one text model; texture ids get textureIdBase.
    // False when the file is missing or the model could not be read.
    virtual bool Load(const char* path, DWORD textureIdBase);
    // Writes the model as a text model file.
    virtual void Save(const char* path);
    virtual void SetupRenderStates() = 0;
    virtual void SetupTextureStages(DWORD stage) = 0;
    virtual void Render(const D3DXMATRIX* m);
    virtual void RenderSubset(DWORD index, bool drawBox);

    // Empties the model: subsets, model box, adjacency, mesh, counts.
    void Release();
    // Draws every subset blended in one colour (diffuse and ambient); the
    // stored materials do not change and blending stays on.
    void RenderTinted(const D3DXMATRIX* m, const D3DCOLORVALUE* colour);
    void SetFilterAndBlend(bool blend);

    // A zero material for an index at or above the subset count.
    D3DMATERIAL8 GetMaterial(DWORD index) const;
    void SetMaterial(DWORD index, const D3DMATERIAL8* material);
    void SetPosition(const D3DXVECTOR3* p);
    void Translate(const D3DXVECTOR3* d);
    // Turns the model about its own origin, before its translation.
    void RotateY(float degrees);
    void SetBox(D3DXVECTOR3 a, D3DXVECTOR3 b);
    void DrawBox();
    // Turns the mesh's positions by m about the model box's centre (normals
    // only renormalised) and the model box with them; E_FAIL without mesh or box.
    HRESULT Transform(const D3DXMATRIX* m);

    // Loads a .x file into a freshly constructed model, turned by the
    // orientation: 0 about Y by pi, 1 about X by -pi/2, other values not at all.
    HRESULT LoadX(const char* path, int orientation = 0);
    // Face normals, then coincident vertices of a subset welded by WeldNormals.
    HRESULT SmoothNormals(float threshold);
    // When |na . nb| is at most the threshold: na = normalise(na + nb) and the
    // subset's faces use indexA in place of indexB.
    HRESULT WeldNormals(CModelVertex* a, WORD indexA, CModelVertex* b, WORD indexB, const CMeshSubset* subset,
                        float threshold);

    ID3DXMesh* GetMesh() const { return m_mesh; }
    DWORD GetVertexFormat() const { return m_vertexFormat; }
    DWORD GetVertexCount() const { return m_vertexCount; }
    DWORD GetFaceCount() const { return m_faceCount; }
    DWORD GetSubsetCount() const { return m_subsetCount; }
    const CMeshSubset* GetSubset(DWORD index) const { return index < m_subsetCount ? &m_subsets[index] : nullptr; }
    WORD GetReserved() const { return m_reserved; }
    WORD GetTexturesPerSubset() const { return m_texturesPerSubset; }
    DWORD GetTextureIdBase() const { return m_textureIdBase; }
    const D3DXVECTOR3& GetPosition() const { return m_position; }
    const D3DXMATRIX& GetWorld() const { return m_world; }
    const CBoundingBox* GetBox() const { return m_box; }
    const DWORD* GetAdjacency() const { return m_adjacency; }

    friend std::ostream& operator<<(std::ostream& os, const CMeshModel& model);
    friend std::istream& operator>>(std::istream& is, CMeshModel& model);

protected:
    // Empties the mesh part: subsets, adjacency, mesh and counts. The model
    // box, its offset and the textures per subset stay.
    void ReleaseMesh();

    CMeshSubset* m_subsets = nullptr;
    DWORD* m_adjacency = nullptr;
    ID3DXMesh* m_mesh = nullptr;
    DWORD m_vertexFormat;
    DWORD m_vertexCount = 0;
    DWORD m_faceCount = 0;
    DWORD m_subsetCount = 0;
    WORD m_reserved = 0;
    WORD m_texturesPerSubset;
    DWORD m_textureIdBase = 0;
    D3DXVECTOR3 m_position;
    D3DXMATRIX m_world;
    CBoundingBox* m_box;
    D3DXVECTOR3 m_boxOffset; // how far SetPosition and Translate have moved the model box

private:
    // The texture of an id (0, out of range or without a manager: none).
    static IDirect3DBaseTexture8* TextureOf(DWORD id);
    // The body of operator>>; false when the model read is unusable.
    bool ReadText(std::istream& is);
    bool WriteText(std::ostream& os) const;
};

// Turns the positions by m about (cx, cy, cz) and renormalises the normals;
// the vertex-buffer lock's result.
HRESULT TransformMeshVertices(ID3DXMesh* mesh, const D3DXMATRIX* m, float cx, float cy, float cz);

// Writes one text model; on a model without a mesh, or whose counts do not
// match its mesh, writes nothing and fails the stream.
std::ostream& operator<<(std::ostream& os, const CMeshModel& model);
// Replaces the model by one text model. Content that breaks the format's
// rules (counts 0 or above the limits, an unknown vertex format, a face index,
// face or vertex range outside its table, a texture id beyond the texture
// manager) fails the stream and leaves the model empty; the stream then
// stands somewhere inside the record that failed.
std::istream& operator>>(std::istream& is, CMeshModel& model);
