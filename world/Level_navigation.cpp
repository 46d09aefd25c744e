// The waypoint graph: flood fill from a seed, links, pruning, the all-pairs
// path table and each waypoint's open directions.
#include "world/Level.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <locale>
#include <string>
#include <vector>

#include "core/Constants.h"
#include "core/TextIO.h"
#include "core/VectorMath.h"
#include "platform/win32/path.h"
#include "world/LevelFile.h"

namespace {

constexpr float kProbeReach = 64.0f;   // up and down from the point
constexpr float kProbeRadius = 12.0f;
constexpr float kStepHeight = 6.0f;    // half the probe radius: a larger rise or drop is a step
const D3DXVECTOR3 kNearBox(32.0f, 16.0f, 32.0f);
constexpr float kFindHeight = 32.0f;

constexpr float kUnreachableDistance = 3.4e38f;
// Below this sum of every link length no path length computed by the
// all-pairs pass comes near half a float step of kUnreachableDistance.
constexpr double kFastPathLengthLimit = 1e30;

int Opposite(int d) { return (d + 2) % 4; }

// A waypoint that may link to another, at its distance.
struct LinkCandidate {
    float length;
    int index;
};

bool Within(const D3DXVECTOR3& p, const D3DXVECTOR3& lo, const D3DXVECTOR3& hi)
{
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z;
}

std::uint32_t Bits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The box of a brush whose planes include the six axis-aligned ones (every
// brush of a converted map, whose collision needs them); false for any other.
bool AxialBrushBox(const CBrush& brush, D3DXVECTOR3& lo, D3DXVECTOR3& hi)
{
    bool found[6] = {false, false, false, false, false, false};  // +x -x +y -y +z -z
    for (int i = 0; i < brush.planeCount; ++i) {
        const D3DXVECTOR4& p = brush.planes[i];
        float along = 0.0f;
        const int axis = CBrush::PlaneAxis(p, along);
        if (axis < 0)
            continue;
        if (!std::isfinite(p.w))
            continue;
        if (along == 1.0f) {
            (&hi.x)[axis] = found[2 * axis] ? std::fmax((&hi.x)[axis], p.w) : p.w;
            found[2 * axis] = true;
        } else if (along == -1.0f) {
            (&lo.x)[axis] = found[2 * axis + 1] ? std::fmin((&lo.x)[axis], -p.w) : -p.w;
            found[2 * axis + 1] = true;
        }
    }
    for (const bool f : found) {
        if (!f)
            return false;
    }
    return true;
}


// Values by a key of four 32-bit words (open addressing). The fill keeps in
// them the answers of its floor probes and steps by the exact bits of their
// input (nothing changes while it runs, and it asks most probes several
// times: a corridor cell is entered from both ends and probed from each
// side), and its waypoints by cell.
template <typename Answer>
class WordMap {
public:
    struct Key {
        std::uint32_t word[4];
        bool operator==(const Key& other) const { return std::memcmp(word, other.word, sizeof word) == 0; }
    };

    static Key KeyOf(const D3DXVECTOR3& p, std::uint32_t extra) { return Key{{Bits(p.x), Bits(p.y), Bits(p.z), extra}}; }

    // Null when the key has no answer yet.
    const Answer* Find(const Key& key) const
    {
        if (m_slots.empty())
            return nullptr;
        for (size_t i = Hash(key) & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot& slot = m_slots[i];
            if (!slot.used)
                return nullptr;
            if (slot.key == key)
                return &slot.answer;
        }
    }

    void Put(const Key& key, const Answer& answer)
    {
        if (2 * (m_count + 1) > m_slots.size())
            Grow();
        size_t i = Hash(key) & (m_slots.size() - 1);
        while (m_slots[i].used && !(m_slots[i].key == key))
            i = (i + 1) & (m_slots.size() - 1);
        if (!m_slots[i].used)
            ++m_count;
        m_slots[i] = Slot{key, answer, true};
    }

private:
    struct Slot {
        Key key;
        Answer answer;
        bool used;
    };

    static size_t Hash(const Key& key)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (const std::uint32_t w : key.word)
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        return static_cast<size_t>(h ^ (h >> 29));
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 1024 : 2 * old.size(), Slot{});
        m_count = 0;
        for (const Slot& slot : old) {
            if (slot.used)
                Put(slot.key, slot.answer);
        }
    }

    std::vector<Slot> m_slots;  // a power of two, at most half used
    size_t m_count = 0;
};

// The recursive flood fill run on an explicit stack, step for step in the
// order the recursion takes: a frame per cell of the current path.
class WaypointFill {
public:
    explicit WaypointFill(CLevel& level) : m_level(level) { FindBounds(); }

