/*
 * Turns the maze text format into a MazeText and holds the cell legend that both the parser and
 * the help text read. ParseMazeText splits the input into lines, skips blank and ';' lines, and
 * hands ':' lines to ParseDirective. It checks every other line character by character against
 * kMazeLegend and keeps it as a grid row along with its source line number. Directives write
 * straight into MazeText fields, so a later directive of the same kind replaces an earlier one
 * (per key for :key). The first bad line stops parsing with a message naming it.
 */
#include "tools/mazemap/MazeText.h"

#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

// Each entry holds a character, its cell kind, an entity class (null when the cell places no
// entity) and the help description. Lookup is linear and takes the first match, so each character
// appears once. The table order is also the --help order.
const MazeSymbol kMazeLegend[] = {
    {'#', MazeCell::Wall, nullptr, "wall"},
    {' ', MazeCell::Floor, nullptr, "floor"},
    {'.', MazeCell::Item, "pion", "floor with a pellet"},
    {'P', MazeCell::PlayerStart, "info_player_start", "player start (facing up; :key P angle A turns it)"},
    {'0', MazeCell::Monster, "pnj", "monster kind 0"},
    {'1', MazeCell::Monster, "monstreinvulnerable", "monster kind 1, invulnerable"},
    {'2', MazeCell::Monster, "monstrefou", "monster kind 2, crazy"},
    {'3', MazeCell::Monster, "simplet_proche", "monster kind 3, simple (near)"},
    {'4', MazeCell::Monster, "simplet_droit", "monster kind 4, simple (straight)"},
    {'5', MazeCell::Monster, "boule_de_pics", "monster kind 5, spike ball"},
    {'6', MazeCell::Monster, "fantomas", "monster kind 6, ghost"},
    {'7', MazeCell::Monster, "robot", "monster kind 7, robot"},
    {'w', MazeCell::Waypoint, "waypoint", "waypoint"},
    {'X', MazeCell::Item, "finish", "level exit"},
    {'@', MazeCell::Teleporter, "teleporteur", "teleporter"},
    {'*', MazeCell::TeleportTarget, "cible", "teleporter target"},
    {'a', MazeCell::Item, "ananas", "pineapple"},
    {'b', MazeCell::Item, "banane", "banana"},
    {'c', MazeCell::Item, "chariot", "vehicle: cart"},
    {'d', MazeCell::Item, "dentier", "dentures"},
    {'e', MazeCell::Item, "etoile", "star"},
    {'f', MazeCell::Item, "fusee", "vehicle: rocket"},
    {'g', MazeCell::Item, "cado", "gift"},
    {'h', MazeCell::Item, "shield", "shield"},
    {'i', MazeCell::Item, "diamant", "diamond"},
    {'j', MazeCell::Item, "cle", "key"},
    {'k', MazeCell::Item, "skate", "vehicle: skateboard"},
    {'l', MazeCell::Item, "lampe", "lamp"},
    {'m', MazeCell::Item, "x_etoiles", "many stars"},
    {'n', MazeCell::Item, "nectar", "nectar"},
    {'o', MazeCell::Item, "boom", "bomb"},
    {'p', MazeCell::Item, "pomme", "apple"},
    {'q', MazeCell::Item, "poire", "pear"},
    {'s', MazeCell::Item, "speed", "speed shoes"},
    {'t', MazeCell::Item, "tresor", "treasure"},
    {'u', MazeCell::Item, "ufo", "vehicle: ufo"},
    {'v', MazeCell::Item, "vie", "extra life"},
    {'x', MazeCell::Item, "extrapoint", "extra points"},
    {'z', MazeCell::Item, "freeze", "freeze"},
    {'O', MazeCell::BrushEntity, "func_obstacle", "obstacle block"},
    {'T', MazeCell::BrushEntity, "func_trappe", "trapdoor (the cell's floor)"},
    {'D', MazeCell::BrushEntity, "func_dalle", "falling slab (the cell's floor)"},
    {'B', MazeCell::BrushEntity, "func_blok", "sliding block"},
    {'G', MazeCell::BrushEntity, "func_glisse", "slide floor (the cell's floor)"},
    {'C', MazeCell::BrushEntity, "func_canon", "cannon"},
    {'L', MazeCell::BrushEntity, "func_laser", "laser barrier post"},
    {'R', MazeCell::BrushEntity, "func_tourelle", "turret"},
    {'~', MazeCell::SlipperyFloor, nullptr, "slippery floor (shader glisse)"},
    {'!', MazeCell::DangerFloor, nullptr, "danger floor (shader danger)"},
    {'=', MazeCell::MonsterBarrier, nullptr, "invisible barrier for monsters (shader monster)"},
    {'+', MazeCell::GlassWall, nullptr, "see-through wall (shader coll_trans)"},
    {'&', MazeCell::InvisibleWall, nullptr, "invisible wall (shader collision)"},
    {'%', MazeCell::PlayerBarrier, nullptr, "invisible barrier for the player (shader coll_joueur)"},
};
// The count is taken from the array's size, which works here because the definition is in view.
const int kMazeLegendSize = static_cast<int>(sizeof(kMazeLegend) / sizeof(kMazeLegend[0]));

