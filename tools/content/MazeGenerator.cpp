#include "tools/content/MazeGenerator.h"

#include "tools/content/Levels.h"
#include "tools/mazemap/MazeMap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <vector>

namespace content {

namespace {

struct Introduction {
    int level;
    const char* thing;
    const char* what;  // the maze's first comment line
};

// One new thing per level; the levels between bring nothing new.
constexpr Introduction kSchedule[] = {
    {1, "walk", "walking: eat every pellet, then step into the exit"},
    {2, "!", "jumping: danger floor crosses the corridors"},
    {3, "0", "shooting and being caught: a red brute, stars to throw"},
    {4, "O", "stone blocks: jump over them or go round"},
    {8, "@", "teleporters"},
    {9, "1", "the stone tiki (monster kind 1): shots do nothing to it"},
    {11, "T", "trapdoors"},
    {12, "2", "the crazy imp (monster kind 2)"},
    {13, "B0", "sliding blocks"},
    {14, "f", "the rocket"},
    {16, "D", "falling slabs"},
    {17, "3", "the crab (monster kind 3)"},
    {18, "c", "the mine cart"},
    {19, "G", "slide floors"},
    {21, "4", "the blob (monster kind 4)"},
    {22, "B1", "spikes (sliding blocks of the second kind)"},
    {23, "k", "the skateboard"},
    {24, "5", "the spiked ball (monster kind 5)"},
    {26, "C", "cannons"},
    {27, "6", "the ghost (monster kind 6)"},
    {28, "B2", "ice spikes (sliding blocks of the third kind)"},
    {29, "L", "lasers"},
    {31, "7", "the robot (monster kind 7)"},
    {32, "R", "turrets"},
    {33, "u", "the space rocket"},
};

// Everything introduced before or at `level`.
std::set<std::string> KnownAt(int level)
{
    std::set<std::string> known;
    for (const Introduction& i : kSchedule)
        if (i.level <= level)
            known.insert(i.thing);
    return known;
}

class Generator {
public:
    explicit Generator(int level) : m_level(level), m_rng(0x70721c00u + static_cast<std::uint32_t>(level)) {}

    std::string Make()
    {
        const bool bonus = IsBonusLevel(m_level);
        const int step = m_level - kFirstGeneratedLevel;
        m_width = std::min(15 + 2 * (step / 4), 33);
        m_height = std::min(11 + 2 * (step / 5), 25);
        m_grid.assign(static_cast<std::size_t>(m_height), std::string(static_cast<std::size_t>(m_width), '#'));
        Carve();
        Braid(bonus ? 0.45 : 0.12 + 0.002 * step);

        const std::set<std::string> known = KnownAt(m_level);
        const std::string fresh = bonus ? std::string() : IntroducedAt(m_level);
        Set(1, 1, 'P');
        std::vector<int> distance = Distances(1, 1);
        int far = 0;
        for (int i = 0; i < m_width * m_height; ++i)
            if (distance[static_cast<std::size_t>(i)] > distance[static_cast<std::size_t>(far)])
                far = i;
        Set(far / m_width, far % m_width, 'X');

        std::string keys;
        if (!bonus) {
            PlaceTraps(known, fresh, distance, keys);
            PlaceTeleporters(known, fresh);
            PlaceVehicles(known, fresh, distance);
            PlaceMonsters(known, fresh, distance);
        }
        PlaceItems(bonus, distance);
        for (std::string& row : m_grid)
            std::replace(row.begin(), row.end(), kReserved, ' ');

        std::string text = "; Level " + std::to_string(m_level) + ": ";
        if (bonus)
            text += "bonus level, an open garden without monsters\n";
        else
            text += Describe(fresh) + "\n";
        text += "; Made by torvik-content --write-mazes (seeded); may be edited by hand.\n";
        text += ":wall " + std::to_string(kLevelWallHeight) + "\n:key P angle 0\n" + keys;
        for (const std::string& row : m_grid)
            text += row + "\n";
        return text;
    }

private:
    static std::string Describe(const std::string& fresh)
    {
        for (const Introduction& i : kSchedule)
            if (fresh == i.thing)
                return std::string("brings in ") + i.what;
        return "a larger maze, more monsters and traps";
    }

