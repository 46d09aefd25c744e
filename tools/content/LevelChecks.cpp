#include "tools/content/LevelChecks.h"

#include "actors/GameSession.h"
#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Monster.h"
#include "actors/Player.h"
#include "core/Brush.h"
#include "core/Random.h"
#include "game/GameApp.h"
#include "tools/mazemap/MazeMap.h"
#include "world/Item.h"
#include "world/Level.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace content {

namespace {

// The player on foot, then on its vehicles (the fifth repeats the rocket),
// as the game set-up loads them.
const char* const kPlayerModels[] = {"3d_datas\\greedys", "3d_datas\\greedy_fusee", "3d_datas\\greedy_chariot",
                                     "3d_datas\\greedy_skate", "3d_datas\\greedy_fusee"};
constexpr WORD kPlayerModelCount = 5;

constexpr float kFrameTime = 1.0f / 64.0f;  // s
constexpr int kRunFrames = 60 * 64;          // the monsters' run: 60 s
constexpr int kMinCellsVisited = 3;
constexpr int kMaxDeaths = 2;
constexpr int kFallWaitFrames = 10 * 64;     // a trap opens or falls within 10 s
constexpr int kWalkFrames = 3 * 64;          // onto a trap from the cell beside it
constexpr int kLandFrames = 64;              // a fall ends within a second
// How far below the floor the level's box reaches: the pits' floors.
constexpr float kBoxBottom = -(kMazePitDepth + kMazeFloorThickness);
constexpr float kBoxTop = 4096.0f;           // leaps stay far below

// The frame's camera: the mode a level start forces (unless 0), the distance
// factor and orbit pitch it places it with; the level start's projection.
constexpr int kDefaultCameraMode = 1;
constexpr float kCameraDistance = 3.5f;
constexpr float kCameraPitch = 15.0f;
constexpr float kFieldOfView = 0.7853982f;
constexpr float kAspect = 4.0f / 3.0f;

// Cells a player can stand in: not walls, the player's barriers, blocks,
// posts or danger floor (which takes a life).
bool PlayerStands(char s) { return s != '\0' && std::string_view("#+&%OBCLR!").find(s) == std::string_view::npos; }

// Top of the highest brush (walls and entities): above it nothing blocks.
float HighestBrushTop(const CLevel& level)
{
    float top = 0.0f;
    for (int b = 0; b < level.m_brushCount; ++b) {
        const CBrush& brush = level.m_pBrushes[b];
        for (int k = 0; k < brush.planeCount; ++k)
            if (brush.planes[k].y > 0.999f)
                top = std::max(top, brush.planes[k].w);
    }
    return top;
}

// The level's camera sweep along the line from eye down to point. The sweep
// is exact for short moves only (a brush counts as met when the move's box
// meets it), so the line is swept in short steps where it is below `top`.
// False with the height of the first step that meets a brush.
bool LineClear(CLevel& level, const D3DXVECTOR3& eye, const D3DXVECTOR3& point, float top, float& blockedAt)
{
    constexpr float kStep = 2.0f;
    const D3DXVECTOR3 line = point - eye;
    const float length = D3DXVec3Length(&line);
    if (!(length > 0.0f) || !(eye.y > point.y))
        return !level.TestSweep(eye, point, 0.0f, kMaskCamera);
    // From the point back up the line to where it passes the highest top.
    const float span = std::min(1.0f, (top + kStep - point.y) / (eye.y - point.y));
    const int steps = static_cast<int>(std::ceil(span * length / kStep));
    D3DXVECTOR3 from = point;
    for (int i = 1; i <= steps; ++i) {
        const D3DXVECTOR3 to = point - line * (span * static_cast<float>(i) / static_cast<float>(steps));
        if (level.TestSweep(to, from, 0.0f, kMaskCamera)) {
            blockedAt = to.y;
            return false;
        }
        from = to;
    }
    return true;
}

// The maze's cell under a game position, or (-1, -1) off the grid.
std::pair<int, int> CellAt(const MazeText& maze, const D3DXVECTOR3& p)
{
    const int column = static_cast<int>(std::lround(p.x / kMazeCell));
    const int row = maze.Height() - 1 - static_cast<int>(std::lround(p.z / kMazeCell));
    if (row < 0 || row >= maze.Height() || column < 0 || column >= maze.width)
        return {-1, -1};
    return {row, column};
}

bool InLevelBox(const MazeText& maze, const D3DXVECTOR3& p)
{
    const float h = kMazeCell / 2.0f;
    return p.x >= -h && p.x <= kMazeCell * static_cast<float>(maze.width) - h && p.z >= -h &&
           p.z <= kMazeCell * static_cast<float>(maze.Height()) - h && p.y >= kBoxBottom && p.y <= kBoxTop;
}

std::string CellName(const MazeText& maze, int row, int column)
{
    std::ostringstream s;
    s << "line " << maze.lineNumbers[static_cast<std::size_t>(row)] << ", column " << column + 1 << " ('"
      << maze.At(row, column) << "')";
    return s.str();
}

} // namespace

