// The entity text: worldspawn, then one block per entity cell.
#include <charconv>
#include <cstring>

#include "tools/mazemap/MazeMapBuilder.h"

namespace mazemap {

namespace {

// Shortest text that reads back as the same float ("C" locale by nature).
std::string Number(float value)
{
    char text[32];
    // result.ptr points just past the last character written, so the string is built from exactly
    // that text; for example 100.0f gives "100" and 1.5f gives "1.5".
    const auto result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

// Three numbers separated by single spaces, for example {32, 96, 16} gives "32 96 16".
std::string VectorText(Vec3 v) { return Number(v.x) + " " + Number(v.y) + " " + Number(v.z); }

// Keys every entity of a class gets unless the maze sets them.
std::vector<MazeKeyValue> DefaultKeys(const MazeSymbol& symbol)
{
    // DefaultKeys is only reached for symbols that have a class name, since BuildEntities skips
    // the others. The std::string copy lets the tests below compare text rather than pointers.
    const std::string name = symbol.className;
    // Player starts and monsters are matched by their cell kind; every other class is matched by
    // its name.
    switch (symbol.cell) {
    case MazeCell::PlayerStart: return {{"angle", "90"}};  // heading 0: up the text
    case MazeCell::Monster: return {{"angle", "90"}, {"vitesse", "100"}};
    default: break;
    }
    // Hinged on the slab's top +x edge (selectors x +1, z +1: about the map's
    // y axis); a positive angle turns its -x edge down, and open it hangs
    // against the pit's +x side, leaving the whole cell to a fall.
    if (name == "func_trappe")
        return {{"ouverte", "2"}, {"fermee", "2"}, {"vitesse", "90"}, {"axe", "1 0 1"}, {"angle", "89"}};
    if (name == "func_dalle")
        return {{"duree", "1"}, {"texture", "bonus/particule.dds"}, {"axe", "0 0 0"}};
    if (name == "func_blok")
        return {{"axe", "64 0 0"}, {"ouverte", "1"}, {"fermee", "1"}, {"duree", "1"}, {"data", "0"}};
    if (name == "func_glisse")
        return {{"angle", "90"}, {"vitesse", "1.5"}, {"data", "1"}};
    if (name == "func_canon")
        return {{"axe", "128 0 0"}, {"fermee", "2"}, {"duree", "0.25"}, {"data", "2"}};
    if (name == "func_laser")
        return {{"angle", "0"}, {"distance", "64"}, {"ouverte", "2"}, {"fermee", "2"}, {"data", "16"}, {"nb", "3"}};
    if (name == "func_tourelle")
        return {{"angle", "90"},    {"anglefin", "180"}, {"vitesse", "90"},
                {"duree", "0.25"}, {"fermee", "2"},     {"data", "2"}};
    return {};
}

// An existing key keeps its place and only its value changes; a new key goes at the end. So
// "classname" stays the first key even when the maze sets it.
void SetKey(std::vector<MazeKeyValue>& keys, const std::string& key, const std::string& value)
{
    for (MazeKeyValue& kv : keys)
        if (kv.key == key) {
            kv.value = value;
            return;
        }
    keys.push_back({key, value});
}

void AppendBlock(std::string& text, const std::vector<MazeKeyValue>& keys)
{
    text += "{\n";
    for (const MazeKeyValue& kv : keys)
        text += "\"" + kv.key + "\" \"" + kv.value + "\"\n";
    text += "}\n";
}

} // namespace

void MazeMapBuilder::BuildEntities()
{
    // Clearing first means a second call does not append a second copy of every block.
    m_entities.clear();
    // The class name comes first: the game does not look at a block's last value.
    std::vector<MazeKeyValue> world = {{"classname", "worldspawn"}};
    if (!m_maze.message.empty())
        world.push_back({"message", m_maze.message});
    AppendBlock(m_entities, world);

    // Teleporter targets in reading order, and whether a waypoint is given.
    std::vector<std::pair<int, int>> targets;
    bool hasWaypoint = false;
    // This first pass collects every target before any teleporter is numbered. That way a
    // teleporter can point to a target that comes later in reading order.
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c) {
            const char s = m_maze.At(r, c);
            if (s == '*')
                targets.emplace_back(r, c);
            hasWaypoint = hasWaypoint || s == 'w';
        }

    // Model 0 is the world, so the m-th recorded brush-entity cell becomes model m + 1. For
    // example, the third recorded cell gets "*3".
    std::map<std::pair<int, int>, int> modelOfCell;
    for (std::size_t m = 0; m < m_modelCells.size(); ++m)
        modelOfCell[m_modelCells[m]] = static_cast<int>(m) + 1;

