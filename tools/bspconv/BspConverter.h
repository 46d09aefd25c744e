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
//   - node boxes lie within -/+ kMaxLevelCoordinate (world/LevelFile.h), as
//     the level reader requires;
//   - shader names are read as at most 64 characters and may not hold
//     white space or control characters.
//   A map that fails any check is refused: the call returns false, every
//   table is left empty and LastError() says what was wrong.
// - Shader names become texture file names (ShaderTextureName): after the
//   nine-character folder "textures/", folder "common" gives the bare tail,
//   "sky" gives "notex", any other folder appends ".dds"; '/' becomes '\'.
//   The names are kept as strings, so nothing is ever cut.
// - Axes: the map has Z up, the game Y up; positions are taken as (x, z, y).
//
// Conversion (Convert, BspConverter_convert.cpp and _output.cpp):
// - the entity pass turns blocks of the entity text into starts, monsters,
//   targets, cameras, waypoints, items and brush entities (BspEntities.h);
// - map brushes become collision brushes with surface flags from their
//   sides' shader names; the drawable surfaces (polygons and triangle meshes
//   with at least one triangle) become the subsets of one level mesh;
// - leaf face lists and brush-entity surface ranges name subsets: map
//   surface numbers are renumbered, surfaces that draw nothing dropped;
// - the level file, its texture list (<level path>.tex) and one TGA per
//   lightmap (<levels folder><map name>\lightmapN.tga) are built in memory,
//   written to temporary files, then renamed into place; a refused map
//   writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/Brush.h"
#include "platform/d3dx8/d3dx8math.h"
#include "tools/bspconv/BspEntities.h"
#include "tools/bspconv/BspFile.h"
#include "world/Item.h"
#include "world/LevelRecords.h"

class CBrushEntity;

// The import hook of the game world's level load: converts map <name> into
// the level file levelPath (lightmaps under dir). False when the map cannot
// be read or the level cannot be written; the reason goes to stderr.
bool ImportLevel(const char* dir, const char* name, const char* levelPath);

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

    // Maps are read from this folder instead of the setting TORVIK_MAPS_DIR.
    void SetMapsFolder(const std::string& folder) { m_mapsFolder = folder; }

    // ---- entity pass (BspConverter_entities.cpp) ----
    // Runs every pass once; false (with LastError) on a map the level file
    // cannot hold. Surplus entities beyond a table's capacity are dropped
    // with a warning.
    bool CreateAllEntities();
    // Map angle (degrees from +X towards +Y) to game heading in [0, 360).
    static float MapHeading(float angle);

    // ---- conversion (BspConverter_convert.cpp, _output.cpp) ----
    // Converts the open map and writes the level file at levelPath, its
    // texture list and the lightmaps under levelsFolder. False, with nothing
    // written and LastError set, when the map cannot make a level the game
    // reads or a file cannot be written. Creates the folders it needs.
    bool Convert(const char* levelsFolder, const char* levelPath);
    // Steps 1..8 of Convert and the level text, without writing any file.
    // throughStreams: every record through the shared stream writers of the
    // level file (slower; the same text).
    bool BuildLevelText(std::string& levelText, bool throughStreams = false);
    // The texture list text for a levels folder (after BuildLevelText).
    std::string TextureListText(const std::string& levelsFolder) const;
    // Game path of lightmap i under a levels folder.
    std::string LightmapPath(const std::string& levelsFolder, int index) const;
    // Writes lightmap index as a 128 x 128 24-bit TGA; false when it cannot.
    bool WriteLightmapTga(int index, const char* path) const;
    // The 49,170 bytes of a lightmap's TGA (brightened, rows bottom-up).
    static void LightmapTga(const BspLightmap& lightmap, std::vector<std::uint8_t>& bytes);
    // Brightens three colour bytes in place.
    static void BrightenTexel(std::uint8_t texel[3]);

    // Results of the entity pass and of the conversion.
    const std::vector<StartRecord>& PlayerStarts() const { return m_playerStarts; }
    const std::vector<StartRecord>& MonsterStarts() const { return m_monsterStarts; }
    const std::vector<CameraRecord>& Cameras() const { return m_cameras; }
    const std::vector<MapWaypoint>& MapWaypoints() const { return m_waypoints; }
    const std::vector<CItem>& Items() const { return m_items; }
    const std::vector<std::unique_ptr<CBrushEntity>>& Entities() const { return m_entities; }
    const D3DXVECTOR3& TargetPoint(int i) const { return m_targetPoints[static_cast<std::size_t>(i)]; }
    const std::vector<CBrush>& ConvertedBrushes() const { return m_convertedBrushes; }
    const std::vector<std::string>& TextureNames() const { return m_textureNames; }
    // Subset of each map surface; -1 for one that draws nothing.
    const std::vector<int>& SubsetOfSurface() const { return m_subsetOfSurface; }
    const std::vector<std::string>& Warnings() const { return m_warnings; }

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
    // A refused map leaves nothing behind: no bytes, tables or name.
    void Forget();
    void Warn(const std::string& message);
    void ClearTables();

    // Entity pass.
    bool CreateClass(const EntityClassRow& row, const EntityBlock& block);
    void ReadKeys(const EntityClassRow& row, const EntityBlock& block);
    bool CreateBrushEntity(const EntityClassRow& row, const EntityBlock& block);
    bool CheckRecords();

    // Conversion.
    bool ConvertBrushes();
    void RenameTextures();
    bool CheckPlanes();
    bool WriteLevel(std::string& text, bool throughStreams);
    bool WriteFiles(const std::string& levelsFolder, const std::string& levelPath, const std::string& levelText);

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

    std::string m_mapsFolder;  // empty: the setting
    std::vector<std::string> m_warnings;

    // Entity pass.
    bool m_entitiesDone = false;
    EntityKeySlots m_slots;
    std::vector<StartRecord> m_playerStarts;   // at most kConvPlayerStarts
    std::vector<StartRecord> m_monsterStarts;  // at most kConvMonsters
    D3DXVECTOR3 m_targetPoints[kConvTargets];
    std::vector<CameraRecord> m_cameras;
    std::vector<MapWaypoint> m_waypoints;
    std::vector<CItem> m_items;
    std::vector<std::unique_ptr<CBrushEntity>> m_entities;
    std::vector<const char*> m_entityClasses;  // class name of each entity
    std::vector<bool> m_modelTaken;

    // Conversion.
    std::vector<CBrush> m_convertedBrushes;
    std::vector<std::string> m_textureNames;
    std::vector<int> m_subsetOfSurface;
    std::vector<int> m_subsetsBefore;  // drawable surfaces before surface i (size surfaces + 1)
};