    int Random(int n) { return static_cast<int>(m_rng() % static_cast<std::uint32_t>(n)); }
    bool Chance(double p) { return (m_rng() % 10000u) < static_cast<std::uint32_t>(p * 10000.0); }
    char At(int r, int c) const { return m_grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }
    void Set(int r, int c, char s) { m_grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = s; }
    bool Open(int r, int c) const { return At(r, c) != '#' && !Blocking(At(r, c)); }
    static constexpr char kReserved = '^';
    // Cells that may not be the only way through: blocks and posts, which the
    // player cannot walk through, and slide floors, which may cut the game's
    // waypoint graph and push the player along. None of them cuts the maze.
    static bool Blocking(char s)
    {
        return s == 'O' || s == 'B' || s == 'C' || s == 'L' || s == 'R' || s == 'G';
    }

    // A perfect maze on the odd cells, carved depth first.
    void Carve()
    {
        std::vector<std::pair<int, int>> stack{{1, 1}};
        Set(1, 1, ' ');
        while (!stack.empty()) {
            const auto [r, c] = stack.back();
            std::vector<std::pair<int, int>> ways;
            const int dr[4] = {-2, 0, 2, 0}, dc[4] = {0, 2, 0, -2};
            for (int d = 0; d < 4; ++d) {
                const int nr = r + dr[d], nc = c + dc[d];
                if (nr > 0 && nr < m_height - 1 && nc > 0 && nc < m_width - 1 && At(nr, nc) == '#')
                    ways.emplace_back(nr, nc);
            }
            if (ways.empty()) {
                stack.pop_back();
                continue;
            }
            const auto [nr, nc] = ways[static_cast<std::size_t>(Random(static_cast<int>(ways.size())))];
            Set((r + nr) / 2, (c + nc) / 2, ' ');
            Set(nr, nc, ' ');
            stack.emplace_back(nr, nc);
        }
    }

    // Loops: some inner walls between two corridors go.
    void Braid(double share)
    {
        for (int r = 1; r < m_height - 1; ++r)
            for (int c = 1; c < m_width - 1; ++c) {
                if (At(r, c) != '#' || (r % 2) == (c % 2))
                    continue;
                const bool across = r % 2 == 1 && At(r, c - 1) == ' ' && At(r, c + 1) == ' ';
                const bool along = c % 2 == 1 && At(r - 1, c) == ' ' && At(r + 1, c) == ' ';
                if ((across || along) && Chance(share))
                    Set(r, c, ' ');
            }
    }

    // Steps from a cell over the open cells (-1 unreached).
    std::vector<int> Distances(int r0, int c0) const
    {
        std::vector<int> distance(static_cast<std::size_t>(m_width * m_height), -1);
        std::queue<int> queue;
        distance[static_cast<std::size_t>(r0 * m_width + c0)] = 0;
        queue.push(r0 * m_width + c0);
        while (!queue.empty()) {
            const int cell = queue.front();
            queue.pop();
            const int r = cell / m_width, c = cell % m_width;
            const int next[4] = {cell - m_width, cell + 1, cell + m_width, cell - 1};
            const int nr[4] = {r - 1, r, r + 1, r}, nc[4] = {c, c + 1, c, c - 1};
            for (int d = 0; d < 4; ++d) {
                if (!Open(nr[d], nc[d]) || distance[static_cast<std::size_t>(next[d])] >= 0)
                    continue;
                distance[static_cast<std::size_t>(next[d])] = distance[static_cast<std::size_t>(cell)] + 1;
                queue.push(next[d]);
            }
        }
        return distance;
    }

    bool AllConnected() const
    {
        const std::vector<int> distance = Distances(1, 1);
        for (int r = 1; r < m_height - 1; ++r)
            for (int c = 1; c < m_width - 1; ++c)
                if (Open(r, c) && distance[static_cast<std::size_t>(r * m_width + c)] < 0)
                    return false;
        return true;
    }

    int OpenNeighbours(int r, int c) const
    {
        return (At(r - 1, c) == ' ') + (At(r + 1, c) == ' ') + (At(r, c - 1) == ' ') + (At(r, c + 1) == ' ');
    }

