// CSkinnedXModel::ReadDsc: the .dsc animation table. Text, white space
// skipped after every value: a count, then per animation a label (up to 15
// characters ended by a space, dropped), start, a separator, end, a
// separator and a loop flag (0 = plays once).
#include "models/SkinnedXModel.h"

#include "platform/win32/path.h"

#include <fstream>
#include <locale>
#include <new>

namespace {

// Skips white space; the end of the file after a value is not a failure.
void SkipBlanks(std::istream& in)
{
    if (in.good())
        in >> std::ws;
}

} // namespace

std::istream& ReadAnimRange(std::istream& in, AnimRange& range)
{
    char separator = 0;
    int loop = 0;
    in >> range.start;
    SkipBlanks(in);
    in.get(separator);
    in >> range.end;
    SkipBlanks(in);
    in.get(separator);
    in >> loop;
    SkipBlanks(in);
    range.loop = loop != 0;
    return in;
}

bool CSkinnedXModel::ReadDsc(const char* path)
{
    std::ifstream in;
    if (!path || !OpenGameStream(in, path))
        in.setstate(std::ios::failbit);
    in.imbue(std::locale::classic());

    unsigned int count = 0;
    if (in >> count && count <= 0xFFFF)
        m_animationCount = static_cast<WORD>(count);
    else
        in.setstate(std::ios::failbit);
    SkipBlanks(in);

    // Entries the file does not fill stay zero: [0, 0], not looping.
    m_pAnimations.reset(new (std::nothrow) AnimRange[m_animationCount ? m_animationCount : 1]());
    if (!m_pAnimations) {
        m_animationCount = 0;
        return true;
    }
    for (WORD i = 0; i < m_animationCount && in; ++i) {
        char label[16];
        in.getline(label, sizeof label, ' ');
        AnimRange range;
        if (in && ReadAnimRange(in, range))
            m_pAnimations[i] = range;
    }
    return true;
}
