/*
 * Reads RIFF WAVE data from a file, a WAVE or WAV resource copied into memory, or caller memory,
 * and writes new wave files. When reading, Open parses the header, then Rewind finds the data
 * chunk and CheckDataInsideFile bounds it. Read copies samples through mmio's buffer and counts
 * m_ck.cksize down, while GetSize keeps the full size. When writing, Open lays down the header and
 * opens the data chunk, Write fills the output buffer, and Close fixes the chunk sizes.
 */
#include "framework/WaveFile.h"

#include "platform/win32/module.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kFact = mmioFOURCC('f', 'a', 'c', 't');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

}  // namespace

CWaveFile::CWaveFile() = default;

CWaveFile::~CWaveFile()
{
    Close();
    DropFormat();
}

void CWaveFile::DropFormat()
{
    // A format handed in by OpenFromMemory belongs to the caller.
    m_ownedFormat.reset();
    m_pwfx = nullptr;
}

HRESULT CWaveFile::Open(LPCSTR fileName, const WAVEFORMATEX* format, DWORD mode)
{
    if (m_hmmio)
        Close();
    // All reading state from a previous open is cleared first, so a failed open leaves no stale
    // memory pointers or sizes.
    m_dwFlags = mode;
    m_bIsReadingFromMemory = FALSE;
    m_pbData = m_pbDataCur = nullptr;
    m_ulDataSize = 0;
    m_dwSize = 0;

    if (m_dwFlags == WAVEFILE_READ) {
        if (!fileName)
            return E_INVALIDARG;
        DropFormat();

        m_hmmio = mmioOpenA(fileName, nullptr, MMIO_ALLOCBUF | MMIO_READ);
        if (!m_hmmio) {
            // Not a file: a WAVE (or WAV) resource of the program, read as a memory file.
            HRSRC resource = FindResourceA(nullptr, fileName, "WAVE");
            if (!resource)
                resource = FindResourceA(nullptr, fileName, "WAV");
            if (!resource)
                return E_FAIL;
            HGLOBAL data = LoadResource(nullptr, resource);
            if (!data)
                return E_FAIL;
            const DWORD size = SizeofResource(nullptr, resource);
            // A size of zero, or one too large to store as the memory file's LONG buffer length,
            // is refused.
            if (size == 0 || size > 0x7FFFFFFFu)
                return E_FAIL;
            const void* bytes = LockResource(data);
            if (!bytes)
                return E_FAIL;
            // The resource bytes are copied into m_pResourceBuffer, which the memory file reads
            // and which must stay alive until the handle closes; Close and every failure path free
            // it.
            m_pResourceBuffer.reset(new (std::nothrow) CHAR[size]);
            if (!m_pResourceBuffer)
                return E_OUTOFMEMORY;
            std::memcpy(m_pResourceBuffer.get(), bytes, size);

            MMIOINFO memoryInfo{};
            memoryInfo.fccIOProc = FOURCC_MEM;
            memoryInfo.cchBuffer = static_cast<LONG>(size);
            memoryInfo.pchBuffer = m_pResourceBuffer.get();
            m_hmmio = mmioOpenA(nullptr, &memoryInfo, MMIO_ALLOCBUF | MMIO_READ);
            if (!m_hmmio) {
                m_pResourceBuffer.reset();
                return E_FAIL;
            }
        }

        // A failed header releases the handle and the resource copy; no format is set, because
        // ReadHeader sets one only on success.
        const HRESULT hr = ReadHeader();
        if (FAILED(hr)) {
            mmioClose(m_hmmio, 0);
            m_hmmio = nullptr;
            m_pResourceBuffer.reset();
            return hr;
        }
        // Rewind finds the data chunk and fills m_ck; only after that can its bounds be checked
        // and its size recorded in m_dwSize. A failed Rewind is returned with the handle left
        // open.
        HRESULT result = Rewind();
        if (SUCCEEDED(result)) {
            result = CheckDataInsideFile();
            if (FAILED(result)) {
                mmioClose(m_hmmio, 0);
                m_hmmio = nullptr;
                m_pResourceBuffer.reset();
                DropFormat();
                return result;
            }
            m_dwSize = m_ck.cksize;
        }
        return result;
    }

    if (!fileName || !format)
        return E_INVALIDARG;
    m_hmmio = mmioOpenA(fileName, nullptr, MMIO_ALLOCBUF | MMIO_READWRITE | MMIO_CREATE);
    if (!m_hmmio)
        return E_FAIL;
    const HRESULT hr = WriteHeader(format);
    if (FAILED(hr)) {
        mmioClose(m_hmmio, 0);
        m_hmmio = nullptr;
        return hr;
    }
    return Rewind();
}