    // Free floor cells at least `minDistance` steps from the start.
    std::vector<std::pair<int, int>> Free(const std::vector<int>& distance, int minDistance) const
    {
        std::vector<std::pair<int, int>> cells;
        for (int r = 1; r < m_height - 1; ++r)
            for (int c = 1; c < m_width - 1; ++c)
                if (At(r, c) == ' ' && distance[static_cast<std::size_t>(r * m_width + c)] >= minDistance)
                    cells.emplace_back(r, c);
        return cells;
    }

    bool PlaceOne(char s, const std::vector<int>& distance, int minDistance, bool deadEnd = false)
    {
        std::vector<std::pair<int, int>> cells = Free(distance, minDistance);
        if (deadEnd) {
            std::erase_if(cells, [&](const auto& rc) { return OpenNeighbours(rc.first, rc.second) != 1; });
        }
        while (!cells.empty()) {
            const std::size_t i = static_cast<std::size_t>(Random(static_cast<int>(cells.size())));
            const auto [r, c] = cells[i];
            cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(i));
            if (s == 'B' && At(r, c + 1) != ' ')
                continue;  // the block slides one cell along +x
            Set(r, c, s);
            if ((Blocking(s) && !AllConnected()) ||
                (IsMonster(s) && (!ClearOfBallRoutes() || !MonstersClearOfPits()))) {
                Set(r, c, ' ');
                continue;
            }
            if (s == 'B')
                Set(r, c + 1, kReserved);  // kept free for the block
            return true;
        }
        return false;
    }

    static bool IsMonster(char s) { return s >= '0' && s <= '7'; }
    static constexpr char kSpikedBall = '5';

    // The maze as the maze map builder will read it (reserved cells are floor).
    MazeText AsMaze() const
    {
        MazeText maze;
        for (std::string row : m_grid) {
            std::replace(row.begin(), row.end(), kReserved, ' ');
            maze.rows.push_back(row);
        }
        maze.width = m_width;
        return maze;
    }

    // A spiked ball rolls straight along its start heading and back: no other
    // monster may start on that line, where the ball would kill it over and
    // over, and no trapdoor or slab may lie on it, where the ball would fall.
    bool ClearOfBallRoutes() const
    {
        const MazeText maze = AsMaze();
        for (int r = 1; r < m_height - 1; ++r)
            for (int c = 1; c < m_width - 1; ++c) {
                if (At(r, c) != kSpikedBall)
                    continue;
                const float angle = MazeMonsterAngle(maze, r, c);
                const int dr = angle == 90.0f ? -1 : angle == 270.0f ? 1 : 0;
                const int dc = angle == 0.0f ? 1 : angle == 180.0f ? -1 : 0;
                for (const int way : {1, -1})
                    for (int k = 1;; ++k) {
                        const int rr = r + way * k * dr, cc = c + way * k * dc;
                        if (!Open(rr, cc))
                            break;
                        if (IsMonster(At(rr, cc)) || At(rr, cc) == 'T' || At(rr, cc) == 'D')
                            return false;
                    }
            }
        return true;
    }

    // Monsters respawn at their start after a death, so a trapdoor or slab
    // pit on a monster's way kills it over and over. The monster kinds that
    // roam by fixed rules are walked here on the grid as the game walks its
    // waypoints; the others must start well away from every pit.
    static constexpr int kDr[4] = {-1, 0, 1, 0};  // compass 0 +z (up the text), 1 +x, 2 -z, 3 -x
    static constexpr int kDc[4] = {0, 1, 0, -1};
    static constexpr int kRoamSteps = 400;         // cells: over four minutes of roaming
    static constexpr int kPitMargin = 8;           // steps from a random walker's start to a pit
    static constexpr int kRobotReach = 32;         // a robot's steps followed from its start

