// CLevel: reading and writing the level file (sections listed in LevelFile.h).
#include "world/Level.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <string>
#include <vector>

#include "core/MemoryTextStream.h"
#include "core/SurfaceFlags.h"
#include "core/TextIO.h"
#include "media/TextureManager.h"
#include "platform/win32/path.h"
#include "world/Item.h"
#include "world/LevelFile.h"

// The read limit equals the capacity, so a waypoint count that passes ReadWaypoints' limit check
// also fits the capacity.
static_assert(kMaxLevelWaypoints == kWaypointCapacity);

namespace {

// Fewest numbers in one record of each kind, for the count checks.
constexpr int kNodeValues = 12;     // plane, box, two children
constexpr int kLeafValues = 9;      // cluster, box, two list counts
constexpr int kBrushValues = 2;     // plane count, flags
constexpr int kEntityValues = 11;   // type, rest box, face and brush ranges
constexpr int kStartValues = 6;     // position, yaw, kind, speed
constexpr int kItemValues = 10;     // type, target, value, position, blend mode, gift flag
constexpr int kWaypointValues = 3;  // position
constexpr int kPathCostValues = 2;  // hops, distance
constexpr int kCameraValues = 6;    // eye, look-at point

// Brush plane flags that contain all of these bits keep their value in ValidateBrushTextures.
constexpr DWORD kSeeThroughFlags = 0x400;
// Twenty significant digits is more than a float needs, so written values read back unchanged.
constexpr std::streamsize kFloatDigits = 20;

// Bytes after the read position; -1 when the stream cannot tell.
long long BytesLeft(std::istream& in)
{
    std::streambuf* buffer = in.rdbuf();
    if (!buffer)
        return -1;
    // A stream that cannot report its position yields -1, and every count then passes FitsData.
    const std::streamoff here = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here < 0)
        return -1;
    const std::streamoff end = buffer->pubseekoff(0, std::ios::end, std::ios::in);
    // The read position is restored after the seek to the end, so measuring the remaining data
    // does not consume it.
    buffer->pubseekpos(here, std::ios::in);
    return end < here ? -1 : static_cast<long long>(end - here);
}

// The stream that is returned is the one from the last read, and callers test its state for the
// whole record.
std::istream& ReadStart(std::istream& in, StartRecord& start)
{
    in >> start.position;
    ReadValue(in, start.yaw);
    ReadValue(in, start.kind);
    return ReadValue(in, start.speed);
}