// The game as the game set-up makes it: a maze world with the player's and
// the monsters' models, a game state and the session that plays them.
struct LevelChecker::Game {
    std::unique_ptr<CMazeWorld> world;
    CGameState state;
    int score = 0;
    CGameSession session{&score};
    std::string levelFile;  // what the session's level start loads

    CPlayer& Player() { return *world->Player(0); }

    // A fresh game of level `number`, waiting in play at the player start,
    // with `lives` lives.
    bool Start(const std::string& file, int number, BYTE lives, std::string& error)
    {
        RandomReset();
        ResetPickRandomNotLast();
        g_scoreFraction = 0.0f;
        levelFile = file;
        state.m_levelsPlayed = number - 1;
        state.m_lives[0] = lives;
        score = 0;
        const LevelStartResult result = session.StartLevel(true);
        if (!result.loaded) {
            error = "the game's level start fails: " + result.loadError;
            return false;
        }
        session.FirstFrame();
        session.EnterPlay(true);
        return true;
    }
};

LevelChecker::LevelChecker() = default;
LevelChecker::~LevelChecker() = default;

bool LevelChecker::Load(std::string& error)
{
    auto game = std::make_unique<Game>();
    game->world = std::make_unique<CMazeWorld>(60, 50);
    CMazeWorld& world = *game->world;
    if (FAILED(world.CreatePlayerMesh(0, kPlayerModels, kPlayerModelCount, 0)) || !world.Player(0)) {
        error = std::string("the player's models (") + kPlayerModels[0] + "...) do not load";
        return false;
    }
    LevelStartSetup& setup = game->session.Setup();
    for (int kind = 0; kind < kMonsterKindCount; ++kind) {
        setup.monsterModels[kind] = world.AddMesh(g_MonsterModelNames[kind], 0, &g_MonsterScales[kind]);
        if (setup.monsterModels[kind] < 0) {
            error = std::string("the monster model ") + g_MonsterModelNames[kind] + " does not load";
            return false;
        }
    }
    // No pictures: the picture items get their billboards and boxes all the same.
    world.m_bonusTextures = new DWORD[kFirstModelSprite]();
    world.m_bonusTextureCount = kFirstModelSprite;
    Game* g = game.get();
    setup.loadLevel = [g](CMazeWorld& into, int) {
        delete into.m_pLevel;
        into.m_pLevel = new CLevel;
        return into.m_pLevel->Load(g->levelFile.c_str(), 0);
    };
    game->session.Bind(game->world.get(), &game->state);
    m_game = std::move(game);
    return true;
}

bool LevelChecker::CheckCameraSight(CLevel& level, const MazeText& maze, std::string& error)
{
    if (!m_game) {
        error = "no models for the level checks";
        return false;
    }
    CPlayer& player = m_game->Player();
    player.Reset(&level, 1, 1);
    player.SelectModelForState();
    player.m_camera.SetProjection(kFieldOfView, kAspect, 1.0f, 2400.0f);
    // Standing on the floor (y 0): the volume's bottom there.
    const float stand = (player.m_volume.max.y - player.m_volume.min.y) / 2.0f;
    const float top = HighestBrushTop(level);
    for (int r = 0; r < maze.Height(); ++r)
        for (int c = 0; c < maze.width; ++c) {
            if (!PlayerStands(maze.At(r, c)))
                continue;
            float at[3];
            MazeCellCentre(maze, r, c, at);  // map z up, game y up
            player.SetPosition(at[0], stand, at[1]);
            player.PlaceCamera(kDefaultCameraMode, kCameraDistance, kCameraPitch);
            D3DXVECTOR3 eye;
            player.m_camera.GetPosition(&eye);
            const D3DXVECTOR3 centre = player.m_volume.centre;
            float blockedAt = 0.0f;
            if (!LineClear(level, eye, centre, top, blockedAt)) {
                std::ostringstream s;
                s << "the default camera does not see the player at " << CellName(maze, r, c)
                  << ": its line to the player's centre (" << centre.y << " units up) enters a wall or block "
                  << blockedAt << " units up";
                error = s.str();
                return false;
            }
        }
    return true;
}

