// Helpers of the zip tests: a scratch folder, shell commands, whole-file I/O
// and a small zip writer for archives Info-ZIP cannot make (crafted headers,
// attributes, extra fields, escaping names, wrong sizes and CRCs).
#pragma once

#include "media/Zip.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <ctime>
#include <unistd.h>
#include <zlib.h>

namespace ziptest {

namespace fs = std::filesystem;

// Modification and access times the tests give files before zipping them.
constexpr std::int32_t MTIME = 1118131750;   // 2005-06-07 08:09:10 UTC
constexpr std::int32_t ATIME = 1075781106;   // 2004-02-03 04:05:06 UTC

// A fresh empty folder, removed by the destructor (made writable first).
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name) : m_path(test_files::ScratchDir("torvik-zip-" + name)) {}
    ~ScratchDir()
    {
        std::error_code ec;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

private:
    fs::path m_path;
};

inline std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

inline int RunCommand(const std::string& command)
{
    return std::system(command.c_str());
}

inline void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reproducible bytes that deflate moderately (text-like with noise).
inline std::string MakeData(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    static const char words[] = "the maze pellet ghost fruit bonus level ";
    for (size_t i = 0; i < size; ++i)
        s[i] = (rng() % 4 == 0) ? static_cast<char>(rng() & 0xFF) : words[(i + rng() % 3) % (sizeof(words) - 1)];
    return s;
}

inline std::uint32_t Crc(const std::string& data)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

inline std::string RawDeflate(const std::string& data)
{
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// DOS date (high 16 bits) and time (low 16 bits).
inline std::uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second)
{
    const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const std::uint32_t time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

// The traditional PKWARE cipher: keys made from a password, then bytes
// encrypted or decrypted one at a time.
class CipherKeys {
public:
    explicit CipherKeys(const char* password)
    {
        for (const char* p = password; *p; ++p)
            Update(static_cast<std::uint8_t>(*p));
    }
    std::uint8_t Encrypt(std::uint8_t plain)
    {
        const auto cipher = static_cast<std::uint8_t>(plain ^ Stream());
        Update(plain);
        return cipher;
    }
    std::uint8_t Decrypt(std::uint8_t cipher)
    {
        const auto plain = static_cast<std::uint8_t>(cipher ^ Stream());
        Update(plain);
        return plain;
    }

private:
    std::uint8_t Stream() const
    {
        const std::uint32_t t = m_k[2] | 2;
        return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
    }
    void Update(std::uint8_t c)
    {
        const z_crc_t* table = get_crc_table();
        m_k[0] = static_cast<std::uint32_t>(table[(m_k[0] ^ c) & 0xFF]) ^ (m_k[0] >> 8);
        m_k[1] = (m_k[1] + (m_k[0] & 0xFF)) * 134775813u + 1;
        m_k[2] = static_cast<std::uint32_t>(table[(m_k[2] ^ (m_k[1] >> 24)) & 0xFF]) ^ (m_k[2] >> 8);
    }
    std::uint32_t m_k[3] = {305419896u, 591751049u, 878082192u};
};

struct Entry {
    Entry(std::string itemName, std::string itemData, bool deflated = false)
        : name(std::move(itemName)), data(std::move(itemData)), deflate(deflated)
    {
    }
    std::string name;
    std::string data;
    bool deflate = false;
    std::uint16_t versionMadeBy = (3 << 8) | 20;      // Unix host
    std::uint32_t externalAttr = 0100644u << 16;       // -rw-r--r--
    std::uint32_t dosDateTime = DosDateTime(2005, 6, 7, 8, 9, 10);
    std::string localExtra;
    const char* password = nullptr;                    // traditional encryption
    bool checkByTime = false;                          // flag bit 3: the check byte is the time's
    std::int64_t crcDelta = 0;                         // stored CRC = real CRC + delta
    std::int64_t sizeDelta = 0;                        // stored uncompressed size = real + delta
};

class Writer {
public:
    void Add(const Entry& e)
    {
        std::string payload = e.deflate ? RawDeflate(e.data) : e.data;
        const std::uint32_t crc = static_cast<std::uint32_t>(Crc(e.data) + e.crcDelta);
        std::uint16_t flags = 0;
        if (e.password) {
            flags |= 1;
            if (e.checkByTime)
                flags |= 8;
            payload = Encrypt(payload, e.password,
                              static_cast<std::uint8_t>(e.checkByTime ? (e.dosDateTime >> 8) & 0xFF : crc >> 24));
        }
        const std::uint32_t size = static_cast<std::uint32_t>(e.data.size() + e.sizeDelta);
        const std::uint32_t offset = static_cast<std::uint32_t>(m_out.size());
        const std::uint16_t method = e.deflate ? 8 : 0;

        // The fields both headers have, from "version needed" to the name's length.
        const auto putShared = [&](std::string& header) {
            Put16(header, 20);
            Put16(header, flags);
            Put16(header, method);
            Put32(header, e.dosDateTime);
            Put32(header, crc);
            Put32(header, static_cast<std::uint32_t>(payload.size()));
            Put32(header, size);
            Put16(header, static_cast<std::uint16_t>(e.name.size()));
        };

        Put32(m_out, 0x04034b50);
        putShared(m_out);
        Put16(m_out, static_cast<std::uint16_t>(e.localExtra.size()));
        m_out += e.name;
        m_out += e.localExtra;
        m_out += payload;

        Put32(m_central, 0x02014b50);
        Put16(m_central, e.versionMadeBy);
        putShared(m_central);
        Put16(m_central, 0);
        Put16(m_central, 0);
        Put16(m_central, 0);
        Put16(m_central, 0);
        Put32(m_central, e.externalAttr);
        Put32(m_central, offset);
        m_central += e.name;
        ++m_count;
    }

    // countDelta: how many more items the end record claims than were added.
    std::string Finish(int countDelta = 0) const
    {
        std::string out = m_out;
        const std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
        out += m_central;
        Put32(out, 0x06054b50);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, static_cast<std::uint16_t>(m_count + countDelta));
        Put16(out, static_cast<std::uint16_t>(m_count + countDelta));
        Put32(out, static_cast<std::uint32_t>(m_central.size()));
        Put32(out, centralOffset);
        Put16(out, 0);
        return out;
    }

    static void Put16(std::string& s, std::uint16_t v)
    {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    }
    static void Put32(std::string& s, std::uint32_t v)
    {
        Put16(s, static_cast<std::uint16_t>(v & 0xFFFF));
        Put16(s, static_cast<std::uint16_t>(v >> 16));
    }

private:
    static std::string Encrypt(const std::string& data, const char* password, std::uint8_t check)
    {
        CipherKeys keys(password);
        std::string plain = "0123456789A";
        plain += static_cast<char>(check);
        plain += data;
        std::string out(plain.size(), '\0');
        for (size_t i = 0; i < plain.size(); ++i)
            out[i] = static_cast<char>(keys.Encrypt(static_cast<std::uint8_t>(plain[i])));
        return out;
    }

    std::string m_out;
    std::string m_central;
    int m_count = 0;
};

