// CLevel: reading and writing the level file (sections listed in LevelFile.h).
#include "world/Level.h"

#include <algorithm>
#include <climits>
#include <locale>
#include <string>
#include <vector>

#include "core/MemoryTextStream.h"
#include "core/SurfaceFlags.h"
#include "core/TextIO.h"
#include "media/TextureManager.h"
#include "world/Item.h"
#include "world/LevelFile.h"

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

constexpr DWORD kSeeThroughFlags = 0x400;
constexpr std::streamsize kFloatDigits = 20;

// Bytes after the read position; -1 when the stream cannot tell.
long long BytesLeft(std::istream& in)
{
    std::streambuf* buffer = in.rdbuf();
    if (!buffer)
        return -1;
    const std::streamoff here = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here < 0)
        return -1;
    const std::streamoff end = buffer->pubseekoff(0, std::ios::end, std::ios::in);
    buffer->pubseekpos(here, std::ios::in);
    return end < here ? -1 : static_cast<long long>(end - here);
}

// `count` records of at least `values` numbers each can be in the data left:
// every number takes a character and all but the last a separator.
bool FitsData(std::istream& in, long long count, int values)
{
    if (count <= 0)
        return true;
    const long long left = BytesLeft(in);
    return left < 0 || count * values * 2 - 1 <= left;
}

// An int count in 0..limit whose records can be in the data left.
bool ReadCount(std::istream& in, int& count, int limit, int values)
{
    count = 0;
    return ReadValue(in, count) && count >= 0 && count <= limit && FitsData(in, count, values);
}

// The brush and entity counts: below 1 means none.
bool ReadCountOrNone(std::istream& in, int& count, int limit, int values)
{
    count = 0;
    if (!ReadValue(in, count))
        return false;
    count = std::max(count, 0);
    return count <= limit && FitsData(in, count, values);
}

// An unsigned 16-bit count whose records can be in the data left.
bool ReadWordCount(std::istream& in, int& count, int values)
{
    DWORD value = 0;
    count = 0;
    if (!ReadDword(in, value) || value > 0xFFFF)
        return false;
    count = static_cast<int>(value);
    return FitsData(in, count, values);
}

std::istream& ReadStart(std::istream& in, StartRecord& start)
{
    in >> start.position;
    ReadValue(in, start.yaw);
    ReadValue(in, start.kind);
    return ReadValue(in, start.speed);
}

// Records beyond the capacity are read and dropped.
bool ReadStartTable(std::istream& in, StartRecord* table, int capacity, WORD& count)
{
    int n = 0;
    if (!ReadWordCount(in, n, kStartValues))
        return false;
    StartRecord dropped;
    for (int i = 0; i < n && in; ++i)
        ReadStart(in, i < capacity ? table[i] : dropped);
    count = static_cast<WORD>(std::min(n, capacity));
    return !in.fail();
}

bool ReadMesh(std::istream& in, CLevel& level)
{
    in >> static_cast<CMeshModel&>(level);
    return !in.fail() && level.GetMesh() && level.GetVertexFormat() == CLevelVertex::FVF;
}

bool ReadNodes(std::istream& in, CLevel& level)
{
    int n = 0;
    if (!ReadCount(in, n, kMaxLevelNodes, kNodeValues))
        return false;
    level.CreateNodes(n);
    for (int i = 0; i < level.m_nodeCount && in; ++i)
        CBspNode::Read(in, level.m_pNodes[i]);
    return !in.fail();
}

bool ReadLeaves(std::istream& in, CLevel& level)
{
    int n = 0;
    if (!ReadCount(in, n, kMaxLevelLeaves, kLeafValues))
        return false;
    level.CreateLeaves(n);
    for (int i = 0; i < level.m_leafCount && in; ++i)
        CBspLeaf::Read(in, level.m_pLeaves[i]);
    return !in.fail();
}

bool ReadBrushes(std::istream& in, CLevel& level)
{
    int n = 0;
    if (!ReadCountOrNone(in, n, kMaxLevelBrushes, kBrushValues))
        return false;
    level.CreateBrushes(n);
    for (int i = 0; i < level.m_brushCount && in; ++i)
        in >> level.m_pBrushes[i];
    return !in.fail();
}

// Each entity is created by its type's reader, given the level's brushes and reset.
bool ReadEntities(std::istream& in, CLevel& level)
{
    int n = 0;
    if (!ReadCountOrNone(in, n, kMaxLevelEntities, kEntityValues))
        return false;
    level.CreateEntities(n);
    for (int i = 0; i < level.m_entityCount; ++i) {
        CBrushEntity* entity = nullptr;
        CBrushEntity::ReadFrom(in, entity);
        if (!entity)
            return false;
        level.m_ppEntities[i] = entity;
        if (!entity->SetLevelBrushes(level.m_pBrushes, level.m_brushCount))
            return false;
        entity->Reset(0, 0);
    }
    return !in.fail();
}

bool ReadItems(std::istream& in, CLevel& level)
{
    int n = 0;
    if (!ReadCount(in, n, kMaxLevelItems, kItemValues))
        return false;
    for (int i = 0; i < n; ++i) {
        CItem* item = new CItem(kItemNone, 1);
        if (!CItem::Read(in, *item)) {
            delete item;
            return false;
        }
        level.AddItem(item);
    }
    return true;
}