HRESULT CWaveFile::OpenFromMemory(BYTE* data, ULONG dataSize, WAVEFORMATEX* format, DWORD mode)
{
    if (m_hmmio)
        Close();
    DropFormat();
    m_pwfx = format;
    // The caller's pointers are stored even for a write mode, which then returns E_NOTIMPL.
    m_ulDataSize = dataSize;
    m_pbData = data;
    m_pbDataCur = data;
    m_bIsReadingFromMemory = TRUE;
    m_dwSize = 0;
    m_dwFlags = mode;
    if (mode != WAVEFILE_READ)
        return E_NOTIMPL;
    return S_OK;
}

// The data chunk as found by Rewind must lie inside the file.
HRESULT CWaveFile::CheckDataInsideFile()
{
    const LONG end = mmioSeek(m_hmmio, 0, SEEK_END);
    if (end < 0)
        return E_FAIL;
    // The sum is done in 64 bits so a huge size cannot wrap: data at offset 44 with a size of 1000
    // in a 500-byte file is refused. The seek back leaves the file positioned at the first sample.
    if (static_cast<std::int64_t>(m_ck.dwDataOffset) + m_ck.cksize > end)
        return E_FAIL;
    if (mmioSeek(m_hmmio, static_cast<LONG>(m_ck.dwDataOffset), SEEK_SET) < 0)
        return E_FAIL;
    return S_OK;
}

