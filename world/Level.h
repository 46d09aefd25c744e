// One loaded maze: the level mesh (the base: every drawable surface, one
// subset per surface, two textures each), the BSP tree that orders drawing
// and guides the collision descent, the convex collision brushes, the brush
// entities, the start records, the items, the projectiles in flight, the
// navigation tables and the camera points. The level owns everything it
// points to except the frustum box and the pellet type table.
//
// Files: Level.cpp (object, emptying, index check, entities), Level_collision.cpp
// (sweeps), Level_render.cpp (drawing), and the rooms of the level file,
// navigation and items beside them.
//
// An empty level (new, cleared, or left by a file that failed) has no nodes:
// every collision query on it answers "nothing hit" and never reads node 0.
// Indices read from data (child references, leaf brush lists, entity brush
// ranges) are checked once by CheckBspIndices; a level that fails it is not
// used (the walks skip a reference outside its table, but only the check
// finds a cycle).
//
// Collision queries share one sweep state, so a query must end before the
// next starts; entity callbacks reached from a query (IsSkippable,
// BlocksPathLinks) must not start one. Queries allocate nothing.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "core/BoundingBox.h"
#include "core/Brush.h"
#include "core/PathCost.h"
#include "models/MeshModel.h"
#include "world/BrushEntity.h"
#include "world/BspLeaf.h"
#include "world/BspNode.h"
#include "world/Item.h"
#include "world/LevelRecords.h"

class CCamera;
class CPelletCells;

// What a sweep does to each brush that takes part.
enum SweepKind {
    SweepPoint = 0,    // start inside the brush grown by the side extent: hit 1
    SweepHit = 1,      // the segment enters the brush: hit 1, end unchanged
    SweepClip = 2,     // hit = plane flags, end clipped and pushed out
    SweepSlide = 3,    // walls only; hit = plane flags, end clipped; push-out field is the slide flag
    SweepPushOut = 4,  // end pushed out of the brush; BSP pass only, every brush
    SweepWall = 5,     // the segment enters through a wall with flags: hit 1
};

// Content masks. A brush takes part when FlagMatches(its flags, mask).
constexpr DWORD kMaskBody = 0x40000;          // characters' bodies, slab landing
constexpr DWORD kMaskMonsterSight = 0x80800;  // monsters' line and route tests
constexpr DWORD kMaskNavigation = 0x50000;    // waypoints, pellets, jump landings
constexpr DWORD kMaskShot = 0x20000;          // projectiles and shots
constexpr DWORD kMaskCamera = 0x800;          // camera ray, entity-only and jump wall tests

// Capacities of the start tables.
constexpr int kPlayerStartCapacity = 2;
constexpr int kSecondStartCapacity = 50;
constexpr int kMonsterStartCapacity = 50;
// Room of the waypoint array made by the flood fill.
constexpr int kWaypointCapacity = 1024;
// Cells the flood fill may enter in all: 64 per waypoint of the array's room,
// far above any maze that fits it (a maze's walk enters each corridor cell
// about once from each end), small enough that a walk that cannot end stops
// within a few tens of milliseconds and a few MB of stack.
constexpr long long kWaypointFillBudget = 64LL * kWaypointCapacity;
// Pellet spots PlacePellets tries in all: 8 per waypoint of the array's
// room, twice the spots of a maze that fills the array (about 2000 corridor
// cells and 1700 links), so that no graph (links of up to 4096 spots each)
// makes a level start of millions of items (each pellet with its effect
// takes about 2.5 KB and 25 us to make).
constexpr int kPelletCandidateBudget = 8 * kWaypointCapacity;

// The one sweep in progress.
struct SweepState {
    D3DXVECTOR3 start{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 end{0.0f, 0.0f, 0.0f};  // corrected in place by the clipping kinds
    float sideExtent = 0.0f;   // radius against wall planes (and kinds 0, 1, 4, 5)
    float floorExtent = 0.0f;  // radius against floor and ceiling planes (kind 2)
    float pushOut = 0.0f;      // kind 2: distance out along the hit normal; kind 3: slide flag
    DWORD mask = 0;
    DWORD hit = 0;             // 0 none; plane flags for kinds 2, 3, 4; 1 for kinds 0, 1, 5
};

class CLevel : public CMeshModel {
public:
    // ---- drawing (per pass) ----
    const CBoundingBox* m_pFrustumBox;  // camera of the pass being drawn; not owned
    CBoundingBox m_sweepBox;            // broad-phase box around the current sweep
    D3DXVECTOR3 m_eye;                  // camera of the pass being drawn

