// The entity pass: classes and keys of the entity text become the level's
// starts, monsters, targets, cameras, waypoints, items and brush entities.
#include "tools/bspconv/BspConverter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>

#include "media/TextureManager.h"
#include "world/BrushEntity.h"
#include "world/EntityTypes.h"
#include "world/ShooterBrush.h"

// ---- tables ----

namespace {
// Key ids. Class rows list these ids, and LookupEntityKey finds a key by id, not by its place in
// g_EntityKeyTable, so the gap at 11 and the order of the table do not matter. kDataFloat and
// kDataInt share the text key "data": the id that a class row lists decides whether "data" reads
// as a float or an int.
enum : std::uint32_t {
    kOrigin = 0, kNom = 1, kTargetName = 2, kTarget = 3, kTarget1 = 4, kTarget2 = 5, kTarget3 = 6, kDest = 7,
    kAngle = 8, kDataFloat = 9, kDataInt = 10, kSpeed = 12, kDuree = 13, kOuverte = 14, kFermee = 15, kAxe = 16,
    kVitesse = 17, kCentre = 18, kTexture = 19, kModel = 20, kDistance = 21, kAngleFin = 22, kNb = 23,
    kVehicule = 24,
};
} // namespace

// Each row names the text key to look for under an id and says how its value is parsed.
// LookupEntityKey scans this table linearly and returns the first row with the id.
const EntityKeyRow g_EntityKeyTable[kEntityKeyRows] = {
    {kOrigin, "origin", kEntityValueVector},    {kDataFloat, "data", kEntityValueFloat},
    {kDataInt, "data", kEntityValueInt},        {kTarget, "target", kEntityValueInt},
    {kTarget1, "target1", kEntityValueInt},     {kTarget2, "target2", kEntityValueInt},
    {kTarget3, "target3", kEntityValueInt},     {kDest, "dest", kEntityValueInt},
    {kAngle, "angle", kEntityValueFloat},       {kTargetName, "targetname", kEntityValueInt},
    {kNom, "nom", kEntityValueInt},             {kSpeed, "speed", kEntityValueFloat},
    {kVitesse, "vitesse", kEntityValueFloat},   {kDistance, "distance", kEntityValueFloat},
    {kDuree, "duree", kEntityValueFloat},       {kOuverte, "ouverte", kEntityValueFloat},
    {kFermee, "fermee", kEntityValueFloat},     {kAxe, "axe", kEntityValueVector},
    {kCentre, "centre", kEntityValueVector},    {kTexture, "texture", kEntityValueText},
    {kModel, "model", kEntityValueInt},         {kAngleFin, "anglefin", kEntityValueFloat},
    {kNb, "nb", kEntityValueInt},               {kVehicule, "vehicule", kEntityValueVector},
};

