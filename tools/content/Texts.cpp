#include "tools/content/Texts.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace content {

namespace {

// Where a text is shown decides how long it may be.
enum class Shown {
    Line,   // one centred line: at most 42 characters fit 640 units
    Window, // the tutorial window, in pieces of 23 characters
    Field,  // a short label or value drawn at a fixed place
};

struct Text {
    std::string words;
    Shown shown = Shown::Line;
    int limit = 0; // Window: most lines the window has room for; Field: most characters
};

Text L(const char* t)
{
    return {t, Shown::Line, 0};
}
Text W(const char* t, int pieces)
{
    return {t, Shown::Window, pieces};
}
Text F(const char* t, int characters)
{
    return {t, Shown::Field, characters};
}

// Word wrap into pieces of exactly 23 characters (the last one shorter);
// every full piece ends in a blank, so that the words stay apart in the text
// as a whole too.
std::string Wrap(const std::string& words, int pieces)
{
    std::istringstream in(words);
    std::vector<std::string> lines{""};
    std::string word;
    while (in >> word) {
        if (static_cast<int>(word.size()) >= kWindowPiece)
            throw std::runtime_error("word too long for the window: " + word);
        std::string& line = lines.back();
        const std::size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
        if (need < static_cast<std::size_t>(kWindowPiece))
            line += (line.empty() ? "" : " ") + word;
        else
            lines.push_back(word);
    }
    if (static_cast<int>(lines.size()) > pieces)
        throw std::runtime_error("text takes more than " + std::to_string(pieces) + " window lines: " + words);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size())
            out.append(static_cast<std::size_t>(kWindowPiece) - lines[i].size(), ' ');
    }
    return out;
}

class Writer {
public:
    // A line read with a limit of `bytes` (so at most bytes - 1 characters).
    void Line(const Text& text, std::size_t bytes, bool firstAfterCount = false)
    {
        std::string line = text.shown == Shown::Window ? Wrap(text.words, text.limit) : text.words;
        if (line.size() + 1 > bytes)
            throw std::runtime_error("text longer than " + std::to_string(bytes - 1) + " characters: " + line);
        if (text.shown == Shown::Line && line.size() > 42)
            throw std::runtime_error("centred text wider than the screen: " + line);
        if (text.shown == Shown::Field && line.size() > static_cast<std::size_t>(text.limit))
            throw std::runtime_error("text wider than its place (" + std::to_string(text.limit) + "): " + line);
        if (firstAfterCount && (line.empty() || line.front() == ' ' || line.front() == '\t'))
            throw std::runtime_error("the first line after a count must not start blank: '" + line + "'");
        for (unsigned char c : line)
            if (c < 32 || c > 126)
                throw std::runtime_error("text outside printable ASCII: " + line);
        m_out += line + "\n";
    }
    void Count(std::size_t n) { m_out += std::to_string(n) + "\n"; }
    const std::string& Out() const { return m_out; }

private:
    std::string m_out;
};

// A printf format must hold exactly the conversions its caller passes; all
// other texts must hold none.
void CheckConversions(const std::string& text, const std::string& expected)
{
    std::string found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 1 >= text.size())
            throw std::runtime_error("stray '%' in: " + text);
        found += text.substr(i, 2);
        ++i;
    }
    if (found != expected)
        throw std::runtime_error("'" + text + "' holds conversions '" + found + "', the game passes '" + expected +
                                 "'");
}