    long long Cells() const { return m_frames; }
    // Why Run answered false.
    std::string Failure() const
    {
        if (m_level.m_waypointCount >= kWaypointCapacity)
            return "the waypoint array is full";
        return "the walk reached its budget of " + std::to_string(m_frameLimit) + " cells";
    }

    bool Run(const D3DXVECTOR3& seed)
    {
        const bool none[4] = {false, false, false, false};
        if (!Enter(seed, none, -1))
            return false;
        while (!m_stack.empty()) {
            // f is not touched after Enter: a child frame may move the stack.
            Frame& f = m_stack.back();
            while (f.next < 4 && f.blocked[f.next])
                ++f.next;
            if (f.next == 4) {
                if (f.addAfter && !Add(f.p))
                    return false;
                m_stack.pop_back();
                continue;
            }
            const int d = f.next++;
            if (d != f.arrival && !Add(f.p))
                return false;
            f.addAfter = false;
            Probe(f.target[d]);
            if (std::fabs(f.target[d].y - f.p.y) > kStepHeight)
                f.addAfter = true;
            bool blocked[4] = {false, false, false, false};
            blocked[Opposite(d)] = true;
            const D3DXVECTOR3 next = f.target[d];
            if (!Enter(next, blocked, d))
                return false;
        }
        return true;
    }

private:
    struct Frame {
        D3DXVECTOR3 p;
        D3DXVECTOR3 target[4];
        bool blocked[4];
        int arrival;
        int next;
        bool addAfter;
    };

    // The walk enters q: drop, near test, blocked directions, then a frame.
    // False once the walk has opened more frames than any level of its
    // bounds needs: the floor probes no longer settle and it would not end.
    bool Enter(const D3DXVECTOR3& q, const bool blocked[4], int arrival)
    {
        // The near test is on q as entered, so a cell near a waypoint is not probed.
        if (IsNearWaypoint(q))
            return true;
        Frame f;
        f.p = q;
        Probe(f.p);
        if (m_frames >= m_frameLimit)
            return false;
        ++m_frames;
        for (int d = 0; d < 4; ++d) {
            f.blocked[d] = blocked[d];
            if (f.blocked[d])
                continue;
            f.target[d] = f.p + g_vCellSteps[d];
            if (!InBounds(f.target[d]) || IsStepBlocked(f.p, d))
                f.blocked[d] = true;
        }
        f.arrival = arrival;
        f.next = 0;
        f.addAfter = true;
        m_stack.push_back(f);
        return true;
    }

    void Probe(D3DXVECTOR3& p)
    {
        const auto key = WordMap<D3DXVECTOR3>::KeyOf(p, 0);
        if (const D3DXVECTOR3* known = m_probes.Find(key)) {
            p = *known;
            return;
        }
        m_level.ProbeFloor(p, kProbeReach, kProbeReach, kProbeRadius, kMaskNavigation);
        m_probes.Put(key, p);
    }

    // The step from p one cell in direction d.
    bool IsStepBlocked(const D3DXVECTOR3& p, int d)
    {
        const auto key = WordMap<bool>::KeyOf(p, static_cast<std::uint32_t>(d));
        if (const bool* known = m_steps.Find(key))
            return *known;
        const bool blocked = m_level.TestPathStep(p, p + g_vCellSteps[d], 0.0f, kMaskNavigation);
        m_steps.Put(key, blocked);
        return blocked;
    }

    // Adds a waypoint at p unless one is near; false when the array is full.
    bool Add(const D3DXVECTOR3& p)
    {
        if (IsNearWaypoint(p))
            return true;
        if (m_level.m_waypointCount >= kWaypointCapacity)
            return false;
        Waypoint& w = m_level.m_pWaypoints[m_level.m_waypointCount++];
        w = Waypoint{};
        w.position = p;
        FileWaypoint(m_level.m_waypointCount - 1);
        return true;
    }