// Linear scan of the legend; null for any character outside it, which is how the parser rejects
// unknown cells and how :key rejects bad cell names.
const MazeSymbol* FindMazeSymbol(char symbol)
{
    for (const MazeSymbol& entry : kMazeLegend)
        if (entry.symbol == symbol)
            return &entry;
    return nullptr;
}

// Rows can differ in length. A negative row or column, a row past the last one, or a column past
// this row's end all give '\0'; for example, At(0, -1) is '\0'. Callers can therefore probe
// neighbours without their own bounds checks.
char MazeText::At(int row, int column) const
{
    if (row < 0 || row >= Height() || column < 0)
        return '\0';
    const std::string& line = rows[static_cast<std::size_t>(row)];
    return column < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(column)] : '\0';
}

std::string MazeHelpText()
{
    // A space symbol would print as nothing, so it is spelled out; the class name appears in
    // brackets only for entries that have one.
    std::ostringstream out;
    out << "Cells (one character, 64 map units; the top line is the far side, heading 0):\n";
    for (const MazeSymbol& entry : kMazeLegend) {
        out << "  " << (entry.symbol == ' ' ? std::string("(space)") : std::string(1, entry.symbol)) << "  "
            << entry.meaning;
        if (entry.className)
            out << "  [" << entry.className << "]";
        out << "\n";
    }
    out << "  Cells past the end of a shorter row are void; an open cell may not touch void or the edge.\n"
           "Lines starting with ';' are comments. Directives:\n"
           "  :wall H               wall height (16..1024, default 128)\n"
           "  :light COL ROW Z      light above cell COL, ROW at height Z\n"
           "  :ambient L            shadow level 0..255 (default 150; 255 shows a texture as it is)\n"
           "  :brightness L         light added facing the light, 0..255 (default 130; the sum caps at 255)\n"
           "  :key S KEY VALUE...   set KEY of every entity of cell S\n"
           "  :shader ROLE NAME     shader of wall, top (wall tops; default: the wall's), floor, ground\n"
           "                        (a plane far below the maze; none by default), ice, danger, glass,\n"
           "                        obstacle, trapdoor, slab, block, slide, cannon, laser or turret\n"
           "  :message TEXT         worldspawn message\n"
           "Without 'w' one waypoint goes on the player start; the i-th '@' leads to the i-th '*'.\n";
    return out.str();
}

