/*
 * Builds the game's levels from maze text and checks that they can be played. MakeLevel reads a
 * maze and gives it the look's and the shared textures. It then builds a BSP in memory, converts
 * it to the game's level file, reads back and deletes the written lightmaps, and rejects any
 * lightmap texel or vertex colour the level pass would draw too bright. BuildLevels runs MakeLevel
 * on worker threads inside the output folder. Then, on one thread, it loads each level again with
 * a headless device and checks its texture list, its waypoint graph and the LevelChecker's camera,
 * monster and fall runs. It passes the lightmaps on only when every level has passed.
 */
#include "tools/content/Levels.h"

#include "core/PathCost.h"
#include "core/Random.h"
#include "platform/win32/path.h"
#include "tools/bspconv/BspConverter.h"
#include "tools/bspconv/HeadlessDevice.h"
#include "tools/content/LevelChecks.h"
#include "tools/content/LevelLooks.h"
#include "tools/mazemap/MazeMap.h"
#include "world/Item.h"
#include "world/Level.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <stdexcept>
#include <atomic>
#include <mutex>
#include <thread>
#include <ostream>

namespace content {

namespace fs = std::filesystem;

namespace {

// How far off a link an item or a start may lie and still be on the way.
constexpr float kOnPathTolerance = 8.0f;

// Reads the file's bytes unchanged. False only when the file cannot be opened or the stream fails
// before reaching its end.
bool ReadWhole(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return static_cast<bool>(in) || in.eof();
}

// Distance across (x, z) from p to the segment a..b.
float DistanceToSegment(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    // Projects p onto the segment, clamping t to 0..1 so a point beyond an end measures to that
    // end. A zero-length segment keeps t at 0, giving the distance to a. Example: with a (0, 0), b
    // (64, 0) and p (80, 10), t clamps from 1.25 to 1, and the distance to (64, 0) is about 18.9.
    // Height is ignored.
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float length2 = dx * dx + dz * dz;
    float t = 0.0f;
    if (length2 > 0.0f)
        t = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / length2, 0.0f, 1.0f);
    const float ex = a.x + t * dx - p.x, ez = a.z + t * dz - p.z;
    return std::sqrt(ex * ex + ez * ez);
}

std::string Where(const D3DXVECTOR3& p)
{
    // Back to the maze text's cell: column x / 64, row counted from the bottom.
    std::ostringstream s;
    // Rounds to the nearest 64-unit cell. Example: x 130 gives column 2.
    s << "(x " << p.x << ", z " << p.z << ": column " << std::lround(p.x / 64.0f) << ", row "
      << std::lround(p.z / 64.0f) << " from the bottom)";
    return s.str();
}

// Read only by ReadLevelMaze; MakeLevel and BuildLevels take their maze folder as an argument.
std::string g_mazeFolder = "levels";

} // namespace

void SetLevelMazeFolder(const std::string& folder) { g_mazeFolder = folder; }

// Throws instead of returning an error, unlike the build functions below.
std::string ReadLevelMaze(int level)
{
    const fs::path path = fs::path(g_mazeFolder) / MazeFileName(level);
    std::string text;
    if (!ReadWhole(path, text))
        throw std::runtime_error("cannot read " + path.string());
    return text;
}

std::string LevelName(int level) { return std::string(kLevelTheme) + "_" + std::to_string(level); }

std::string LevelPath(int level)
{
    // A game path with backslashes, resolved against the working directory by the converter and
    // the loader.
    return std::string(kLevelTheme) + "\\" + LevelName(level) + "\\" + LevelName(level) + ".s3d";
}

std::string MazeFileName(int level)
{
    char name[32];
    // %02d pads levels below 10: level 7 reads <theme>_07.txt, while LevelName gives <theme>_7.
    std::snprintf(name, sizeof name, "%s_%02d.txt", kLevelTheme, level);
    return name;
}