    // A waypoint lies in q -/+ kNearBox (bounds included). The waypoints are
    // looked up by their cell across; those too far out for a cell number
    // (or not numbers) are tested every time.
    bool IsNearWaypoint(const D3DXVECTOR3& q) const
    {
        const D3DXVECTOR3 lo = q - kNearBox;
        const D3DXVECTOR3 hi = q + kNearBox;
        const Waypoint* waypoints = m_level.m_pWaypoints;
        for (const int i : m_outside) {
            if (Within(waypoints[i].position, lo, hi))
                return true;
        }
        std::int64_t x0, z0, x1, z1;
        if (!CellOf(lo.x, x0) || !CellOf(lo.z, z0) || !CellOf(hi.x, x1) || !CellOf(hi.z, z1) || x1 - x0 > 2 ||
            z1 - z0 > 2) {
            for (int i = 0; i < m_level.m_waypointCount; ++i) {
                if (Within(waypoints[i].position, lo, hi))
                    return true;
            }
            return false;
        }
        for (std::int64_t x = x0; x <= x1; ++x) {
            for (std::int64_t z = z0; z <= z1; ++z) {
                const int* head = m_cells.Find(CellKey(x, z));
                for (int i = head ? *head : -1; i >= 0; i = m_nextInCell[static_cast<size_t>(i)]) {
                    if (Within(waypoints[i].position, lo, hi))
                        return true;
                }
            }
        }
        return false;
    }

    // floor(v / cell size), when that is a number of at most 2^40 cells.
    static bool CellOf(float v, std::int64_t& cell)
    {
        const double c = std::floor(static_cast<double>(v) / static_cast<double>(g_fCellSize));
        if (!(std::fabs(c) < 1099511627776.0))
            return false;
        cell = static_cast<std::int64_t>(c);
        return true;
    }

    static WordMap<int>::Key CellKey(std::int64_t x, std::int64_t z)
    {
        const auto ux = static_cast<std::uint64_t>(x);
        const auto uz = static_cast<std::uint64_t>(z);
        return WordMap<int>::Key{{static_cast<std::uint32_t>(ux), static_cast<std::uint32_t>(ux >> 32),
                                    static_cast<std::uint32_t>(uz), static_cast<std::uint32_t>(uz >> 32)}};
    }

    // Waypoint i (just added) into its cell's list.
    void FileWaypoint(int i)
    {
        const D3DXVECTOR3& p = m_level.m_pWaypoints[i].position;
        m_nextInCell.resize(static_cast<size_t>(i) + 1, -1);
        std::int64_t x, z;
        if (!CellOf(p.x, x) || !CellOf(p.z, z)) {
            m_outside.push_back(i);
            return;
        }
        const WordMap<int>::Key key = CellKey(x, z);
        const int* head = m_cells.Find(key);
        m_nextInCell[static_cast<size_t>(i)] = head ? *head : -1;
        m_cells.Put(key, i);
    }

    bool InBounds(const D3DXVECTOR3& p) const
    {
        return m_hasBounds && m_lo.x <= p.x && p.x <= m_hi.x && m_lo.z <= p.z && p.z <= m_hi.z;
    }

    // Bounds across only (heights come from the floors found), each side
    // clipped to -/+ kMaxLevelCoordinate; a box with a side that is not a
    // number adds nothing.
    void Include(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi)
    {
        const auto clip = [](float v) { return std::fmin(std::fmax(v, -kMaxLevelCoordinate), kMaxLevelCoordinate); };
        if (std::isnan(lo.x) || std::isnan(lo.z) || std::isnan(hi.x) || std::isnan(hi.z))
            return;
        const D3DXVECTOR3 a(clip(lo.x), 0.0f, clip(lo.z));
        const D3DXVECTOR3 b(clip(hi.x), 0.0f, clip(hi.z));
        if (!m_hasBounds) {
            m_lo = a;
            m_hi = b;
            m_hasBounds = true;
            return;
        }
        m_lo = D3DXVECTOR3(std::fmin(m_lo.x, a.x), 0.0f, std::fmin(m_lo.z, a.z));
        m_hi = D3DXVECTOR3(std::fmax(m_hi.x, b.x), 0.0f, std::fmax(m_hi.z, b.z));
    }

    // The level's real extent: what collides and what is drawn, never the
    // BSP's own boxes (a file may make them as wide as it likes).
    void FindBounds()
    {
        for (int i = 0; m_level.m_pBrushes && i < m_level.m_brushCount; ++i) {
            D3DXVECTOR3 lo(0.0f, 0.0f, 0.0f);
            D3DXVECTOR3 hi(0.0f, 0.0f, 0.0f);
            if (AxialBrushBox(m_level.m_pBrushes[i], lo, hi))
                Include(lo, hi);
        }
        if (m_level.GetMesh() && m_level.GetBox())
            Include(m_level.GetBox()->min, m_level.GetBox()->max);
        for (int i = 0; i < m_level.m_entityCount; ++i) {
            if (m_level.m_ppEntities && m_level.m_ppEntities[i])
                Include(m_level.m_ppEntities[i]->m_box.min, m_level.m_ppEntities[i]->m_box.max);
        }
        // A cell is entered once from each side per floor: 64 frames a cell is ample.
        const double across = m_hasBounds ? (m_hi.x - m_lo.x) / g_fCellSize + 2.0 : 1.0;
        const double deep = m_hasBounds ? (m_hi.z - m_lo.z) / g_fCellSize + 2.0 : 1.0;
        const double limit = 64.0 * (across * deep + 1.0);
        m_frameLimit = limit < static_cast<double>(kWaypointFillBudget) ? static_cast<long long>(limit)
                                                                          : kWaypointFillBudget;
    }

