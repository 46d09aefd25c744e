// Reading and checking the map file (header, lumps, indices).
#include "tools/bspconv/BspConverter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <type_traits>

#include "core/Settings.h"
#include "platform/win32/path.h"
#include "world/LevelFile.h"

namespace {

// Longest map path or map name accepted, counted in characters.
constexpr std::size_t kMaxPathLength = 255;

// Lump names indexed by lump number, used only in error messages.
const char* const kLumpNames[kBspLumpCount] = {
    "entities", "shaders", "planes", "nodes", "leaves", "leaf faces", "leaf brushes", "models", "brushes",
    "brush sides", "draw vertices", "draw indexes", "fogs", "surfaces", "lightmaps", "light grid", "visibility",
};

// 0 <= first, 0 <= count, first + count <= size, without overflow.
bool RangeInside(std::int32_t first, std::int32_t count, std::size_t size)
{
    // The sum is taken in 64 bits so first + count cannot overflow 32 bits; e.g. first 2147483647
    // with count 1 gives 2147483648, which is then compared with size.
    return first >= 0 && count >= 0 && static_cast<std::int64_t>(first) + count <= static_cast<std::int64_t>(size);
}

bool IndexInside(std::int32_t index, std::size_t size)
{
    // The sign test comes first, so a negative index is rejected before the cast to size_t.
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

std::string CoordinateLimitText()
{
    char text[32];
    // %g prints the limit in the shorter of plain or exponent form, with up to six significant
    // digits.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(kMaxLevelCoordinate));
    return text;
}

} // namespace

bool CBspConverter::OpenBsp(const char* name)
{
    // A null name returns false without setting m_error.
    if (!name)
        return false;
    // One map per converter: a second open fails while the first is still loaded.
    if (m_fileOk || !m_fileData.empty())
        return Fail("a map is already open");
    std::string folder = m_mapsFolder.empty() ? MapsDir() : m_mapsFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    const std::string path = folder + name + ".bsp";
    if (path.size() > kMaxPathLength)
        return Fail("map path longer than " + std::to_string(kMaxPathLength) + " characters");

    std::ifstream file;
    if (!OpenGameStream(file, path, std::ios::in | std::ios::binary))
        return Fail("cannot open " + path);
    // The size comes from seeking to the end; tellg gives -1 on failure, which the next check
    // catches.
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0)
        return Fail("cannot read " + path);
    if (static_cast<std::uint64_t>(size) > kBspMaxFileSize)
        return Fail(path + ": larger than " + std::to_string(kBspMaxFileSize) + " bytes");
    file.seekg(0, std::ios::beg);
    m_fileData.resize(static_cast<std::size_t>(size));
    // The whole file goes into m_fileData; every later lump read copies from this buffer.
    if (!file.read(reinterpret_cast<char*>(m_fileData.data()), size)) {
        Close();
        return Fail("cannot read " + path);
    }
    file.close();
    return AcceptHeader(name);
}

bool CBspConverter::OpenBspMemory(const void* data, std::size_t size, const char* name)
{
    // Null data is accepted only with size 0, which AcceptHeader then fails as too short for a
    // header.
    if (!name || (!data && size > 0))
        return false;
    if (m_fileOk || !m_fileData.empty())
        return Fail("a map is already open");
    if (size > kBspMaxFileSize)
        return Fail("map larger than " + std::to_string(kBspMaxFileSize) + " bytes");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The bytes are copied, so the caller's buffer is not needed after the call.
    m_fileData.assign(bytes, bytes + size);
    return AcceptHeader(name);
}

bool CBspConverter::AcceptHeader(const char* name)
{
    // The prefix is built here because Forget clears m_mapName, after which Fail adds no name of
    // its own.
    const std::string prefix = std::string(name) + ": ";
    std::string fault;
    if (std::strlen(name) > kMaxPathLength) {
        fault = "map name longer than " + std::to_string(kMaxPathLength) + " characters";
    } else if (m_fileData.size() < static_cast<std::size_t>(kBspHeaderSize)) {
        fault = "file too short for a map header";
    } else {
        // Header layout: 4 magic bytes, a 4-byte version, then the lump directory from byte 8;
        // m_magic gets a terminator so it can be printed.
        std::memcpy(m_magic, m_fileData.data(), 4);
        m_magic[4] = '\0';
        std::memcpy(&m_version, m_fileData.data() + 4, 4);
        std::memcpy(m_lumps, m_fileData.data() + 8, sizeof(m_lumps));
        if (std::memcmp(m_magic, kBspMagic, 4) != 0 || m_version != kBspVersion)
            fault = "not an IBSP version 46 map (version " + std::to_string(m_version) + ")";
    }
    if (!fault.empty()) {
        Forget();
        return Fail(prefix + fault);
    }
    // The name is set before LoadLumps, so each of its failure messages gets the map-name prefix
    // through Fail.
    m_mapName = name;
    m_fileOk = true;
    if (LoadLumps())
        return true;
    Forget();  // LoadLumps gave the reason
    return false;
}

