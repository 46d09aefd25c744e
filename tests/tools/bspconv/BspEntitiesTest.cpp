// The entity pass: values, headings, every class row, the key rules and the
// capacities, on a maze map whose entity text is replaced.
#include <gtest/gtest.h>

#include "BspTestSupport.h"
#include "world/BrushEntity.h"
#include "world/EntityTypes.h"
#include "world/ShooterBrush.h"

namespace bsp_entities_test {

using namespace bsptest;

namespace {

// Eight brush models, *1..*8 in reading order: O T D B G C L R.
const char* const kModelMaze =
    "##########\n"
    "#P.......#\n"
    "#OTDBGCLR#\n"
    "#........#\n"
    "##########\n";

// The maze is turned into map bytes on first use only, and every Pass then reuses that same static
// buffer as its base.
const Bytes& ModelMap()
{
    static const Bytes bytes = MapOf(kModelMaze);
    return bytes;
}

// A converter on the model maze with this entity text, its pass run.
struct Pass {
    // An open failure is only a non-fatal expectation, so CreateAllEntities still runs and ok
    // reports whatever that pass returns.
    explicit Pass(const std::string& text)
    {
        const Bytes bytes = WithEntities(ModelMap(), text);
        EXPECT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "entities")) << map.LastError();
        ok = map.CreateAllEntities();
    }
    CBspConverter map{nullptr};
    bool ok = false;
};

