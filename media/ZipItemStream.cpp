/*
 * Delivers one archive item's bytes by opening it raw through minizip, then decrypting, inflating
 * and checking its CRC-32 here. Open takes the sizes, CRC and flags from the central record and,
 * for an encrypted item, derives the keys from the password. The first Read decrypts and checks
 * the 12-byte header. Each Read then pulls stored bytes through ReadRaw, decrypts them, copies or
 * inflates them, and adds the output to a running CRC. When the declared size has been delivered,
 * Verify requires the deflate stream to end there and the CRC to match. An error stays in m_error,
 * and every later Read answers it until Close or Open.
 */
#include "media/ZipItemStream.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr int ERR_CORRUPT = UNZ_BADZIPFILE;
constexpr int ERR_CRC = UNZ_CRCERROR;
constexpr int ERR_INTERNAL = UNZ_INTERNALERROR;
// Size of the block of stored bytes fed to inflate; ReadRaw's int count always holds it.
constexpr size_t INPUT_SIZE = 1 << 16;
// Length of the encryption header that precedes encrypted data; the compressed size counts it.
constexpr int HEADER_SIZE = 12;

// zlib's CRC-32 table as 32-bit values, whatever width z_crc_t has.
const std::uint32_t* CrcTable()
{
    // Function-local static: filled on the first call only, thread-safely under C++11 rules, then
    // read by Open's key setup and by Decrypt.
    static const struct Table {
        std::uint32_t entries[256];
        Table()
        {
            const z_crc_t* table = get_crc_table();
            for (int i = 0; i < 256; ++i)
                entries[i] = static_cast<std::uint32_t>(table[i]);
        }
    } table;
    return table.entries;
}

// One byte of the reflected CRC-32 update, with no inversion before or after, as the key schedule
// uses it.
inline std::uint32_t Crc32Step(const std::uint32_t* table, std::uint32_t crc, BYTE b)
{
    return table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

} // namespace

bool CZipItemStream::Open(unzFile archive, const char* password)
{
    // Close comes first so that a stream reused for another item ends the previous inflate and
    // minizip's current-file state.
    Close();
    m_archive = archive;
    m_open = true;
    // crc32 with no data answers the starting value, which ReadStored and ReadDeflated extend.
    m_crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));

    unz_file_info64 info{};
    if (!archive || unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        m_error = ERR_CORRUPT;
        return false;
    }
    int method = 0;
    int level = 0;
    // The last argument asks minizip for the raw stored bytes, so it neither decrypts nor inflates
    // them; m_rawOpen tells Close to end this.
    if (unzOpenCurrentFile2(archive, &method, &level, 1) != UNZ_OK) {
        m_error = ERR_CORRUPT;
        return false;
    }
    m_rawOpen = true;
    m_deflated = method == Z_DEFLATED;
    m_encrypted = (info.flag & 1) != 0;
    m_crcWanted = static_cast<std::uint32_t>(info.crc);
    m_rawLeft = info.compressed_size;
    m_outLeft = info.uncompressed_size;
    // Written before the CRC was known (flag bit 3), the check byte is the
    // high byte of the DOS time instead.
    m_checkByte = static_cast<BYTE>((info.flag & 8) ? (info.dosDate >> 8) & 0xFF : info.crc >> 24);

    // From here on, failures answer true with m_error set: minizip accepted the item, and the
    // first Read reports the error.
    if (m_encrypted) {
        if (m_rawLeft < HEADER_SIZE) {
            m_error = ERR_CORRUPT;
            return true;
        }
        m_hasPassword = password != nullptr;
        if (m_hasPassword) {
            const std::uint32_t* table = CrcTable();
            // The keys start from fixed values and absorb each password byte up to the NUL;
            // Decrypt continues the same steps over the header and the data.
            m_keys = Keys{305419896u, 591751049u, 878082192u};
            for (const char* p = password; *p; ++p) {
                const BYTE c = static_cast<BYTE>(*p);
                m_keys.k0 = Crc32Step(table, m_keys.k0, c);
                m_keys.k1 = (m_keys.k1 + (m_keys.k0 & 0xFF)) * 134775813u + 1;
                m_keys.k2 = Crc32Step(table, m_keys.k2, static_cast<BYTE>(m_keys.k1 >> 24));
            }
        }
    } else {
        m_headerDone = true;
    }
    // Example: an encrypted stored item of 100 bytes has a compressed size of 112; 112 − 12 = 100
    // matches, so it is accepted.
    const std::uint64_t dataSize = m_rawLeft - (m_encrypted ? HEADER_SIZE : 0);
    if (!m_deflated && dataSize != m_outLeft) {
        m_error = ERR_CORRUPT;
        return true;
    }
    if (m_deflated) {
        // Negative window bits select raw deflate data with no zlib header. m_inflating is set
        // only after inflateInit2 succeeds, so Close calls inflateEnd only on an initialised
        // stream.
        m_input.reset(new (std::nothrow) BYTE[INPUT_SIZE]);
        m_zs = z_stream{};
        if (!m_input || inflateInit2(&m_zs, -MAX_WBITS) != Z_OK) {
            m_error = ERR_INTERNAL;
            return true;
        }
        m_inflating = true;
    }
    return true;
}

