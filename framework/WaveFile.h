// RIFF WAVE sound data read from a file, a program resource or memory, and
// written to files, through buffered mmio.
//
// - Reading: Open(name, null, WAVEFILE_READ) finds "fmt " and "data" inside
//   the RIFF "WAVE" chunk; GetSize is the data chunk's size; Read hands out
//   the samples in order and Rewind starts them again. A file that is not a
//   WAVE, a "fmt " chunk under 16 bytes or with more extra bytes than it
//   holds, or a data chunk that runs past the end of the file is refused
//   with E_FAIL.
// - Memory: OpenFromMemory keeps the caller's samples and format (not
//   copied); they must outlive the object. Memory waves only read.
// - Writing: Open(name, format, WAVEFILE_WRITE) writes RIFF, "fmt ", "fact"
//   and an open "data" chunk; Write appends samples; Close fixes the sizes.
#pragma once

#include "platform/mmio/mmio.h"

#include <memory>

constexpr DWORD WAVEFILE_READ = 1;
constexpr DWORD WAVEFILE_WRITE = 2;

constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

class CWaveFile {
public:
    CWaveFile();
    ~CWaveFile();
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // `format` is used for writing only.
    HRESULT Open(LPCSTR fileName, const WAVEFORMATEX* format, DWORD mode);
    HRESULT OpenFromMemory(BYTE* data, ULONG dataSize, WAVEFORMATEX* format, DWORD mode);
    HRESULT Close();

    HRESULT Read(BYTE* buffer, DWORD sizeToRead, DWORD* sizeRead);
    HRESULT Write(UINT sizeToWrite, const BYTE* data, UINT* sizeWritten);

    DWORD GetSize() const { return m_dwSize; }
    HRESULT Rewind();
    WAVEFORMATEX* GetFormat() const { return m_pwfx; }

private:
    HRESULT ReadHeader();
    HRESULT WriteHeader(const WAVEFORMATEX* format);
    void DropFormat();
    HRESULT CheckDataInsideFile();

    WAVEFORMATEX* m_pwfx = nullptr;             // owned through m_ownedFormat, or the caller's
    std::unique_ptr<BYTE[]> m_ownedFormat;
    HMMIO m_hmmio = nullptr;
    MMCKINFO m_ck{};                            // "data" chunk; its size counts down while reading
    MMCKINFO m_ckRiff{};
    DWORD m_dwSize = 0;
    MMIOINFO m_mmioinfoOut{};
    DWORD m_dwFlags = 0;                        // WAVEFILE_READ, else writing
    BOOL m_bIsReadingFromMemory = FALSE;
    BYTE* m_pbData = nullptr;
    BYTE* m_pbDataCur = nullptr;
    ULONG m_ulDataSize = 0;
    std::unique_ptr<CHAR[]> m_pResourceBuffer;
};