// Each axis uses EXPECT_FLOAT_EQ, which allows a few ULPs of difference, so values that parse to
// exact floats compare reliably; the label goes on every failing axis.
void ExpectVector(const D3DXVECTOR3& v, float x, float y, float z, const std::string& what)
{
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

// There are 46 named class rows, and every code from 0 to 20 resolves except 1. The key table ends
// after key 10, which is the int-valued "data".
TEST(BspEntities, TablesHoldEveryRow)
{
    int filled = 0;
    for (const EntityClassRow& row : g_EntityClassTable)
        filled += row.name[0] != '\0';
    EXPECT_EQ(filled, 46);
    for (std::uint32_t code = 0; code <= 20; ++code)
        EXPECT_EQ(LookupEntityClass(code) != nullptr, code != 1) << code;
    EXPECT_STREQ(LookupItemClass(kItemTeleporter)->name, "teleporteur");
    EXPECT_EQ(LookupItemClass(0), nullptr);  // the empty rows match nothing
    EXPECT_EQ(LookupEntityKey(9)->kind, kEntityValueFloat);
    EXPECT_EQ(LookupEntityKey(10)->kind, kEntityValueInt);
    EXPECT_STREQ(LookupEntityKey(10)->name, "data");
    EXPECT_EQ(LookupEntityKey(11), nullptr);
}

// Float parsing accepts leading blanks, signs and exponents, and stops at junk ("12x" gives 12).
// An out-of-range "1e999" reads 0. Int parsing reads only the leading integer, so "-3.5e1" gives
// -3 and "1e999" gives 1. "*3" gives 3 as an int but 0 as a float.
TEST(BspEntities, ValuesParseAsNumbers)
{
    const struct {
        const char* text;
        float f;
        int i;
    } numbers[] = {
        {".5", 0.5f, 0}, {"+2", 2.0f, 2}, {"-3.5e1", -35.0f, -3}, {"  7", 7.0f, 7}, {"*3", 0.0f, 3},
        {"abc", 0.0f, 0}, {"", 0.0f, 0},  {"1e999", 0.0f, 1},     {"12x", 12.0f, 12},
    };
    for (const auto& c : numbers) {
        EXPECT_FLOAT_EQ(ParseEntityFloat(c.text), c.f) << c.text;
        EXPECT_EQ(ParseEntityInt(c.text), c.i) << c.text;
    }
    // Map axes x y z become game x z y, so "10 20 30" reads (10, 30, 20). A missing third number
    // leaves map z, which is game y, at 0. Parsing stops at the first bad token: "1 x 3" gives (1,
    // 0, 0).
    const struct {
        const char* text;
        float x, y, z;  // game axes
    } vectors[] = {
        {"10 20 30", 10, 30, 20}, {"10  20 30", 10, 30, 20}, {" -1\t2 3 ", -1, 3, 2},
        {"1 2", 1, 0, 2},         {"1 x 3", 1, 0, 0},        {"", 0, 0, 0},
    };
    for (const auto& c : vectors)
        ExpectVector(ParseEntityVector(c.text), c.x, c.y, c.z, c.text);
    EXPECT_EQ(ParseEntityText("  bonus/warn.dds"), "bonus/warn.dds");
}

// The expected values fit 90 minus the heading, wrapped into [0, 360). For example, 1000 gives 90
// - 1000 = -910, and adding 3·360 gives 170; 450 gives -360, which wraps to 0.
TEST(BspEntities, HeadingsTurnIntoTheGameRange)
{
    const float cases[][2] = {{0, 90}, {90, 0}, {180, 270}, {270, 180}, {-90, 180}, {720, 90}, {1000, 170}, {450, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CBspConverter::MapHeading(c[0]), c[1]) << c[0];
}

TEST(BspEntities, BlocksPairKeysWithValues)
{
    // The second block ends on a key with no value, so only "b" is paired. The third block lacks
    // its closing brace and is not returned.
    const auto blocks = ParseEntityBlocks("{ \"a\" \"1\" \"classname\" \"x\" }\n{\"b\" \"2\" \"odd\"}{\"c\" \"3");
    ASSERT_EQ(blocks.size(), 2u);  // the third is never closed
    EXPECT_EQ(blocks[0].ClassName(), "x");
    EXPECT_EQ(*blocks[0].Find("a"), "1");
    EXPECT_EQ(blocks[1].pairs.size(), 1u);
    EXPECT_EQ(blocks[1].ClassName(), "");
}

// One map holds every class. The checks then confirm the record each block makes, the order the
// records end up in, and the cross-references between blocks.
TEST(BspEntities, EveryClassRowMakesItsRecord)
{
    // The worldspawn value "pion" and func_door's "speed" key must not create records. The player
    // start whose classname comes after its origin and angle still counts.
    std::string text = "{\n\"classname\" \"worldspawn\"\n\"message\" \"pion\"\n}\n"  // a value, not a class
                       "{\n\"classname\" \"info_player_start\"\n\"origin\" \"10 20 30\"\n\"angle\" \"0\"\n}\n"
                       "{\n\"origin\" \"1 2 3\"\n\"angle\" \"180\"\n\"classname\" \"info_player_start\"\n}\n"
                       "{\n\"classname\" \"info_player_start\"\n}\n"  // a third: dropped
                       "{\n\"classname\" \"func_door\"\n\"speed\" \"400\"\n\"origin\" \"5 5 5\"\n}\n";
    // Monster kinds follow their index in this array. They are emitted from 7 down to 0 with
    // vitesse 10·k and angle 90, so the sorted result can be checked against k.
    const char* const monsters[] = {"pnj",           "monstreinvulnerable", "monstrefou", "simplet_proche",
                                    "simplet_droit", "boule_de_pics",       "fantomas",   "robot"};
    // Listed backwards: the passes still go by kind.
    for (int k = 7; k >= 0; --k)
        text += "{\"classname\" \"" + std::string(monsters[k]) + "\" \"origin\" \"" + std::to_string(k) +
                " 0 0\" \"angle\" \"90\" \"vitesse\" \"" + std::to_string(10 * k) + "\"}\n";
    // The camera's dest 7 names a cible that appears later, so targets must resolve only after
    // every block has been read.
    text += "{\"classname\" \"camera\" \"origin\" \"1 1 1\" \"dest\" \"7\"}\n"  // before its target
            "{\"classname\" \"camera\" \"origin\" \"2 2 2\"}\n"
            "{\"classname\" \"cible\" \"origin\" \"100 200 300\" \"nom\" \"7\"}\n"
            "{\"classname\" \"waypoint\" \"origin\" \"64 64 0\" \"targetname\" \"3\" \"target\" \"4\" "
            "\"target2\" \"5\"}\n";
    // Each named item row gets one block, with origin "r 0 16" so the row can be identified by its
    // position. Every block also gets data (200 for points), dest 7 and a vehicule vector; most
    // types ignore one or more of these.
    for (int r = kEntityFirstItemRow; r < kEntityClassRows; ++r) {
        const EntityClassRow& row = g_EntityClassTable[r];
        if (row.name[0] == '\0')
            continue;
        text += "{\"classname\" \"" + std::string(row.name) + "\" \"origin\" \"" + std::to_string(r) +
                " 0 16\" \"data\" \"" + (row.code == kItemPoints ? "200" : "2") + "\" \"dest\" \"7\" " +
                "\"vehicule\" \"1 2 3\"}\n";
    }
    // The last three func_obstacle blocks reuse model *1, name a missing model, and name no model
    // at all. The entity count of 8 shows that none of them adds an entity.
    text += "{\"classname\" \"func_obstacle\" \"model\" \"*1\"}\n"
            "{\"classname\" \"func_trappe\" \"model\" \"*2\" \"ouverte\" \"2\" \"fermee\" \"3\" \"vitesse\" \"90\" "
            "\"axe\" \"-1 0 -1\" \"angle\" \"80\"}\n"
            "{\"classname\" \"func_dalle\" \"model\" \"*3\" \"duree\" \"1.5\" \"texture\" \"  bonus/warn.dds\"}\n"
            "{\"classname\" \"func_blok\" \"model\" \"*4\" \"axe\" \"64 0 0\" \"ouverte\" \"1\" \"fermee\" \"2\" "
            "\"duree\" \"0.5\" \"data\" \"1\"}\n"
            "{\"classname\" \"func_glisse\" \"model\" \"*5\" \"angle\" \"0\" \"vitesse\" \"1.5\" \"data\" \"2\"}\n"
            "{\"classname\" \"func_canon\" \"model\" \"*6\" \"axe\" \"128 0 0\" \"fermee\" \"2\" \"duree\" \"0.25\" "
            "\"data\" \"3\"}\n"
            "{\"classname\" \"func_laser\" \"model\" \"*7\" \"angle\" \"45\" \"distance\" \"64\" \"ouverte\" \"2\" "
            "\"fermee\" \"1\" \"data\" \"16\" \"nb\" \"3\"}\n"
            "{\"classname\" \"func_tourelle\" \"model\" \"*8\" \"angle\" \"90\" \"anglefin\" \"180\" \"vitesse\" "
            "\"90\" \"duree\" \"0.25\" \"fermee\" \"2\" \"data\" \"2\" \"origin\" \"0 0 8\"}\n"
            "{\"classname\" \"func_obstacle\" \"model\" \"*1\"}\n"    // model taken
            "{\"classname\" \"func_obstacle\" \"model\" \"*99\"}\n"  // no such model
            "{\"classname\" \"func_obstacle\"}\n";                   // the world
    Pass pass(text);
    ASSERT_TRUE(pass.ok) << pass.map.LastError();
    const CBspConverter& m = pass.map;

    // Player starts: the key-last block counts; the third is dropped.
    ASSERT_EQ(m.PlayerStarts().size(), 2u);
    // Origin "10 20 30" lands at game (10, 30, 20), and angle 0 becomes yaw 90. The speed of 64
    // comes from no key at all.
    ExpectVector(m.PlayerStarts()[0].position, 10, 30, 20, "start 0");
    EXPECT_FLOAT_EQ(m.PlayerStarts()[0].yaw, 90);
    EXPECT_FLOAT_EQ(m.PlayerStarts()[0].speed, 64);
    EXPECT_FLOAT_EQ(m.PlayerStarts()[1].yaw, 270);
    // The third player start is dropped with a warning rather than an error, and that warning
    // comes first.
    ASSERT_EQ(m.Warnings().size(), 4u);
    EXPECT_NE(m.Warnings()[0].find("player starts"), std::string::npos);

    // The monsters were listed backwards, yet index k holds kind k with speed 10·k. Angle 90 maps
    // to yaw 0.
    ASSERT_EQ(m.MonsterStarts().size(), 8u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(m.MonsterStarts()[static_cast<std::size_t>(k)].kind, k);
        EXPECT_FLOAT_EQ(m.MonsterStarts()[static_cast<std::size_t>(k)].speed, 10.0f * k);
        EXPECT_FLOAT_EQ(m.MonsterStarts()[static_cast<std::size_t>(k)].yaw, 0.0f);
    }

    // The cible origin (100, 200, 300) becomes lookAt (100, 300, 200). The camera without a dest
    // keeps a zero lookAt.
    ASSERT_EQ(m.Cameras().size(), 2u);
    ExpectVector(m.Cameras()[0].lookAt, 100, 300, 200, "camera looks at its target");
    ExpectVector(m.Cameras()[1].lookAt, 0, 0, 0, "camera without dest");
    // targetname fills name. target goes to links[0] and target2 to links[2], so links[1] stays 0.
    ASSERT_EQ(m.MapWaypoints().size(), 1u);
    EXPECT_EQ(m.MapWaypoints()[0].name, 3);
    EXPECT_EQ(m.MapWaypoints()[0].links[0], 4);
    EXPECT_EQ(m.MapWaypoints()[0].links[1], 0);
    EXPECT_EQ(m.MapWaypoints()[0].links[2], 5);

    // One item per item row, none from "speed" as a key or "pion" as a value.
    ASSERT_EQ(m.Items().size(), 26u);
    // Items follow table row order, so k advances only over the named rows that the text loop
    // emitted.
    std::size_t k = 0;
    for (int r = kEntityFirstItemRow; r < kEntityClassRows; ++r) {
        const EntityClassRow& row = g_EntityClassTable[r];
        if (row.name[0] == '\0')
            continue;
        const CItem& item = m.Items()[k++];
        SCOPED_TRACE(row.name);
        // The vehicles, teleporter, pellet, nectar, exit and life read value 0 even though data
        // was "2". A gift's type and value are random, so only its flag is checked.
        const bool vehicle = row.code >= kItemRocket && row.code <= kItemUfo;
        const bool noValue = vehicle || row.code == kItemTeleporter || row.code == kItemPellet ||
                             row.code == kItemNectar || row.code == kItemExit || row.code == kItemLife;
        if (row.code != kItemGift) {  // a gift hides a random type
            EXPECT_EQ(item.GetType(), row.code);
            EXPECT_FLOAT_EQ(item.GetValue(), noValue ? 0.0f : row.code == kItemPoints ? 200.0f : 2.0f);
        }
        EXPECT_EQ(item.IsGift(), row.code == kItemGift);
        // Origin "r 0 16" swaps to game (r, 16, 0). The teleporter's dest 7 resolves to the cible,
        // and a vehicle's vehicule "1 2 3" becomes (1, 3, 2).
        ExpectVector(item.GetPosition(), static_cast<float>(r), 16, 0, "position");
        if (row.code == kItemTeleporter) {
            ExpectVector(item.GetTarget(), 100, 300, 200, "teleporter target");
        } else if (vehicle) {
            ExpectVector(item.GetTarget(), 1, 3, 2, "vehicle");
        }
    }

    // Brush entities in class order, on their models.
    ASSERT_EQ(m.Entities().size(), 8u);
    // Entities come out in class order, which matches models *1 to *8 here, so entity e sits on
    // Models()[e + 1].
    const WORD types[] = {kEntityObstacle,    kEntityTrapdoor, kEntityFallingSlab, kEntitySlidingBlock,
                          kEntitySlideFloor, kEntityShooter,  kEntityLaser,       kEntityTurret};
    for (std::size_t e = 0; e < 8; ++e) {
        const CBrushEntity& entity = *m.Entities()[e];
        EXPECT_EQ(entity.m_type, types[e]) << e;
        const BspModel& model = m.Models()[e + 1];
        EXPECT_EQ(entity.m_firstBrush, model.firstBrush) << e;
        EXPECT_EQ(entity.m_brushCount, model.brushCount) << e;
        // A brush entity's first face is the subset that its model's first surface maps to, not
        // the surface index itself.
        EXPECT_EQ(entity.m_firstFace, m.SubsetOfSurface()[static_cast<std::size_t>(model.firstSurface)]) << e;
        EXPECT_EQ(entity.m_faceCount, model.surfaceCount) << e;
        // The rest box is the model's bounds with y and z swapped. The turret's origin "0 0 8" is
        // map z, so it raises game y by 8.
        const float lift = e == 7 ? 8.0f : 0.0f;  // the turret's origin
        ExpectVector(entity.m_restBox.min, model.mins[0], model.mins[2] + lift, model.mins[1], "box min");
        ExpectVector(entity.m_restBox.max, model.maxs[0], model.maxs[2] + lift, model.maxs[1], "box max");
    }
    // Waits come from ouverte and fermee, base speed from vitesse, and the angle limit is the raw
    // 80 without MapHeading.
    const auto& trap = static_cast<const CRotatingBrush&>(*m.Entities()[1]);
    EXPECT_FLOAT_EQ(trap.m_openWait, 2);
    EXPECT_FLOAT_EQ(trap.m_closedWait, 3);
    EXPECT_FLOAT_EQ(trap.m_baseSpeed, 90);
    EXPECT_FLOAT_EQ(trap.m_angleLimit, 80);  // unconverted
    const auto& slab = static_cast<const CFallingBrush&>(*m.Entities()[2]);
    EXPECT_FLOAT_EQ(slab.m_delay, 1.5f);
    EXPECT_EQ(slab.m_warningName, "bonus/warn.dds");
    // The velocity is the axe divided by duree: 64 / 0.5 = 128 along x. data gives the kind, and
    // ouverte and fermee give the two waits.
    const auto& block = static_cast<const CSlidingBrush&>(*m.Entities()[3]);
    ExpectVector(block.m_velocity, 128, 0, 0, "block velocity");
    EXPECT_EQ(block.m_kind, 1);
    EXPECT_FLOAT_EQ(block.m_startWait, 1);
    EXPECT_FLOAT_EQ(block.m_farWait, 2);
    // Angle 0 is converted like a heading to 90. vitesse gives the first factor and data the
    // second.
    const auto& slide = static_cast<const CSlideBrush&>(*m.Entities()[4]);
    EXPECT_FLOAT_EQ(slide.m_angle, 90);
    EXPECT_FLOAT_EQ(slide.m_speedFactor, 1.5f);
    EXPECT_FLOAT_EQ(slide.m_secondFactor, 2);
    // data 3 sets the burst count, duree the gap between shots, and fermee the pause between
    // bursts.
    const auto& cannon = static_cast<const CShooterBrush&>(*m.Entities()[5]);
    EXPECT_EQ(cannon.m_burstCount, 3);
    EXPECT_FLOAT_EQ(cannon.m_shotInterval, 0.25f);
    EXPECT_FLOAT_EQ(cannon.m_pause, 2);
    // The heading stays at the raw 45. data 16 becomes the base height, ouverte and fermee give
    // the on and off times, and nb gives the beam count.
    const auto& laser = static_cast<const CEmitterBrush&>(*m.Entities()[6]);
    EXPECT_FLOAT_EQ(laser.m_heading, 45);  // unconverted
    EXPECT_FLOAT_EQ(laser.m_length, 64);
    EXPECT_FLOAT_EQ(laser.m_baseHeight, 16);
    EXPECT_FLOAT_EQ(laser.m_onTime, 2);
    EXPECT_FLOAT_EQ(laser.m_offTime, 1);
    EXPECT_EQ(laser.m_beamCount, 3);
    // Angle 90 converts to a start angle of 0. The range reads 180, vitesse gives the turn rate,
    // and data gives the burst count.
    const auto& turret = static_cast<const CSweepingShooterBrush&>(*m.Entities()[7]);
    EXPECT_FLOAT_EQ(turret.m_startAngle, 0);
    EXPECT_FLOAT_EQ(turret.m_range, 180);
    EXPECT_FLOAT_EQ(turret.m_turnRate, 90);
    EXPECT_EQ(turret.m_burstCount, 2);
}

// Absent keys read as zero, so angle 0 becomes yaw 90 and there is no origin, speed or item value.
// The second func_dalle has no texture and takes the previous slab's texture.
TEST(BspEntities, MissingKeysReadZeroAndTextsCarryOver)
{
    Pass pass("{\"classname\" \"pnj\"}\n"
              "{\"classname\" \"pomme\" \"origin\" \"1 2 3\"}\n"
              "{\"classname\" \"func_dalle\" \"model\" \"*3\" \"texture\" \"first.dds\"}\n"
              "{\"classname\" \"func_dalle\" \"model\" \"*4\"}\n");
    ASSERT_TRUE(pass.ok) << pass.map.LastError();
    const CBspConverter& m = pass.map;
    ASSERT_EQ(m.MonsterStarts().size(), 1u);
    EXPECT_FLOAT_EQ(m.MonsterStarts()[0].yaw, 90);  // angle 0
    EXPECT_FLOAT_EQ(m.MonsterStarts()[0].speed, 0);
    ExpectVector(m.MonsterStarts()[0].position, 0, 0, 0, "no origin");
    ASSERT_EQ(m.Items().size(), 1u);
    EXPECT_FLOAT_EQ(m.Items()[0].GetValue(), 0);
    ASSERT_EQ(m.Entities().size(), 2u);
    EXPECT_EQ(static_cast<const CFallingBrush&>(*m.Entities()[1]).m_warningName, "first.dds");
}

// Each case must fail the whole pass, and LastError must name the offending class and key.
TEST(BspEntities, MapsTheLevelCannotHoldAreRefused)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"classname\" \"cible\" \"nom\" \"1000\"}", "cible: nom 1000"},
        {"{\"classname\" \"camera\" \"dest\" \"-1\"}", "camera: dest -1"},
        {"{\"classname\" \"teleporteur\" \"dest\" \"5000\"}", "teleporteur: dest 5000"},
        {"{\"classname\" \"func_trappe\" \"model\" \"*2\" \"axe\" \"1 1 1\"}", "func_trappe"},
        {"{\"classname\" \"func_dalle\" \"model\" \"*3\" \"texture\" \"two words\"}", "func_dalle"},
        {"{\"classname\" \"extrapoint\" \"data\" \"3e9\"}", "item 0 (type 0x2005)"},
    };
    for (const auto& c : cases) {
        Pass pass(c.text);
        EXPECT_FALSE(pass.ok) << c.text;
        EXPECT_NE(pass.map.LastError().find(c.message), std::string::npos) << c.text << ": " << pass.map.LastError();
    }
    std::string many;
    for (int i = 0; i < 51; ++i)
        many += "{\"classname\" \"robot\"}\n";
    // Fifty robots are kept and the 51st is not. The reported error is the 255-character texture,
    // which is one over the 254 limit.
    Pass monsters(many + "{\"classname\" \"func_dalle\" \"model\" \"*3\" \"texture\" \"" + std::string(255, 'n') + "\"}");
    EXPECT_FALSE(monsters.ok);
    EXPECT_NE(monsters.map.LastError().find("longer than 254"), std::string::npos) << monsters.map.LastError();
    EXPECT_EQ(monsters.map.MonsterStarts().size(), 50u);
}

} // namespace

}  // namespace bsp_entities_test