void CZipItemStream::Close()
{
    if (m_inflating)
        inflateEnd(&m_zs);
    if (m_rawOpen)
        unzCloseCurrentFile(m_archive);
    m_archive = nullptr;
    m_open = m_rawOpen = m_deflated = m_encrypted = m_hasPassword = false;
    m_headerDone = m_streamEnded = m_inflating = m_done = false;
    m_error = 0;
    m_keys = Keys{};
    m_rawLeft = m_outLeft = 0;
    m_zs = z_stream{};
    m_input.reset();
}

int CZipItemStream::Fail(int code)
{
    m_error = code;
    return code;
}

void CZipItemStream::Decrypt(BYTE* data, size_t length)
{
    const std::uint32_t* table = CrcTable();
    std::uint32_t k0 = m_keys.k0;
    std::uint32_t k1 = m_keys.k1;
    std::uint32_t k2 = m_keys.k2;
    // Each plaintext byte is fed back into the keys, so every stored byte must pass through here
    // exactly once and in archive order: the header first, then the data.
    for (size_t i = 0; i < length; ++i) {
        const std::uint32_t t = k2 | 2;
        const BYTE c = static_cast<BYTE>(data[i] ^ static_cast<BYTE>((t * (t ^ 1)) >> 8));
        data[i] = c;
        k0 = table[(k0 ^ c) & 0xFF] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = table[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
    }
    m_keys = Keys{k0, k1, k2};
}

// Reads up to `length` stored bytes; answers the count or a negative error.
int CZipItemStream::ReadRaw(BYTE* buffer, std::uint64_t length)
{
    if (length > m_rawLeft)
        length = m_rawLeft;
    if (length > INT_MAX)
        length = INT_MAX;
    // unzReadCurrentFile may answer fewer bytes than asked, so the loop repeats. A 0 ends it early
    // and the caller compares the count.
    unsigned done = 0;
    while (done < length) {
        const int got = unzReadCurrentFile(m_archive, buffer + done, static_cast<unsigned>(length - done));
        if (got < 0)
            return ERR_CORRUPT;
        if (got == 0)
            break;
        done += static_cast<unsigned>(got);
    }
    m_rawLeft -= done;
    return static_cast<int>(done);
}

int CZipItemStream::CheckHeader()
{
    // An encrypted item with no password counts as a wrong password.
    if (!m_hasPassword)
        return Fail(ZIP_READ_BAD_PASSWORD);
    BYTE header[HEADER_SIZE];
    if (ReadRaw(header, HEADER_SIZE) != HEADER_SIZE)
        return Fail(ERR_CORRUPT);
    // Decrypting the header also moves the keys past it, which the data bytes need before they can
    // decrypt.
    Decrypt(header, HEADER_SIZE);
    if (header[HEADER_SIZE - 1] != m_checkByte)
        return Fail(ZIP_READ_BAD_PASSWORD);
    m_headerDone = true;
    return 0;
}

int CZipItemStream::ReadStored(BYTE* out, DWORD length)
{
    // This is capped by the declared size. Open checked that the stored bytes match that size, so
    // a short read means the data is truncated or unreadable.
    const std::uint64_t want = length < m_outLeft ? length : m_outLeft;
    const int got = ReadRaw(out, want);
    if (got < 0 || static_cast<std::uint64_t>(got) != want)
        return Fail(ERR_CORRUPT);
    if (m_encrypted)
        Decrypt(out, static_cast<size_t>(got));
    m_crc = static_cast<std::uint32_t>(crc32(m_crc, out, static_cast<uInt>(got)));
    m_outLeft -= static_cast<std::uint64_t>(got);
    return got;
}

// Once inflate has used up its input, the next block of stored bytes
// (decrypted); false when the archive gives none although some are left.
bool CZipItemStream::RefillInput()
{
    // With no stored bytes left this answers true without input, so inflate itself reports whether
    // the stream is complete.
    if (m_zs.avail_in != 0 || m_rawLeft == 0)
        return true;
    const int got = ReadRaw(m_input.get(), INPUT_SIZE);
    if (got <= 0)
        return false;
    if (m_encrypted)
        Decrypt(m_input.get(), static_cast<size_t>(got));
    m_zs.next_in = m_input.get();
    m_zs.avail_in = static_cast<uInt>(got);
    return true;
}

int CZipItemStream::ReadDeflated(BYTE* out, DWORD length)
{
    DWORD delivered = 0;
    while (delivered < length && m_outLeft > 0) {
        if (!RefillInput())
            return Fail(ERR_CORRUPT);
        // Output is capped by m_outLeft so inflate never writes beyond the declared size. Because
        // room ≤ length ≤ INT_MAX, it fits uInt.
        std::uint64_t room = length - delivered;
        if (room > m_outLeft)
            room = m_outLeft;
        m_zs.next_out = out + delivered;
        m_zs.avail_out = static_cast<uInt>(room);
        const int z = inflate(&m_zs, Z_NO_FLUSH);
        const DWORD produced = static_cast<DWORD>(room - m_zs.avail_out);
        m_crc = static_cast<std::uint32_t>(crc32(m_crc, out + delivered, produced));
        delivered += produced;
        m_outLeft -= produced;
        if (z == Z_STREAM_END) {
            m_streamEnded = true;
            if (m_outLeft != 0)
                return Fail(ERR_CORRUPT);   // shorter than the directory says
            break;
        }
        if (z == Z_BUF_ERROR && m_zs.avail_in == 0 && m_rawLeft == 0)
            return Fail(ERR_CORRUPT);       // data ends inside the stream
        // Z_BUF_ERROR while input is still available only means no progress this round, so the
        // loop refills and tries again.
        if (z != Z_OK && z != Z_BUF_ERROR)
            return Fail(ERR_CORRUPT);
    }
    return static_cast<int>(delivered);
}

// All bytes are out: the deflate stream must end here, without more output.
int CZipItemStream::FinishDeflate()
{
    while (!m_streamEnded) {
        if (!RefillInput())
            return Fail(ERR_CORRUPT);
        BYTE extra;
        // A one-byte output slot: inflate may still have to consume trailing input to reach the
        // stream's end, and any byte written here exceeds the declared size.
        m_zs.next_out = &extra;
        m_zs.avail_out = 1;
        const int z = inflate(&m_zs, Z_NO_FLUSH);
        if (m_zs.avail_out == 0)
            return Fail(ERR_CORRUPT);       // longer than the directory says
        if (z == Z_STREAM_END)
            m_streamEnded = true;
        else if (z != Z_OK && !(z == Z_BUF_ERROR && (m_zs.avail_in > 0 || m_rawLeft > 0)))
            return Fail(ERR_CORRUPT);
    }
    return 0;
}

int CZipItemStream::Verify()
{
    if (m_deflated) {
        const int r = FinishDeflate();
        if (r < 0)
            return r;
    }
    if (m_crc != m_crcWanted)
        return Fail(ERR_CRC);
    // m_done makes later Reads answer 0 without verifying again.
    m_done = true;
    return 0;
}

int CZipItemStream::Read(void* buffer, DWORD length)
{
    // The checks run in this order: never opened, a kept error, nothing asked or already verified,
    // then a null buffer.
    if (!m_open)
        return UNZ_PARAMERROR;
    if (m_error)
        return m_error;
    if (length == 0 || m_done)
        return 0;
    if (!buffer)
        return UNZ_PARAMERROR;
    // The header is checked on the first Read rather than in Open; for an unencrypted item Open
    // already set m_headerDone.
    if (!m_headerDone) {
        const int r = CheckHeader();
        if (r < 0)
            return r;
    }
    int delivered = 0;
    if (m_outLeft > 0) {
        BYTE* out = static_cast<BYTE*>(buffer);
        if (length > INT_MAX)
            length = INT_MAX;
        delivered = m_deflated ? ReadDeflated(out, length) : ReadStored(out, length);
        if (delivered < 0)
            return delivered;
    }
    // Verification runs on the Read that delivers the last bytes, so that Read answers an error
    // instead of its count on a mismatch. An empty item verifies on its first Read.
    if (m_outLeft == 0) {
        const int r = Verify();
        if (r < 0)
            return r;
    }
    return delivered;
}