// Item rows read two keys: slot 0 is the origin vector and slot 1 is "data" as a float. Vehicle
// rows read the "vehicule" vector in slot 1 instead.
#define ITEM(code, name) {code, 2, {kOrigin, kDataFloat}, name}
#define VEHICLE(code, name) {code, 2, {kOrigin, kVehicule}, name}
// Each class row holds a code, a key count, the key ids in slot order, and the class name. The
// position of a key in this list is the slot that ReadKeys fills, so CreateClass and
// CreateBrushEntity index m_slots by these positions. Rows from kEntityFirstItemRow onward are
// items. The blank rows at the end are skipped by every lookup and by the item pass.
const EntityClassRow g_EntityClassTable[kEntityClassRows] = {
    {0, 2, {kOrigin, kAngle}, "info_player_start"},
    {2, 3, {kOrigin, kAngle, kVitesse}, "pnj"},
    {3, 3, {kOrigin, kAngle, kVitesse}, "monstreinvulnerable"},
    {4, 3, {kOrigin, kAngle, kVitesse}, "monstrefou"},
    {5, 3, {kOrigin, kAngle, kVitesse}, "simplet_proche"},
    {6, 3, {kOrigin, kAngle, kVitesse}, "simplet_droit"},
    {7, 3, {kOrigin, kAngle, kVitesse}, "boule_de_pics"},
    {8, 3, {kOrigin, kAngle, kVitesse}, "fantomas"},
    {9, 3, {kOrigin, kAngle, kVitesse}, "robot"},
    {10, 2, {kOrigin, kDest}, "camera"},
    {11, 2, {kOrigin, kNom}, "cible"},
    {12, 6, {kOrigin, kTargetName, kTarget, kTarget1, kTarget2, kTarget3}, "waypoint"},
    {13, 2, {kModel, kOrigin}, "func_obstacle"},
    {14, 7, {kModel, kOrigin, kOuverte, kFermee, kVitesse, kAxe, kAngle}, "func_trappe"},
    {15, 5, {kModel, kOrigin, kDuree, kTexture, kAxe}, "func_dalle"},
    {16, 7, {kModel, kOrigin, kAxe, kOuverte, kFermee, kDuree, kDataInt}, "func_blok"},
    {17, 5, {kModel, kOrigin, kAngle, kVitesse, kDataFloat}, "func_glisse"},
    {18, 6, {kModel, kOrigin, kAxe, kFermee, kDuree, kDataInt}, "func_canon"},
    {19, 8, {kModel, kOrigin, kAngle, kDistance, kOuverte, kFermee, kDataFloat, kNb}, "func_laser"},
    {20, 8, {kModel, kOrigin, kAngle, kAngleFin, kVitesse, kDuree, kFermee, kDataInt}, "func_tourelle"},
    ITEM(kItemPellet, "pion"),
    ITEM(kItemBomb, "boom"),
    ITEM(kItemPoints, "extrapoint"),
    ITEM(kItemFreeze, "freeze"),
    ITEM(kItemDentures, "dentier"),
    ITEM(kItemSpeed, "speed"),
    {kItemTeleporter, 3, {kOrigin, kDest, kDataInt}, "teleporteur"},
    ITEM(kItemExit, "finish"),
    ITEM(kItemLife, "vie"),
    ITEM(kItemStar, "etoile"),
    ITEM(kItemStars, "x_etoiles"),
    ITEM(kItemShield, "shield"),
    ITEM(kItemApple, "pomme"),
    ITEM(kItemPear, "poire"),
    ITEM(kItemBanana, "banane"),
    ITEM(kItemPineapple, "ananas"),
    ITEM(kItemTreasure, "tresor"),
    ITEM(kItemDiamond, "diamant"),
    ITEM(kItemLamp, "lampe"),
    VEHICLE(kItemRocket, "fusee"),
    VEHICLE(kItemCart, "chariot"),
    VEHICLE(kItemSkate, "skate"),
    VEHICLE(kItemUfo, "ufo"),
    ITEM(kItemGift, "cado"),
    ITEM(kItemKey, "cle"),
    ITEM(kItemNectar, "nectar"),
    {0, 0, {}, ""}, {0, 0, {}, ""}, {0, 0, {}, ""}, {0, 0, {}, ""},
};
#undef ITEM
#undef VEHICLE

namespace {

// Finds the first row in [first, end) whose code matches and whose name is not blank. It returns
// null when there is none.
const EntityClassRow* LookupIn(int first, int end, std::uint32_t code)
{
    for (int i = first; i < end; ++i)
        if (g_EntityClassTable[i].code == code && g_EntityClassTable[i].name[0] != '\0')
            return &g_EntityClassTable[i];
    return nullptr;
}

// Drops the six white-space characters of the classic C locale. Input that is all white space
// gives an empty view.
std::string_view SkipSpace(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' ||
                            s[i] == '\v'))
        ++i;
    return s.substr(i);
}

