// Maze texts: the parser, the maze rules and the waypoint seed.
#include <gtest/gtest.h>

#include "BspTestSupport.h"

namespace maze_text_test {

using namespace bsptest;

namespace {

// Builds a side-by-side square whose border is '#' and whose inside is filled with the given cell
// character, each row ending in a newline; Square(4, ' ') gives "####\n#  #\n#  #\n####\n", so
// Square(132, ' ') holds 130 x 130 open cells.
std::string Square(int side, char inside)
{
    std::string text(static_cast<std::size_t>(side), '#');
    text += "\n";
    for (int r = 0; r < side - 2; ++r)
        text += "#" + std::string(static_cast<std::size_t>(side - 2), inside) + "#\n";
    return text + std::string(static_cast<std::size_t>(side), '#') + "\n";
}

// Each faulty text must make MazeTextToMap return false, put the expected phrase somewhere in the
// error, and leave the output bytes empty.
TEST(MazeText, FaultsAreRefusedNamingTheLine)
{
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"###\n#?#\n###\n", "line 2, column 2: unknown cell character '?'"},
        {"; open on the right\n###\n#P\n###\n", "line 3, column 2: open cell 'P' touches the outside"},
        {"#.#\n###\n", "line 1, column 2: open cell '.' touches the outside"},
        {"####\n#  #\n##\n####\n", "line 2, column 3: open cell ' ' touches the outside"},  // void below it
        {":wall 8\n###\n", "line 1: :wall takes one height"},
        {":light 1 2\n###\n", "line 1: :light takes"},
        {":ambient 300\n###\n", "line 1: :ambient takes one level"},
        {":bogus 1\n###\n", "line 1: unknown directive :bogus"},
        {":key # data 1\n###\n", ":key names a cell without an entity"},
        {":key P origin 1 2 3\n###\n", ":key cannot set origin"},
        {":key P angle \"0\n###\n", "quotes"},
        {":shader roof x\n###\n", ":shader takes a role"},
        {"; nothing\n\n", "the maze has no rows"},
        {"#####\n#PPP#\n#####\n", "more than 2 player starts (3)"},
        {"###\n#@#\n###\n", "teleporters but no teleporter target"},
        {std::string(257, '#') + "\n", "larger than 256 x 256"},
        {Square(132, ' '), "vertices, the game's level holds 65535"},
    };
    // Only a substring of the error is matched, so a case can give just the distinctive part, such
    // as "quotes" or ":key cannot set origin".
    for (const auto& c : cases) {
        Bytes bsp;
        std::string error;
        EXPECT_FALSE(MazeTextToMap(c.text, bsp, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << "wanted: " << c.message << "\ngot: " << error;
        EXPECT_TRUE(bsp.empty());
    }
}

// Carriage returns before line feeds are dropped, and comment and blank lines are skipped. Row
// numbering still counts them: "#0#" is the seventh source line, so lineNumbers[1] is 7.
TEST(MazeText, DirectivesAndLineEndsAreRead)
{
    MazeText maze;
    std::string error;
    ASSERT_TRUE(ParseMazeText(":wall 96\r\n; comment\r\n:light 2.5 1 300\r\n:key 0 vitesse  -50 \r\n\r\n###\r\n#0#\r\n###\r\n",
                              maze, error))
        << error;
    EXPECT_EQ(maze.wallHeight, 96.0f);
    EXPECT_TRUE(maze.lightSet);
    EXPECT_EQ(maze.lightColumn, 2.5f);
    EXPECT_EQ(maze.lightHeight, 300.0f);
    // The key's value keeps its minus sign and loses the doubled space before it and the trailing
    // space after it.
    ASSERT_EQ(maze.keys['0'].size(), 1u);
    EXPECT_EQ(maze.keys['0'][0].value, "-50");
    ASSERT_EQ(maze.Height(), 3);
    EXPECT_EQ(maze.rows[1], "#0#");
    EXPECT_EQ(maze.lineNumbers[1], 7);

    Bytes bsp;
    // The parsed maze is built and read back, so the :wall height must reach the world model's
    // bounding box as the third component of its maxs.
    ASSERT_TRUE(BuildMazeMap(maze, bsp, error)) << error;
    CBspConverter map(nullptr);
    ASSERT_TRUE(map.OpenBspMemory(bsp.data(), bsp.size(), "walls")) << map.LastError();
    EXPECT_EQ(map.Models()[0].maxs[2], 96.0f);
}

// When the text gives no waypoint, exactly one is added. It goes on the player start if there is
// one, otherwise on the first floor cell. Waypoints given with 'w' are kept as they are, with none
// added.
TEST(MazeText, OneWaypointSeedsTheGraphWhenNoneIsGiven)
{
    const struct {
        const char* text;
        const char* origin;  // of the only waypoint
    } cases[] = {
        {"#####\n# . #\n#  P#\n#####\n", "192 64 0"},  // on the player start
        {"#####\n#G  #\n#####\n", "128 64 0"},         // on the first floor cell, not the slide entity
        {"#####\n#w Pw#\n######\n", nullptr},          // given ones stand
    };
    for (const auto& c : cases) {
        const Bytes bytes = MapOf(c.text);
        CBspConverter map(nullptr);
        ASSERT_TRUE(map.OpenBspMemory(bytes.data(), bytes.size(), "seed")) << map.LastError();
        std::vector<std::string> origins;
        for (const Block& block : EntityBlocks(map.EntityText()))
            if (Value(block, "classname") == "waypoint")
                origins.push_back(Value(block, "origin"));
        // A null origin marks the case whose two given waypoints must both survive unchanged.
        if (c.origin) {
            EXPECT_EQ(origins, std::vector<std::string>{c.origin}) << c.text;
        } else {
            EXPECT_EQ(origins.size(), 2u);
        }
    }
}

} // namespace

}  // namespace maze_text_test
