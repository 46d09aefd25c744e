/*
 * Checks how the text tables are filled from a text file and how a number is put into a table
 * text. Each test starts with every entry set to "old", builds a file from TextFile's sections,
 * and reads it through an in-memory stream or from disk. It then looks at chosen entries: a
 * changed entry shows the reader reached it, and an "old" one shows it stopped or skipped. The
 * sections must come in the fixed order TextFile::Text writes them, each counted section after its
 * count line. The disk tests also check where the file is extracted and what happens when the
 * player's folder cannot be written.
 */
#include "game/TextTables.h"

#include "GameFilesFixture.h"

#include "core/Settings.h"
#include "support/TestFiles.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Every entry of every table set to `text`.
void FillTables(const char* text)
{
    // Copies at most size - 1 bytes and always ends the entry with a terminator, so a text longer
    // than an entry is cut rather than running past it. sizeof e is the size of one entry, not of
    // the whole table.
    const auto fill = [text](char* entry, size_t size) {
        std::strncpy(entry, text, size - 1);
        entry[size - 1] = '\0';
    };
    for (auto& e : g_szIntroTexts) fill(e, sizeof e);
    for (auto& e : g_szHelpLeft) fill(e, sizeof e);
    for (auto& e : g_szHelpRight) fill(e, sizeof e);
    for (auto& e : g_szOptionLines) fill(e, sizeof e);
    for (auto& e : g_szTutorialTitles) fill(e, sizeof e);
    for (auto& e : g_szTutorialTexts) fill(e, sizeof e);
    fill(g_szQuitQuestion, sizeof g_szQuitQuestion);
    fill(g_szPauseQuestion, sizeof g_szPauseQuestion);
    fill(g_szPressKey, sizeof g_szPressKey);
    for (auto& e : g_szChoices) fill(e, sizeof e);
    for (auto& e : g_szMessages) fill(e, sizeof e);
    for (auto& e : g_szBonusNames) fill(e, sizeof e);
    for (auto& e : g_szBonusTexts) fill(e, sizeof e);
}

// Gives count lines, the prefix followed by 0 to count - 1: Numbered("intro ", 2) gives "intro 0"
// and "intro 1". A count of 0 or less gives none.
Lines Numbered(const std::string& prefix, int count)
{
    Lines lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(prefix + std::to_string(i));
    return lines;
}

// Gives two lines per index, a then b, for indices first to first + count - 1, matching the
// reader's alternating pairs: Pairs("bonus ", "bonus text ", 2, 1) gives "bonus 1", "bonus text
// 1", "bonus 2", "bonus text 2".
Lines Pairs(const std::string& a, const std::string& b, int count, int first = 0)
{
    Lines lines;
    for (int i = first; i < first + count; ++i) {
        lines.push_back(a + std::to_string(i));
        lines.push_back(b + std::to_string(i));
    }
    return lines;
}

// A text file with every section, as the shipped one is laid out.
struct TextFile {
    // Counts are kept as text so a test can put a word, a sign or blanks on a count line; each
    // default equals the number of lines its section holds.
    std::string introCount = "6", helpCount = "9", optionCount = "19", messageCount = "33", bonusCount = "18";
    Lines intro = Numbered("intro ", 6);
    Lines help = Pairs("help left ", "help right ", 9);
    Lines options = Numbered("option ", 19);
    // The tutorial, question and choice sections have no count line in the file: here 28 title and
    // page pairs, three questions and two choices.
    Lines tutorial = Pairs("title ", "page ", 28);
    Lines questions = {"Quit?", "Paused - quit?", "Press a key"};
    Lines choices = {"No", "Yes"};
    Lines messages = Numbered("message ", 33);
    // Bonus pairs are numbered from 1, and the tests expect "bonus 1" in entry 1, so the reader
    // fills the bonus tables from index 1 and leaves entry 0 alone.
    Lines bonus = Pairs("bonus ", "bonus text ", 18, 1);