// Takes one number from the start of s (after white space); false, with s
// unchanged, when none starts there. A number out of range reads 0.
bool TakeFloat(std::string_view& s, float& out)
{
    std::string_view t = SkipSpace(s);
    // std::from_chars takes no leading '+', so one '+' is dropped here. A second sign, as in
    // "+-1", then fails to parse.
    if (!t.empty() && t[0] == '+')
        t.remove_prefix(1);
    float value = 0.0f;
    const auto result = std::from_chars(t.data(), t.data() + t.size(), value);
    // invalid_argument means no number starts here. The function returns before s is changed.
    if (result.ec == std::errc::invalid_argument)
        return false;
    // On result_out_of_range, ptr still lies past the digits, so the number is consumed. For
    // example, "1e50 2" leaves " 2" and reads 0.
    s = t.substr(static_cast<std::size_t>(result.ptr - t.data()));
    // from_chars also accepts "inf" and "nan". isfinite turns those into 0, just as out-of-range
    // values become 0.
    out = result.ec == std::errc() && std::isfinite(value) ? value : 0.0f;
    return true;
}

} // namespace

const EntityClassRow* LookupEntityClass(std::uint32_t code) { return LookupIn(0, kEntityFirstItemRow, code); }
const EntityClassRow* LookupItemClass(std::uint32_t code)
{
    return LookupIn(kEntityFirstItemRow, kEntityClassRows, code);
}
// Linear search by id. It returns null for an id with no row, and ReadKeys then leaves that slot
// zeroed.
const EntityKeyRow* LookupEntityKey(std::uint32_t id)
{
    for (const EntityKeyRow& row : g_EntityKeyTable)
        if (row.id == id)
            return &row;
    return nullptr;
}

// ---- text ----

const std::string* EntityBlock::Find(std::string_view key) const
{
    // Exact, case-sensitive match. When a key repeats within a block, the first pair wins.
    for (const auto& [k, v] : pairs)
        if (k == key)
            return &v;
    return nullptr;
}

// A block without "classname" gives an empty view. The pass only compares against non-blank names,
// so such a block is never created.
std::string_view EntityBlock::ClassName() const
{
    const std::string* name = Find("classname");
    return name ? std::string_view(*name) : std::string_view();
}

// Cuts the text into blocks at each '{' and the next '}', with no nesting. Inside a block, quoted
// strings alternate as key and value. Text outside braces and text between the quotes is ignored.
std::vector<EntityBlock> ParseEntityBlocks(std::string_view text)
{
    std::vector<EntityBlock> blocks;
    std::size_t cursor = 0;
    for (;;) {
        const std::size_t open = text.find('{', cursor);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos)
            break;  // unterminated: the text ends here
        const std::string_view body = text.substr(open + 1, close - open - 1);
        EntityBlock block;
        std::vector<std::string> tokens;
        std::size_t p = 0;
        for (;;) {
            const std::size_t q = body.find('"', p);
            if (q == std::string_view::npos)
                break;
            const std::size_t e = body.find('"', q + 1);
            if (e == std::string_view::npos)
                break;
            // There are no escapes: a token is everything between one quote and the next.
            tokens.emplace_back(body.substr(q + 1, e - q - 1));
            p = e + 1;
        }
        // Pairs are taken by position. With an odd number of tokens, the last key has no value and
        // is dropped; for example, "origin" "0 0 0" "angle" gives one pair.
        for (std::size_t i = 0; i + 1 < tokens.size(); i += 2)
            block.pairs.emplace_back(std::move(tokens[i]), std::move(tokens[i + 1]));
        // A block with no pairs is still kept. It has no classname, so it makes nothing.
        blocks.push_back(std::move(block));
        cursor = close + 1;
    }
    return blocks;
}

// Reads only the leading number and ignores the rest. For example, "12.5 units" gives 12.5, and
// empty or non-numeric text gives 0.
float ParseEntityFloat(std::string_view value)
{
    float result = 0.0f;
    TakeFloat(value, result);
    return result;
}

// Accepts an optional '*' (brush model references such as "*3" give 3), then an optional '+'.
// Parsing stops at the first non-digit, so "3.7" gives 3. Overflow or text with no digits gives 0.
int ParseEntityInt(std::string_view value)
{
    value = SkipSpace(value);
    if (!value.empty() && value[0] == '*')
        value.remove_prefix(1);
    if (!value.empty() && value[0] == '+')
        value.remove_prefix(1);
    int result = 0;
    const auto r = std::from_chars(value.data(), value.data() + value.size(), result);
    return r.ec == std::errc() ? result : 0;
}

