// The level converter: turns a Quake III map ("IBSP", version 46) into the
// game's level files. This header holds its map-reading part.
//
// - OpenBsp reads <maps folder><name>.bsp (the folder is the setting
//   TORVIK_MAPS_DIR, see core/Settings.h); OpenBspMemory takes the bytes of a
//   map directly. Either one checks the header, then LoadLumps reads every
//   lump the conversion uses and checks the whole map before anything is
//   kept:
//   - every lump lies inside the file, its length is a whole number of
//     records and its count is within the lump's capacity (BspFile.h);
//   - every index is inside its table: node planes and children (a child
//     node always comes after its parent, so the tree has no cycle), leaf
//     face and leaf brush ranges and entries, model surface and brush ranges,
//     brush side ranges, side planes and shaders (-1 = none), surface shaders,
//     vertex and index ranges and each surface's mesh indices;
//   - the map has at least one model (the world), one node and one leaf;
//   - shader names are read as at most 64 characters and may not hold
//     white space or control characters.
//   A map that fails any check is refused: the call returns false, every
//   table is left empty and LastError() says what was wrong.
// - Shader names become texture file names (ShaderTextureName): after the
//   nine-character folder "textures/", folder "common" gives the bare tail,
//   "sky" gives "notex", any other folder appends ".dds"; '/' becomes '\'.
//   The names are kept as strings, so nothing is ever cut.
// - Axes: the map has Z up, the game Y up; positions are taken as (x, z, y).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx8/d3dx8math.h"
#include "tools/bspconv/BspFile.h"

class CBspConverter {
public:
    // Opens the named map when mapName is not null; IsOpen() tells the result.
    explicit CBspConverter(const char* mapName);
    ~CBspConverter();
    CBspConverter(const CBspConverter&) = delete;
    CBspConverter& operator=(const CBspConverter&) = delete;

    // Reads and checks <maps folder><name>.bsp. False for a null name, a
    // path longer than 255 characters, a converter that already holds a map,
    // a file that cannot be read, and every fault listed above.
    bool OpenBsp(const char* name);
    // The same checks on a map held in memory; name becomes the map name.
    bool OpenBspMemory(const void* data, std::size_t size, const char* name);
    // Copies count records of recordSize bytes from the start of a lump.
    // False while no header was accepted, or when the records would not fit
    // in the lump.
    bool ReadLump(int lump, void* dest, int recordSize, int count);
    // Reads the lumps, maps the shader names and checks every index.
    bool LoadLumps();
    // Lets go of the file's bytes; the lumps read stay.
    void Close();

    // First model from 1 (0 is the world) whose box, in game axes, holds p
    // (bounds included); 0 when none does.
    int FindModelAt(const D3DXVECTOR3& p) const;

    // The texture file name of a 64-byte shader name field.
    static std::string ShaderTextureName(const char* field);

    bool IsOpen() const { return m_fileOk; }
    const std::string& LastError() const { return m_error; }
    const char* Magic() const { return m_magic; }
    std::int32_t Version() const { return m_version; }
    const BspLumpEntry& Lump(int lump) const { return m_lumps[lump]; }
    const std::string& MapName() const { return m_mapName; }

    const std::vector<BspShader>& Shaders() const { return m_shaders; }
    const std::vector<std::string>& ShaderNames() const { return m_shaderNames; }  // mapped
    const std::vector<BspPlane>& Planes() const { return m_planes; }
    const std::vector<BspNode>& Nodes() const { return m_nodes; }
    const std::vector<BspLeaf>& Leaves() const { return m_leaves; }
    const std::vector<std::int32_t>& LeafFaces() const { return m_leafFaces; }
    const std::vector<std::int32_t>& LeafBrushes() const { return m_leafBrushes; }
    const std::vector<BspModel>& Models() const { return m_models; }
    const std::vector<BspBrush>& Brushes() const { return m_brushes; }
    const std::vector<BspBrushSide>& BrushSides() const { return m_brushSides; }
    const std::vector<BspDrawVertex>& DrawVertices() const { return m_drawVertices; }
    const std::vector<std::int32_t>& DrawIndexes() const { return m_drawIndexes; }
    const std::vector<BspSurface>& Surfaces() const { return m_surfaces; }
    const std::vector<BspLightmap>& Lightmaps() const { return m_lightmaps; }
    const std::string& EntityText() const { return m_entityText; }

private:
    bool AcceptHeader(const char* name);
    template <typename Record>
    bool LoadLump(int lump, std::vector<Record>& records);
    bool LoadEntityText();
    bool CheckShaderNames();
    bool CheckIndices();
    bool Fail(const std::string& message);
    void ClearTables();

    std::vector<std::uint8_t> m_fileData;  // the whole map while it is open
    char m_magic[5] = {};
    std::int32_t m_version = 0;
    BspLumpEntry m_lumps[kBspLumpCount] = {};
    std::string m_mapName;
    bool m_fileOk = false;
    std::string m_error;

    std::vector<BspDrawVertex> m_drawVertices;
    std::vector<BspPlane> m_planes;
    std::vector<BspSurface> m_surfaces;
    std::vector<BspNode> m_nodes;
    std::vector<BspLeaf> m_leaves;
    std::vector<BspShader> m_shaders;
    std::vector<std::string> m_shaderNames;
    std::vector<BspLightmap> m_lightmaps;
    std::vector<BspBrush> m_brushes;
    std::vector<BspBrushSide> m_brushSides;
    std::vector<BspModel> m_models;
    std::vector<std::int32_t> m_leafFaces;
    std::vector<std::int32_t> m_leafBrushes;
    std::vector<std::int32_t> m_drawIndexes;
    std::string m_entityText;  // up to its terminator
};