    // ---- camera points ----
    CameraRecord* m_pCameras;
    WORD m_cameraCount;

    // ---- BSP and brushes ----
    int m_nodeCount;
    int m_leafCount;
    int m_brushCount;
    CBspNode* m_pNodes;     // node 0 is the root
    CBspLeaf* m_pLeaves;
    CBrush* m_pBrushes;     // static and moving brushes
    BYTE* m_pSubsetDrawn;   // one flag per level-mesh subset: drawn in this pass (1) or left to the other (2)
    DWORD m_subsetDrawnCount;  // length of m_pSubsetDrawn

    SweepState m_sweep;

    // ---- brush entities ----
    CBrushEntity** m_ppEntities;     // owned objects
    CBrushEntity* m_pLastTouched;    // last entity a body sweep hit; not owned
    int m_entityCount;

    // ---- starts ----
    StartRecord m_playerStarts[kPlayerStartCapacity];    // entry 0 is the player's start
    StartRecord m_secondStarts[kSecondStartCapacity];    // kept from the file, read by nothing
    StartRecord m_monsterStarts[kMonsterStartCapacity];  // one per monster to spawn
    WORD m_playerStartCount;
    WORD m_secondStartCount;
    WORD m_monsterStartCount;

    // ---- items ----
    std::list<CItem*> m_items;         // owned, in insertion order
    std::list<CItem*> m_projectiles;   // owned; shots fired by brush entities
    int m_pelletsLeft;                 // on bonus levels the bonuses left; -1 until counted
    int m_bonusCount;                  // items with the bonus bit; -1 until counted
    const DWORD* m_pPelletTypes;       // handed out by pellet placement; not owned
    int m_pelletTypeCount;
    int m_nextPelletType;

    // ---- navigation ----
    CPathCost* m_pPathTable;  // N x N, row-major
    Waypoint* m_pWaypoints;   // N
    int m_pathCellCount;      // N x N
    int m_waypointCount;      // N

    // An empty level.
    CLevel();
    ~CLevel() override;

    // Frees nodes, leaves, brushes, drawn flags, path table, waypoints,
    // cameras, entities, items and projectiles; counts to 0, pellets left and
    // bonus count to -1. The mesh, the start tables' contents, the sweep state
    // and the pellet type table stay.
    void Clear();

    // Replace the node, leaf, brush or entity table by n default entries (no
    // table when n < 1). The entity table starts with null entries.
    void CreateNodes(int n);
    void CreateLeaves(int n);
    void CreateBrushes(int n);
    void CreateEntities(int n);

    // Every child reference names an existing node or leaf, the tree below
    // node 0 reaches no node twice (no cycles), every leaf brush index and
    // every entity brush range lies in the brush table and every entity is
    // present. A level with no nodes passes.
    bool CheckBspIndices() const;

    // ---- level file (Level_file.cpp; layout and limits in LevelFile.h) ----
    // Reads the level file at a game path; the mesh's file texture id k >= 1
    // becomes textureIdBase + k. False, with the level left empty (no mesh,
    // no nodes, no tables), when the file is missing or is not a sound level;
    // GetLoadError then says why. Then ValidateBrushTextures.
    bool Load(const char* path, DWORD textureIdBase) override;
    // Why the last Load or Read refused the file (the section or record and
    // the value); empty after one that succeeded.
    const std::string& GetLoadError() const { return m_loadError; }
    // Appends the texture list beside the file (path + ".tex") to the texture
    // manager from the archive, then Load with the id base the list got.
    bool LoadWithTextureList(const char* path, const char* archive);
    // Reads every section into the level. A record that breaks off, a count
    // beyond the data or a limit, a node box beyond kMaxLevelCoordinate or an
    // index outside its table fails the stream and leaves the level empty.
    // Items are counted either way.
    static std::istream& Read(std::istream& in, CLevel& level);
    // Writes every section. Mesh texture ids are written as held, so a level
    // read with texture-id base 0 writes back the same. A level without a
    // mesh fails the stream.
    static std::ostream& Write(std::ostream& out, const CLevel& level);
    // Brush plane materials (1..0x7FF but the slide and see-through values)
    // whose texture (base + material) is missing become plain collision.
    void ValidateBrushTextures();