    // Joins the sections in the order the reader expects and ends every line, the last included,
    // with eol; passing "\r\n" gives CR LF line ends.
    std::string Text(const std::string& eol = "\n") const
    {
        std::string text;
        const auto add = [&](const Lines& lines) {
            for (const std::string& line : lines)
                text += line + eol;
        };
        // The comma operator runs the adds left to right, so the order here is the file's order.
        add({introCount}), add(intro), add({helpCount}), add(help), add({optionCount}), add(options);
        add(tutorial), add(questions), add(choices);
        add({messageCount}), add(messages), add({bonusCount}), add(bonus);
        return text;
    }
};

// Reads from an in-memory stream through the stream overload of ReadTextTables; its result is not
// checked here.
void ReadText(const std::string& text)
{
    std::istringstream in(text);
    ReadTextTables(in);
}

class TextTablesTest : public ::testing::Test {
protected:
    // Every test starts with "old" in every entry, so an entry still "old" afterwards was not
    // written.
    TextTablesTest() { FillTables("old"); }
};

} // namespace

TEST_F(TextTablesTest, FullFileFillsEveryTableWithEitherLineEnd)
{
    // The same checks under both line ends show that a trailing CR is never kept in an entry.
    for (const char* eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
        // Refilled on each pass so the second pass cannot succeed on what the first one wrote.
        FillTables("old");
        ReadText(TextFile().Text(eol));
        EXPECT_STREQ(g_szIntroTexts[5], "intro 5");
        EXPECT_STREQ(g_szHelpLeft[0], "help left 0");
        EXPECT_STREQ(g_szHelpRight[8], "help right 8");
        // A help count of 9 writes left and right entries 0 to 8 only; entry 9 keeps its old text.
        EXPECT_STREQ(g_szHelpLeft[9], "old");
        EXPECT_STREQ(g_szOptionLines[18], "option 18");
        EXPECT_STREQ(g_szTutorialTitles[0], "title 0");
        EXPECT_STREQ(g_szTutorialTexts[27], "page 27");
        EXPECT_STREQ(g_szQuitQuestion, "Quit?");
        EXPECT_STREQ(g_szPauseQuestion, "Paused - quit?");
        EXPECT_STREQ(g_szPressKey, "Press a key");
        EXPECT_STREQ(g_szChoices[0], "No");
        EXPECT_STREQ(g_szChoices[1], "Yes");
        EXPECT_STREQ(g_szMessages[0], "message 0");
        EXPECT_STREQ(g_szMessages[32], "message 32");
        EXPECT_STREQ(g_szBonusNames[1], "bonus 1");
        EXPECT_STREQ(g_szBonusTexts[18], "bonus text 18");
        EXPECT_STREQ(g_szBonusNames[0], "old"); // page 0 does not exist
        // Eighteen bonus pairs fill entries 1 to 18, so entry 19 is untouched.
        EXPECT_STREQ(g_szBonusNames[19], "old");
    }
}

TEST_F(TextTablesTest, LineLimits)
{
    // Lengths at and one past each entry's limit: 127 and 128 for intro lines, 63 and 64 for
    // options, help and bonus texts.
    const std::string s63(63, 'a'), s64(64, 'a'), s127(127, 'b'), s128(128, 'b');
    const struct {
        const char* what;
        void (*edit)(TextFile&, const std::string&);
        std::string line;
        const char* stored; // the entry afterwards
        bool whole;         // read goes on
    } cases[] = {
        {"intro 127", [](TextFile& f, const std::string& l) { f.intro[2] = l; }, s127, g_szIntroTexts[2], true},
        {"intro 128", [](TextFile& f, const std::string& l) { f.intro[2] = l; }, s128, g_szIntroTexts[2], false},
        {"option 63", [](TextFile& f, const std::string& l) { f.options[4] = l; }, s63, g_szOptionLines[4], true},
        {"option 64", [](TextFile& f, const std::string& l) { f.options[4] = l; }, s64, g_szOptionLines[4], false},
        {"help 64", [](TextFile& f, const std::string& l) { f.help[3] = l; }, s64, g_szHelpRight[1], false},
        {"bonus text 64", [](TextFile& f, const std::string& l) { f.bonus[1] = l; }, s64, g_szBonusTexts[1], false},
        {"choice 7", [](TextFile& f, const std::string& l) { f.choices[1] = l; }, "Quitter", g_szChoices[1], true},
        {"choice 8", [](TextFile& f, const std::string& l) { f.choices[1] = l; }, "Quitters", g_szChoices[1], false},
    };
    // A line that fits (whole) is stored as it is, and the read goes on to the bonus section. A
    // line one character too long is cut to the entry's size less one and ends the read, so every
    // later table keeps "old". "help 64" edits help[3], the right half of pair 1, and "bonus text
    // 64" edits bonus[1], the text of pair 1. "Quitter" shows that a choice holds 7 characters.
    for (const auto& c : cases) {
        for (const char* eol : {"\n", "\r\n"}) {
            SCOPED_TRACE(std::string(c.what) + (eol[0] == '\r' ? " CR LF" : " LF"));
            FillTables("old");
            TextFile file;
            // Captureless lambdas convert to the plain function pointer that the case table holds.
            c.edit(file, c.line);
            ReadText(file.Text(eol));
            // For example, 128 'a's are stored as the first 127, and "Quitters" as "Quitter".
            EXPECT_EQ(std::string(c.stored), c.whole ? c.line : c.line.substr(0, c.line.size() - 1));
            // Every later read finds nothing: the bonus table keeps its old texts.
            EXPECT_STREQ(g_szBonusNames[18], c.whole ? "bonus 18" : "old");
        }
    }
}