    CLevel& m_level;
    WordMap<D3DXVECTOR3> m_probes;  // floor probes: the point probed -> where it landed
    WordMap<bool> m_steps;          // path steps: the start and direction -> blocked
    WordMap<int> m_cells;           // cell across -> its last waypoint
    std::vector<int> m_nextInCell;    // per waypoint: the one before it in its cell, or -1
    std::vector<int> m_outside;       // waypoints without a cell
    std::vector<Frame> m_stack;
    long long m_frames = 0;
    long long m_frameLimit = 0;
    bool m_hasBounds = false;
    D3DXVECTOR3 m_lo{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_hi{0.0f, 0.0f, 0.0f};
};

// Cells of the plain pass: every cell from the previous k's table.
void CloseByIterations(CPathCost* table, int n)
{
    const size_t cells = static_cast<size_t>(n) * static_cast<size_t>(n);
    std::vector<CPathCost> work(table, table + cells);
    std::vector<CPathCost> next(cells);
    for (int k = 0; k < n; ++k) {
        const CPathCost* t = work.data();
        for (int b = 0; b < n; ++b) {
            for (int a = 0; a < n; ++a) {
                const CPathCost& old = t[static_cast<size_t>(b) * n + a];
                const CPathCost via = t[static_cast<size_t>(k) * n + a] + t[static_cast<size_t>(b) * n + k];
                CPathCost& out = next[static_cast<size_t>(b) * n + a];
                out.hops = old.hops < via.hops ? old.hops : via.hops;
                out.distance = old.distance < via.distance ? old.distance : via.distance;
            }
        }
        work.swap(next);
    }
    std::copy(work.begin(), work.end(), table);
}

// A table the fast pass handles exactly: diagonal (0, +0), every other cell
// a link (1, finite length >= 0) or unreachable (kUnreachableHops,
// kUnreachableDistance), and the link lengths summing below the limit.
bool IsPlainLinkTable(const CPathCost* table, int n)
{
    double sum = 0.0;
    for (int b = 0; b < n; ++b) {
        for (int a = 0; a < n; ++a) {
            const CPathCost& c = table[static_cast<size_t>(b) * n + a];
            if (a == b) {
                if (c.hops != 0 || c.distance != 0.0f || std::signbit(c.distance))
                    return false;
            } else if (c.hops == 1) {
                if (!(c.distance >= 0.0f) || std::signbit(c.distance) || !std::isfinite(c.distance))
                    return false;
                sum += c.distance;
            } else if (c.hops != kUnreachableHops || Bits(c.distance) != Bits(kUnreachableDistance)) {
                return false;
            }
        }
    }
    return sum < kFastPathLengthLimit;
}

// Four floats: element-wise adds and compares, (b < via ? b : via) per lane.
typedef float FloatLanes __attribute__((vector_size(16)));
constexpr int kLanes = 4;

// One row of an in-place step: row b against row k through (b, k).
void RelaxRow(float* __restrict rowB, const float* __restrict rowK, float viaBK, int n)
{
    const FloatLanes add = {viaBK, viaBK, viaBK, viaBK};
    int a = 0;
    for (; a + kLanes <= n; a += kLanes) {
        FloatLanes k;
        FloatLanes b;
        std::memcpy(&k, rowK + a, sizeof k);
        std::memcpy(&b, rowB + a, sizeof b);
        const FloatLanes via = k + add;
        b = b < via ? b : via;
        std::memcpy(rowB + a, &b, sizeof b);
    }
    for (; a < n; ++a) {
        const float via = rowK[a] + viaBK;
        rowB[a] = rowB[a] < via ? rowB[a] : via;
    }
}

// Steps done per sweep over the rows: their pivot rows (kStepBlock x N
// floats) stay in the cache while each row takes all of them at once.
constexpr int kStepBlock = 8;

// Square tiles of the table walked together when a loop reads it by
// columns as well as by rows.
constexpr size_t kTile = 32;

// The table's cells (b, a) and (a, b) are equal, bit for bit.
bool IsSymmetric(const CPathCost* table, int n)
{
    const size_t N = static_cast<size_t>(n);
    for (size_t b0 = 0; b0 < N; b0 += kTile) {
        for (size_t a0 = b0; a0 < N; a0 += kTile) {
            for (size_t b = b0; b < b0 + kTile && b < N; ++b) {
                for (size_t a = a0 > b ? a0 : b + 1; a < a0 + kTile && a < N; ++a) {
                    const CPathCost& x = table[b * N + a];
                    const CPathCost& y = table[a * N + b];
                    if (x.hops != y.hops || Bits(x.distance) != Bits(y.distance))
                        return false;
                }
            }
        }
    }
    return true;
}

// Eight floats: the lanes of RelaxRowSteps (two SSE registers each, one
// AVX register where the processor has it).
typedef float WideLanes __attribute__((vector_size(32)));
constexpr int kWideLanes = 8;

// Cells a = from .. n - 1 of a row through `count` steps: each cell goes
// through min(cell, pivots[t][a] + via[t]) for t in order.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void RelaxRowSteps(float* __restrict row, const float* const* pivots, const float* via, int count, int from, int n)
{
    constexpr int kChunk = 4 * kWideLanes;  // four lane groups held in registers through the steps
    int a = from;
    for (; a + kChunk <= n; a += kChunk) {
        WideLanes x0, x1, x2, x3;
        std::memcpy(&x0, row + a, sizeof x0);
        std::memcpy(&x1, row + a + kWideLanes, sizeof x1);
        std::memcpy(&x2, row + a + 2 * kWideLanes, sizeof x2);
        std::memcpy(&x3, row + a + 3 * kWideLanes, sizeof x3);
        for (int t = 0; t < count; ++t) {
            const float* k = pivots[t] + a;
            const float v = via[t];
            const WideLanes add = {v, v, v, v, v, v, v, v};
            WideLanes k0, k1, k2, k3;
            std::memcpy(&k0, k, sizeof k0);
            std::memcpy(&k1, k + kWideLanes, sizeof k1);
            std::memcpy(&k2, k + 2 * kWideLanes, sizeof k2);
            std::memcpy(&k3, k + 3 * kWideLanes, sizeof k3);
            k0 += add;
            k1 += add;
            k2 += add;
            k3 += add;
            x0 = x0 < k0 ? x0 : k0;
            x1 = x1 < k1 ? x1 : k1;
            x2 = x2 < k2 ? x2 : k2;
            x3 = x3 < k3 ? x3 : k3;
        }
        std::memcpy(row + a, &x0, sizeof x0);
        std::memcpy(row + a + kWideLanes, &x1, sizeof x1);
        std::memcpy(row + a + 2 * kWideLanes, &x2, sizeof x2);
        std::memcpy(row + a + 3 * kWideLanes, &x3, sizeof x3);
    }
    for (; a < n; ++a) {
        float x = row[a];
        for (int t = 0; t < count; ++t) {
            const float w = pivots[t][a] + via[t];
            x = x < w ? x : w;
        }
        row[a] = x;
    }
}

// The in-place pass over a symmetric table, on the cells (b, a >= b) only.
// Each step keeps the table symmetric (x + y = y + x, and min of equal
// values), so (b, k) = (k, b) and row k is column k: the upper half holds
// everything the pass reads. The steps go kStepBlock at a time:
// 1. the block's pivot rows k, whole, gathered from the upper half (cells
//    (a, k) for a < k) and taken through the block's steps one at a time;
//    pivot[t] keeps row k0 + t as it stood before its own step;
// 2. every other row takes all of the block's steps on its upper cells, with
//    (b, k) = pivot[t][b]; steps whose (b, k) is unreachable change nothing
//    and are left out.
// The lower half is copied from the upper one at the end.
void CloseSymmetricDistances(float* dist, int n)
{
    const size_t N = static_cast<size_t>(n);
    std::vector<float> pivotRows(static_cast<size_t>(kStepBlock) * N);
    std::vector<float> before(static_cast<size_t>(kStepBlock) * N);
    for (int k0 = 0; k0 < n; k0 += kStepBlock) {
        const int count = n - k0 < kStepBlock ? n - k0 : kStepBlock;
        float* rows[kStepBlock];
        const float* pivots[kStepBlock];
        for (int t = 0; t < count; ++t)
            rows[t] = &pivotRows[static_cast<size_t>(t) * N];
        // Cells (a, k) of the upper half, the block's columns read row by row.
        for (size_t a = 0; a < static_cast<size_t>(k0 + count); ++a) {
            for (int t = 0; t < count; ++t) {
                const size_t k = static_cast<size_t>(k0 + t);
                if (a < k)
                    rows[t][a] = dist[a * N + k];
            }
        }
        for (int t = 0; t < count; ++t) {
            const size_t k = static_cast<size_t>(k0 + t);
            std::memcpy(rows[t] + k, &dist[k * N + k], (N - k) * sizeof(float));
        }
        for (int t = 0; t < count; ++t) {
            const size_t k = static_cast<size_t>(k0 + t);
            float* copy = &before[static_cast<size_t>(t) * N];
            std::memcpy(copy, rows[t], N * sizeof(float));
            pivots[t] = copy;
            for (int r = 0; r < count; ++r) {
                const float viaRK = rows[r][k];
                if (r != t && viaRK != kUnreachableDistance)
                    RelaxRow(rows[r], copy, viaRK, n);
            }
        }
        for (int t = 0; t < count; ++t) {
            const size_t k = static_cast<size_t>(k0 + t);
            std::memcpy(&dist[k * N + k], rows[t] + k, (N - k) * sizeof(float));
        }
        for (int b = 0; b < n; ++b) {
            if (b >= k0 && b < k0 + count)
                continue;
            float via[kStepBlock];
            const float* used[kStepBlock];
            int steps = 0;
            for (int t = 0; t < count; ++t) {
                const float v = pivots[t][b];
                if (v == kUnreachableDistance)
                    continue;
                via[steps] = v;
                used[steps] = pivots[t];
                ++steps;
            }
            if (steps > 0)
                RelaxRowSteps(&dist[static_cast<size_t>(b) * N], used, via, steps, b, n);
        }
    }
    for (size_t a0 = 0; a0 < N; a0 += kTile) {
        for (size_t b0 = a0; b0 < N; b0 += kTile) {
            for (size_t b = b0; b < b0 + kTile && b < N; ++b) {
                for (size_t a = a0; a < a0 + kTile && a < b; ++a)
                    dist[b * N + a] = dist[a * N + b];
            }
        }
    }
}

}  // namespace