// Numbers as the reasons name them.
std::string Text(long long v) { return std::to_string(v); }
// %g keeps at most six significant digits, so 1000000 reads as "1e+06" in a refusal reason.
std::string Text(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// Sections in file order, numbered as in LevelFile.h.
enum Section {
    // Numbering starts at 1, so each value indexes kSectionNames directly and index 0 is never
    // named.
    kMesh = 1,
    kNodes,
    kLeaves,
    kBrushes,
    kEntities,
    kPlayerStarts,
    kSecondStarts,
    kMonsterStarts,
    kItems,
    kWaypoints,
    kCameras,
};
const char* const kSectionNames[] = {"",        "level mesh",    "nodes",          "leaves",
                                     "brushes", "brush entities", "player starts", "second starts",
                                     "monster starts", "items",   "waypoints",      "cameras"};

// One read of a level file: the stream, the level, and why it was refused.
struct LevelReader {
    std::istream& in;
    CLevel& level;
    // Empty while the read succeeds; each Refuse overwrites it with the latest reason and returns
    // false, so a reader can return its result directly.
    std::string why;

    bool Refuse(const std::string& reason)
    {
        why = reason;
        return false;
    }
    bool Refuse(Section section, const std::string& reason)
    {
        // For example, Refuse(kLeaves, "no count") stores "section 3 (leaves): no count".
        return Refuse("section " + Text(static_cast<long long>(section)) + " (" + kSectionNames[section] + "): " +
                      reason);
    }
    bool BrokeOff(Section section, long long record)
    {
        // Record numbers are zero-based, counted within their section.
        return Refuse(section, "record " + Text(record) + " breaks off or is not numbers");
    }

    // `count` records of at least `values` numbers each can be in the data
    // left: every number takes a character and all but the last a separator.
    bool FitsData(Section section, long long count, int values)
    {
        // Zero or negative counts need no data, so they always pass.
        if (count <= 0)
            return true;
        const long long left = BytesLeft(in);
        // For example, 10 node records of 12 numbers need at least 10*12*2-1 = 239 bytes, so 200
        // bytes left are refused.
        if (left < 0 || count * values * 2 - 1 <= left)
            return true;
        return Refuse(section, "count " + Text(count) + " beyond the " + Text(left) + " bytes left");
    }

    // An int count in 0..limit whose records can be in the data left; with
    // noneBelowOne (brushes, entities) a count below 1 means none.
    bool ReadCount(Section section, int& count, int limit, int values, bool noneBelowOne = false)
    {
        // The count is zeroed first, so a failed read leaves the caller with 0.
        count = 0;
        if (!ReadValue(in, count))
            return Refuse(section, "no count");
        // Clamping turns a count such as -5 into 0 before the negative check, so brushes and
        // entities accept it as none.
        if (noneBelowOne)
            count = std::max(count, 0);
        if (count < 0)
            return Refuse(section, "negative count " + Text(static_cast<long long>(count)));
        if (count > limit)
            return Refuse(section, "count " + Text(static_cast<long long>(count)) + " above " +
                                       Text(static_cast<long long>(limit)));
        return FitsData(section, count, values);
    }

    // An unsigned 16-bit count whose records can be in the data left.
    bool ReadWordCount(Section section, int& count, int values)
    {
        DWORD value = 0;
        count = 0;
        if (!ReadDword(in, value))
            return Refuse(section, "no count, or a negative one");
        // Counts stay within 65535 so that they fit the WORD count fields they are stored in.
        if (value > 0xFFFF)
            return Refuse(section, "count " + Text(static_cast<long long>(value)) + " above 65535");
        count = static_cast<int>(value);
        return FitsData(section, count, values);
    }

    // Records beyond the capacity are read and dropped.
    bool ReadStartTable(Section section, StartRecord* table, int capacity, WORD& count)
    {
        int n = 0;
        if (!ReadWordCount(section, n, kStartValues))
            return false;
        // Surplus records are parsed into this scratch record, which keeps the stream aligned with
        // the next section.
        StartRecord dropped;
        for (int i = 0; i < n; ++i) {
            if (!ReadStart(in, i < capacity ? table[i] : dropped))
                return BrokeOff(section, i);
        }
        // With a capacity of 8 and 10 records in the file, records 8 and 9 go to the scratch
        // record and the count becomes 8.
        count = static_cast<WORD>(std::min(n, capacity));
        return true;
    }

    bool ReadMesh()
    {
        in >> static_cast<CMeshModel&>(level);
        // A failed stream and a read that left no mesh are both refused.
        if (in.fail() || !level.GetMesh())
            return Refuse(kMesh, "not a sound mesh record");
        // The vertex format has to equal CLevelVertex::FVF exactly.
        if (level.GetVertexFormat() != CLevelVertex::FVF) {
            char text[64];
            std::snprintf(text, sizeof text, "vertex format 0x%lX, not 0x%lX",
                          static_cast<unsigned long>(level.GetVertexFormat()),
                          static_cast<unsigned long>(CLevelVertex::FVF));
            return Refuse(kMesh, text);
        }
        return true;
    }

    bool ReadNodes()
    {
        int n = 0;
        if (!ReadCount(kNodes, n, kMaxLevelNodes, kNodeValues))
            return false;
        // CreateNodes sets m_nodeCount, and the loop runs over that count.
        level.CreateNodes(n);
        for (int i = 0; i < level.m_nodeCount; ++i) {
            // This reference points at the same element that Read fills, so the box checks below
            // see the values just read.
            const CBspNode& node = level.m_pNodes[i];
            if (!CBspNode::Read(in, level.m_pNodes[i]))
                return BrokeOff(kNodes, i);
            const std::string which = "node " + Text(static_cast<long long>(i)) + ": box ";
            // All six box coordinates must be finite and no larger in magnitude than
            // kMaxLevelCoordinate; these reasons carry no section prefix.
            for (const float v : {node.min.x, node.min.y, node.min.z, node.max.x, node.max.y, node.max.z}) {
                if (!std::isfinite(v))
                    return Refuse(which + "not finite");
                if (std::fabs(v) > kMaxLevelCoordinate)
                    return Refuse(which + "beyond " + Text(kMaxLevelCoordinate) + " (" + Text(v) + ")");
            }
        }
        return true;
    }

    bool ReadLeaves()
    {
        int n = 0;
        if (!ReadCount(kLeaves, n, kMaxLevelLeaves, kLeafValues))
            return false;
        level.CreateLeaves(n);
        for (int i = 0; i < level.m_leafCount; ++i) {
            if (!CBspLeaf::Read(in, level.m_pLeaves[i]))
                return BrokeOff(kLeaves, i);
        }
        return true;
    }

    bool ReadBrushes()
    {
        int n = 0;
        if (!ReadCount(kBrushes, n, kMaxLevelBrushes, kBrushValues, true))
            return false;
        level.CreateBrushes(n);
        for (int i = 0; i < level.m_brushCount; ++i) {
            // Brush records are parsed with the brush's operator>>.
            if (!(in >> level.m_pBrushes[i]))
                return BrokeOff(kBrushes, i);
        }
        return true;
    }

    // Each entity is created by its type's reader, given the level's brushes and reset.
    bool ReadEntities()
    {
        int n = 0;
        if (!ReadCount(kEntities, n, kMaxLevelEntities, kEntityValues, true))
            return false;
        level.CreateEntities(n);
        for (int i = 0; i < level.m_entityCount; ++i) {
            const std::string which = "brush entity " + Text(static_cast<long long>(i)) + ": ";
            CBrushEntity* entity = nullptr;
            // ReadFrom picks the entity's type and creates it; a null result means an unknown type
            // or a record that broke off.
            CBrushEntity::ReadFrom(in, entity);
            if (!entity)
                return Refuse(which + "unknown type, or a record that breaks off");
            // The entity is stored before the brush check, so the level holds it even when that
            // check refuses.
            level.m_ppEntities[i] = entity;
            // The entity is refused when SetLevelBrushes returns false, which the reason reports
            // as brushes outside the level's brush count.
            if (!entity->SetLevelBrushes(level.m_pBrushes, level.m_brushCount))
                return Refuse(which + "brushes outside the level's " + Text(static_cast<long long>(level.m_brushCount)));
            entity->Reset(0, 0);
        }
        // A stream failure that the entity readers did not report is caught here, after the last
        // record.
        return !in.fail() || Refuse(kEntities, "the records break off");
    }

    bool ReadItems()
    {
        int n = 0;
        if (!ReadCount(kItems, n, kMaxLevelItems, kItemValues))
            return false;
        for (int i = 0; i < n; ++i) {
            // Each item lives on the heap: it is deleted here if its record breaks off, and
            // otherwise it goes to AddItem.
            CItem* item = new CItem(kItemNone, 1);
            if (!CItem::Read(in, *item)) {
                delete item;
                return BrokeOff(kItems, i);
            }
            level.AddItem(item);
        }
        return true;
    }

    bool ReadWaypoints()
    {
        int n = 0;
        if (!ReadValue(in, n))
            return Refuse(kWaypoints, "no count");
        // A count below 1 is followed by one more number, which is read and discarded;
        // WriteWaypointSection writes a 0 there for an empty list.
        if (n < 1) {
            int ignored = 0;
            return ReadValue(in, ignored) || Refuse(kWaypoints, "no number after the count");
        }
        if (n > kMaxLevelWaypoints)
            return Refuse(kWaypoints, "count " + Text(static_cast<long long>(n)) + " above " +
                                          Text(static_cast<long long>(kMaxLevelWaypoints)));
        if (!FitsData(kWaypoints, n, kWaypointValues))
            return false;
        // The array and its count are set before the positions are read, so a record that breaks
        // off leaves both on the level.
        level.m_pWaypoints = new Waypoint[static_cast<size_t>(n)];
        level.m_waypointCount = n;
        for (int i = 0; i < n; ++i) {
            if (!(in >> level.m_pWaypoints[i].position))
                return BrokeOff(kWaypoints, i);
        }
        // AllocPathMatrix must provide m_pPathTable, or the section is refused even though the
        // flag was read.
        level.AllocPathMatrix();
        int tablePresent = 0;
        if (!ReadValue(in, tablePresent) || !level.m_pPathTable)
            return Refuse(kWaypoints, "no table flag");
        // A flag of 0 means the file has no table, and the allocated matrix is kept unfilled.
        if (tablePresent == 0)
            return true;
        // For example, 30 waypoints need 900 cells, and that number must equal m_pathCellCount.
        const long long cells = static_cast<long long>(n) * n;
        if (cells != level.m_pathCellCount || !FitsData(kWaypoints, cells, kPathCostValues))
            return why.empty() ? Refuse(kWaypoints, "no room for the path table") : false;
        for (long long i = 0; i < cells; ++i) {
            if (!(in >> level.m_pPathTable[i]))
                return Refuse(kWaypoints, "path table cell " + Text(i) + " breaks off");
        }
        return true;
    }

    bool ReadCameras()
    {
        int n = 0;
        if (!ReadWordCount(kCameras, n, kCameraValues))
            return false;
        // With no cameras, m_pCameras and m_cameraCount are left as they are.
        if (n == 0)
            return true;
        level.m_pCameras = new CameraRecord[static_cast<size_t>(n)];
        level.m_cameraCount = static_cast<WORD>(n);
        for (int i = 0; i < n; ++i) {
            if (!(in >> level.m_pCameras[i].eye >> level.m_pCameras[i].lookAt))
                return BrokeOff(kCameras, i);
        }
        return true;
    }

    // Leaf faces and entity face ranges name level-mesh subsets.
    bool FaceIndicesFit()
    {
        const long long subsets = level.GetSubsetCount();
        const std::string outside = " outside the level mesh's " + Text(subsets) + " subsets";
        for (int i = 0; i < level.m_leafCount; ++i) {
            const CBspLeaf& leaf = level.m_pLeaves[i];
            for (int k = 0; k < leaf.faceCount; ++k) {
                // Each leaf face index must lie in 0..subsets-1.
                if (leaf.faces[k] < 0 || leaf.faces[k] >= subsets)
                    return Refuse("leaf " + Text(static_cast<long long>(i)) + ": face " +
                                  Text(static_cast<long long>(leaf.faces[k])) + outside);
            }
        }
        for (int i = 0; i < level.m_entityCount; ++i) {
            const CBrushEntity* entity = level.m_ppEntities[i];
            // The sum is taken in long long so a large count cannot overflow int; with 40 subsets,
            // first face 38 and 3 faces give 41, which is refused.
            if (entity->m_firstFace < 0 || entity->m_faceCount < 0 ||
                static_cast<long long>(entity->m_firstFace) + entity->m_faceCount > subsets)
                return Refuse("brush entity " + Text(static_cast<long long>(i)) + ": faces " +
                              Text(static_cast<long long>(entity->m_firstFace)) + " + " +
                              Text(static_cast<long long>(entity->m_faceCount)) + outside);
        }
        return true;
    }

    bool ReadSections()
    {
        // Sections are read in file order, and && stops at the first refusal, so why holds that
        // section's reason.
        if (!(ReadMesh() && ReadNodes() && ReadLeaves() && ReadBrushes() && ReadEntities() &&
              ReadStartTable(kPlayerStarts, level.m_playerStarts, kPlayerStartCapacity, level.m_playerStartCount) &&
              ReadStartTable(kSecondStarts, level.m_secondStarts, kSecondStartCapacity, level.m_secondStartCount) &&
              ReadStartTable(kMonsterStarts, level.m_monsterStarts, kMonsterStartCapacity,
                             level.m_monsterStartCount) &&
              ReadItems() && ReadWaypoints() && ReadCameras() && FaceIndicesFit()))
            return false;
        // The BSP index check runs only after every section, including the mesh subset checks, has
        // been accepted.
        if (!level.CheckBspIndices())
            return Refuse("the BSP tree names a node, leaf or brush that is not there, or reaches a node twice");
        return true;
    }
};

}  // namespace