void CBspConverter::Forget()
{
    // Returns the converter to its state before any open, so OpenBsp or OpenBspMemory can run
    // again.
    ClearTables();
    Close();
    m_fileOk = false;
    m_mapName.clear();
}

bool CBspConverter::Fail(const std::string& message)
{
    // Always returns false, so callers can write return Fail(...); the map-name prefix is added
    // only while a map name is set.
    m_error = m_mapName.empty() ? message : m_mapName + ": " + message;
    return false;
}

void CBspConverter::ClearTables()
{
    m_drawVertices.clear();
    m_planes.clear();
    m_surfaces.clear();
    m_nodes.clear();
    m_leaves.clear();
    m_shaders.clear();
    m_shaderNames.clear();
    m_lightmaps.clear();
    m_brushes.clear();
    m_brushSides.clear();
    m_models.clear();
    m_leafFaces.clear();
    m_leafBrushes.clear();
    m_drawIndexes.clear();
    m_entityText.clear();
}

bool CBspConverter::ReadLump(int lump, void* dest, int recordSize, int count)
{
    if (!m_fileOk || lump < 0 || lump >= kBspLumpCount || recordSize <= 0 || count < 0)
        return false;
    const BspLumpEntry& entry = m_lumps[lump];
    // Computed in 64 bits so recordSize x count cannot overflow int; it may be smaller than the
    // lump, in which case only the leading records are copied.
    const std::int64_t bytes = static_cast<std::int64_t>(recordSize) * count;
    if (entry.offset < 0 || entry.length < 0 || bytes > entry.length ||
        static_cast<std::uint64_t>(entry.offset) + static_cast<std::uint64_t>(entry.length) > m_fileData.size())
        return false;
    // With zero bytes nothing is copied, so dest may be the null data pointer of an empty vector.
    if (bytes > 0)
        std::memcpy(dest, m_fileData.data() + entry.offset, static_cast<std::size_t>(bytes));
    return true;
}

template <typename Record>
bool CBspConverter::LoadLump(int lump, std::vector<Record>& records)
{
    // Records are filled by memcpy, so they must be trivially copyable.
    static_assert(std::is_trivially_copyable_v<Record>);
    const int size = kBspRecordSize[lump];
    const BspLumpEntry& entry = m_lumps[lump];
    const std::string what = std::string("lump ") + std::to_string(lump) + " (" + kLumpNames[lump] + ")";
    // Example: with 12-byte records a length of 30 fails here, since 30 is not a multiple of 12.
    if (entry.length % size != 0)
        return Fail(what + ": length " + std::to_string(entry.length) + " is not a whole number of " +
                    std::to_string(size) + "-byte records");
    const int count = entry.length / size;
    if (count > kBspCapacity[lump])
        return Fail(what + ": " + std::to_string(count) + " records, more than " +
                    std::to_string(kBspCapacity[lump]));
    // Records are value-initialised first, then overwritten from the file.
    records.assign(static_cast<std::size_t>(count), Record{});
    if (!ReadLump(lump, records.data(), size, count))
        return Fail(what + ": cannot be read");
    return true;
}

bool CBspConverter::LoadEntityText()
{
    const BspLumpEntry& entry = m_lumps[kLumpEntities];
    // The entity lump is measured in bytes, not records, and capped by its own capacity entry.
    if (entry.length > kBspCapacity[kLumpEntities])
        return Fail("lump 0 (entities): " + std::to_string(entry.length) + " bytes, more than " +
                    std::to_string(kBspCapacity[kLumpEntities]));
    m_entityText.clear();
    if (entry.length == 0)
        return true;
    // Example: a 5-byte lump "abcde" with no NUL reads as "abcd", and one holding "ab", NUL, "cd"
    // reads as "ab".
    std::vector<char> text(static_cast<std::size_t>(entry.length));
    if (!ReadLump(kLumpEntities, text.data(), 1, entry.length))
        return Fail("lump 0 (entities): cannot be read");
    // The last byte is the terminator's place; the text ends at the first NUL.
    m_entityText.assign(text.data(), strnlen(text.data(), text.size() - 1));
    return true;
}

