// Reads minizip's current item: opened raw, decrypted with traditional PKWARE
// encryption when the item is encrypted, inflated with zlib when deflated.
// Read answers the bytes delivered (> 0), 0 at the end of the item,
// ZIP_READ_BAD_PASSWORD when the password is wrong or missing, or another
// negative value for any other error. The read that reaches the end checks
// the item's size and CRC-32 and answers an error when they disagree.
#pragma once

#include "platform/win32/base.h"

#include <cstdint>
#include <memory>
#include <minizip/unzip.h>
#include <zlib.h>

constexpr int ZIP_READ_BAD_PASSWORD = -106;

class CZipItemStream {
public:
    CZipItemStream() = default;
    ~CZipItemStream() { Close(); }
    CZipItemStream(const CZipItemStream&) = delete;
    CZipItemStream& operator=(const CZipItemStream&) = delete;

    // Opens the archive's current item. False when minizip refuses it (a
    // local header that disagrees, an unknown method); reads then fail.
    bool Open(unzFile archive, const char* password);
    int Read(void* buffer, DWORD length);
    void Close();
    bool IsOpen() const { return m_open; }

private:
    struct Keys {
        std::uint32_t k0, k1, k2;
    };

    int Fail(int code);
    int ReadRaw(BYTE* buffer, std::uint64_t length);
    int CheckHeader();
    int ReadStored(BYTE* out, DWORD length);
    bool RefillInput();
    int ReadDeflated(BYTE* out, DWORD length);
    int FinishDeflate();
    int Verify();
    void Decrypt(BYTE* data, size_t length);

    unzFile m_archive = nullptr;
    bool m_open = false;
    bool m_rawOpen = false;
    bool m_deflated = false;
    bool m_encrypted = false;
    bool m_hasPassword = false;
    bool m_headerDone = false;
    bool m_streamEnded = false;
    bool m_inflating = false;
    bool m_done = false;
    int m_error = 0;
    BYTE m_checkByte = 0;
    Keys m_keys{};
    std::uint32_t m_crcWanted = 0;
    std::uint32_t m_crc = 0;
    std::uint64_t m_rawLeft = 0;   // stored bytes not yet read, header included
    std::uint64_t m_outLeft = 0;   // bytes not yet delivered
    z_stream m_zs{};
    std::unique_ptr<BYTE[]> m_input;
};