    int teleporters = 0;
    int targetNumber = 0;
    std::pair<int, int> seed(-1, -1);
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const char s = m_maze.At(r, c);
            if (s == '\0')
                continue;
            const MazeSymbol& symbol = *FindMazeSymbol(s);
            // The first 'P' in reading order is remembered as the waypoint seed. This happens even
            // if the cell then produces its own entity block.
            if (seed.first < 0 && s == 'P')
                seed = {r, c};
            if (!symbol.className)
                continue;

            std::vector<MazeKeyValue> keys = {{"classname", symbol.className}};
            Vec3 origin = CellCentre(r, c);
            // Only items and teleporters are raised; every other entity keeps the floor height
            // that CellCentre gives.
            if (symbol.cell == MazeCell::Item || symbol.cell == MazeCell::Teleporter)
                origin.z = kMazeItemHeight;
            if (symbol.cell == MazeCell::BrushEntity)
                keys.push_back({"model", "*" + std::to_string(modelOfCell[{r, c}])});
            else
                keys.push_back({"origin", VectorText(origin)});

            for (const MazeKeyValue& kv : DefaultKeys(symbol))
                keys.push_back(kv);
            // The computed corridor angle replaces the default 90. A maze ":angle" key still
            // overrides it below.
            if (symbol.cell == MazeCell::Monster)
                SetKey(keys, "angle", Number(MazeMonsterAngle(m_maze, r, c)));
            if (symbol.cell == MazeCell::Teleporter) {
                // Teleporter k goes to target k, and any extra teleporters share the last target.
                // For example, 3 teleporters and 2 targets give dest 0, 1, 1; with no targets
                // every dest is -1.
                const int target = std::min(teleporters++, static_cast<int>(targets.size()) - 1);
                keys.push_back({"dest", std::to_string(target)});
                keys.push_back({"data", "0"});
            } else if (symbol.cell == MazeCell::TeleportTarget) {
                // Targets are numbered in the same reading order as the first pass, so these "nom"
                // values match the indices used for "dest".
                keys.push_back({"nom", std::to_string(targetNumber++)});
            } else if (s == 'c' || s == 'f' || s == 'k' || s == 'u') {
                keys.push_back({"vehicule", VectorText(CellCentre(r, c))});  // vehicles
            }
            // The maze's own keys are applied last, so they win over both the defaults and the
            // computed keys.
            const auto extra = m_maze.keys.find(s);
            if (extra != m_maze.keys.end())
                for (const MazeKeyValue& kv : extra->second)
                    SetKey(keys, kv.key, kv.value);
            AppendBlock(m_entities, keys);
        }
    }

    // Without waypoints the game needs one seed to grow its graph from.
    if (!hasWaypoint) {
        // The fallback seed is the first cell in reading order that is not enclosing, not an
        // entity floor and not '=', '%' or '!'. The loop conditions stop at the first match.
        if (seed.first < 0)
            for (int r = 0; r < m_rows && seed.first < 0; ++r)
                for (int c = 0; c < m_columns && seed.first < 0; ++c) {
                    const char s = m_maze.At(r, c);
                    if (s != '\0' && !Encloses(s) && !IsEntityFloor(s) && s != '=' && s != '%' && s != '!')
                        seed = {r, c};
                }
        // When no cell qualifies, no waypoint block is written.
        if (seed.first >= 0)
            AppendBlock(m_entities,
                        {{"classname", "waypoint"}, {"origin", VectorText(CellCentre(seed.first, seed.second))}});
    }
}

} // namespace mazemap

float MazeMonsterAngle(const MazeText& maze, int row, int column)
{
    struct Side {
        int dr, dc;
        float angle;
    };
    // A row step of -1 moves up the text. That is the map's +y direction, which is why it has
    // angle 90. For example, with a wall above and open floor to the right, the result is 0.
    static const Side kSides[4] = {{-1, 0, 90.0f}, {0, 1, 0.0f}, {1, 0, 270.0f}, {0, -1, 180.0f}};
    for (const Side& side : kSides) {
        const char s = maze.At(row + side.dr, column + side.dc);
        // A '\0' neighbour has no symbol and is skipped like an enclosing or pit cell.
        const MazeSymbol* symbol = s ? FindMazeSymbol(s) : nullptr;
        if (!symbol || mazemap::MazeMapBuilder::Encloses(s) || mazemap::MazeMapBuilder::IsPit(s))
            continue;
        // Brush entities are skipped unless they are entity floors. 'T' and 'D' were already
        // rejected as pits, so of those only 'G' can pass here.
        if (symbol->cell == MazeCell::MonsterBarrier || symbol->cell == MazeCell::DangerFloor ||
            (symbol->cell == MazeCell::BrushEntity && !mazemap::MazeMapBuilder::IsEntityFloor(s)))
            continue;
        return side.angle;
    }
    return 90.0f;
}
