// A fresh empty folder under TORVIK_TEST_TMP (or the system's temporary
// folder), removed again by the destructor; and RIFF-building helpers.
#pragma once

#include "support/TestFiles.h"

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

class ScratchFolder {
public:
    // The name is prefixed with "torvik-", and ScratchDir adds the process id, removes any
    // leftover folder and creates it empty. For example, "bspconv-log" becomes
    // torvik-bspconv-log_<pid> under TempRoot(), so two test programs running at once do not share
    // a folder.
    explicit ScratchFolder(const std::string& name) : m_path(test_files::ScratchDir("torvik-" + name)) {}
    ~ScratchFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor; the
        // folder is simply left behind.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& Path() const { return m_path; }
    // Only joins the path; the file itself is neither created nor checked.
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

using test_files::ReadFileBytes;
using test_files::WriteFileBytes;

// Little-endian RIFF pieces.
inline void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Little-endian: the low byte goes first, and only the low 16 bits of v are written.
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Written as two halves, low half first, so 0x12345678 comes out as 78 56 34 12.
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}
inline void PutTag(std::vector<std::uint8_t>& out, const char* tag)
{
    // Exactly four characters are copied, so the tag must have at least four.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}
inline std::uint32_t GetU32(const std::vector<std::uint8_t>& in, size_t at)
{
    // at() throws std::out_of_range when fewer than four bytes follow `at`, rather than reading
    // past the end.
    return static_cast<std::uint32_t>(in.at(at)) | (static_cast<std::uint32_t>(in.at(at + 1)) << 8) |
           (static_cast<std::uint32_t>(in.at(at + 2)) << 16) | (static_cast<std::uint32_t>(in.at(at + 3)) << 24);
}

// A chunk with its pad byte; `size` overrides the stored size when given.
inline void PutChunk(std::vector<std::uint8_t>& out, const char* tag, const std::vector<std::uint8_t>& body,
                     std::int64_t size = -1)
{
    PutTag(out, tag);
    // An explicit size lets a test store a length that disagrees with the body, as for a truncated
    // or oversized chunk.
    PutU32(out, size >= 0 ? static_cast<std::uint32_t>(size) : static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // The pad byte is not counted in the stored size: a 3-byte body stores size 3 and takes 4
    // bytes after the header.
    if (body.size() & 1)
        out.push_back(0);
}

inline std::vector<std::uint8_t> PcmFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                                           std::uint16_t bits)
{
    std::vector<std::uint8_t> f;
    // The block align is channels * bits / 8, for example 2 * 16 / 8 = 4. The byte rate is rate *
    // align, so 44100 Hz gives 176400.
    const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    PutU16(f, tag);
    PutU16(f, channels);
    PutU32(f, rate);
    PutU32(f, rate * align);
    PutU16(f, align);
    PutU16(f, bits);
    return f;
}

// RIFF of form type `form` around the given chunk bytes.
inline std::vector<std::uint8_t> Riff(const std::vector<std::uint8_t>& chunks, const char* form = "WAVE")
{
    std::vector<std::uint8_t> out;
    PutTag(out, "RIFF");
    // The RIFF size counts the form tag as well as the chunks, hence the +4.
    PutU32(out, static_cast<std::uint32_t>(chunks.size() + 4));
    PutTag(out, form);
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

}  // namespace testsupport
