#include "game/TextTables.h"

#include "framework/D3DApplication.h"
#include "game/GameFolders.h"
#include "media/MediaGlobals.h"
#include "media/Zip.h"
#include "platform/win32/path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <set>
#include <sstream>
#include <string>

// Tables keep whatever they held when a read stops early; as globals they start zero-filled, so a
// row never read is an empty string.
char g_szIntroTexts[kIntroTextCount][kLongTextSize];
char g_szHelpLeft[kHelpRowCount][kLongTextSize];
char g_szHelpRight[kHelpRowCount][kLongTextSize];
char g_szOptionLines[kOptionLineCount][kLongTextSize];
char g_szTutorialTitles[kTutorialPageCount][kLongTextSize];
char g_szTutorialTexts[kTutorialPageCount][kLongTextSize];
char g_szQuitQuestion[kShortTextSize];
char g_szPauseQuestion[kShortTextSize];
char g_szPressKey[kShortTextSize];
char g_szChoices[kChoiceCount][kChoiceTextSize];
char g_szMessages[kMessageCount][kShortTextSize];
char g_szBonusNames[kBonusPageCount][kShortTextSize];
char g_szBonusTexts[kBonusPageCount][kLongTextSize];

namespace {

constexpr int kShortLineSize = kShortTextSize; // a 63-character line, also in 128-byte entries

// These are the same six characters the C locale's isspace accepts, checked without any locale.
bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Counts and lines in order; the first read that fails stops every later one.
class TextFileReader {
public:
    explicit TextFileReader(std::istream& in) : m_in(in) {}

    bool Ok() const { return m_ok; }

    // A decimal count, then every blank and line end after it.
    bool ReadCount(int& count)
    {
        if (!m_ok)
            return false;
        SkipBlanks();
        bool negative = false;
        // A sign is optional; only '-' makes the count negative, and a negative count later reads
        // no lines.
        if (m_in.peek() == '+' || m_in.peek() == '-')
            negative = m_in.get() == '-';
        long long value = 0;
        int digits = 0;
        while (m_in.peek() >= '0' && m_in.peek() <= '9') {
            value = value * 10 + (m_in.get() - '0');
            // This is checked after each digit, so value never passes INT_MAX + 1 and cannot
            // overflow. That bound lets -2147483648 through as INT_MIN, while 2147483648 fails the
            // check below.
            if (value > static_cast<long long>(INT_MAX) + 1)
                return Fail();
            ++digits;
        }
        if (digits == 0)
            return Fail();
        value = negative ? -value : value;
        if (value > INT_MAX)
            return Fail();
        count = static_cast<int>(value);
        // This also eats blank lines and the leading blanks of the next line, so the first line
        // after a count cannot start with a space.
        SkipBlanks();
        return true;
    }

    // One line of at most size - 1 characters into `out`, its line end
    // consumed. A longer line leaves its first size - 1 characters and fails;
    // the end of the file before any character fails and leaves `out` alone.
    bool ReadLine(char* out, int size)
    {
        if (!m_ok)
            return false;
        int length = 0;
        for (;;) {
            const int c = m_in.get();
            if (c == std::char_traits<char>::eof()) {
                if (length == 0)
                    return Fail();
                break;
            }
            if (c == '\n')
                break;
            // A CR counts as a line end only before LF; a lone CR stays in the text.
            if (c == '\r' && m_in.peek() == '\n') {
                m_in.get();
                break;
            }
            // With size 64, 63 characters fit; a 64th character fails the read with the first 63
            // kept.
            if (length == size - 1) {
                out[length] = '\0';
                return Fail();
            }
            out[length++] = static_cast<char>(c);
        }
        out[length] = '\0';
        return true;
    }

    // `count` lines into the rows of `table` from `first` on; rows past
    // `rows` are read and dropped.
    template <int Rows, int Size>
    bool ReadLines(char (&table)[Rows][Size], int first, int count, int lineSize)
    {
        for (int i = 0; i < count; ++i) {
            // A failed line stops the loop at once, leaving the rest of the table as it was.
            if (!ReadLine(Row(table, first + i), lineSize))
                return false;
        }
        return m_ok;
    }