// Why the fast pass gives the plain pass's table bit for bit:
// - Hops and distance never mix: each is the minimum of itself and its own
//   component of the via sum, and the sum is unreachable exactly when either
//   hop count is.
// - In step k the diagonal cell (k, k) is (0, +0), so row k and column k do
//   not change (x + 0 and min(x, x) are x): updating in place reads the same
//   values as reading the previous step's copy, in the same order of operands.
// - Hop counts are exact integers: their closure is the breadth-first
//   distance from each row's waypoint.
// - Distances: with S the sum of the link lengths, every reachable value the
//   pass forms is at most S (1 + 2^-24)^n, far below half a float step of
//   3.4e38 (about 1e31) when S < 1e30. So a cell is unreachable exactly when
//   its distance is 3.4e38, a row whose (b, k) is unreachable can be skipped
//   (its via is unreachable: no change), and 3.4e38 + a reachable value
//   rounds to 3.4e38, the unreachable sum.
// Any other table goes through the plain pass (two buffers swapped).
void CloseShortestPaths(CPathCost* table, int n)
{
    if (n < 1 || !table)
        return;
    if (!IsPlainLinkTable(table, n)) {
        CloseByIterations(table, n);
        return;
    }
    const size_t N = static_cast<size_t>(n);

    // Hops: breadth first along the links (b, x), 64 walks at once: bit j of
    // a waypoint's word stands for the walk from waypoint s0 + j. Each level
    // a waypoint gathers the walks that reached the waypoints linking to it
    // (its list filled up to the longest with itself, already reached).
    std::vector<size_t> degree(N, 0);
    for (size_t b = 0; b < N; ++b) {
        for (size_t a = 0; a < N; ++a)
            degree[a] += table[b * N + a].hops == 1 ? 1 : 0;
    }
    size_t width = 1;
    for (size_t d : degree)
        width = d > width ? d : width;
    std::vector<int> linkedFrom(N * width);
    std::fill(degree.begin(), degree.end(), 0);
    for (size_t b = 0; b < N; ++b) {
        for (size_t a = 0; a < N; ++a) {
            if (table[b * N + a].hops == 1)
                linkedFrom[a * width + degree[a]++] = static_cast<int>(b);
        }
    }
    for (size_t a = 0; a < N; ++a) {
        for (size_t l = degree[a]; l < width; ++l)
            linkedFrom[a * width + l] = static_cast<int>(a);
    }
    std::vector<int> hops(N * N, kUnreachableHops);
    std::vector<std::uint64_t> reached(N);
    std::vector<std::uint64_t> frontier(N);
    std::vector<std::uint64_t> next(N);
    for (size_t s0 = 0; s0 < N; s0 += 64) {
        const size_t walks = N - s0 < 64 ? N - s0 : 64;
        const std::uint64_t all = walks == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << walks) - 1;
        std::fill(reached.begin(), reached.end(), 0);
        std::fill(frontier.begin(), frontier.end(), 0);
        for (size_t j = 0; j < walks; ++j) {
            reached[s0 + j] = frontier[s0 + j] = std::uint64_t{1} << j;
            hops[(s0 + j) * N + s0 + j] = 0;
        }
        for (int level = 1;; ++level) {
            std::uint64_t any = 0;
            for (size_t y = 0; y < N; ++y) {
                if (reached[y] == all) {
                    next[y] = 0;
                    continue;
                }
                const int* from = &linkedFrom[y * width];
                std::uint64_t in = 0;
                for (size_t l = 0; l < width; ++l)
                    in |= frontier[static_cast<size_t>(from[l])];
                const std::uint64_t fresh = in & ~reached[y];
                reached[y] |= fresh;
                next[y] = fresh;
                any |= fresh;
                for (std::uint64_t bits = fresh; bits != 0; bits &= bits - 1)
                    hops[(s0 + static_cast<size_t>(__builtin_ctzll(bits))) * N + y] = level;
            }
            if (any == 0)
                break;
            frontier.swap(next);
        }
    }

    // Distances: in place, k outermost.
    std::vector<float> dist(N * N);
    for (size_t i = 0; i < N * N; ++i)
        dist[i] = table[i].distance;
    if (IsSymmetric(table, n)) {
        CloseSymmetricDistances(dist.data(), n);
    } else {
        for (size_t k = 0; k < N; ++k) {
            const float* rowK = &dist[k * N];
            for (size_t b = 0; b < N; ++b) {
                const float viaBK = dist[b * N + k];
                if (b == k || viaBK == kUnreachableDistance)
                    continue;
                RelaxRow(&dist[b * N], rowK, viaBK, n);
            }
        }
    }

    for (size_t i = 0; i < N * N; ++i)
        table[i] = CPathCost{hops[i], dist[i]};
}