    // ---- brush entities ----
    // Reset(texture, level texture base) of every entity but fixed shooters;
    // the last touched entity is forgotten.
    void ResetEntities(const int& textureId);
    void ResetEntitiesOfType(WORD type, const int& textureId);
    // For 4, 5, 6: a sliding block of sub-kind type - 4 exists; otherwise an
    // entity of the type exists.
    bool FindEntityOfType(WORD type) const;
    // The point lies in the box (bounds included) of an obstacle, a fixed
    // shooter or a turret.
    bool IsInsideBlockingEntity(const D3DXVECTOR3& p) const;
    // Per frame: every entity's Update, the falling slabs' landing test, the
    // shooters' new shots into the projectile list, then UpdateProjectiles.
    void UpdateEntities(const float& dt);
    // Moves the shots in flight; a shot stops at the first wall (a see-through
    // surface, flags 0x400, lets it pass) and is deleted once its impact
    // effect has finished.
    void UpdateProjectiles(const float& dt);

    // ---- collision sweeps ----
    // Every query stores its mask, sets the sweep up, then runs its passes: the
    // BSP descent from the root, and/or the entity pass.
    void SetupSweep(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float sideExtent, float floorExtent,
                    float pushOut);
    void TraceBspNode(int ref, SweepKind kind);
    // Entity pass; skipPassable ignores the entities whose IsSkippable is true.
    void TestEntityBrushes(SweepKind kind, bool skipPassable);
    // Entity pass of TestPathStep: only path-link blockers, kind 5.
    void TestPathBlockingEntities();

    // Kind 2, both passes, passable entities included. end := the corrected end.
    DWORD TraceMove(const D3DXVECTOR3& start, D3DXVECTOR3& end, float sideExtent, float floorExtent,
                    float pushOut, DWORD mask);
    // Camera ray: kind 4 (every brush), BSP only, extents 10. end := the corrected end.
    DWORD TraceRay(const D3DXVECTOR3& start, D3DXVECTOR3& end);
    // Kind 1, both passes, passable entities included.
    bool TestSweep(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float extent, DWORD mask);
    // Kind 5, entity pass only, passable entities included.
    bool TestEntitySweep(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float extent, DWORD mask);
    // BSP kind 3 with extents 0 (a pure danger hit dropped), then entity kind 5
    // skipping passable entities.
    bool TestSlideSweep(const D3DXVECTOR3& start, const D3DXVECTOR3& end, DWORD mask);
    // BSP kind 5, then the path-link blockers.
    bool TestPathStep(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float extent, DWORD mask);
    // Drops p onto the floor found between up above and down below it (a
    // floor of danger planes only does not count); p stays without one. The
    // BSP is probed with the body mask, the entities (passable ones skipped)
    // with the mask given (the navigation mask at every caller).
    void ProbeFloor(D3DXVECTOR3& p, float up, float down, float radius, DWORD mask);
    // A jump of `cells` cells from `from` to `to`: false for cells < 1; true
    // when a wall or a passable-excluded entity is in the way or `to` lies in a
    // blocking entity; otherwise `to` is dropped onto the floor and false.
    bool IsJumpBlocked(int cells, const D3DXVECTOR3& from, D3DXVECTOR3& to, float radius);
    // A body move of a cylinder box: two horizontal bands (slot 0 upper, slot
    // 1 lower; a non-zero slot 0 on entry skips the upper band), then
    // ClipVerticalMove. Answers the allowed displacement.
    D3DXVECTOR3 MoveCollisionBox(CBoundingBox& box, const D3DXVECTOR3& move, DWORD hits[4], DWORD mask);
    // The vertical part of a body move (fall offset included): slot 2 floor
    // sweep (falling) or middle band (rising), slot 3 middle band (falling) or
    // ceiling sweep (rising); a hit in either ends the box's fall.
    D3DXVECTOR3 ClipVerticalMove(const D3DXVECTOR3& move, CBoundingBox& box, DWORD hits[4], DWORD mask);