    // `count` pairs of lines, one line into each table per pair.
    template <int Rows, int SizeA, int SizeB>
    bool ReadPairs(char (&a)[Rows][SizeA], char (&b)[Rows][SizeB], int first, int count, int lineSizeA,
                   int lineSizeB)
    {
        for (int i = 0; i < count; ++i) {
            // The second line of a pair is read only when the first one succeeded.
            if (!ReadLine(Row(a, first + i), lineSizeA) || !ReadLine(Row(b, first + i), lineSizeB))
                return false;
        }
        return m_ok;
    }

private:
    template <int Rows, int Size>
    char* Row(char (&table)[Rows][Size], int row)
    {
        // Rows past the table share one scratch buffer, so a count larger than the table still
        // consumes all its lines and the sections after it stay in step.
        return row < Rows ? table[row] : m_dropped;
    }

    void SkipBlanks()
    {
        while (IsBlank(m_in.peek()))
            m_in.get();
    }

    bool Fail()
    {
        m_ok = false;
        return false;
    }

    std::istream& m_in;
    bool m_ok = true;
    char m_dropped[kLongTextSize] = {}; // lines beyond a table's capacity
};

} // namespace

void ReadTextTables(std::istream& in)
{
    TextFileReader reader(in);
    int count = 0;
    // A failed count skips its lines through the && operator, and the reader's flag then turns
    // every later call into a no-op.
    reader.ReadCount(count) && reader.ReadLines(g_szIntroTexts, 0, count, kLongTextSize);
    reader.ReadCount(count) && reader.ReadPairs(g_szHelpLeft, g_szHelpRight, 0, count, kShortLineSize, kShortLineSize);
    reader.ReadCount(count) && reader.ReadLines(g_szOptionLines, 0, count, kShortLineSize);
    // The tutorial pages and the choices have fixed counts, with no number in the text.
    reader.ReadPairs(g_szTutorialTitles, g_szTutorialTexts, 0, kTutorialPageCount, kLongTextSize, kLongTextSize);
    reader.ReadLine(g_szQuitQuestion, kShortTextSize);
    reader.ReadLine(g_szPauseQuestion, kShortTextSize);
    reader.ReadLine(g_szPressKey, kShortTextSize);
    reader.ReadLines(g_szChoices, 0, kChoiceCount, kChoiceTextSize);
    reader.ReadCount(count) && reader.ReadLines(g_szMessages, 0, count, kShortTextSize);
    // Bonus pages fill from row 1, so row 0 of both bonus tables is never read from the text.
    reader.ReadCount(count) && reader.ReadPairs(g_szBonusNames, g_szBonusTexts, 1, count, kShortLineSize, kShortLineSize);
}

bool ReadTextTables(const char* path)
{
    std::ifstream file;
    // A null or empty path reads nothing. True means only that the file opened; the tables may
    // still have been read only in part.
    if (!path || path[0] == '\0' || !OpenGameStream(file, path, std::ios::in | std::ios::binary))
        return false;
    ReadTextTables(file);
    return true;
}

bool ReadTextTablesFromArchive()
{
    ZipHandle* archive = OpenZipFile(g_szVersionArchive, g_szArchivePassword);
    int index = -1;
    ZipItemInfo info{};
    std::string text;
    bool read = false;
    if (FindZipItem(archive, g_szTextFile, true, &index, &info) == ZR_OK && info.uncompressedSize > 0 &&
        info.uncompressedSize <= kMaxTextFileSize) {
        // One byte more than the item: the call that delivers it whole has
        // checked its size and CRC; the next one ends the item.
        text.resize(info.uncompressedSize + 1);
        const DWORD room = static_cast<DWORD>(text.size());
        read = UnzipItemToMemory(archive, index, text.data(), room) == ZR_MORE &&
               UnzipItemToMemory(archive, index, text.data(), room) == ZR_OK;
        // The text is trimmed back to the item's exact size, dropping the spare byte, before it is
        // parsed.
        text.resize(info.uncompressedSize);
    }
    CloseZip(archive);
    // False when the item is missing, empty, larger than kMaxTextFileSize or not delivered whole;
    // the tables then stay untouched.
    if (!read)
        return false;
    std::istringstream in(text);
    ReadTextTables(in);
    return true;
}