bool LevelChecker::CheckMonsterRun(const std::string& levelFile, int number, const MazeText& maze, std::string& error)
{
    if (!m_game) {
        error = "no models for the level checks";
        return false;
    }
    Game& game = *m_game;
    // No life to lose: the rules take one only while one is left, so no catch
    // ends the run and the monsters roam the whole minute.
    if (!game.Start(levelFile, number, 0, error))
        return false;
    struct Record {
        int kind = 0;
        D3DXVECTOR3 start;
        std::set<std::pair<int, int>> cells;
        int deaths = 0;
        bool wasKilled = false;
        bool left = false;
        D3DXVECTOR3 leftAt;
    };
    std::vector<Record> records;
    const SessionSteering stand;
    for (int frame = 0; frame < kRunFrames; ++frame) {
        const SessionFrameReport report = game.session.Frame(kFrameTime, stand, false, true);
        const auto& actors = game.world->m_actors;
        std::size_t i = 0;
        for (CCharacter* actor : actors) {
            const CMonster& m = *static_cast<CMonster*>(actor);
            if (i == records.size())
                records.push_back({m.m_kind, m.m_startPosition, {}, 0, false, false, {}});
            Record& r = records[i++];
            if (report.levelStarted)
                r.wasKilled = false;  // the level started again: spawned afresh
            const bool killed = m.m_state == kMonsterKilled;
            r.deaths += killed && !r.wasKilled;
            r.wasKilled = killed;
            r.cells.insert(CellAt(maze, m.m_position));
            if (!r.left && !InLevelBox(maze, m.m_position)) {
                r.left = true;
                r.leftAt = m.m_position;
            }
        }
    }
    for (const Record& r : records) {
        std::ostringstream s;
        const std::pair<int, int> start = CellAt(maze, r.start);
        s << "monster of kind " << r.kind << " starting at " << CellName(maze, start.first, start.second) << " ";
        if (r.left)
            s << "leaves the level's box at (" << r.leftAt.x << ", " << r.leftAt.y << ", " << r.leftAt.z << ")";
        else if (static_cast<int>(r.cells.size()) < kMinCellsVisited)
            s << "visits only " << r.cells.size() << " cells in " << kRunFrames / 64 << " s";
        else if (r.deaths > kMaxDeaths)  // a pit or a spiked ball on its way
            s << "is killed " << r.deaths << " times in " << kRunFrames / 64 << " s";
        else
            continue;
        error = s.str();
        return false;
    }
    return true;
}

bool LevelChecker::CheckFalls(const std::string& levelFile, int number, const MazeText& maze, std::string& error)
{
    if (!m_game) {
        error = "no models for the level checks";
        return false;
    }
    Game& game = *m_game;
    struct Step {
        int dr, dc;
        float heading;  // from the cell beside onto the trap
    };
    static const Step kSteps[4] = {{1, 0, 0.0f}, {0, -1, 90.0f}, {-1, 0, 180.0f}, {0, 1, 270.0f}};
    for (int r = 0; r < maze.Height(); ++r)
        for (int c = 0; c < maze.width; ++c) {
            const char s = maze.At(r, c);
            if (s != 'T' && s != 'D')
                continue;
            // The cell beside it the player walks from.
            // The cell beside it the player walks from (not another trap or a
            // teleporter); without one it starts on the trap.
            static const Step kOnTheTrap{0, 0, 0.0f};
            const Step* from = &kOnTheTrap;
            for (const Step& step : kSteps) {
                const char beside = maze.At(r + step.dr, c + step.dc);
                if (from == &kOnTheTrap && PlayerStands(beside) && std::string_view("TD@").find(beside) == std::string_view::npos)
                    from = &step;
            }
            if (!game.Start(levelFile, number, 1, error))
                return false;
            game.world->ClearActors();  // no monster catches the player first
            CPlayer& player = game.Player();
            // Onto the waypoint of the cell beside, as a level start puts it on its start.
            float at[3];
            MazeCellCentre(maze, r + from->dr, c + from->dc, at);
            CLevel& level = *game.world->m_pLevel;
            const int node = level.FindNodeAt(D3DXVECTOR3(at[0], 0.0f, at[1]), kMazeCell / 2.0f);
            if (node < 0)
                continue;  // off the graph: the reachability check speaks of it
            const D3DXVECTOR3 beside = level.m_pWaypoints[node].position;
            player.SetPosition(beside.x, player.m_position.y, beside.z);
            player.SnapToWaypoint(beside);
            const float standY = player.m_position.y;

            SessionSteering walk;
            walk.AddHeading(from->heading);
            const SessionSteering stand;
            int fellAt = -1, landedAt = -1;
            for (int frame = 0; frame < kWalkFrames + kFallWaitFrames && landedAt < 0; ++frame) {
                const bool onTrap = CellAt(maze, player.m_position) == std::make_pair(r, c);
                game.session.Frame(kFrameTime, onTrap || frame >= kWalkFrames ? stand : walk, false, false);
                const bool below = player.m_position.y < standY - 4.0f;
                if (fellAt < 0 && below)
                    fellAt = frame;
                // Landed: on danger floor the rules take a life; elsewhere it stands again.
                if (fellAt >= 0 && (game.state.m_state != kStatePlaying || player.m_lastMove.y == 0.0f))
                    landedAt = frame;
                if (fellAt >= 0 && landedAt < 0 && frame - fellAt > kLandFrames)
                    break;
            }
            std::ostringstream message;
            message << "a player on the " << (s == 'T' ? "trapdoor" : "falling slab") << " at "
                    << CellName(maze, r, c);
            if (fellAt < 0)
                message << " does not fall within " << kFallWaitFrames / 64 << " s";
            else if (landedAt < 0)
                message << " falls for more than a second (at (" << player.m_position.x << ", " << player.m_position.y
                        << ", " << player.m_position.z << "))";
            else
                continue;
            error = message.str();
            return false;
        }
    return true;
}

} // namespace content