namespace {

// The only roles :shader accepts; the same names are listed in the help text.
const std::set<std::string> kShaderRoles = {"wall",  "top",   "floor",  "ground", "ice",   "danger", "glass",
                                            "obstacle", "trapdoor", "slab", "block", "slide", "cannon", "laser",
                                            "turret"};

// Splits on spaces and tabs only, and runs of separators make no empty words; for example, " a\t b
// " gives {"a", "b"}.
std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t')
            ++j;
        if (j > i)
            words.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

// from_chars ignores the locale, so numbers always use '.'. The whole word must be consumed:
// "12px" fails, as do an empty word and a leading '+'. Infinities and NaN are rejected by
// isfinite.
bool ParseNumber(const std::string& word, float& value)
{
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// The text after the first `skip` words of a directive line.
std::string Rest(std::string_view line, int skip)
{
    // Skips words with the same separators as Words, so the remainder keeps its inner spacing and
    // is trimmed only at both ends; for example, Rest("key P angle  90 180 ", 3) gives "90 180".
    std::size_t i = 0;
    for (int w = 0; w < skip; ++w) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    std::size_t end = line.size();
    while (end > i && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    return std::string(line.substr(i, end - i));
}

// Rejects bytes below space, DEL and the double quote; bytes above 0x7F pass because the
// comparison is done on unsigned char.
bool Printable(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < ' ' || c == '"' || c == 0x7F)
            return false;
    return true;
}

bool ParseDirective(std::string_view line, MazeText& maze, std::string& problem)
{
    // The line still holds its leading ':', which is dropped here; a ':' followed only by blanks
    // yields no words.
    const std::vector<std::string> words = Words(line.substr(1));
    if (words.empty()) {
        problem = "empty directive";
        return false;
    }
    const std::string& name = words[0];
    // Exactly one argument in 0..255; fractions are truncated, so "150.7" stores 150.
    const auto level = [&](int& out) {
        float v = 0;
        if (words.size() != 2 || !ParseNumber(words[1], v) || v < 0 || v > 255) {
            problem = ":" + name + " takes one level 0..255";
            return false;
        }
        out = static_cast<int>(v);
        return true;
    };
    if (name == "wall") {
        float h = 0;
        // Bounds are inclusive and the height is kept as a float.
        if (words.size() != 2 || !ParseNumber(words[1], h) || h < 16 || h > 1024) {
            problem = ":wall takes one height 16..1024";
            return false;
        }
        maze.wallHeight = h;
        return true;
    }
    if (name == "light") {
        float v[3] = {};
        // COL and ROW may be fractional or negative within ±4096 and are not checked against the
        // grid; Z must lie in (0, 65536]. lightSet records that a light was given at all.
        if (words.size() != 4 || !ParseNumber(words[1], v[0]) || !ParseNumber(words[2], v[1]) ||
            !ParseNumber(words[3], v[2]) || std::fabs(v[0]) > 4096 || std::fabs(v[1]) > 4096 || v[2] <= 0 ||
            v[2] > 65536) {
            problem = ":light takes COL ROW Z (Z above 0)";
            return false;
        }
        maze.lightSet = true;
        maze.lightColumn = v[0];
        maze.lightRow = v[1];
        maze.lightHeight = v[2];
        return true;
    }
    if (name == "ambient")
        return level(maze.ambient);
    if (name == "brightness")
        return level(maze.brightness);
    if (name == "key") {
        // The cell must be one character that places an entity; at least four words guarantee that
        // a value follows the key.
        if (words.size() < 4 || words[1].size() != 1) {
            problem = ":key takes a cell character, a key and a value";
            return false;
        }
        const MazeSymbol* symbol = FindMazeSymbol(words[1][0]);
        if (!symbol || !symbol->className) {
            problem = ":key names a cell without an entity: '" + words[1] + "'";
            return false;
        }
        // The value is the raw rest of the line, so ":key P angle 90" gives the value "90", and a
        // multi-word value keeps its spaces.
        const std::string value = Rest(line.substr(1), 3);
        if (!Printable(words[2]) || !Printable(value) || words[2] == "classname" || words[2] == "origin" ||
            words[2] == "model") {
            problem = ":key cannot set " + words[2] + " or use quotes and control characters";
            return false;
        }
        // Keys are grouped by cell character. A key already present is replaced in place;
        // otherwise it is appended, so keys keep the order they were first set.
        std::vector<MazeKeyValue>& keys = maze.keys[symbol->symbol];
        for (MazeKeyValue& kv : keys)
            if (kv.key == words[2]) {
                kv.value = value;
                return true;
            }
        keys.push_back({words[2], value});
        return true;
    }
    if (name == "shader") {
        // Exactly three words, so a name containing spaces is refused; the name must also be under
        // 64 characters and printable.
        if (words.size() != 3 || !kShaderRoles.count(words[1])) {
            problem = ":shader takes a role (wall, floor, ice, ...) and a name";
            return false;
        }
        if (words[2].size() >= 64 || !Printable(words[2])) {
            problem = ":shader name must be shorter than 64 characters";
            return false;
        }
        maze.shaders[words[1]] = words[2];
        return true;
    }
    if (name == "message") {
        // Takes everything after the name, and may be empty; it is stored before the check, and a
        // failed check ends the whole parse anyway.
        maze.message = Rest(line.substr(1), 1);
        if (!Printable(maze.message)) {
            problem = ":message cannot hold quotes or control characters";
            return false;
        }
        return true;
    }
    problem = "unknown directive :" + name;
    return false;
}

} // namespace

bool ParseMazeText(std::string_view text, MazeText& maze, std::string& error)
{
    // Reset first so defaults come from MazeText's initialisers and nothing survives from an
    // earlier call; on failure maze holds whatever was parsed up to the bad line.
    maze = MazeText();
    int lineNumber = 0;
    std::size_t pos = 0;
    // A last line without '\n' is still read; in that case pos ends at size + 1, which ends the
    // loop. A text ending in '\n' adds no extra empty line.
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Every line is counted, comments and blanks included, so messages match the line numbers
        // an editor shows.
        ++lineNumber;
        // Dropping a trailing '\r' lets files with CRLF line endings parse the same way.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Only a truly empty line is skipped; a line holding only spaces becomes a row of floor
        // cells.
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == ':') {
            std::string problem;
            if (!ParseDirective(line, maze, problem)) {
                error = "line " + std::to_string(lineNumber) + ": " + problem;
                return false;
            }
            continue;
        }
        // Columns are reported counting from 1.
        for (std::size_t c = 0; c < line.size(); ++c) {
            if (!FindMazeSymbol(line[c])) {
                error = "line " + std::to_string(lineNumber) + ", column " + std::to_string(c + 1) +
                        ": unknown cell character '" + std::string(1, line[c]) + "'";
                return false;
            }
        }
        maze.rows.emplace_back(line);
        maze.lineNumbers.push_back(lineNumber);
        // width is the longest row; missing cells of shorter rows read as '\0' through At.
        maze.width = std::max(maze.width, static_cast<int>(line.size()));
    }
    // A text holding only comments and directives is rejected.
    if (maze.rows.empty()) {
        error = "the maze has no rows";
        return false;
    }
    return true;
}