// ---- reading ----

bool CLevel::Load(const char* path, DWORD textureIdBase)
{
    // The texture id base is stored before the read, so ValidateBrushTextures uses the new base.
    m_textureIdBase = textureIdBase;
    std::string text;
    // A missing file reads as an empty one: it fails at the mesh.
    const bool opened = path && ReadWholeTextFile(path, text, kMaxLevelFileBytes);
    // A file that was not read gives an empty stream, so Read refuses at the mesh and the
    // m_loadError set below replaces its reason.
    MemoryTextStream in(std::move(text));
    Read(in, *this);
    // Brush textures are checked whether or not the read succeeded.
    ValidateBrushTextures();
    if (!opened) {
        // The file is opened again only to tell a missing file apart from one that is unreadable
        // or larger than kMaxLevelFileBytes.
        std::ifstream probe;
        if (!path || !OpenGameStream(probe, path, std::ios::in | std::ios::binary))
            m_loadError = "the file is missing or cannot be opened";
        else
            m_loadError = "the file cannot be read or is larger than " +
                          Text(static_cast<long long>(kMaxLevelFileBytes)) + " bytes";
    }
    // Success needs both a file that was read and a stream that Read left without failure.
    return opened && !in.fail();
}

bool CLevel::LoadWithTextureList(const char* path, const char* archive)
{
    DWORD base = 0;
    if (path && g_pTextureManager)
        base = g_pTextureManager->AppendFromList((std::string(path) + ".tex").c_str(), archive);
    return Load(path, base);
}