// Reads up to three numbers. Once one is missing, it and all later components stay 0. The second
// and third components are swapped, so "1 2 3" gives (1, 3, 2). CreateBrushEntity applies the same
// swap to model bounds.
D3DXVECTOR3 ParseEntityVector(std::string_view value)
{
    float v[3] = {0.0f, 0.0f, 0.0f};
    for (float& n : v)
        if (!TakeFloat(value, n))
            break;  // the rest reads 0
    return D3DXVECTOR3(v[0], v[2], v[1]);
}

// Only leading white space is stripped; trailing white space stays in the text.
std::string ParseEntityText(std::string_view value) { return std::string(SkipSpace(value)); }

// ---- the pass ----

float CBspConverter::MapHeading(float angle)
{
    // A non-finite angle gives 90, the same heading that angle 0 gets.
    if (!std::isfinite(angle))
        return 90.0f;
    // Reverses the turning direction and shifts it by a quarter turn. Angle 0 gives 90, angle 90
    // gives 0, and angle 500 gives fmod(-50, 360) = -50, which becomes 310 below.
    float h = std::fmod(450.0f - angle, 360.0f);
    if (h < 0.0f)
        h += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360.0f. This step keeps the result
    // within [0, 360).
    if (h >= 360.0f)
        h -= 360.0f;
    return h;
}

void CBspConverter::ReadKeys(const EntityClassRow& row, const EntityBlock& block)
{
    // Slot k holds the value of row.keys[k]. At most kEntityKeySlots slots are read.
    for (std::uint32_t k = 0; k < row.keyCount && k < kEntityKeySlots; ++k) {
        // The vector, int and float of each slot are zeroed first. A key that is absent from the
        // block, or an id with no table row, therefore reads as zero.
        m_slots.vectors[k] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        m_slots.ints[k] = 0;
        m_slots.floats[k] = 0.0f;
        const EntityKeyRow* key = LookupEntityKey(row.keys[k]);
        const std::string* value = key ? block.Find(key->name) : nullptr;
        if (!value)
            continue;
        // Only the array that matches the key's kind is filled. Readers must use v, i, f or texts
        // to match that kind.
        switch (key->kind) {
        case kEntityValueVector: m_slots.vectors[k] = ParseEntityVector(*value); break;
        case kEntityValueFloat: m_slots.floats[k] = ParseEntityFloat(*value); break;
        case kEntityValueInt: m_slots.ints[k] = ParseEntityInt(*value); break;
        default: m_slots.texts[k] = ParseEntityText(*value); break;
        }
    }
}