    // Cells on the monsters' waypoint graph: slide floors cut it; blocks,
    // posts and turrets turn monsters back.
    bool Roams(int r, int c) const
    {
        const char s = At(r, c);
        return s != '#' && s != 'O' && s != 'C' && s != 'R' && s != 'G';
    }
    // Where a monster dies: pits, and the lines spiked balls roll along.
    bool Pit(int r, int c) const
    {
        return At(r, c) == 'T' || At(r, c) == 'D' ||
               (!m_ballLines.empty() && m_ballLines[static_cast<std::size_t>(r * m_width + c)]);
    }
    // The cells of every spiked ball's line but the one at (r0, c0), and the
    // cells beside them: the ball's touch reaches past its own cell.
    void MarkBallLines(int r0, int c0)
    {
        m_ballLines.assign(static_cast<std::size_t>(m_width * m_height), 0);
        const MazeText maze = AsMaze();
        for (int r = 1; r < m_height - 1; ++r)
            for (int c = 1; c < m_width - 1; ++c) {
                if (At(r, c) != kSpikedBall || (r == r0 && c == c0))
                    continue;
                const float angle = MazeMonsterAngle(maze, r, c);
                const int dr = angle == 90.0f ? -1 : angle == 270.0f ? 1 : 0;
                const int dc = angle == 0.0f ? 1 : angle == 180.0f ? -1 : 0;
                const auto mark = [&](int rr, int cc) {
                    for (int d = 0; d < 4; ++d)
                        m_ballLines[static_cast<std::size_t>((rr + kDr[d]) * m_width + cc + kDc[d])] = 1;
                    m_ballLines[static_cast<std::size_t>(rr * m_width + cc)] = 1;
                };
                mark(r, c);
                for (const int way : {1, -1})
                    for (int k = 1; Open(r + way * k * dr, c + way * k * dc); ++k)
                        mark(r + way * k * dr, c + way * k * dc);
            }
    }

    // A monster roaming from (r, c) by mode 2 (keep going, else turn right,
    // else back), 3 (prefer the right turn, then straight, then left, else
    // back) or 4 (straight on, else back): whether it meets a pit.
    bool WalkerMeetsPit(int r, int c, int compass, int mode) const
    {
        if (Pit(r, c) || At(r, c) == '@')
            return true;
        int pr = -1, pc = -1;
        int d = compass;
        for (int step = 0; step < kRoamSteps; ++step) {
            const auto open = [&](int dir) {
                const int nr = r + kDr[dir], nc = c + kDc[dir];
                return Roams(nr, nc) && !(nr == pr && nc == pc);
            };
            int go = -1;  // a direction, or -1: back to the previous cell
            if (mode == 2) {
                if (open(d)) {
                    go = d;
                } else if (open((d + 1) % 4)) {
                    d = (d + 1) % 4;
                    go = d;
                } else {
                    d = (d + 2) % 4;
                }
            } else if (mode == 3) {
                if (open((d + 1) % 4)) {
                    d = (d + 1) % 4;
                    go = d;
                } else if (open(d)) {
                    go = d;
                } else {
                    d = (d + 3) % 4;
                    if (open(d))
                        go = d;
                }
            } else {
                if (open(d))
                    go = d;
                else
                    d = (d + 2) % 4;
            }
            if (go < 0 && pr < 0)
                continue;  // nowhere to go back to: it turns on the spot
            const int nr = go < 0 ? pr : r + kDr[go], nc = go < 0 ? pc : c + kDc[go];
            pr = r;
            pc = c;
            r = nr;
            c = nc;
            if (Pit(r, c) || At(r, c) == '@')
                return true;  // a teleporter sends it off its way: not followed
        }
        return false;
    }