TEST_F(TextTablesTest, CountsDropSurplusLinesAndStayInStep)
{
    TextFile file;
    // 21 options against the 19 entries checked elsewhere: the surplus lines are read and dropped,
    // so the tutorial that follows still starts at "title 0".
    file.optionCount = "21";
    file.options = Numbered("option ", 21);
    // Leading blanks and a plus sign are accepted on a count line.
    file.messageCount = "  +35";
    file.messages = Numbered("message ", 35);
    // 25 bonus pairs plus a trailing line after the last section, which the read has to get past.
    file.bonusCount = "25";
    file.bonus = Pairs("bonus ", "bonus text ", 25, 1);
    file.bonus.push_back("after the last section");
    ReadText(file.Text());
    EXPECT_STREQ(g_szOptionLines[18], "option 18");
    EXPECT_STREQ(g_szTutorialTitles[0], "title 0");
    EXPECT_STREQ(g_szMessages[32], "message 32");
    // Entry 0 keeps "old" even when there are surplus pairs.
    EXPECT_STREQ(g_szBonusNames[0], "old");
    EXPECT_STREQ(g_szBonusNames[23], "bonus 23");
    EXPECT_STREQ(g_szBonusTexts[23], "bonus text 23");

    // Zero and negative counts read no lines: the intro and help tables keep "old", and the option
    // section still lines up after them.
    for (const char* none : {"0", "-4"}) {
        SCOPED_TRACE(none);
        FillTables("old");
        TextFile empty;
        empty.introCount = none;
        empty.intro.clear();
        empty.helpCount = none;
        empty.help.clear();
        ReadText(empty.Text());
        EXPECT_STREQ(g_szIntroTexts[0], "old");
        EXPECT_STREQ(g_szHelpLeft[0], "old");
        EXPECT_STREQ(g_szOptionLines[0], "option 0");
        EXPECT_STREQ(g_szBonusTexts[18], "bonus text 18");
    }
}

TEST_F(TextTablesTest, BlanksAfterACountAndInsideASection)
{
    TextFile file;
    // Two blank lines after the count, then six lines for six entries. Whitespace after a count,
    // line ends included, is skipped, so the blanks are not entries and the first entry loses its
    // leading spaces. Later lines keep theirs, and a blank line inside the section is an entry.
    // The entries end at "six", so help still starts in the right place.
    file.intro = {"", "   ", "  first intro", "  second keeps its blanks", "", "   ", "five", "six"};
    // A tab counts as whitespace too, so "\t Options" is stored as "Options". The empty second
    // line and "   Music" are kept as they are.
    file.options[0] = "\t Options";
    file.options[1] = "";
    file.options[2] = "   Music";
    ReadText(file.Text());
    EXPECT_STREQ(g_szIntroTexts[0], "first intro");
    EXPECT_STREQ(g_szIntroTexts[1], "  second keeps its blanks");
    EXPECT_STREQ(g_szIntroTexts[2], "");
    EXPECT_STREQ(g_szIntroTexts[3], "   ");
    EXPECT_STREQ(g_szIntroTexts[5], "six");
    EXPECT_STREQ(g_szHelpLeft[0], "help left 0");
    EXPECT_STREQ(g_szOptionLines[0], "Options");
    EXPECT_STREQ(g_szOptionLines[1], "");
    EXPECT_STREQ(g_szOptionLines[2], "   Music");
}