bool CBspConverter::LoadLumps()
{
    if (!m_fileOk)
        return false;
    // The whole directory must lie inside the file, read or not.
    for (int i = 0; i < kBspLumpCount; ++i) {
        const BspLumpEntry& entry = m_lumps[i];
        const std::string what = std::string("lump ") + std::to_string(i) + " (" + kLumpNames[i] + ")";
        if (entry.offset < 0 || entry.length < 0)
            return Fail(what + ": negative offset or length");
        // The sign checks come first, so the unsigned 64-bit sum of offset and length cannot wrap.
        if (static_cast<std::uint64_t>(entry.offset) + static_cast<std::uint64_t>(entry.length) > m_fileData.size())
            return Fail(what + ": offset " + std::to_string(entry.offset) + " + length " +
                        std::to_string(entry.length) + " runs past the end of the file (" +
                        std::to_string(m_fileData.size()) + " bytes)");
    }
    // The first failure stops the chain with its own message; shaders load before CheckShaderNames
    // reads them, and the fog, light grid and visibility lumps are only bounds-checked above, not
    // loaded.
    if (!LoadLump(kLumpPlanes, m_planes) || !LoadLump(kLumpDrawVertices, m_drawVertices) ||
        !LoadLump(kLumpNodes, m_nodes) || !LoadLump(kLumpLeaves, m_leaves) ||
        !LoadLump(kLumpLeafFaces, m_leafFaces) || !LoadLump(kLumpModels, m_models) ||
        !LoadLump(kLumpShaders, m_shaders) || !CheckShaderNames() || !LoadLump(kLumpBrushes, m_brushes) ||
        !LoadLump(kLumpBrushSides, m_brushSides) || !LoadLump(kLumpLeafBrushes, m_leafBrushes) ||
        !LoadLump(kLumpSurfaces, m_surfaces) || !LoadLump(kLumpDrawIndexes, m_drawIndexes) ||
        !LoadLump(kLumpLightmaps, m_lightmaps) || !LoadEntityText())
        return false;
    // Index checks run last because they cross-reference every loaded table.
    return CheckIndices();
}

bool CBspConverter::CheckShaderNames()
{
    // m_shaderNames ends up parallel to m_shaders: entry i holds the texture name of shader i.
    m_shaderNames.clear();
    m_shaderNames.reserve(m_shaders.size());
    for (std::size_t i = 0; i < m_shaders.size(); ++i) {
        const char* field = m_shaders[i].name;
        // Bounding strnlen by the field size makes a name without a terminator stop at the end of
        // its field.
        const std::size_t length = strnlen(field, kBspShaderNameSize);
        for (std::size_t k = 0; k < length; ++k) {
            const auto c = static_cast<unsigned char>(field[k]);
            if (c <= ' ' || c == 0x7F)
                return Fail("shader " + std::to_string(i) + ": name holds white space or a control character");
        }
        m_shaderNames.push_back(ShaderTextureName(field));
    }
    return true;
}