HRESULT CWaveFile::ReadHeader()
{
    if (!m_hmmio)
        return CO_E_NOTINITIALIZED;
    if (mmioDescend(m_hmmio, &m_ckRiff, nullptr, 0) != MMSYSERR_NOERROR)
        return E_FAIL;
    if (m_ckRiff.ckid != FOURCC_RIFF || m_ckRiff.fccType != kWave)
        return E_FAIL;

    MMCKINFO ckIn{};
    ckIn.ckid = kFmt;
    if (mmioDescend(m_hmmio, &ckIn, &m_ckRiff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return E_FAIL;
    // A fmt chunk must hold at least the 16 bytes of PCMWAVEFORMAT, which are read whole.
    if (ckIn.cksize < sizeof(PCMWAVEFORMAT))
        return E_FAIL;

    PCMWAVEFORMAT pcm{};
    if (mmioRead(m_hmmio, reinterpret_cast<HPSTR>(&pcm), sizeof(pcm)) != static_cast<LONG>(sizeof(pcm)))
        return E_FAIL;

    WORD extraBytes = 0;
    if (pcm.wf.wFormatTag != WAVE_FORMAT_PCM && ckIn.cksize >= sizeof(WAVEFORMATEX)) {
        // A 16-byte chunk of another format has no extra-size field to read.
        if (mmioRead(m_hmmio, reinterpret_cast<HPSTR>(&extraBytes), sizeof(extraBytes)) != sizeof(extraBytes))
            return E_FAIL;
        // The extra bytes must fit inside the chunk after the 18-byte WAVEFORMATEX: an 18-byte
        // chunk allows 0 and a 50-byte chunk allows up to 32.
        if (extraBytes > ckIn.cksize - sizeof(WAVEFORMATEX))
            return E_FAIL;
    }

    // The block is a WAVEFORMATEX followed by the extra bytes; PCM, or a 16-byte chunk of another
    // format, gets a cbSize of 0.
    std::unique_ptr<BYTE[]> storage(new (std::nothrow) BYTE[sizeof(WAVEFORMATEX) + extraBytes]);
    if (!storage)
        return E_FAIL;
    auto* format = reinterpret_cast<WAVEFORMATEX*>(storage.get());
    std::memcpy(format, &pcm, sizeof(pcm));
    format->cbSize = extraBytes;
    if (extraBytes > 0 &&
        mmioRead(m_hmmio, reinterpret_cast<HPSTR>(storage.get() + sizeof(WAVEFORMATEX)), extraBytes) != extraBytes)
        return E_FAIL;

    if (mmioAscend(m_hmmio, &ckIn, 0) != MMSYSERR_NOERROR)
        return E_FAIL;

    // Ownership moves to m_ownedFormat only after every read has succeeded, so a failure frees the
    // block and sets no format.
    m_ownedFormat = std::move(storage);
    m_pwfx = format;
    return S_OK;
}

HRESULT CWaveFile::WriteHeader(const WAVEFORMATEX* format)
{
    m_ckRiff.fccType = kWave;
    m_ckRiff.cksize = 0;
    // With MMIO_CREATERIFF, mmio sets the chunk id; the zero size is corrected when Close ascends
    // out of the chunk.
    if (mmioCreateChunk(m_hmmio, &m_ckRiff, MMIO_CREATERIFF) != MMSYSERR_NOERROR)
        return E_FAIL;

    m_ck.ckid = kFmt;
    m_ck.cksize = sizeof(PCMWAVEFORMAT);
    if (mmioCreateChunk(m_hmmio, &m_ck, 0) != MMSYSERR_NOERROR)
        return E_FAIL;
    // PCM writes only the 16-byte PCMWAVEFORMAT; other formats write a WAVEFORMATEX and their
    // cbSize extra bytes, and ascending sets the chunk size to what was actually written.
    const LONG formatBytes = format->wFormatTag == WAVE_FORMAT_PCM
                                 ? static_cast<LONG>(sizeof(PCMWAVEFORMAT))
                                 : static_cast<LONG>(sizeof(WAVEFORMATEX) + format->cbSize);
    if (mmioWrite(m_hmmio, reinterpret_cast<const char*>(format), formatBytes) != formatBytes)
        return E_FAIL;
    if (mmioAscend(m_hmmio, &m_ck, 0) != MMSYSERR_NOERROR)
        return E_FAIL;

    MMCKINFO fact{};
    fact.ckid = kFact;
    fact.cksize = 0;
    if (mmioCreateChunk(m_hmmio, &fact, 0) != MMSYSERR_NOERROR)
        return E_FAIL;
    const DWORD factValue = 0xFFFFFFFFu;
    if (mmioWrite(m_hmmio, reinterpret_cast<const char*>(&factValue), sizeof(factValue)) != sizeof(factValue))
        return E_FAIL;
    if (mmioAscend(m_hmmio, &fact, 0) != MMSYSERR_NOERROR)
        return E_FAIL;
    return S_OK;
}

HRESULT CWaveFile::Rewind()
{
    if (m_bIsReadingFromMemory) {
        m_pbDataCur = m_pbData;
        return S_OK;
    }
    if (!m_hmmio)
        return CO_E_NOTINITIALIZED;
    if (m_dwFlags == WAVEFILE_READ) {
        // The search for data starts just past the WAVE type that follows the RIFF header, so each
        // Rewind finds the data chunk from the top and resets m_ck's size to the full chunk.
        if (mmioSeek(m_hmmio, static_cast<LONG>(m_ckRiff.dwDataOffset + sizeof(FOURCC)), SEEK_SET) == -1)
            return E_FAIL;
        m_ck.ckid = kData;
        if (mmioDescend(m_hmmio, &m_ck, &m_ckRiff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
            return E_FAIL;
        return S_OK;
    }
    // In write mode a data chunk is opened here, and mmio's buffer state is copied into
    // m_mmioinfoOut, which Write then fills directly.
    m_ck.ckid = kData;
    m_ck.cksize = 0;
    if (mmioCreateChunk(m_hmmio, &m_ck, 0) != MMSYSERR_NOERROR)
        return E_FAIL;
    if (mmioGetInfo(m_hmmio, &m_mmioinfoOut, 0) != MMSYSERR_NOERROR)
        return E_FAIL;
    return S_OK;
}

HRESULT CWaveFile::Read(BYTE* buffer, DWORD sizeToRead, DWORD* sizeRead)
{
    if (m_bIsReadingFromMemory) {
        if (!m_pbDataCur)
            return CO_E_NOTINITIALIZED;
        if (sizeRead)
            *sizeRead = 0;
        // For example, 100 bytes with the cursor at 90 and 32 requested gives 10; at the end the
        // count is 0 and S_OK is still returned.
        const ULONG left = m_ulDataSize - static_cast<ULONG>(m_pbDataCur - m_pbData);
        const DWORD count = std::min<DWORD>(sizeToRead, left);
        if (count > 0 && !buffer)
            return E_INVALIDARG;
        if (count > 0)
            std::memcpy(buffer, m_pbDataCur, count);
        m_pbDataCur += count;
        if (sizeRead)
            *sizeRead = count;
        return S_OK;
    }

    if (!m_hmmio)
        return CO_E_NOTINITIALIZED;
    if (!buffer || !sizeRead)
        return E_INVALIDARG;
    *sizeRead = 0;

    MMIOINFO in{};
    if (mmioGetInfo(m_hmmio, &in, 0) != MMSYSERR_NOERROR)
        return E_FAIL;
    // The request is clamped to what is left of the data chunk: with 1000 bytes left and 4096
    // requested, 1000 are copied and later reads give 0, which CStreamingSound treats as the end.
    DWORD count = std::min<DWORD>(sizeToRead, m_ck.cksize);
    m_ck.cksize -= count;

    DWORD done = 0;
    while (done < count) {
        // When mmio's buffer is used up, mmioAdvance refills it; if no new bytes arrive after
        // that, the file ended early.
        if (in.pchNext == in.pchEndRead) {
            if (mmioAdvance(m_hmmio, &in, MMIO_READ) != MMSYSERR_NOERROR)
                return E_FAIL;
            if (in.pchNext == in.pchEndRead)
                return E_FAIL;
        }
        const DWORD n = std::min<DWORD>(count - done, static_cast<DWORD>(in.pchEndRead - in.pchNext));
        std::memcpy(buffer + done, in.pchNext, n);
        in.pchNext += n;
        done += n;
    }
    // mmioSetInfo hands the advanced read position back to mmio so the next Read continues from
    // it.
    if (mmioSetInfo(m_hmmio, &in, 0) != MMSYSERR_NOERROR)
        return E_FAIL;
    *sizeRead = count;
    return S_OK;
}

HRESULT CWaveFile::Write(UINT sizeToWrite, const BYTE* data, UINT* sizeWritten)
{
    if (m_bIsReadingFromMemory)
        return E_NOTIMPL;
    if (!data || !sizeWritten)
        return E_INVALIDARG;
    // Only a wave opened for writing has an output buffer.
    if (!m_hmmio || m_dwFlags == WAVEFILE_READ)
        return CO_E_NOTINITIALIZED;
    *sizeWritten = 0;
    while (*sizeWritten < sizeToWrite) {
        // A full output buffer is marked dirty so that mmioAdvance writes it out before giving
        // fresh room.
        if (m_mmioinfoOut.pchNext == m_mmioinfoOut.pchEndWrite) {
            m_mmioinfoOut.dwFlags |= MMIO_DIRTY;
            if (mmioAdvance(m_hmmio, &m_mmioinfoOut, MMIO_WRITE) != MMSYSERR_NOERROR)
                return E_FAIL;
            if (m_mmioinfoOut.pchNext == m_mmioinfoOut.pchEndWrite)
                return E_FAIL;
        }
        const UINT n = std::min<UINT>(sizeToWrite - *sizeWritten,
                                      static_cast<UINT>(m_mmioinfoOut.pchEndWrite - m_mmioinfoOut.pchNext));
        std::memcpy(m_mmioinfoOut.pchNext, data + *sizeWritten, n);
        m_mmioinfoOut.pchNext += n;
        *sizeWritten += n;
    }
    return S_OK;
}

HRESULT CWaveFile::Close()
{
    // Reading handles, including memory waves opened for reading, only need to be closed; the
    // resource copy is freed with them.
    if (m_dwFlags == WAVEFILE_READ) {
        if (m_hmmio)
            mmioClose(m_hmmio, 0);
        m_hmmio = nullptr;
        m_pResourceBuffer.reset();
        return S_OK;
    }
    if (m_bIsReadingFromMemory)
        return S_OK;
    if (!m_hmmio)
        return CO_E_NOTINITIALIZED;

    // The handle is closed whatever step fails.
    HRESULT hr = S_OK;
    // Flushing the last buffer and ascending out of data and then RIFF fixes both chunk sizes; the
    // file is then reread from the top to find fact and set its value to 0.
    m_mmioinfoOut.dwFlags |= MMIO_DIRTY;
    if (mmioSetInfo(m_hmmio, &m_mmioinfoOut, 0) != MMSYSERR_NOERROR)
        hr = E_FAIL;
    if (SUCCEEDED(hr) && mmioAscend(m_hmmio, &m_ck, 0) != MMSYSERR_NOERROR)
        hr = E_FAIL;
    if (SUCCEEDED(hr) && mmioAscend(m_hmmio, &m_ckRiff, 0) != MMSYSERR_NOERROR)
        hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        mmioSeek(m_hmmio, 0, SEEK_SET);
        if (mmioDescend(m_hmmio, &m_ckRiff, nullptr, 0) != MMSYSERR_NOERROR)
            hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        m_ck.ckid = kFact;
        if (mmioDescend(m_hmmio, &m_ck, &m_ckRiff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR) {
            const DWORD samples = 0;
            mmioWrite(m_hmmio, reinterpret_cast<const char*>(&samples), sizeof(samples));
            mmioAscend(m_hmmio, &m_ck, 0);
        }
        if (mmioAscend(m_hmmio, &m_ckRiff, 0) != MMSYSERR_NOERROR)
            hr = E_FAIL;
    }
    if (mmioClose(m_hmmio, 0) != MMSYSERR_NOERROR && SUCCEEDED(hr))
        hr = E_FAIL;
    m_hmmio = nullptr;
    return hr;
}