std::istream& CLevel::Read(std::istream& in, CLevel& level)
{
    // Clear runs before reading, so nothing from an earlier level mixes into this one.
    level.Clear();
    LevelReader reader{in, level, std::string()};
    const bool read = reader.ReadSections();
    // m_loadError becomes empty on success and holds the reader's reason on refusal.
    level.m_loadError = read ? std::string() : reader.why;
    if (!read) {
        // Nothing of a refused file stays: no mesh, no tables.
        level.Clear();
        // m_texturesPerSubset is saved and restored around Release, so it survives the discard.
        const WORD texturesPerSubset = level.m_texturesPerSubset;
        level.Release();
        level.m_texturesPerSubset = texturesPerSubset;
        // failbit tells callers that hold only the stream that the file was refused.
        in.setstate(std::ios::failbit);
    } else if (level.GetSubsetCount() > 0) {
        // One zeroed byte is allocated per mesh subset.
        level.m_pSubsetDrawn = new BYTE[level.GetSubsetCount()]();
    }
    // CountItems(0) runs after both successful and refused reads.
    level.CountItems(0);
    return in;
}

void CLevel::ValidateBrushTextures()
{
    const unsigned long long base = GetTextureIdBase();
    for (int i = 0; i < m_brushCount; ++i) {
        CBrush& brush = m_pBrushes[i];
        for (int p = 0; p < brush.planeCount; ++p) {
            DWORD& value = brush.planeFlags[p];
            // Values of 0, values at or above kSurfaceMaterialLimit, and slide or see-through
            // flags are left unchanged.
            if (value == 0 || value >= kSurfaceMaterialLimit || HasAllFlags(value, kSurfaceSlide) ||
                HasAllFlags(value, kSeeThroughFlags))
                continue;
            // A wall whose texture is missing still blocks: plain collision, not 0.
            const unsigned long long id = base + value;
            if (!g_pTextureManager || id > UINT_MAX || !g_pTextureManager->GetTexture(static_cast<UINT>(id)))
                value = kSurfaceCollision;
        }
        // MergeFlags runs once each brush's planes have all been checked.
        brush.MergeFlags();
    }
}