TEST_F(TextTablesTest, BrokenFilesEndTheReadingAndKeepTheRest)
{
    const std::string full = TextFile().Text();
    // Everything before "title 3" is kept: tutorial pages 0 to 2 are read, then the file ends.
    const size_t tutorial = full.find("title 3");
    TextFile wordForCount;
    // A word where a count belongs stops the read there, so options and every later section keep
    // "old".
    wordForCount.optionCount = "nineteen";
    const struct {
        const char* what;
        std::string text;
        const char* optionLine0;
        const char* tutorialText2;
        const char* message0;
    } cases[] = {
        {"empty", "", "old", "old", "old"},
        {"ends in the tutorial pages", full.substr(0, tutorial), "option 0", "page 2", "old"},
        {"text for a count", wordForCount.Text(), "old", "old", "old"},
        {"count too large for an int", "99999999999\nintro\n", "old", "old", "old"},
        {"huge count", "2147483647\na\nb\n", "old", "old", "old"},
        {"binary", std::string("\x00\xff\x01\r\r\n\x80", 7), "old", "old", "old"},
    };
    // No case reaches the bonus section, so bonus entry 1 stays "old" in each. A count too large
    // for an int, and a count larger than the lines left, both leave the options and everything
    // after them untouched. The binary text is built with an explicit length so that the NUL at
    // its start is kept, and it gives no readable count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FillTables("old");
        ReadText(c.text);
        EXPECT_STREQ(g_szOptionLines[0], c.optionLine0);
        EXPECT_STREQ(g_szTutorialTexts[2], c.tutorialText2);
        EXPECT_STREQ(g_szMessages[0], c.message0);
        EXPECT_STREQ(g_szBonusNames[1], "old");
    }
}

// A second, shorter read overwrites only the entries it reaches. Intro entries from 2 and messages
// from 1 keep the first read's texts, so nothing is cleared before a read.
TEST_F(TextTablesTest, SecondReadKeepsWhatItDoesNotReach)
{
    ReadText(TextFile().Text());
    TextFile shorter;
    shorter.introCount = "2";
    shorter.intro = {"new 0", "new 1"};
    shorter.messageCount = "1";
    shorter.messages = {"new message"};
    ReadText(shorter.Text());
    EXPECT_STREQ(g_szIntroTexts[1], "new 1");
    EXPECT_STREQ(g_szIntroTexts[2], "intro 2");
    EXPECT_STREQ(g_szMessages[0], "new message");
    EXPECT_STREQ(g_szMessages[1], "message 1");
}

// Like the stream tests, each disk test starts with "old" in every entry.
class TextFileOnDisk : public GameFilesTest {
protected:
    TextFileOnDisk() { FillTables("old"); }
};

TEST_F(TextFileOnDisk, ExtractedFromTheArchiveIntoTheApplicationFolder)
{
    // No archive, no copy: the path is still the application folder's.
    char path[MAX_PATH];
    // With nothing to extract, the path given back is still the e.txt under DocsDir, written with
    // backslashes; reading it finds no file and changes nothing.
    ExtractTextFile(path);
    EXPECT_EQ(std::string(path), DocsDir().string() + "\\Torvik\\e.txt");
    ReadTextTables(path);
    EXPECT_STREQ(g_szIntroTexts[0], "old");

    // An older copy is read when the archive is missing.
    TextFile older;
    older.intro[0] = "older copy";
    // Written in binary mode so the CR LF line ends reach the file unchanged; this is the file the
    // extracted path points at.
    std::ofstream(AppDir() / "e.txt", std::ios::binary) << older.Text("\r\n");
    ExtractTextFile(path);
    ReadTextTables(path);
    EXPECT_STREQ(g_szIntroTexts[0], "older copy");

    // The archive's copy replaces it (the item name's case does not matter).
    fs::create_directories(WorkDir() / "src");
    TextFile shipped;
    shipped.intro[0] = "from the archive";
    std::ofstream(WorkDir() / "src" / "E.TXT", std::ios::binary) << shipped.Text("\r\n");
    // Packs E.TXT from inside src into WorkDir's version.tex, encrypted with ArchivePassword().
    // The zip tool must be on the path, and a non-zero exit stops the test.
    const std::string zip = "cd src && zip -q -P '" + std::string(ArchivePassword()) + "' ../version.tex E.TXT";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    ExtractTextFile(path);
    ReadTextTables(path);
    EXPECT_STREQ(g_szIntroTexts[0], "from the archive");
    // The whole extracted file is read, down to the last bonus text.
    EXPECT_STREQ(g_szBonusTexts[18], "bonus text 18");
}