bool CLevel::BuildWaypointGraph()
{
    m_waypointGraphFailure.clear();
    m_waypointFillCells = 0;
    if (m_waypointCount != 1 || !m_pWaypoints)
        return true;
    const D3DXVECTOR3 seed = m_pWaypoints[0].position;
    delete[] m_pWaypoints;
    m_pWaypoints = new Waypoint[kWaypointCapacity];
    m_waypointCount = 0;
    WaypointFill fill(*this);
    const CBrushBoundsHold bounds(*this);
    const bool done = fill.Run(seed);
    m_waypointFillCells = fill.Cells();
    if (!done)
        m_waypointGraphFailure = fill.Failure() + " (" + std::to_string(m_waypointCount) +
                                 " waypoints, " + std::to_string(m_waypointFillCells) + " cells walked)";
    return done;
}

void CLevel::AllocPathMatrix()
{
    delete[] m_pPathTable;
    m_pPathTable = nullptr;
    m_pathCellCount = 0;
    if (m_waypointCount < 1 || static_cast<long long>(m_waypointCount) * m_waypointCount > INT_MAX)
        return;
    m_pathCellCount = m_waypointCount * m_waypointCount;
    m_pPathTable = new CPathCost[static_cast<size_t>(m_pathCellCount)]();
}