// ---- writing ----

std::ostream& WriteStartSection(std::ostream& os, std::span<const StartRecord> starts)
{
    os.precision(kFloatDigits);
    // The count comes first, then one record per start, each followed by an empty line.
    os << starts.size() << std::endl;
    for (const StartRecord& start : starts) {
        os << start.position;
        os << start.yaw << ' ' << start.kind << ' ' << start.speed << std::endl << std::endl;
    }
    return os;
}

std::ostream& WriteEntitySection(std::ostream& os, std::span<CBrushEntity* const> entities)
{
    os.precision(kFloatDigits);
    os << entities.size() << std::endl;
    for (const CBrushEntity* entity : entities) {
        if (!entity) {
            // A null entity sets failbit and stops, after the count and any earlier records have
            // already been written.
            os.setstate(std::ios::failbit);
            return os;
        }
        CBrushEntity::WriteTo(os, *entity) << std::endl;
    }
    return os;
}

std::ostream& WriteItemSection(std::ostream& os, std::span<const CItem> items)
{
    os.precision(kFloatDigits);
    os << items.size() << std::endl;
    for (const CItem& item : items)
        CItem::Write(os, item) << std::endl;
    return os;
}

// Write uses this list overload for the level's m_items.
std::ostream& WriteItemSection(std::ostream& os, const std::list<CItem*>& items)
{
    os.precision(kFloatDigits);
    os << items.size() << std::endl;
    for (const CItem* item : items)
        CItem::Write(os, *item) << std::endl;
    return os;
}

