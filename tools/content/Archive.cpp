/*
 * Builds a zip archive in memory. Each item is deflated raw, or kept stored when deflating does
 * not shrink it, and is optionally encrypted with the traditional PKWARE stream cipher. Items are
 * written as a local header followed by their data, while a matching central-directory entry is
 * collected in a separate buffer. That directory and the end record are appended after the last
 * item. All sizes and offsets are 32-bit, with no zip64 records.
 */
#include "tools/content/Archive.h"

#include <random>
#include <stdexcept>

#define ZLIB_CONST // zlib's input pointer is const
#include <zlib.h>

namespace content {

namespace {

// Low byte first, and only the low 16 bits are kept; for example, 0x1234 is written as 34 12.
void Put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Window bits of -15 produce raw deflate without zlib's header and trailer, as zip method 8 stores
// it. The buffer is sized by deflateBound so that one Z_FINISH call must complete; any other
// result throws.
Bytes RawDeflate(const Bytes& data)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot start deflating");
    Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())));
    zs.next_in = data.data();
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (result != Z_STREAM_END)
        throw std::runtime_error("zlib could not deflate an item");
    return out;
}

// The traditional PKWARE cipher.
class Cipher {
public:
    // The three keys start at their fixed values and are advanced once per password byte.
    explicit Cipher(const char* password)
    {
        for (const char* p = password; *p; ++p)
            Update(static_cast<std::uint8_t>(*p));
    }
    std::uint8_t Encrypt(std::uint8_t plain)
    {
        // Keystream byte: with t = key2 | 2, the byte is bits 8..15 of t * (t ^ 1).
        const std::uint32_t t = m_keys[2] | 2;
        const auto cipher = static_cast<std::uint8_t>(plain ^ static_cast<std::uint8_t>((t * (t ^ 1)) >> 8));
        // The keys advance with the plain byte, which is what lets a reader that decrypts stay in
        // step.
        Update(plain);
        return cipher;
    }

private:
    void Update(std::uint8_t c)
    {
        const z_crc_t* table = get_crc_table();
        m_keys[0] = static_cast<std::uint32_t>(table[(m_keys[0] ^ c) & 0xFF]) ^ (m_keys[0] >> 8);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
        m_keys[2] = static_cast<std::uint32_t>(table[(m_keys[2] ^ (m_keys[1] >> 24)) & 0xFF]) ^ (m_keys[2] >> 8);
    }
    std::uint32_t m_keys[3] = {305419896u, 591751049u, 878082192u};
};

// A fixed DOS time and date stamp every entry, so archive contents do not depend on when the build
// ran. The date puts the year minus 1980 in bits 9 and up, the month in bits 5..8 and the day in
// bits 0..4.
constexpr std::uint32_t kDosTime = (12u << 11) | (0u << 5); // 12:00:00
constexpr std::uint32_t kDosDate = ((2005u - 1980u) << 9) | (6u << 5) | 1u;

} // namespace

Bytes WriteZip(const std::vector<ArchiveItem>& items, const char* password)
{
    const bool encrypt = password && *password;
    std::random_device entropy;
    Bytes out;
    Bytes central;
    for (const ArchiveItem& item : items) {
        // The name length is a 16-bit field. The size limit keeps the data plus the 12-byte
        // encryption header within 32-bit size fields.
        if (item.name.empty() || item.name.size() > 0xFFFF || item.data.size() >= 0xFFFFFFF0u)
            throw std::runtime_error("archive item '" + item.name + "' cannot be stored");
        // CRC of the uncompressed data. It goes into both headers and, through its high byte, into
        // the encryption check byte.
        const auto crc = static_cast<std::uint32_t>(crc32(0L, item.data.data(), static_cast<uInt>(item.data.size())));
        Bytes payload = RawDeflate(item.data);
        std::uint16_t method = 8;
        // Stored (method 0) is used when deflate gains nothing; for example, a 10-byte item that
        // deflates to 12 bytes is stored as is.
        if (payload.size() >= item.data.size()) {
            payload = item.data;
            method = 0;
        }
        std::uint16_t flags = 0;
        if (encrypt) {
            flags |= 1;
            // A fresh cipher per item, because the keys must restart from the password for every
            // item.
            Cipher cipher(password);
            Bytes sealed;
            sealed.reserve(payload.size() + 12);
            // The 12-byte encryption header is 11 random bytes followed by the CRC's high byte,
            // which a reader compares after decrypting to test the password.
            for (int i = 0; i < 11; ++i)
                sealed.push_back(cipher.Encrypt(static_cast<std::uint8_t>(entropy())));
            sealed.push_back(cipher.Encrypt(static_cast<std::uint8_t>(crc >> 24)));
            for (std::uint8_t b : payload)
                sealed.push_back(cipher.Encrypt(b));
            payload = std::move(sealed);
        }
        // Recorded before the local header is written, because the central entry must point at
        // that header's start.
        const auto offset = static_cast<std::uint32_t>(out.size());
        // These are the fields the local and central headers share: version needed 2.0, flags,
        // method, time, date, CRC, compressed size (including the 12 encryption bytes),
        // uncompressed size, name length, and a zero extra length.
        const auto shared = [&](Bytes& header) {
            Put16(header, 20);
            Put16(header, flags);
            Put16(header, method);
            Put16(header, kDosTime);
            Put16(header, kDosDate);
            Put32(header, crc);
            Put32(header, static_cast<std::uint32_t>(payload.size()));
            Put32(header, static_cast<std::uint32_t>(item.data.size()));
            Put16(header, static_cast<std::uint32_t>(item.name.size()));
            Put16(header, 0);
        };
        Put32(out, 0x04034b50);
        shared(out);
        out.insert(out.end(), item.name.begin(), item.name.end());
        out.insert(out.end(), payload.begin(), payload.end());

        Put32(central, 0x02014b50);
        Put16(central, (3u << 8) | 20u); // made on Unix
        shared(central);
        Put16(central, 0);              // comment
        Put16(central, 0);              // disk
        Put16(central, 0);              // internal attributes
        Put32(central, 0100644u << 16); // -rw-r--r--
        Put32(central, offset);
        central.insert(central.end(), item.name.begin(), item.name.end());
        // Checked after each item, so the next item's offset and the directory offset still fit in
        // 32 bits.
        if (out.size() >= 0xFFFFFFF0u)
            throw std::runtime_error("archive too large");
    }
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    // The end record holds zero disk numbers, the entry count on this disk and in total, the
    // directory's size and offset, and a zero comment length.
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(items.size()));
    Put16(out, static_cast<std::uint32_t>(items.size()));
    Put32(out, static_cast<std::uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

} // namespace content