bool CBspConverter::CreateBrushEntity(const EntityClassRow& row, const EntityBlock& block)
{
    // Slot 0 is the "model" key for every brush class row.
    const int model = m_slots.ints[0];
    const std::string what = std::string(row.name) + " (model *" + std::to_string(model) + ")";
    // Model 0 and negative numbers are refused, as are indices past m_models. A refusal only warns
    // and returns true, so the pass goes on.
    if (model <= 0 || static_cast<std::size_t>(model) >= m_models.size()) {
        Warn(what + ": no such brush model, skipped");
        return true;
    }
    // Each brush model can back only one entity. The first entity to claim it in pass order keeps
    // it.
    if (m_modelTaken[static_cast<std::size_t>(model)]) {
        Warn(what + ": model already used by another entity, skipped");
        return true;
    }
    const std::string& texture = m_slots.texts[3];
    // Only func_dalle (code 15) has its texture in slot 3. Its name length is the one error here
    // that stops conversion.
    if (row.code == 15 && texture.size() > kConvTextValue)
        return Fail(what + ": texture name longer than " + std::to_string(kConvTextValue) + " characters");
    const float* f = m_slots.floats;
    const int* i = m_slots.ints;
    const D3DXVECTOR3* v = m_slots.vectors;
    std::unique_ptr<CBrushEntity> entity;
    // Constructor arguments are slot positions from the row's key list. For example, for
    // func_trappe f[2], f[3], f[4], v[5] and f[6] are ouverte, fermee, vitesse, axe and angle. In
    // the angle-based classes, only the first angle goes through MapHeading.
    switch (row.code) {
    case 13: entity = std::make_unique<CObstacleBrush>(); break;
    case 14: entity = std::make_unique<CRotatingBrush>(f[2], f[3], f[4], v[5], f[6]); break;
    case 15: entity = std::make_unique<CFallingBrush>(f[2], texture.empty() ? nullptr : texture.c_str(), v[4]); break;
    case 16: entity = std::make_unique<CSlidingBrush>(v[2], f[5], f[3], f[4], i[6]); break;
    case 17: entity = std::make_unique<CSlideBrush>(MapHeading(f[2]), f[3], f[4]); break;
    case 18: entity = std::make_unique<CShooterBrush>(v[2], static_cast<float>(i[5]), f[4], f[3]); break;
    case 19: entity = std::make_unique<CEmitterBrush>(f[2], f[3], f[6], f[4], f[5], i[7]); break;
    case 20:
        entity = std::make_unique<CSweepingShooterBrush>(MapHeading(f[2]), f[3], f[4], f[5], f[6], i[7]);
        break;
    // Codes without a case make nothing and are not reported.
    default: return true;
    }
    (void)block;
    // The model's bounds are moved by the origin in slot 1. mins and maxs take the same
    // second/third swap that ParseEntityVector applies.
    const BspModel& m = m_models[static_cast<std::size_t>(model)];
    const D3DXVECTOR3 origin = v[1];
    const D3DXVECTOR3 lo(m.mins[0] + origin.x, m.mins[2] + origin.y, m.mins[1] + origin.z);
    const D3DXVECTOR3 hi(m.maxs[0] + origin.x, m.maxs[2] + origin.y, m.maxs[1] + origin.z);
    // Its surfaces as subsets of the level mesh.
    const int firstSubset = m_subsetsBefore[static_cast<std::size_t>(m.firstSurface)];
    // m_subsetsBefore has one entry past the last surface. A model that ends at the last surface
    // therefore still indexes inside it, and the difference between the two counts is the number
    // of drawable surfaces in the model.
    const int subsets = m_subsetsBefore[static_cast<std::size_t>(m.firstSurface + m.surfaceCount)] - firstSubset;
    entity->Init(lo, hi, firstSubset, subsets, m.firstBrush, m.brushCount);
    // The model is marked as taken only after the entity is built. m_entityClasses stays parallel
    // to m_entities so that CheckRecords can name a failing entity.
    m_modelTaken[static_cast<std::size_t>(model)] = true;
    m_entities.push_back(std::move(entity));
    m_entityClasses.push_back(row.name);
    return true;
}