bool ReadWaypoints(std::istream& in, CLevel& level)
{
    int n = 0;
    if (!ReadValue(in, n))
        return false;
    if (n < 1) {
        int ignored = 0;
        return static_cast<bool>(ReadValue(in, ignored));
    }
    if (n > kMaxLevelWaypoints || !FitsData(in, n, kWaypointValues))
        return false;
    level.m_pWaypoints = new Waypoint[static_cast<size_t>(n)];
    level.m_waypointCount = n;
    for (int i = 0; i < n && in; ++i)
        in >> level.m_pWaypoints[i].position;
    level.AllocPathMatrix();
    int tablePresent = 0;
    if (!ReadValue(in, tablePresent) || !level.m_pPathTable)
        return false;
    if (tablePresent == 0)
        return true;
    const long long cells = static_cast<long long>(n) * n;
    if (cells != level.m_pathCellCount || !FitsData(in, cells, kPathCostValues))
        return false;
    for (long long i = 0; i < cells && in; ++i)
        in >> level.m_pPathTable[i];
    return !in.fail();
}

bool ReadCameras(std::istream& in, CLevel& level)
{
    int n = 0;
    if (!ReadWordCount(in, n, kCameraValues))
        return false;
    if (n == 0)
        return true;
    level.m_pCameras = new CameraRecord[static_cast<size_t>(n)];
    level.m_cameraCount = static_cast<WORD>(n);
    for (int i = 0; i < n && in; ++i)
        in >> level.m_pCameras[i].eye >> level.m_pCameras[i].lookAt;
    return !in.fail();
}

// Leaf faces and entity face ranges name level-mesh subsets.
bool FaceIndicesFit(const CLevel& level)
{
    const long long subsets = level.GetSubsetCount();
    for (int i = 0; i < level.m_leafCount; ++i) {
        const CBspLeaf& leaf = level.m_pLeaves[i];
        for (int k = 0; k < leaf.faceCount; ++k) {
            if (leaf.faces[k] < 0 || leaf.faces[k] >= subsets)
                return false;
        }
    }
    for (int i = 0; i < level.m_entityCount; ++i) {
        const CBrushEntity* entity = level.m_ppEntities[i];
        if (entity->m_firstFace < 0 || entity->m_faceCount < 0 ||
            static_cast<long long>(entity->m_firstFace) + entity->m_faceCount > subsets)
            return false;
    }
    return true;
}

bool ReadSections(std::istream& in, CLevel& level)
{
    return ReadMesh(in, level) && ReadNodes(in, level) && ReadLeaves(in, level) && ReadBrushes(in, level) &&
           ReadEntities(in, level) &&
           ReadStartTable(in, level.m_playerStarts, kPlayerStartCapacity, level.m_playerStartCount) &&
           ReadStartTable(in, level.m_secondStarts, kSecondStartCapacity, level.m_secondStartCount) &&
           ReadStartTable(in, level.m_monsterStarts, kMonsterStartCapacity, level.m_monsterStartCount) &&
           ReadItems(in, level) && ReadWaypoints(in, level) && ReadCameras(in, level) && FaceIndicesFit(level) &&
           level.CheckBspIndices();
}

}  // namespace

// ---- reading ----

bool CLevel::Load(const char* path, DWORD textureIdBase)
{
    m_textureIdBase = textureIdBase;
    std::string text;
    // A missing file reads as an empty one: it fails at the mesh.
    const bool opened = path && ReadWholeTextFile(path, text, kMaxLevelFileBytes);
    MemoryTextStream in(std::move(text));
    Read(in, *this);
    ValidateBrushTextures();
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
    level.Clear();
    if (!ReadSections(in, level)) {
        // Nothing of a refused file stays: no mesh, no tables.
        level.Clear();
        const WORD texturesPerSubset = level.m_texturesPerSubset;
        level.Release();
        level.m_texturesPerSubset = texturesPerSubset;
        in.setstate(std::ios::failbit);
    } else if (level.GetSubsetCount() > 0) {
        level.m_pSubsetDrawn = new BYTE[level.GetSubsetCount()]();
    }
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
            if (value == 0 || value >= kSurfaceMaterialLimit || HasAllFlags(value, kSurfaceSlide) ||
                HasAllFlags(value, kSeeThroughFlags))
                continue;
            // A wall whose texture is missing still blocks: plain collision, not 0.
            const unsigned long long id = base + value;
            if (!g_pTextureManager || id > UINT_MAX || !g_pTextureManager->GetTexture(static_cast<UINT>(id)))
                value = kSurfaceCollision;
        }
        brush.MergeFlags();
    }
}

// ---- writing ----

std::ostream& WriteStartSection(std::ostream& os, std::span<const StartRecord> starts)
{
    os.precision(kFloatDigits);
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
    const std::locale previous = out.imbue(std::locale::classic());
    out.precision(kFloatDigits);
    out << static_cast<const CMeshModel&>(level);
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
    WriteCameraSection(out, std::span(level.m_pCameras, level.m_pCameras ? level.m_cameraCount : 0u));
    out.imbue(previous);
    return out;
}