namespace {

// Why nothing could be written into `folder` (a host path) after a write
// that failed with `writeError`: the folder's own fault when it has one (not
// a folder, cannot be made, no write permission), else that error.
int FolderWriteError(const std::string& folder, int writeError)
{
    struct stat st {};
    // A missing folder is created here; when that succeeds, the write's own error is the one
    // answered.
    if (::stat(folder.c_str(), &st) != 0) {
        if (::mkdir(folder.c_str(), 0777) != 0)
            return errno;
    } else if (!S_ISDIR(st.st_mode)) {
        return ENOTDIR;
    } else if (::access(folder.c_str(), W_OK) != 0) {
        return errno;
    }
    // A write that failed without setting errno is answered as EIO.
    return writeError != 0 ? writeError : EIO;
}

std::set<std::string>& ReportedFolders()
{
    // This is shared by ReportUnwritableFolder and ForgetUnwritableFolders and lives for the whole
    // run.
    static std::set<std::string> folders;
    return folders;
}

void ReportUnwritableFolder(const std::string& folder, int error)
{
    // insert answers false for a folder already in the set, so each folder is reported once until
    // the set is cleared.
    if (ReportedFolders().insert(folder).second)
        std::fprintf(stderr, "player folder %s cannot be written (%s): the texts are read from %s\n", folder.c_str(),
                     std::strerror(error), g_szVersionArchive);
}

} // namespace

void ExtractTextFile(char* textFilePath)
{
    ZipHandle* archive = OpenZipFile(g_szVersionArchive, g_szArchivePassword);
    int index = -1;
    FindZipItem(archive, g_szTextFile, true, &index, nullptr);
    char folder[MAX_PATH] = {};
    // With an empty file name this gives the player folder itself, which becomes the base
    // directory for the unzipped file.
    CD3DApplication::GetUserDataPath("", kUserDataFolder, folder);
    SetZipBaseDir(archive, folder);
    ZipResult written = ZR_OK;
    int writeError = 0;
    if (index >= 0) {
        // errno is cleared first, so writeError holds only what the unzip set.
        errno = 0;
        written = UnzipItemToFile(archive, index, g_szTextFile);
        writeError = errno;
    }
    CloseZip(archive);
    // The path is cleared before any return, so a failed write leaves the caller an empty path.
    textFilePath[0] = '\0';
    if (written == ZR_NOFILE || written == ZR_WRITE) {
        std::string hostFolder = ResolveGamePath(folder);
        // Trailing slashes are removed so the same folder is one entry in the reported set; a lone
        // slash stays.
        while (hostFolder.size() > 1 && hostFolder.back() == '/')
            hostFolder.pop_back();
        ReportUnwritableFolder(hostFolder, FolderWriteError(hostFolder, writeError));
        return;
    }
    CD3DApplication::GetUserDataPath(g_szTextFile, kUserDataFolder, textFilePath);
}

void ForgetUnwritableFolders() { ReportedFolders().clear(); }

std::size_t FormatTextWithNumber(char* out, std::size_t size, const char* pattern, int value)
{
    // Nothing is written into an empty buffer, not even a NUL.
    if (size == 0)
        return 0;
    // Sixteen bytes hold any int; INT_MIN takes 11 characters.
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    std::size_t length = 0;
    const auto put = [&](char c) {
        if (length + 1 < size)
            out[length++] = c;
    };
    // %d becomes the number, %% becomes one percent sign, and anything else is copied; output
    // stops at size - 1 characters. For example, "Level %d" with 7 into 6 bytes gives "Level",
    // with length 5.
    for (const char* p = pattern; *p != '\0' && length + 1 < size; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            for (const char* digit = number; *digit != '\0'; ++digit)
                put(*digit);
            // This steps onto the second character of the pair so that the loop's own increment
            // moves past it.
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            put('%');
            ++p;
        } else {
            put(*p);
        }
    }
    out[length] = '\0';
    // The length excludes the NUL, the same count strlen would give.
    return length;
}
