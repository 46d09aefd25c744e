// The localised text file ("e.txt"). Every entry must stay NUL-terminated,
// and the points hint must format inside its buffer whatever it holds.
#include "game/TextTables.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// Aborts when any row of a fixed-size table has no NUL within its Size bytes; the row count and
// width come from the array type itself.
template <int Rows, int Size>
void CheckTerminated(const char (&table)[Rows][Size])
{
    for (const auto& entry : table)
        if (!std::memchr(entry, '\0', Size))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    // Every table and the three single strings are checked after the read, whatever the input held
    // or left out.
    ReadTextTables(in);
    CheckTerminated(g_szIntroTexts);
    CheckTerminated(g_szHelpLeft);
    CheckTerminated(g_szHelpRight);
    CheckTerminated(g_szOptionLines);
    CheckTerminated(g_szTutorialTitles);
    CheckTerminated(g_szTutorialTexts);
    CheckTerminated(g_szChoices);
    CheckTerminated(g_szMessages);
    CheckTerminated(g_szBonusNames);
    CheckTerminated(g_szBonusTexts);
    if (!std::memchr(g_szQuitQuestion, '\0', sizeof g_szQuitQuestion) ||
        !std::memchr(g_szPauseQuestion, '\0', sizeof g_szPauseQuestion) ||
        !std::memchr(g_szPressKey, '\0', sizeof g_szPressKey))
        std::abort();

    char hint[64];
    // The points hint text is formatted with a negative number of six digits; the answered length
    // must fit below the 64-byte buffer and equal strlen of the result, so a cut-off text still
    // reports the length it wrote.
    const std::size_t length = FormatTextWithNumber(hint, sizeof hint, g_szTutorialTexts[kPointsHintText], -123456);
    if (length >= sizeof hint || std::strlen(hint) != length)
        std::abort();
    return 0;
}