bool CLevel::HasPathTable() const
{
    return m_waypointCount > 0 && m_pWaypoints && m_pPathTable &&
           static_cast<long long>(m_waypointCount) * m_waypointCount == m_pathCellCount;
}

void CLevel::ComputePaths()
{
    const int n = m_waypointCount;
    if (n < 1 || !m_pWaypoints)
        return;
    AllocPathMatrix();
    if (!m_pPathTable)
        return;
    const size_t N = static_cast<size_t>(n);
    CPathCost* table = m_pPathTable;

    // Links: sharing x or z, nothing in between, and per direction from the
    // lower index only the nearest such higher-index neighbour (every one at
    // that distance). The nearer neighbours are tested first: once one is
    // clear, the farther ones are left out whatever their sweep would say.
    for (size_t c = 0; c < N * N; ++c)
        table[c] = g_costUnreachable;
    std::vector<LinkCandidate> candidates[4];
    for (std::vector<LinkCandidate>& list : candidates)
        list.reserve(N);
    const CBrushBoundsHold bounds(*this);
    for (int i = 0; i < n; ++i) {
        table[i * N + i] = CPathCost{0, 0.0f};
        const D3DXVECTOR3& pi = m_pWaypoints[i].position;
        for (std::vector<LinkCandidate>& list : candidates)
            list.clear();
        for (int j = i + 1; j < n; ++j) {
            const D3DXVECTOR3& pj = m_pWaypoints[j].position;
            if (pj.x != pi.x && pj.z != pi.z)
                continue;  // AxisDirection would say -1
            const int d = AxisDirection(pi, pj);
            if (d < 0)
                continue;
            const float length = Distance(pj, pi);
            // Beyond the starting best (or not a number) a link never stays.
            if (length <= kUnreachableDistance)
                candidates[d].push_back(LinkCandidate{length, j});
        }
        for (std::vector<LinkCandidate>& list : candidates) {
            std::stable_sort(list.begin(), list.end(),
                             [](const LinkCandidate& x, const LinkCandidate& y) { return x.length < y.length; });
            for (size_t first = 0; first < list.size();) {
                size_t end = first;
                bool clear = false;
                for (; end < list.size() && list[end].length == list[first].length; ++end) {
                    const int j = list[end].index;
                    if (TestSweep(pi, m_pWaypoints[j].position, 0.0f, kMaskNavigation))
                        continue;
                    clear = true;
                    const CPathCost cost{1, list[end].length};
                    table[i * N + j] = cost;
                    table[j * N + i] = cost;
                }
                if (clear)
                    break;
                first = end;
            }
        }
    }

    CloseShortestPaths(table, n);
}