void ApplyTheme(MazeText& maze, int level)
{
    // try_emplace keeps any shader the maze text already names for a role, so a maze can override
    // both the look and the shared textures.
    const int look = LookOfLevel(level);
    for (const LookPart part : {LookPart::Wall, LookPart::Top, LookPart::Floor, LookPart::Ground})
        maze.shaders.try_emplace(LookPartName(part), LookShader(look, part));
    // Roles taken from the theme's own folder whatever the look. Several roles share one texture.
    static const std::pair<const char*, const char*> kShared[] = {
        {"ice", "glace"},     {"danger", "danger"}, {"glass", "eau"},   {"obstacle", "bois"}, {"trapdoor", "bois"},
        {"slab", "dalle"},    {"block", "pave"},    {"slide", "glace"}, {"cannon", "pave"},   {"laser", "pave"},
        {"turret", "pave"},
    };
    for (const auto& [role, texture] : kShared)
        maze.shaders.try_emplace(role, std::string("textures/") + kLevelTheme + "/" + texture);
}

std::string ArchiveKey(std::string name)
{
    // Lowercases the name and turns backslashes into slashes, so game paths and list entries
    // compare equal to archive keys made the same way.
    for (char& c : name)
        c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::vector<std::string> ArchiveNamesOfList(const std::string& listText)
{
    // The list is a count followed by whitespace-separated names. Reading stops at the count or at
    // the end of the text, whichever comes first, and an empty list gives no names.
    std::istringstream in(listText);
    std::vector<std::string> names;
    std::size_t count = 0;
    in >> count;
    std::string name;
    for (std::size_t i = 0; i < count && in >> name;) {
        // i counts only names actually read, so a short list ends the loop through the failed
        // read.
        ++i;
        // Flag shaders and skies draw nothing: the list keeps them as bare names.
        if (name.find('\\') != std::string::npos || name.find('/') != std::string::npos)
            names.push_back(ArchiveKey(name));
    }
    return names;
}

std::vector<D3DXVECTOR3> WalkableCells(const MazeText& maze)
{
    std::vector<D3DXVECTOR3> cells;
    for (int r = 0; r < maze.Height(); ++r)
        for (int c = 0; c < maze.width; ++c) {
            const char s = maze.At(r, c);
            // Skips blank cells and "#+&%=OBCLRG". Unlike the standing test of the level checks,
            // '!' cells stay, and '=' and 'G' are left out.
            if (s == '\0' || std::string_view("#+&%=OBCLRG").find(s) != std::string_view::npos)
                continue;
            float at[3];
            MazeCellCentre(maze, r, c, at);
            // MazeCellCentre gives map coordinates with z up; the game's vector puts height in y.
            cells.emplace_back(at[0], at[2], at[1]);  // map z up, game y up
        }
    return cells;
}

bool CheckLevelPlayable(CLevel& level, int number, LevelSummary& summary, std::string& error,
                        const std::vector<D3DXVECTOR3>* floor)
{
    // Filled as the checks go, so a failure still leaves the counts gathered up to that point.
    summary = {};
    if (level.m_nodeCount < 1) {
        error = "the level file did not load";
        return false;
    }
    if (level.m_playerStartCount < 1) {
        error = "no player start";
        return false;
    }
    // The waypoint count in the error is whatever the level holds after the attempt.
    if (!PrepareLevel(level, number)) {
        error = "the waypoint graph overflows (" + std::to_string(level.m_waypointCount) + " waypoints)";
        return false;
    }

    const int n = level.m_waypointCount;
    summary.waypoints = n;
    summary.monsters = level.m_monsterStartCount;
    summary.entities = level.m_entityCount;
    if (n < 2 || !level.HasPathTable()) {
        error = "the navigation graph has fewer than two waypoints";
        return false;
    }
    // The path table is n x n and row-major: row from, column to.
    const auto cell = [&](int from, int to) -> const CPathCost& {
        return level.m_pPathTable[static_cast<std::size_t>(from) * static_cast<std::size_t>(n) + to];
    };
    const D3DXVECTOR3& start = level.m_playerStarts[0].position;
    // The start's waypoint must lie within 32 units, and every waypoint must then be reachable
    // from it.
    const int seed = level.FindNodeAt(start, 32.0f);
    if (seed < 0) {
        error = "no waypoint at the player start " + Where(start);
        return false;
    }
    for (int i = 0; i < n; ++i)
        if (cell(seed, i).hops == kUnreachableHops) {
            error = "waypoint " + std::to_string(i) + " " + Where(level.m_pWaypoints[i].position) +
                    " cannot be reached from the start";
            return false;
        }
    // The ways the player walks: every direct link of the path table.
    std::vector<std::pair<int, int>> links;
    // A hop count of 1 marks a direct link. Only pairs with a < b are read, so each link is taken
    // once and used both ways.
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            if (cell(a, b).hops == 1)
                links.emplace_back(a, b);
    // True when p lies within kOnPathTolerance, across (x, z), of a waypoint or of a direct link's
    // segment. The first loop passes a degenerate segment, which measures to the waypoint itself.
    // Example: an item 6 units beside the line between two linked waypoints passes; one 10 units
    // off fails.
    const auto onPath = [&](const D3DXVECTOR3& p) {
        for (int i = 0; i < n; ++i)
            if (DistanceToSegment(p, level.m_pWaypoints[i].position, level.m_pWaypoints[i].position) <=
                kOnPathTolerance)
                return true;
        for (const auto& [a, b] : links)
            if (DistanceToSegment(p, level.m_pWaypoints[a].position, level.m_pWaypoints[b].position) <=
                kOnPathTolerance)
                return true;
        return false;
    };

    int exits = 0;
    // Every item is counted. Pellets are the pellet type, and on a bonus level also any type
    // carrying the bonus flag.
    for (const CItem* item : level.m_items) {
        const DWORD type = item->GetType();
        ++summary.items;
        if (type == kItemExit)
            ++exits;
        if (type == kItemPellet || (IsBonusLevel(number) && (type & kItemBonusFlag)))
            ++summary.pellets;
        if (!onPath(item->GetPosition())) {
            std::ostringstream s;
            s << "item of type 0x" << std::hex << type << std::dec << " at " << Where(item->GetPosition())
              << " cannot be reached from the start";
            error = s.str();
            return false;
        }
        if (type == kItemTeleporter && !onPath(item->GetTarget())) {
            error = "a teleporter leads off the maze, to " + Where(item->GetTarget());
            return false;
        }
    }
    // Exactly one exit is accepted; zero and two or more both fail.
    if (exits != 1) {
        error = "the level has " + std::to_string(exits) + " exits (one wanted)";
        return false;
    }
    if (summary.pellets < 1) {
        error = "the level has no pellets";
        return false;
    }
    // The floor cells are checked only when the caller passes them.
    if (floor)
        for (const D3DXVECTOR3& p : *floor)
            if (!onPath(p)) {
                error = "the floor at " + Where(p) + " is off the waypoint graph: no pellets there";
                return false;
            }
    for (int i = 0; i < level.m_monsterStartCount; ++i)
        if (!onPath(level.m_monsterStarts[i].position)) {
            error = "monster " + std::to_string(i) + " starts off the graph at " +
                    Where(level.m_monsterStarts[i].position);
            return false;
        }
    return true;
}

bool CheckLightExposure(const CBspConverter& converter, const std::vector<Bytes>& lightmapTgas,
                        const MazeText& maze, std::string& error)
{
    // The level pass doubles these values: 127 becomes 254, while 128 would pass 255.
    constexpr int kMostAfterConverter = 127;  // doubled by the level pass: 254
    // Uncompressed 24-bit TGA: an 18-byte header, then the texels.
    constexpr std::size_t kTgaHeader = 18;
    // Steps half a unit back against the face normal before rounding to a cell. Map x gives the
    // column and map y counts rows from the bottom. Example: x 130 with normal (1, 0, 0) gives
    // (130 - 0.5) / 64, which rounds to column 2, reported as column 3.
    const auto cellOf = [&](float x, float y, const float* normal) {
        // Half a unit behind the face: the cell that holds it.
        const long column = std::lround((x - normal[0] * 0.5f) / kMazeCell);
        const long row = maze.Height() - 1 - std::lround((y - normal[1] * 0.5f) / kMazeCell);
        std::ostringstream s;
        if (row >= 0 && row < maze.Height() && column >= 0 && column < maze.width)
            s << "the cell at line " << maze.lineNumbers[static_cast<std::size_t>(row)] << ", column " << column + 1;
        else
            s << "outside the maze at map (" << x << ", " << y << ")";
        return s.str();
    };
    // Fails on the first channel above the limit and writes error. Callers return at once, so only
    // the first bright texel or vertex is reported.
    const auto over = [&](const std::uint8_t rgb[3], const std::string& what, const std::string& where) {
        if (std::max({rgb[0], rgb[1], rgb[2]}) <= kMostAfterConverter)
            return false;
        std::ostringstream s;
        s << what << " (" << int(rgb[0]) << ", " << int(rgb[1]) << ", " << int(rgb[2])
          << ") draws brighter than its texture (the level pass doubles it; at most " << kMostAfterConverter
          << " a channel): " << where;
        error = s.str();
        return true;
    };
    for (const BspSurface& surface : converter.Surfaces()) {
        const float* normal = surface.lightmapVecs[2];
        // A negative index means the face has no lightmap; only its vertex colours are checked.
        if (surface.lightmap >= 0) {
            const std::size_t page = static_cast<std::size_t>(surface.lightmap);
            // A page must hold exactly 18 + 3 * 128 * 128 = 49170 bytes.
            if (page >= lightmapTgas.size() || lightmapTgas[page].size() != kTgaHeader + 3u * 128u * 128u) {
                error = "lightmap " + std::to_string(page) + " was not written as a 128 x 128 image";
                return false;
            }
            for (int j = 0; j < surface.lightmapHeight; ++j)
                for (int i = 0; i < surface.lightmapWidth; ++i) {
                    const int x = surface.lightmapX + i, y = surface.lightmapY + j;
                    // Texels whose block runs past the page are skipped.
                    if (x < 0 || x >= 128 || y < 0 || y >= 128)
                        continue;
                    // Rows bottom-up, texels B, G, R.
                    const std::uint8_t* t =
                        lightmapTgas[page].data() + kTgaHeader + 3u * static_cast<std::size_t>((127 - y) * 128 + x);
                    const std::uint8_t rgb[3] = {t[2], t[1], t[0]};
                    // The texel's point on the face, kept off its edges (a
                    // block's last texel lies on the far edge).
                    const float along[2] = {
                        std::clamp(static_cast<float>(i), 0.05f, static_cast<float>(surface.lightmapWidth - 1) - 0.05f),
                        std::clamp(static_cast<float>(j), 0.05f, static_cast<float>(surface.lightmapHeight - 1) - 0.05f)};
                    float at[3];
                    // The origin plus the steps along the two lightmap axes gives the texel's map
                    // point.
                    for (int a = 0; a < 3; ++a)
                        at[a] = surface.lightmapOrigin[a] + surface.lightmapVecs[0][a] * along[0] +
                                surface.lightmapVecs[1][a] * along[1];
                    if (over(rgb, "lightmap " + std::to_string(page) + " texel (" + std::to_string(x) + ", " +
                                      std::to_string(y) + ")",
                             cellOf(at[0], at[1], normal)))
                        return false;
                }
        }
        // Vertices lie on the face's corners: named by the face's centre.
        const auto& vertices = converter.DrawVertices();
        // Clamped to the vertex array, so a negative or overlong range reads only vertices that
        // exist.
        const std::size_t first = static_cast<std::size_t>(std::max(surface.firstVertex, 0));
        const std::size_t end = std::min(vertices.size(), first + static_cast<std::size_t>(std::max(surface.vertexCount, 0)));
        // The mean of the face's vertices. An empty range leaves the centre at 0, and its loops do
        // nothing.
        float centre[2] = {0, 0};
        for (std::size_t k = first; k < end; ++k)
            for (int a = 0; a < 2; ++a)
                centre[a] += vertices[k].position[a] / static_cast<float>(end - first);
        for (std::size_t k = first; k < end; ++k) {
            std::uint8_t rgb[3];
            for (int a = 0; a < 3; ++a)  // as the converter doubles it
                rgb[a] = static_cast<std::uint8_t>(std::min(255, 2 * vertices[k].colour[a]));
            if (over(rgb, "a vertex colour", cellOf(centre[0], centre[1], normal)))
                return false;
        }
    }
    return true;
}

bool MakeLevel(const std::string& mazeFolder, int number, std::vector<ArchiveItem>& lightmaps, std::string& error)
{
    // As the converter program makes one map: the draws (a gift's content)
    // start afresh, whichever worker makes the level and whatever it made before.
    RandomReset();
    ResetPickRandomNotLast();
    // The maze folder is passed in; BuildLevels hands it over as an absolute path because the
    // working directory is changed.
    const fs::path mazePath = fs::path(mazeFolder) / MazeFileName(number);
    std::string maze;
    if (!ReadWhole(mazePath, maze)) {
        error = "cannot read " + mazePath.string();
        return false;
    }
    MazeText parsed;
    std::vector<std::uint8_t> bsp;
    if (!ParseMazeText(maze, parsed, error)) {
        error = mazePath.string() + ": " + error;
        return false;
    }
    ApplyTheme(parsed, number);
    if (!BuildMazeMap(parsed, bsp, error)) {
        error = mazePath.string() + ": " + error;
        return false;
    }
    const std::string name = LevelName(number);
    CBspConverter converter(nullptr);
    const std::string folder = std::string(kLevelTheme) + "\\";
    // Convert writes the level and its lightmaps under the working directory, which BuildLevels
    // sets to the output folder.
    if (!converter.OpenBspMemory(bsp.data(), bsp.size(), name.c_str()) ||
        !converter.Convert(folder.c_str(), LevelPath(number).c_str())) {
        error = "converting " + name + ": " + converter.LastError();
        return false;
    }
    std::vector<Bytes> images;
    for (std::size_t i = 0; i < converter.Lightmaps().size(); ++i) {
        const std::string gamePath = converter.LightmapPath(folder, static_cast<int>(i));
        const fs::path disk = ResolveGamePath(gamePath);
        std::string bytes;
        if (!ReadWhole(disk, bytes)) {
            error = "cannot read back " + disk.string();
            return false;
        }
        images.emplace_back(bytes.begin(), bytes.end());
        // lightmaps is this level's own slot in BuildLevels, so no two workers write to the same
        // vector.
        lightmaps.push_back({ArchiveKey(gamePath), images.back()});
        std::error_code ec;
        // The file on disk is deleted, leaving the bytes only in the archive items. A failed
        // delete is ignored.
        fs::remove(disk, ec);
    }
    // The lightmaps are already appended when this check fails. BuildLevels still counts the level
    // as failed and stops before using them.
    if (!CheckLightExposure(converter, images, parsed, error)) {
        error = mazePath.string() + ": light exposure: " + error;
        return false;
    }
    return true;
}

namespace {

// The working directory for the converter's and the loader's game paths.
class WorkingDirectory {
public:
    // Changes the working directory of the whole process, which every thread sees. The destructor
    // restores the old one and ignores errors.
    explicit WorkingDirectory(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    ~WorkingDirectory()
    {
        std::error_code ec;
        fs::current_path(m_previous, ec);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    fs::path m_previous;
};

} // namespace

// Returns 0 when every level is built and passes its checks, and 1 otherwise. Failures are written
// to log.
int BuildLevels(const std::vector<int>& numbers, const std::string& mazeFolder, const std::string& out, int threads,
                const std::set<std::string>* dataItems, std::vector<ArchiveItem>& lightmaps, std::ostream& log)
{
    // The data archive's names plus, below, every lightmap made here; the texture lists are
    // checked against this set.
    std::set<std::string> archive;
    if (dataItems)
        archive = *dataItems;
    std::error_code ec;
    fs::create_directories(out, ec);
    // Made absolute before the working directory changes, since a relative maze folder would
    // otherwise resolve inside out.
    const std::string mazes = fs::absolute(mazeFolder).string();
    WorkingDirectory inData{fs::path(out)};

    // One slot per level, so each worker writes only the entries of the indexes it takes.
    std::vector<std::vector<ArchiveItem>> made(numbers.size());
    std::vector<std::string> failures(numbers.size());
    // Each worker claims the next level index atomically until the indexes run out.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    // Between 1 and the number of levels. A zero or negative threads value still gives one worker.
    const int workers = std::max(1, std::min<int>(threads, static_cast<int>(numbers.size())));
    for (int t = 0; t < workers; ++t)
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < numbers.size(); i = next++)
                MakeLevel(mazes, numbers[i], made[i], failures[i]);
        });
    for (std::thread& t : pool)
        t.join();
    int failed = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (!failures[i].empty()) {
            log << "content: level " << numbers[i] << ": " << failures[i] << "\n";
            ++failed;
        }
        for (const ArchiveItem& item : made[i])
            archive.insert(item.name);
    }
    // Any failed build stops the run before the checks load levels.
    if (failed)
        return 1;

    // Loaded back one by one, as the level start does, on a device that draws nothing.
    HeadlessDevice device;
    if (!device.Ok()) {
        log << "content: no headless device for the level check\n";
        return 1;
    }
    // The game's player and monsters for the camera, run and fall checks
    // (their models were written to the data folder before the levels).
    LevelChecker checker;
    {
        std::string error;
        if (!checker.Load(error)) {
            log << "content: no level checks: " << error << "\n";
            return 1;
        }
    }
    std::size_t lightmapCount = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int number = numbers[i];
        std::string error;
        std::string list;
        // The converter's texture list sits beside the level file, at its path with ".tex"
        // appended.
        if (!ReadWhole(ResolveGamePath(LevelPath(number) + ".tex"), list))
            error = "no texture list";
        // Without dataItems the names are read but not checked.
        for (const std::string& name : ArchiveNamesOfList(list))
            if (error.empty() && dataItems && !archive.count(name))
                error = "its texture list names " + name + ", which data.tex does not hold";
        LevelSummary summary;
        if (error.empty()) {
            MazeText maze;
            std::string text;
            CLevel level;
            // The maze is parsed again from the absolute folder for the grid the checks walk. The
            // parse error is replaced by a general message.
            if (!ReadWhole(fs::path(mazes) / MazeFileName(number), text) || !ParseMazeText(text, maze, error))
                error = "the maze cannot be read again";
            else if (!level.Load(LevelPath(number).c_str(), 0))
                error = "the level file does not load";
            else {
                const std::vector<D3DXVECTOR3> floor = WalkableCells(maze);
                // Each check runs only if the one before it passed. CheckFalls reports its failure
                // through error, which is tested just below.
                if (CheckLevelPlayable(level, number, summary, error, &floor) &&
                    checker.CheckCameraSight(level, maze, error) &&
                    checker.CheckMonsterRun(LevelPath(number), number, maze, error))
                    checker.CheckFalls(LevelPath(number), number, maze, error);
            }
        }
        if (!error.empty()) {
            log << "content: level " << number << " (" << mazeFolder << "/" << MazeFileName(number)
                << ") is not playable: " << error << "\n";
            ++failed;
            continue;
        }
        log << "content: " << LevelName(number) << ": " << summary.waypoints << " waypoints, " << summary.pellets
            << (IsBonusLevel(number) ? " bonus pellets, " : " pellets, ") << summary.items << " items, "
            << summary.monsters << " monsters, " << summary.entities << " traps, " << made[i].size()
            << " lightmaps\n";
        // The lightmaps of a passing level are moved on even if a later level fails, though the
        // function then returns 1.
        lightmapCount += made[i].size();
        for (ArchiveItem& item : made[i])
            lightmaps.push_back(std::move(item));
    }
    if (failed)
        return 1;
    log << "content: " << numbers.size() << " levels made and walked, " << lightmapCount
        << " lightmaps for data.tex\n";
    return 0;
}

} // namespace content