std::ostream& WriteWaypointSection(std::ostream& os, std::span<const D3DXVECTOR3> positions,
                                   const CPathCost* table)
{
    os.precision(kFloatDigits);
    os << positions.size() << std::endl;
    if (positions.empty())
        return os << 0 << std::endl;
    for (const D3DXVECTOR3& position : positions)
        os << position;
    // The flag is 1 only when a table is given, and it is followed by n rows of n cells in
    // row-major order.
    os << (table ? 1 : 0) << std::endl;
    if (!table)
        return os;
    const size_t n = positions.size();
    for (size_t row = 0; row < n; ++row) {
        for (size_t column = 0; column < n; ++column)
            os << table[row * n + column];
        os << std::endl;
    }
    return os;
}

std::ostream& WriteCameraSection(std::ostream& os, std::span<const CameraRecord> cameras)
{
    os.precision(kFloatDigits);
    os << cameras.size() << std::endl;
    for (const CameraRecord& camera : cameras)
        os << camera.eye << ' ' << camera.lookAt << std::endl;
    return os;
}

std::ostream& CLevel::Write(std::ostream& out, const CLevel& level)
{
    // The classic locale keeps the decimal point as '.', and the previous locale is restored on
    // both returns.
    const std::locale previous = out.imbue(std::locale::classic());
    out.precision(kFloatDigits);
    out << static_cast<const CMeshModel&>(level);
    // When writing the mesh fails, the function returns at once, before any other section is
    // written.
    if (!out) {
        out.imbue(previous);
        return out;
    }
    out << level.m_nodeCount << std::endl;
    for (int i = 0; i < level.m_nodeCount; ++i)
        CBspNode::Write(out, level.m_pNodes[i]);
    out << level.m_leafCount << std::endl;
    for (int i = 0; i < level.m_leafCount; ++i)
        CBspLeaf::Write(out, level.m_pLeaves[i]);
    out << level.m_brushCount << std::endl;
    for (int i = 0; i < level.m_brushCount; ++i)
        out << level.m_pBrushes[i];
    WriteEntitySection(out, std::span(level.m_ppEntities, static_cast<size_t>(level.m_entityCount)));
    // Start counts are capped at each table's capacity, so a span never goes past its array.
    WriteStartSection(out, std::span(level.m_playerStarts, std::min<size_t>(level.m_playerStartCount,
                                                                             kPlayerStartCapacity)));
    WriteStartSection(out, std::span(level.m_secondStarts, std::min<size_t>(level.m_secondStartCount,
                                                                             kSecondStartCapacity)));
    WriteStartSection(out, std::span(level.m_monsterStarts, std::min<size_t>(level.m_monsterStartCount,
                                                                              kMonsterStartCapacity)));
    WriteItemSection(out, level.m_items);
    std::vector<D3DXVECTOR3> positions;
    for (int i = 0; level.m_pWaypoints && i < level.m_waypointCount; ++i)
        positions.push_back(level.m_pWaypoints[i].position);
    const bool table = level.m_pPathTable &&
                       static_cast<long long>(level.m_pathCellCount) == static_cast<long long>(positions.size()) *
                                                                           static_cast<long long>(positions.size());
    WriteWaypointSection(out, positions, table ? level.m_pPathTable : nullptr);
    // A null camera array is written as a count of 0.
    WriteCameraSection(out, std::span(level.m_pCameras, level.m_pCameras ? level.m_cameraCount : 0u));
    out.imbue(previous);
    return out;
}
