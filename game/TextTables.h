// The text tables every screen draws from, filled from the localised text
// file "e.txt" (8-bit Windows Latin-1 text, CR LF or LF line ends).
//
// The file holds, in order: a count and that many introduction texts; a
// count and that many help rows as left/right line pairs; a count and that
// many option lines; 28 tutorial title/text pairs; the quit question, the
// pause question and the press-a-key line; the two choice words (declines,
// accepts); a count and that many messages; a count and that many bonus
// name/text pairs (pages 1 up). Whatever follows is not read.
//
// - A count skips the blanks and empty lines after it, so the first line of a
//   section loses its leading blanks; later lines are taken as they stand.
// - Lines beyond a table's capacity are read and dropped; a count of 0 or
//   below reads none.
// - A line too long for its entry (the entry keeps the first size - 1
//   characters), a missing count or the end of the file ends the reading:
//   every later entry keeps what it held. Nothing is ever cleared.
// - Entries are texts to show, never formats: text with a number in it goes
//   through FormatTextWithNumber.
#pragma once

#include <cstddef>
#include <iosfwd>

constexpr int kIntroTextCount = 6;
constexpr int kHelpRowCount = 15;
constexpr int kOptionLineCount = 19;
constexpr int kTutorialPageCount = 28;
constexpr int kChoiceCount = 2;
constexpr int kMessageCount = 33;
constexpr int kBonusPageCount = 24;   // entry 0 is never filled

constexpr int kLongTextSize = 128;
constexpr int kShortTextSize = 64;
constexpr int kChoiceTextSize = 8;

// Entry sizes; a line may hold one character less.
extern char g_szIntroTexts[kIntroTextCount][kLongTextSize];           // lines of 127
extern char g_szHelpLeft[kHelpRowCount][kLongTextSize];               // lines of 63
extern char g_szHelpRight[kHelpRowCount][kLongTextSize];              // lines of 63
extern char g_szOptionLines[kOptionLineCount][kLongTextSize];         // lines of 63
extern char g_szTutorialTitles[kTutorialPageCount][kLongTextSize];    // lines of 127
extern char g_szTutorialTexts[kTutorialPageCount][kLongTextSize];     // lines of 127
extern char g_szQuitQuestion[kShortTextSize];
extern char g_szPauseQuestion[kShortTextSize];
extern char g_szPressKey[kShortTextSize];
extern char g_szChoices[kChoiceCount][kChoiceTextSize];               // 0 declines, 1 accepts
extern char g_szMessages[kMessageCount][kShortTextSize];
extern char g_szBonusNames[kBonusPageCount][kShortTextSize];          // lines of 63
extern char g_szBonusTexts[kBonusPageCount][kLongTextSize];           // lines of 63

// The messages of g_szMessages by index (those the game never shows unnamed).
enum MessageIndex : int {
    kMsgAllLevelsDone = 0,
    kMsgGameOver = 1,
    kMsgLifeLost = 2,
    kMsgLevelDone = 3,
    kMsgScoreLineStart = 4,   // "Score:", then the score
    kMsgPellets = 5,
    kMsgLives = 6,
    kMsgToTheExit = 8,        // no pellets left to count
    kMsgShots = 9,
    kMsgLastLife = 10,
    kMsgLevelSelect = 11,     // then the level number
    kMsgScoreLineEnd = 14,    // after the score
    kMsgLevel = 15,           // then the level number
    kMsgExitOpen = 17,
    kMsgChooseLevel = 18,
    kMsgLocked = 19,
    kMsgHighScores = 20,
    kMsgNoShots = 21,
    kMsgNewHighScore = 22,
    kMsgTypeName = 23,
    kMsgBonusLevel = 24,
    kMsgTimeUp = 25,
    kMsgTimeLeft = 26,        // then the seconds
    kMsgInactive = 27,        // the inactive notice, two lines
    kMsgInactiveHint = 28,
    kMsgMenuKeys = 30,
    kMsgScore = 31,
};

// The tutorial text that carries the points of an item ("%d" = the points).
constexpr int kPointsHintText = 16;

// Reads the text file at `path` (a game path) into the tables; a file that
// cannot be opened (or an empty path) changes nothing and answers false.
bool ReadTextTables(const char* path);
void ReadTextTables(std::istream& in);

// Reads "e.txt" of "version.tex" into the tables straight from the archive,
// in memory. False (nothing changed) when the archive or the item cannot be
// read, or the item is empty or larger than kMaxTextFileSize.
bool ReadTextTablesFromArchive();
constexpr unsigned kMaxTextFileSize = 256 * 1024;

// Unpacks "e.txt" from "version.tex" into the application folder (when the
// archive holds it, replacing an older copy) and sets `textFilePath` (a
// buffer of MAX_PATH characters) to the path of the copy there. When the
// copy cannot be written there, `textFilePath` is left empty and standard
// error says why, once per folder: the texts are then to be read from the
// archive.
void ExtractTextFile(char* textFilePath);
// Tests: every folder is reported again.
void ForgetUnwritableFolders();

// `pattern` with every "%d" replaced by `value` and "%%" by "%"; any other
// '%' stands as it is. Always NUL-terminated within `size` bytes (the text is
// cut when longer); answers the length written.
std::size_t FormatTextWithNumber(char* out, std::size_t size, const char* pattern, int value);