// A "UT" extra block with the given flags and times.
inline std::string UtBlock(std::uint8_t flags, const std::vector<std::int32_t>& times, int dataSize = -1)
{
    std::string data(1, static_cast<char>(flags));
    for (std::int32_t t : times)
        Writer::Put32(data, static_cast<std::uint32_t>(t));
    std::string block = "UT";
    Writer::Put16(block, static_cast<std::uint16_t>(dataSize < 0 ? data.size() : static_cast<size_t>(dataSize)));
    return block + data;
}

// Unpacks an item through the memory API, `chunk` bytes per call, into `out`;
// answers the result of the last call (ZR_OK when the item ended cleanly).
// The layer does not say how much a call delivered: each call is taken to
// deliver min(chunk, what is left of the item's size).
inline ZipResult ReadItem(ZipHandle* handle, int index, std::string& out, size_t chunk = 1 << 20)
{
    out.clear();
    ZipItemInfo info{};
    const ZipResult described = GetZipItem(handle, index, &info);
    if (described != ZR_OK)
        return described;
    std::vector<char> buffer(chunk);
    for (int calls = 0; calls < 100000; ++calls) {
        const ZipResult r = UnzipItemToMemory(handle, index, buffer.data(), static_cast<DWORD>(chunk));
        if (r != ZR_MORE)
            return r;
        const size_t left = info.uncompressedSize - out.size();
        out.append(buffer.data(), left < chunk ? left : chunk);
    }
    return ZR_MISSIZE;
}

// Whether `password` gets past the check byte of an encrypted item whose
// local header is the first one naming `itemName` in `archive`. One wrong
// password in 256 does; tests that want a refused password pick one that
// does not.
inline bool PassesCheckByte(const std::string& archive, const std::string& itemName, const char* password)
{
    const size_t nameAt = archive.find(itemName);
    if (nameAt == std::string::npos || nameAt < 30)
        return false;
    const auto byte = [&](size_t i) { return static_cast<std::uint8_t>(archive[i]); };
    const size_t header = nameAt - 30;
    const std::uint16_t flags = static_cast<std::uint16_t>(byte(header + 6) | byte(header + 7) << 8);
    const std::uint32_t time = byte(header + 10) | byte(header + 11) << 8;
    const std::uint32_t crc = byte(header + 14) | byte(header + 15) << 8 | byte(header + 16) << 16 |
                              static_cast<std::uint32_t>(byte(header + 17)) << 24;
    const size_t nameLength = byte(header + 26) | byte(header + 27) << 8;
    const size_t extraLength = byte(header + 28) | byte(header + 29) << 8;
    const size_t data = header + 30 + nameLength + extraLength;
    if (data + 12 > archive.size())
        return false;
    CipherKeys keys(password);
    std::uint8_t plain = 0;
    for (size_t i = 0; i < 12; ++i)
        plain = keys.Decrypt(byte(data + i));
    const std::uint8_t check = static_cast<std::uint8_t>((flags & 8) ? (time >> 8) & 0xFF : crc >> 24);
    return plain == check;
}

inline void UseTimeZone(const char* tz)
{
    ::setenv("TZ", tz, 1);
    ::tzset();
}

} // namespace ziptest