TEST_F(TextFileOnDisk, PlayerFolderThatCannotBeWrittenLeavesTheTextsInTheArchive)
{
    fs::create_directories(WorkDir() / "src");
    TextFile shipped;
    shipped.intro[0] = "from the archive";
    std::ofstream(WorkDir() / "src" / "e.txt", std::ios::binary) << shipped.Text("\r\n");
    const std::string zip = "cd src && zip -q -P '" + std::string(ArchivePassword()) + "' ../version.tex e.txt";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    // The player's folder is a file: nothing can be written in it, by root either.
    fs::create_directories(DocsDir());
    // Writes a regular file at the folder's path, so creating anything inside it fails with "Not a
    // directory".
    std::ofstream(AppDir()) << "not a folder";

    // Clears the remembered unwritable folders so this test's message is printed; across the two
    // starts it appears only once, as the captured output shows.
    ForgetUnwritableFolders();
    testing::internal::CaptureStderr();
    for (int start = 0; start < 2; ++start) {
        FillTables("old");
        char path[MAX_PATH];
        // With no folder to extract into, the path comes back empty and reading it fails, while
        // the tables are still filled straight from the archive.
        ExtractTextFile(path);
        EXPECT_STREQ(path, "");
        EXPECT_FALSE(ReadTextTables(path));
        EXPECT_TRUE(ReadTextTablesFromArchive());
        EXPECT_STREQ(g_szIntroTexts[0], "from the archive");
        EXPECT_STREQ(g_szBonusTexts[18], "bonus text 18");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "player folder " + AppDir().string() + " cannot be written (Not a directory): the texts are read from "
              "version.tex\n");
}

TEST(FormatTextWithNumber, TextIsNeverAFormat)
{
    // FormatTextWithNumber replaces each %d with the value and %% with %. It copies every other
    // character as it is, a lone trailing % and other conversions such as %5d included, and
    // returns the length stored. -2147483647 - 1 is written that way because 2147483648 does not
    // fit an int literal.
    const struct {
        const char* pattern;
        int value;
        const char* shown;
    } cases[] = {
        {"Bonus: %d points!", 150, "Bonus: 150 points!"},
        {"%d", -2147483647 - 1, "-2147483648"},
        {"100%% sure, %d", 7, "100% sure, 7"},
        {"%s%s%n%x%p %5d", 3, "%s%s%n%x%p %5d"},
        {"%d and %d", 4, "4 and 4"},
        {"50%", 1, "50%"},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        char out[64];
        EXPECT_EQ(FormatTextWithNumber(out, sizeof out, c.pattern, c.value), std::strlen(c.shown));
        EXPECT_STREQ(out, c.shown) << c.pattern;
    }

    // A long text is cut inside the buffer, the number too.
    char out[64];
    // Filled with 'z' so the checks show the terminator is really written.
    std::memset(out, 'z', sizeof out);
    const std::string pattern = std::string(60, 'x') + " %d points";
    // Sixty x's and a space take 61 bytes, leaving room for two digits of 123456 before the
    // terminator at index 63. So "12" is all that fits, and 63 characters stored is returned.
    EXPECT_EQ(FormatTextWithNumber(out, 64, pattern.c_str(), 123456), 63u);
    EXPECT_EQ(std::string(out), std::string(60, 'x') + " 12");
    // A one-byte buffer holds only the terminator, and 0 is returned.
    char tiny[1] = {'z'};
    EXPECT_EQ(FormatTextWithNumber(tiny, 1, "%d", 5), 0u);
    EXPECT_EQ(tiny[0], '\0');
}