bool CBspConverter::CheckIndices()
{
    const auto where = [](const char* table, std::size_t i) { return std::string(table) + " " + std::to_string(i); };

    if (m_models.empty())
        return Fail("no models (model 0 is the world)");
    // The tree needs at least one node and one leaf before its links can be checked.
    if (m_nodes.empty() || m_leaves.empty())
        return Fail("no BSP nodes or leaves");

    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const BspNode& node = m_nodes[i];
        if (!IndexInside(node.plane, m_planes.size()))
            return Fail(where("node", i) + ": plane " + std::to_string(node.plane) + " out of range");
        // The level reader refuses a node box beyond the coordinate limit.
        for (int axis = 0; axis < 3; ++axis) {
            for (const std::int32_t v : {node.mins[axis], node.maxs[axis]}) {
                // Each min and max is compared by absolute value, so the box must lie within plus
                // or minus the limit on every axis.
                if (std::fabs(static_cast<double>(v)) > static_cast<double>(kMaxLevelCoordinate))
                    return Fail(where("node", i) + ": box beyond " + CoordinateLimitText() + " (" +
                                std::to_string(v) + ")");
            }
        }
        // A non-negative child is a node index; a negative one names leaf -(child + 1), so -1 is
        // leaf 0 and -5 is leaf 4.
        for (const std::int32_t child : node.children) {
            if (child >= 0) {
                // Children after their parent: the tree cannot loop.
                if (static_cast<std::size_t>(child) <= i || static_cast<std::size_t>(child) >= m_nodes.size())
                    return Fail(where("node", i) + ": child node " + std::to_string(child) + " out of order or range");
            } else if (static_cast<std::int64_t>(-(static_cast<std::int64_t>(child) + 1)) >=
                       static_cast<std::int64_t>(m_leaves.size())) {
                // Only an upper bound is needed, since -(child + 1) is at least 0 for every
                // negative child; it is computed in 64 bits.
                return Fail(where("node", i) + ": child leaf " + std::to_string(-(static_cast<std::int64_t>(child) + 1)) +
                            " out of range");
            }
        }
    }
    for (std::size_t i = 0; i < m_leaves.size(); ++i) {
        const BspLeaf& leaf = m_leaves[i];
        if (!RangeInside(leaf.firstLeafFace, leaf.leafFaceCount, m_leafFaces.size()))
            return Fail(where("leaf", i) + ": leaf face range out of range");
        if (!RangeInside(leaf.firstLeafBrush, leaf.leafBrushCount, m_leafBrushes.size()))
            return Fail(where("leaf", i) + ": leaf brush range out of range");
    }
    // Leaf faces hold surface indices and leaf brushes hold brush indices, each checked against
    // its table.
    for (std::size_t i = 0; i < m_leafFaces.size(); ++i)
        if (!IndexInside(m_leafFaces[i], m_surfaces.size()))
            return Fail(where("leaf face", i) + ": surface " + std::to_string(m_leafFaces[i]) + " out of range");
    for (std::size_t i = 0; i < m_leafBrushes.size(); ++i)
        if (!IndexInside(m_leafBrushes[i], m_brushes.size()))
            return Fail(where("leaf brush", i) + ": brush " + std::to_string(m_leafBrushes[i]) + " out of range");
    for (std::size_t i = 0; i < m_models.size(); ++i) {
        const BspModel& model = m_models[i];
        if (!RangeInside(model.firstSurface, model.surfaceCount, m_surfaces.size()))
            return Fail(where("model", i) + ": surface range out of range");
        if (!RangeInside(model.firstBrush, model.brushCount, m_brushes.size()))
            return Fail(where("model", i) + ": brush range out of range");
    }
    for (std::size_t i = 0; i < m_brushes.size(); ++i) {
        const BspBrush& brush = m_brushes[i];
        if (!RangeInside(brush.firstSide, brush.sideCount, m_brushSides.size()))
            return Fail(where("brush", i) + ": side range out of range");
        if (!IndexInside(brush.shader, m_shaders.size()))
            return Fail(where("brush", i) + ": shader " + std::to_string(brush.shader) + " out of range");
    }
    for (std::size_t i = 0; i < m_brushSides.size(); ++i) {
        const BspBrushSide& side = m_brushSides[i];
        if (!IndexInside(side.plane, m_planes.size()))
            return Fail(where("brush side", i) + ": plane " + std::to_string(side.plane) + " out of range");
        // A side shader of -1 is accepted besides any valid shader index.
        if (side.shader != -1 && !IndexInside(side.shader, m_shaders.size()))
            return Fail(where("brush side", i) + ": shader " + std::to_string(side.shader) + " out of range");
    }
    for (std::size_t i = 0; i < m_surfaces.size(); ++i) {
        const BspSurface& surface = m_surfaces[i];
        if (!IndexInside(surface.shader, m_shaders.size()))
            return Fail(where("surface", i) + ": shader " + std::to_string(surface.shader) + " out of range");
        if (!RangeInside(surface.firstVertex, surface.vertexCount, m_drawVertices.size()))
            return Fail(where("surface", i) + ": vertex range out of range");
        if (!RangeInside(surface.firstIndex, surface.indexCount, m_drawIndexes.size()))
            return Fail(where("surface", i) + ": index range out of range");
        // firstIndex + k stays inside m_drawIndexes because that range was checked just above;
        // each mesh index is relative to the surface's first vertex, so with vertexCount 4 only 0
        // to 3 pass.
        for (std::int32_t k = 0; k < surface.indexCount; ++k) {
            const std::int32_t index = m_drawIndexes[static_cast<std::size_t>(surface.firstIndex + k)];
            if (index < 0 || index >= surface.vertexCount)
                return Fail(where("surface", i) + ": mesh index " + std::to_string(index) + " outside its " +
                            std::to_string(surface.vertexCount) + " vertices");
        }
    }
    return true;
}