    // While one lives, no brush, node or leaf may change: the BSP walks then
    // pass over the nodes and leaves whose brushes all lie beyond one of
    // their planes for the whole sweep (answers stay the same, bit for bit).
    // The level start's steps each hold one; holds nest.
    class CBrushBoundsHold {
    public:
        explicit CBrushBoundsHold(CLevel& level) : m_level(level) { m_level.HoldBrushBounds(); }
        ~CBrushBoundsHold() { m_level.DropBrushBounds(); }
        CBrushBoundsHold(const CBrushBoundsHold&) = delete;
        CBrushBoundsHold& operator=(const CBrushBoundsHold&) = delete;

    private:
        CLevel& m_level;
    };

    // ---- navigation (Level_navigation.cpp) ----
    // With exactly one waypoint (the seed): a flood fill over the maze's cells
    // from it replaces the waypoints by the turns, junctions, dead ends and
    // steps it reaches, in the order it reaches them; the seed's own cell is
    // waypoint 0. A step that would leave the level's extent (across: the
    // boxes of the box-shaped brushes, of the level mesh and of the entities,
    // within -/+ kMaxLevelCoordinate) counts as blocked. Answers false when
    // the fill stopped early: kWaypointCapacity waypoints were full, or the
    // walk entered more cells than kWaypointFillBudget or than any maze
    // within the extent needs (it would not end); the waypoints found so far
    // are kept and GetWaypointGraphFailure says which.
    bool BuildWaypointGraph();
    // Why the last BuildWaypointGraph stopped early; empty when it did not.
    const std::string& GetWaypointGraphFailure() const { return m_waypointGraphFailure; }
    // Cells the last flood fill entered (0 when none ran).
    long long GetWaypointFillCells() const { return m_waypointFillCells; }
    // Links waypoints that share x or z and see each other, keeps per
    // direction the nearest higher-index neighbour, then fills the table:
    // hops and distance minimised separately. Nothing when N < 1.
    void ComputePaths();
    // open[d] of every waypoint from the linked neighbours in the table.
    void ComputeNodeExits();
    // Frees the table and makes N x N cells of (0, 0.0); no table (count 0)
    // when N < 1 or N x N does not fit an int.
    void AllocPathMatrix();
    // Waypoints and a table of N x N cells are there.
    bool HasPathTable() const;
    // Lowest index whose position lies in point -/+ (h, 32, h), bounds included; -1 for none.
    int FindNodeAt(const D3DXVECTOR3& point, float halfSize) const;
    // Lowest index j linked to waypoint a and lying in the heading from it
    // (degrees: 0 +z, 90 +x, 180 -z, 270 -x); -1 for none or another heading.
    int GetNeighbourNode(int a, float heading) const;
    // The table as text, one row per line ("+ inf " for unreachable cells,
    // " Err " after a cell whose hops differ from its mirror's); false when
    // the file cannot be written.
    bool DumpPathMatrix(const char* fileName) const;

    // ---- item list and pellets (Level_items.cpp) ----
    // Appends the item; the level owns it from now on.
    void AddItem(CItem* item);
    // A new item of the type at the position (no visual yet), appended.
    CItem* CreateItem(const D3DXVECTOR3& position, DWORD type);
    // Untaken pellets and bonus items (taken or not); on a bonus level the
    // pellets left are the bonus count.
    void CountItems(BYTE bonusLevel);
    void TakeAllItems();
    void TakeAllPellets();
    // Keeps the type table (not owned) and, when no pellet is left, lines
    // every direct link of the path table with pellets handed out from the
    // table in turn (at most kPelletCandidateBudget spots tried in all), then
    // recounts.
    void PlacePellets(BYTE bonusLevel, const DWORD* types, int typeCount);
    // One pellet candidate every `spacing` units from waypoint i to waypoint j.
    void PlacePelletsAlong(int i, int j, float spacing);
    // No item, blocking entity or spike-ball start within p -/+ (16, 64, 16).
    bool CanPlacePellet(const D3DXVECTOR3& p) const;
    // Takes every item within point -/+ (16, 24, 16) whose type is neither
    // exceptA nor exceptB, counting down the untaken pellets among them.
    void TakeItemsNear(const D3DXVECTOR3& point, DWORD exceptA, DWORD exceptB);