bool CBspConverter::CreateClass(const EntityClassRow& row, const EntityBlock& block)
{
    ReadKeys(row, block);
    const D3DXVECTOR3* v = m_slots.vectors;
    const int* i = m_slots.ints;
    const float* f = m_slots.floats;
    const std::uint32_t code = row.code;
    // Target indices must lie in [0, kConvTargets).
    const auto inTargets = [](int n) { return n >= 0 && n < kConvTargets; };

    // Items are recognised by the row's address in the table, not by its code.
    if (&row >= &g_EntityClassTable[kEntityFirstItemRow]) {
        if (m_items.size() >= static_cast<std::size_t>(kConvItems)) {
            Warn(std::string(row.name) + ": more than " + std::to_string(kConvItems) + " items, dropped");
            return true;
        }
        D3DXVECTOR3 target(0.0f, 0.0f, 0.0f);
        // Slot 1 holds "data" as a float for item rows. The teleporter row reads "dest" as an int
        // there instead, so its value is cleared below.
        float value = f[1];
        // The teleporter's destination is a point set by a "cible" block. Targets are passed
        // before items, so the point is set by then; a name that no cible used reads as the
        // origin.
        if (code == kItemTeleporter) {
            if (!inTargets(i[1]))
                return Fail("teleporteur: dest " + std::to_string(i[1]) + " outside 0.." +
                            std::to_string(kConvTargets - 1));
            target = m_targetPoints[i[1]];
            value = 0.0f;
        } else if (code >= kItemRocket && code <= kItemUfo) {
            target = v[1];
            value = 0.0f;
        } else if (code == kItemPellet || code == kItemNectar || code == kItemExit || code == kItemLife) {
            value = 0.0f;
        }
        // The item is constructed as kItemNone, then SetType gives it its real type, position,
        // target and value.
        CItem& item = m_items.emplace_back(kItemNone, 1);
        item.SetType(code, v[0], target, value, 1, D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
        return true;
    }
    if (code == kClassPlayerStart || (code >= kClassFirstMonster && code <= kClassLastMonster)) {
        const bool player = code == kClassPlayerStart;
        std::vector<StartRecord>& list = player ? m_playerStarts : m_monsterStarts;
        const int capacity = player ? kConvPlayerStarts : kConvMonsters;
        if (list.size() >= static_cast<std::size_t>(capacity)) {
            Warn(std::string(row.name) + ": more than " + std::to_string(capacity) +
                 (player ? " player starts" : " monsters") + ", dropped");
            return true;
        }
        StartRecord start;
        start.position = v[0];
        start.yaw = MapHeading(f[1]);
        start.speed = player ? 64.0f : f[2];
        // kind counts from kClassFirstMonster. The player always gets speed 64, whatever the block
        // holds.
        start.kind = player ? 0 : static_cast<INT>(code - kClassFirstMonster);
        list.push_back(start);
        return true;
    }
    if (code == kClassTarget) {
        if (!inTargets(i[1]))
            return Fail("cible: nom " + std::to_string(i[1]) + " outside 0.." + std::to_string(kConvTargets - 1));
        // A later cible with the same nom overwrites the earlier point.
        m_targetPoints[i[1]] = v[0];
        return true;
    }
    if (code == kClassCamera) {
        if (!inTargets(i[1]))
            return Fail("camera: dest " + std::to_string(i[1]) + " outside 0.." + std::to_string(kConvTargets - 1));
        if (m_cameras.size() >= static_cast<std::size_t>(kConvCameras)) {
            Warn("camera: more than " + std::to_string(kConvCameras) + " cameras, dropped");
            return true;
        }
        // The camera stores the point it looks at when it is created. This is why targets are
        // passed before cameras.
        m_cameras.push_back(CameraRecord{v[0], m_targetPoints[i[1]]});
        return true;
    }
    if (code == kClassWaypoint) {
        if (m_waypoints.size() >= static_cast<std::size_t>(kConvWaypoints)) {
            Warn("waypoint: more than " + std::to_string(kConvWaypoints) + " waypoints, dropped");
            return true;
        }
        MapWaypoint waypoint;
        waypoint.position = v[0];
        waypoint.name = i[1];
        // Slots 2 to 5 hold target and target1 to target3. These links are stored without a range
        // check.
        for (int k = 0; k < 4; ++k)
            waypoint.links[k] = i[2 + k];
        m_waypoints.push_back(waypoint);
        return true;
    }
    if (code >= kClassFirstBrush && code <= kClassLastBrush)
        return CreateBrushEntity(row, block);
    return true;
}

bool CBspConverter::CreateAllEntities()
{
    if (!m_fileOk)
        return Fail("no map open");
    if (m_entitiesDone)
        return true;
    // Set before the work, so a second call does nothing and returns true.
    m_entitiesDone = true;

    // Drawable surfaces get the subset numbers, in surface order.
    m_subsetOfSurface.assign(m_surfaces.size(), -1);
    m_subsetsBefore.assign(m_surfaces.size() + 1, 0);
    int subsets = 0;
    for (std::size_t s = 0; s < m_surfaces.size(); ++s) {
        m_subsetsBefore[s] = subsets;
        const BspSurface& surface = m_surfaces[s];
        if ((surface.type == kSurfacePolygon || surface.type == kSurfaceTriangles) && surface.indexCount / 3 >= 1)
            m_subsetOfSurface[s] = subsets++;
    }
    m_subsetsBefore[m_surfaces.size()] = subsets;

    // Target points that no cible sets read as the origin.
    m_modelTaken.assign(m_models.size(), false);
    for (D3DXVECTOR3& p : m_targetPoints)
        p = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

    const std::vector<EntityBlock> blocks = ParseEntityBlocks(m_entityText);
    // Creates one class at a time. It scans every block in file order, so entities are made in
    // class order, not file order. A null row passes, and the first failure stops the scan.
    const auto pass = [&](const EntityClassRow* row) {
        if (!row)
            return true;
        for (const EntityBlock& block : blocks)
            if (block.ClassName() == row->name && !CreateClass(*row, block))
                return false;
        return true;
    };
    // The order matters. Targets come before cameras and items, whose teleporters read target
    // points. Brush entities come last.
    bool ok = pass(LookupEntityClass(kClassPlayerStart)) && pass(LookupEntityClass(kClassSecondStart));
    for (std::uint32_t code = kClassFirstMonster; ok && code <= kClassLastMonster; ++code)
        ok = pass(LookupEntityClass(code));
    ok = ok && pass(LookupEntityClass(kClassTarget)) && pass(LookupEntityClass(kClassCamera)) &&
         pass(LookupEntityClass(kClassWaypoint));
    // Item rows are passed in table order, skipping blank rows.
    for (int r = kEntityFirstItemRow; ok && r < kEntityClassRows; ++r)
        if (g_EntityClassTable[r].name[0] != '\0')
            ok = pass(&g_EntityClassTable[r]);
    for (std::uint32_t code = kClassFirstBrush; ok && code <= kClassLastBrush; ++code)
        ok = pass(LookupEntityClass(code));
    // The records are checked only when every pass succeeded.
    return ok && CheckRecords();
}

// Every record must read back as the game reads it: a value it refuses (a
// trapdoor hinge without a zero selector, a slab texture name with a blank,
// a number out of range...) refuses the map here, not in the game.
bool CBspConverter::CheckRecords()
{
    // The check reads records without adding their textures to the game's table.
    CTextureManager* const manager = g_pTextureManager;
    g_pTextureManager = nullptr;
    std::string failure;
    // Stops at the first entity that fails to round-trip.
    for (std::size_t e = 0; e < m_entities.size() && failure.empty(); ++e) {
        std::ostringstream out;
        // The classic locale keeps '.' as the decimal point whatever the global locale is. Twenty
        // digits of precision exceed what a float needs to read back unchanged.
        out.imbue(std::locale::classic());
        out.precision(20);
        CBrushEntity::WriteTo(out, *m_entities[e]);
        std::istringstream in(out.str());
        in.imbue(std::locale::classic());
        CBrushEntity* back = nullptr;
        // ReadFrom runs only when the write succeeded. A null back marks a record the reader
        // refused.
        if (out)
            CBrushEntity::ReadFrom(in, back);
        if (!out || !back)
            failure = std::string(m_entityClasses[e]) + " " + std::to_string(e) +
                      ": its values do not make a record the game reads";
        // back is owned here, and deleting a null pointer does nothing.
        delete back;
    }
    for (std::size_t k = 0; k < m_items.size() && failure.empty(); ++k) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        CItem::Write(out, m_items[k]);
        std::istringstream in(out.str());
        in.imbue(std::locale::classic());
        CItem back(kItemNone, 1);
        if (!out || !CItem::Read(in, back))
            failure = "item " + std::to_string(k) + " (type 0x" + [&] {
                char hex[16];
                std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(m_items[k].GetType()));
                return std::string(hex);
            }() + "): its values do not make a record the game reads";
    }
    // The manager is restored before any Fail, so the global is back in place on both paths.
    g_pTextureManager = manager;
    if (!failure.empty())
        return Fail(failure);
    const auto finite = [](const D3DXVECTOR3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    // Starts are not written as records, so their positions and speeds are checked directly for
    // non-finite values.
    for (const std::vector<StartRecord>* list : {&m_playerStarts, &m_monsterStarts})
        for (const StartRecord& s : *list)
            if (!finite(s.position) || !std::isfinite(s.speed))
                return Fail("a start holds a number out of range");
    return true;
}