std::string English()
{
    // Introduction pages 0..5 (tutorial window, picture on the left). The
    // first page starts a line higher, so it has a line more.
    const std::vector<Text> intro{
        W("Walk the maze with the arrow keys and eat every pellet. Then an exit opens: step into it!", 5),
        W("Press SPACE to jump up to three cells ahead, over gaps, walls and monsters.", 4),
        W("Pick up stars, then press ALT to throw one: a star freezes a monster.", 4),
        W("A frozen monster can be pushed away: touch it. Shoot it again to knock it out.", 4),
        W("Stone blocks close some corridors. Jump over them or find another way round.", 4),
        W("Bonus level! Every pellet is a fruit. Take them all before the time runs out.", 4),
    };
    // Help page: title, then eight rows of two columns. The left column starts
    // at advance 9 and must end before the right one at advance 26; the right
    // one must end inside the panel's rim, 12 advances on.
    const std::vector<std::pair<Text, Text>> help{
        {F("HOW TO PLAY", 16), F("KEYS", 12)},
        {F("Move", 16), F("Arrow keys", 12)},
        {F("Jump", 16), F("Space", 12)},
        {F("Shoot", 16), F("Left Alt", 12)},
        {F("Steer", 16), F("Mouse button", 12)},
        {F("Camera", 16), F("F9", 12)},
        {F("Pause", 16), F("Escape", 12)},
        {F("Change keys", 16), F("Options", 12)},
        {F("Eat all pellets", 16), F("Then exit!", 12)},
    };
    // Option rows sit left of a value column; the action names left of the key
    // names, seven columns on.
    const std::vector<Text> options{
        F("OPTIONS", 30),
        F("Display settings", 20),
        F("Music volume", 12),
        F("Sound volume", 12),
        F("Tutorial", 12),
        F("Configure keys", 20),
        F("Back", 20),
        F("On", 4),
        F("Off", 4),
        F("CONFIGURE KEYS", 30),
        F("Up", 9),
        F("Down", 9),
        F("Left", 9),
        F("Right", 9),
        F("Jump", 9),
        F("Shoot", 9),
        F("Default keys", 20),
        F("Back", 20),
        F("Press a key", 20),
    };
    // Tutorial pages 0..27: the item whose picture or model is number page + 1.
    // Pages 10, 11 and 23 to 26 open the window; the others are one-line hints.
    const std::vector<std::pair<Text, Text>> pages{
        {L("Pellet"), L("Eat every pellet to open the exit")},
        {L("Bomb"), L("Boom! The monsters are gone for a while")},
        {L("Big bomb"), L("Boom! The monsters are gone for a while")},
        {L("Fireworks"), L("Fireworks! The monsters are gone awhile")},
        {L("100 points"), L("A handful of points")},
        {L("200 points"), L("A bag of points")},
        {L("300 points"), L("A chest of points")},
        {L("Freeze"), L("Every monster is frozen for a while")},
        {L("Chattering teeth"), L("Scary! The monsters run away from you")},
        {L("Speed shoes"), L("You run faster for a while")},
        {L("Teleporter"), W("Step on a teleporter and it takes you to another part of the maze.", 4)},
        {L("The exit"), W("Once every pellet is eaten, walk into the exit to finish the level.", 4)},
        {L("Extra life"), L("One more life!")},
        {L("Star"), L("One more shot: press ALT to throw it")},
        {L("Stars"), L("More shots: press ALT to throw them")},
        {L("Shield"), L("Monsters bounce off you for a while")},
        {L("Apple"), L("+%d points!")},
        {L("Pear"), L("A juicy pear")},
        {L("Bananas"), L("A bunch of bananas")},
        {L("Pineapple"), L("A sweet pineapple")},
        {L("Diamond"), L("A sparkling diamond")},
        {L("Treasure"), L("A chest full of gold")},
        {L("Magic lamp"), L("An old golden lamp")},
        {L("Rocket"), W("Ride the rocket: you are fast and no monster can hurt you.", 4)},
        {L("Mine cart"), W("Jump into the cart and roll over the monsters in your way.", 4)},
        {L("Skateboard"), W("On the skateboard you are quick and safe from the monsters.", 4)},
        {L("Space rocket"), W("The space rocket carries you fast and safe through the maze.", 4)},
        {L("Gift"), L("What is inside? A surprise!")},
    };
    const Text quitQuestion = L("Do you really want to quit?");
    const Text pauseQuestion = L("Leave this game?");
    const Text pressKey = L("Press any key");
    const Text choices[2] = {F("No", 7), F("Yes", 7)};
    const std::vector<Text> messages{
        L("All levels done! Well played!"),  // 0
        L("GAME OVER"),                      // 1
        L("Ouch! You lost a life"),          // 2
        L("Level complete!"),                // 3
        L("Score:"),                         // 4, before the score
        F("PELLETS", 10),                    // 5, over the pellets left
        F("LIVES", 10),                      // 6, over the lives after this one
        L("Get ready"),                      // 7, not shown
        L("Go to the exit!"),                // 8
        F("STARS", 10),                      // 9, over the stars left to throw
        F("LAST LIFE!", 12),                 // 10
        F("LEVEL", 12),                      // 11, then the number
        L("Well done"),                      // 12, not shown
        L("Try again"),                      // 13, not shown
        L("points"),                         // 14, after the score
        F("LEVEL", 12),                      // 15, then the number
        L("Bonus"),                          // 16, not shown
        L("The exit is open!"),              // 17
        L("Choose a level"),                 // 18
        L("Locked"),                         // 19
        L("High scores"),                    // 20
        L("No more stars!"),                 // 21
        L("New high score! Your name:"),     // 22
        L("Type it, then press Enter"),      // 23
        F("FRUITS", 7),                      // 24, over the fruits left on a bonus level, no wider than 5
        L("Time is up!"),                    // 25
        F("TIME LEFT", 10),                  // 26, then the seconds
        L("The game is waiting"),            // 27
        L("Click in the window to go on"),   // 28
        L("See you soon"),                   // 29, not shown
        L("Arrow keys and Enter, or mouse"), // 30
        F("SCORE", 10),                      // 31, over the score
        L("Have fun"),                       // 32, not shown
    };
    // Bonus pages 1..18: the traps (1..10) and the monster kinds 0..7 (11..18).
    const std::vector<std::pair<Text, Text>> bonus{
        {L("Fence"), W("A fence blocks the corridor. Jump over it!", 3)},
        {L("Trapdoor"), W("The floor opens now and then. Wait until it shuts.", 3)},
        {L("Falling slab"), W("A cracked slab falls when you pass. Run!", 3)},
        {L("Sliding block"), W("This block slides to and fro. Keep clear of it.", 3)},
        {L("Spikes"), W("Spikes come out of the floor. Time your way past.", 3)},
        {L("Ice spikes"), W("Ice spikes grow out of the floor. Mind them.", 3)},
        {L("Slippery floor"), W("On ice you slide on until a wall stops you.", 3)},
        {L("Cannon"), W("Cannons fire stars along the corridor. Dodge!", 3)},
        {L("Laser"), W("Laser beams go on and off. Pass while they are off.", 3)},
        {L("Turret"), W("The turret turns and shoots fireballs. Hide!", 3)},
        {L("Red brute"), W("He hunts you down the shortest way. Freeze him!", 3)},
        {L("Stone tiki"), W("Shots do nothing to it. It just keeps walking.", 3)},
        {L("Crazy imp"), W("It runs about at random. Who knows where to?", 3)},
        {L("Crab"), W("It loves corners and turns wherever it can.", 3)},
        {L("Blob"), W("Not clever: it goes straight on to the end.", 3)},
        {L("Spiked ball"), W("It rolls straight on. Even shots cannot stop it.", 3)},
        {L("Ghost"), W("When it sees you down a corridor, it charges!", 3)},
        {L("Robot"), W("It spots you in line and rushes straight at you.", 3)},
    };

    if (intro.size() != 6 || help.size() > 15 || options.size() != 19 || pages.size() != 28 || messages.size() != 33 ||
        bonus.size() != 18)
        throw std::runtime_error("a text section has the wrong number of entries");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        CheckConversions(pages[i].first.words, "");
        CheckConversions(pages[i].second.words, i == 16 ? "%d" : "");
    }
    for (const auto* list : {&intro, &options, &messages})
        for (const Text& t : *list)
            CheckConversions(t.words, "");
    for (const auto* list : {&help, &bonus})
        for (const auto& [a, b] : *list) {
            CheckConversions(a.words, "");
            CheckConversions(b.words, "");
        }

    Writer w;
    w.Count(intro.size());
    for (std::size_t i = 0; i < intro.size(); ++i)
        w.Line(intro[i], 128, i == 0);
    w.Count(help.size());
    for (std::size_t i = 0; i < help.size(); ++i) {
        w.Line(help[i].first, 64, i == 0);
        w.Line(help[i].second, 64);
    }
    w.Count(options.size());
    for (std::size_t i = 0; i < options.size(); ++i)
        w.Line(options[i], 64, i == 0);
    for (const auto& [title, text] : pages) {
        w.Line(title, 128);
        w.Line(text, 128);
    }
    w.Line(quitQuestion, 64);
    w.Line(pauseQuestion, 64);
    w.Line(pressKey, 64);
    w.Line(choices[0], 8);
    w.Line(choices[1], 8);
    w.Count(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i)
        w.Line(messages[i], 64, i == 0);
    w.Count(bonus.size());
    for (std::size_t i = 0; i < bonus.size(); ++i) {
        w.Line(bonus[i].first, 64, i == 0);
        w.Line(bonus[i].second, 64);
    }
    return w.Out();
}

} // namespace

std::string MakeGameText(const std::string& recipe)
{
    if (recipe == "english")
        return English();
    throw std::runtime_error("unknown text recipe '" + recipe + "'");
}

} // namespace content