    // ---- drawing ----
    // One pass over the BSP tree, then the brush entities' subsets of the
    // pass. The opaque pass draws the subsets whose surface texture has no
    // alpha (or no texture), the alpha pass the others, blended; the alpha
    // pass turns depth writes off (variant false) or alpha testing on
    // (variant true) for its draws. The tree draws with the device's world
    // transform; the entities set their own and leave the last one. A level
    // without nodes, a null camera or no device draws nothing.
    using CMeshModel::Render;
    void Render(CCamera* camera, bool alphaPass, bool alphaTestVariant);
    void SetupRenderStates() override;
    void SetupTextureStages(DWORD stage) override;
    void SetRenderStates(bool alphaPass);
    void SetTextureStageStates(DWORD stage);
    // Walk below a child reference: nodes and leaves whose boxes miss the
    // frustum box are cut off; the far side of each split (seen from the eye)
    // first; leaf face indices outside the subset table are skipped.
    void RenderBspNode(int reference, bool alphaPass);
    // Draws subset i once per pass (material, surface and lightmap textures,
    // stage 1 set for the lightmap or the vertex colour); an index outside
    // the subset table draws nothing.
    void DrawSubset(int subset);
    // Whether the subset belongs to the pass: its surface texture has alpha.
    bool IsSubsetInPass(int subset, bool alphaPass) const;
    // Stage 1: current x lightmap x 2, or current x vertex colour x 2.
    void UseLightmapStage();
    void UseVertexColourStage();
    // The entities in play, each with its world matrix; only face-range
    // subsets inside the subset table. A falling slab whose timer runs shows
    // its warning texture on its own faces.
    void RenderEntityBrushes(CCamera* camera, bool alphaPass);
    // Plain model items batched (CModelItemBatch, a draw per subset of each
    // model), then the other items but pellets in list order, then the
    // pellets in one billboard batch, then the projectiles, with alpha
    // testing on meanwhile.
    void RenderItems(CCamera* camera);
    // The particle effects of every brush entity.
    void RenderEntityChildren(CCamera* camera);
    // Debug: a small wire box at every waypoint: blue, a red, b yellow
    // (magenta when a == b).
    void DrawWaypointGraph(int a, int b);
    // One cleared drawn flag per subset of the level mesh (none without subsets).
    void CreateSubsetDrawnFlags();

private:
    // A node or leaf as the held walks read it (one cache line): its box,
    // its children or brush count, and the box of the brushes below it, each
    // side where every such brush has an axis-aligned plane at most that far
    // out (infinite where one has none; empty, lo > hi, with no brushes).
    struct alignas(64) HeldEntry {
        float boxMin[3];
        float boxMax[3];
        INT first;   // nodes: the children; leaves: the brush count, then 0
        INT second;
        float lo[4];  // x, y, z, then 0
        float hi[4];
    };
    void HoldBrushBounds();
    void DropBrushBounds();

    // TraceBspNode on the held entries, for the kinds that test segments.
    void TraceHeldBspNode(int ref, SweepKind kind, float wall, float floor);
    // The leaf's brushes against the sweep in turn; true once a yes/no kind hit.
    bool SweepLeafBrushes(const CBspLeaf& leaf, SweepKind kind, bool reject, float wall, float floor);
    void ApplyKind(const CBrush& brush, SweepKind kind, CBrushEntity* entity);
    // PlacePelletsAlong with the items' cells (null: CanPlacePellet) and the
    // spots left to try, counted down.
    void LinePellets(int i, int j, float spacing, CPelletCells* cells, int& spotsLeft);
    bool HasBspRoot() const { return m_nodeCount > 0 && m_pNodes != nullptr; }

    std::string m_loadError;
    std::string m_waypointGraphFailure;
    long long m_waypointFillCells = 0;
    std::vector<HeldEntry> m_heldNodes;   // one per node while held, else empty
    std::vector<HeldEntry> m_heldLeaves;  // one per leaf while held, else empty
    int m_boundsHolds = 0;
    CModelItemBatch m_itemBatch;  // RenderItems' batch; its storage kept from frame to frame
};

// Body sweeps mark the entities they hit: masks holding kMaskBody but neither
// all of kMaskNavigation nor kMaskShot.
bool IsBodyMask(DWORD mask);

// The all-pairs pass over an n x n row-major table: for k = 0..n-1 every cell
// (b, a) takes, separately for hops and distance, the smaller of itself and
// cell (k, a) + cell (b, k) of the previous k (unreachable absorbing).
void CloseShortestPaths(CPathCost* table, int n);