    // The robot takes a side turn wherever there is one (which one depends on
    // the waypoints' order), else goes straight on, else back; and it charges
    // the player at the start when in line. Whether any such way meets a pit
    // within kRobotReach steps: a robot that dies three times a minute has one
    // that close to its start.
    bool RobotMayMeetPit(int r0, int c0) const
    {
        // States: cell and the direction it came in by (4: none).
        std::vector<int> steps(static_cast<std::size_t>(m_width * m_height * 5), -1);
        std::queue<std::array<int, 3>> todo;
        const auto push = [&](int r, int c, int from, int step) {
            int& s = steps[static_cast<std::size_t>((r * m_width + c) * 5 + from)];
            if (s < 0 && step <= kRobotReach) {
                s = step;
                todo.push({r, c, from});
            }
        };
        push(r0, c0, 4, 0);
        while (!todo.empty()) {
            const auto [r, c, from] = todo.front();
            todo.pop();
            if (Pit(r, c) || At(r, c) == '@')
                return true;
            const int next = steps[static_cast<std::size_t>((r * m_width + c) * 5 + from)] + 1;
            // A charge along the start's row or column.
            if (r == 1 || c == 1) {
                const int dr = r == 1 ? 0 : (r > 1 ? -1 : 1), dc = r == 1 ? (c > 1 ? -1 : 1) : 0;
                int rr = r, cc = c;
                while ((rr != 1 || cc != 1) && Roams(rr + dr, cc + dc) && !Pit(rr + dr, cc + dc)) {
                    rr += dr;
                    cc += dc;
                }
                if (rr == 1 && cc == 1)
                    push(1, 1, 4, next + (r - 1) + (c - 1));
            }
            std::vector<int> ways;
            if (from == 4) {
                for (int d = 0; d < 4; ++d)
                    ways.push_back(d);
            } else {
                for (const int d : {(from + 1) % 4, (from + 3) % 4})
                    if (Roams(r + kDr[d], c + kDc[d]))
                        ways.push_back(d);
                if (ways.empty())
                    ways.push_back(Roams(r + kDr[from], c + kDc[from]) ? from : (from + 2) % 4);
            }
            for (const int d : ways)
                if (Roams(r + kDr[d], c + kDc[d]))
                    push(r + kDr[d], c + kDc[d], d, next);
        }
        return false;
    }

    // Every monster placed so far roams clear of pits and balls.
    bool MonstersClearOfPits()
    {
        bool clear = true;
        for (int r = 1; r < m_height - 1 && clear; ++r)
            for (int c = 1; c < m_width - 1 && clear; ++c)
                if (IsMonster(At(r, c))) {
                    MarkBallLines(r, c);
                    clear = RoamsClearOfPits(r, c);
                }
        m_ballLines.clear();
        return clear;
    }

    bool RoamsClearOfPits(int r, int c) const
    {
        const char kind = At(r, c);
        const float angle = MazeMonsterAngle(AsMaze(), r, c);
        const int compass = angle == 90.0f ? 0 : angle == 0.0f ? 1 : angle == 270.0f ? 2 : 3;
        // Its first waypoint is its own cell's or, by where its probe point
        // lies, a neighbour's: the walk is followed from each.
        const auto walks = [&](int mode) {
            if (WalkerMeetsPit(r, c, compass, mode))
                return false;
            for (int d = 0; d < 4; ++d)
                if (Roams(r + kDr[d], c + kDc[d]) && WalkerMeetsPit(r + kDr[d], c + kDc[d], compass, mode))
                    return false;
            return true;
        };
        switch (kind) {
        case '1': return walks(2);
        case '3': return walks(3);
        case '4':
        case '5': return walks(4);
        case '7': return !RobotMayMeetPit(r, c);
        default: break;
        }
        // Random walkers and the brute: far from every pit.
        const std::vector<int> distance = Distances(r, c);
        for (int rr = 1; rr < m_height - 1; ++rr)
            for (int cc = 1; cc < m_width - 1; ++cc) {
                const int d = distance[static_cast<std::size_t>(rr * m_width + cc)];
                if (Pit(rr, cc) && d >= 0 && d < kPitMargin)
                    return false;
            }
        return true;
    }

    void PlaceTraps(const std::set<std::string>& known, const std::string& fresh, const std::vector<int>& distance,
                    std::string& keys)
    {
        std::vector<std::string> traps;
        for (const char* t : {"O", "T", "D", "G", "C", "L", "R"})
            if (known.count(t))
                traps.push_back(t);
        std::vector<int> variants;
        for (int v = 0; v < 3; ++v)
            if (known.count("B" + std::to_string(v)))
                variants.push_back(v);
        if (!variants.empty())
            traps.push_back("B");

        std::vector<char> wanted;
        if (fresh.size() >= 1 && std::string("OTDGCLRB").find(fresh[0]) != std::string::npos)
            wanted.assign(3, fresh[0]);
        const int step = m_level - kFirstGeneratedLevel;
        const int more = std::min(step / 3, 24);
        for (int i = 0; i < more && !traps.empty(); ++i)
            wanted.push_back(traps[static_cast<std::size_t>(Random(static_cast<int>(traps.size())))][0]);
        bool blocks = false;
        for (char t : wanted) {
            // A fallen slab leaves its pit open: only at the end of a dead end,
            // where monsters seldom go.
            const bool placed = PlaceOne(t, distance, 3, t == 'C' || t == 'R' || t == 'D');
            blocks = blocks || (placed && t == 'B');
        }
        if (blocks) {
            int variant = variants[static_cast<std::size_t>(Random(static_cast<int>(variants.size())))];
            if (fresh.size() == 2 && fresh[0] == 'B')
                variant = fresh[1] - '0';
            keys += ":key B data " + std::to_string(variant) + "\n";
        }
    }