void CLevel::ComputeNodeExits()
{
    const int n = m_waypointCount;
    if (!HasPathTable())
        return;
    const size_t N = static_cast<size_t>(n);
    for (int i = 0; i < n; ++i) {
        Waypoint& w = m_pWaypoints[i];
        for (BYTE& open : w.open)
            open = 0;
        for (int j = 0; j < n; ++j) {
            if (m_pPathTable[i * N + j].hops != 1)
                continue;
            const D3DXVECTOR3& pj = m_pWaypoints[j].position;
            if (pj.x < w.position.x)
                w.open[3] = 1;
            if (pj.x > w.position.x)
                w.open[1] = 1;
            if (pj.z < w.position.z)
                w.open[2] = 1;
            if (pj.z > w.position.z)
                w.open[0] = 1;
        }
    }
}

int CLevel::FindNodeAt(const D3DXVECTOR3& point, float halfSize) const
{
    if (!m_pWaypoints)
        return -1;
    const D3DXVECTOR3 lo = point + D3DXVECTOR3(-halfSize, -kFindHeight, -halfSize);
    const D3DXVECTOR3 hi = point + D3DXVECTOR3(halfSize, kFindHeight, halfSize);
    for (int i = 0; i < m_waypointCount; ++i) {
        if (Within(m_pWaypoints[i].position, lo, hi))
            return i;
    }
    return -1;
}

int CLevel::GetNeighbourNode(int a, float heading) const
{
    const int n = m_waypointCount;
    const int direction = AngleToDirection(heading);
    if (a < 0 || a >= n || direction < 0 || !HasPathTable())
        return -1;
    const size_t N = static_cast<size_t>(n);
    const D3DXVECTOR3& from = m_pWaypoints[a].position;
    for (int j = 0; j < n; ++j) {
        if (m_pPathTable[j * N + static_cast<size_t>(a)].hops != 1)
            continue;
        const D3DXVECTOR3& to = m_pWaypoints[j].position;
        const bool lies = (direction == 0 && to.z > from.z) || (direction == 2 && to.z < from.z) ||
                          (direction == 3 && to.x < from.x) || (direction == 1 && to.x > from.x);
        if (lies)
            return j;
    }
    return -1;
}

bool CLevel::DumpPathMatrix(const char* fileName) const
{
    std::ofstream out;
    if (!fileName || !OpenGameStream(out, fileName))
        return false;
    out.imbue(std::locale::classic());
    out.precision(20);
    const int n = m_waypointCount;
    if (HasPathTable()) {
        const size_t N = static_cast<size_t>(n);
        for (size_t i = 0; i < N; ++i) {
            for (size_t j = 0; j < N; ++j) {
                const CPathCost& c = m_pPathTable[i * N + j];
                if (c.hops == kUnreachableHops)
                    out << "+ inf ";
                else
                    out << c << ' ';
                if (c.hops != m_pPathTable[j * N + i].hops)
                    out << " Err ";
            }
            out << '\n';
        }
    }
    out.flush();
    return static_cast<bool>(out);
}