    void PlaceTeleporters(const std::set<std::string>& known, const std::string& fresh)
    {
        if (!known.count("@"))
            return;
        const int pairs = fresh == "@" ? 2 : Random(3);
        const std::vector<int> distance = Distances(1, 1);
        for (int i = 0; i < pairs; ++i)
            if (PlaceOne('@', distance, 6, true))
                PlaceOne('*', distance, 6, true);
    }

    void PlaceVehicles(const std::set<std::string>& known, const std::string& fresh, const std::vector<int>& distance)
    {
        std::vector<char> vehicles;
        for (char v : {'f', 'c', 'k', 'u'})
            if (known.count(std::string(1, v)))
                vehicles.push_back(v);
        if (fresh.size() == 1 && std::string("fcku").find(fresh[0]) != std::string::npos)
            PlaceOne(fresh[0], distance, 2);
        else if (!vehicles.empty() && Chance(0.35))
            PlaceOne(vehicles[static_cast<std::size_t>(Random(static_cast<int>(vehicles.size())))], distance, 4);
    }

    void PlaceMonsters(const std::set<std::string>& known, const std::string& fresh, const std::vector<int>& distance)
    {
        std::vector<char> kinds;
        for (char k = '0'; k <= '7'; ++k)
            if (known.count(std::string(1, k)))
                kinds.push_back(k);
        const int step = m_level - kFirstGeneratedLevel;
        const int count = std::min(2 + step / 4, 14);
        int placed = 0;
        if (fresh.size() == 1 && fresh[0] >= '0' && fresh[0] <= '7')
            for (; placed < 2; ++placed)
                PlaceOne(fresh[0], distance, 7);
        for (; placed < count; ++placed)
            PlaceOne(kinds[static_cast<std::size_t>(Random(static_cast<int>(kinds.size())))], distance, 7);
    }

    void PlaceItems(bool bonus, const std::vector<int>& distance)
    {
        int monsters = 0;
        for (const std::string& row : m_grid)
            monsters += static_cast<int>(std::count_if(row.begin(), row.end(), [](char s) { return s >= '0' && s <= '7'; }));
        for (int i = 0; i < 1 + monsters / 2; ++i)
            PlaceOne('e', distance, 3);
        // Power-ups and treasure: a few more as the game goes on.
        const std::string extras = bonus ? "szh" : "abpqszohdgtixnm";
        const int count = 2 + m_level / 12;
        for (int i = 0; i < count; ++i)
            PlaceOne(extras[static_cast<std::size_t>(Random(static_cast<int>(extras.size())))], distance, 3);
        if (m_level % 7 == 0)
            PlaceOne('v', distance, 8);
    }

    int m_level;
    std::mt19937 m_rng;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::string> m_grid;
    std::vector<char> m_ballLines;  // while the monsters' ways are checked
};

} // namespace

std::string IntroducedAt(int level)
{
    if (IsBonusLevel(level))
        return "bonus";
    for (const Introduction& i : kSchedule)
        if (i.level == level)
            return i.thing;
    return "";
}

std::string GenerateMaze(int level)
{
    return Generator(level).Make();
}

bool WriteGeneratedMazes(const std::string& folder, int first, int last, std::string& error)
{
    for (int level = std::max(first, kFirstGeneratedLevel); level <= last; ++level) {
        const std::filesystem::path path = std::filesystem::path(folder) / MazeFileName(level);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << GenerateMaze(level);
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

} // namespace content
