// Multimedia file I/O (mmio): buffered RIFF file access on files and on
// blocks of memory, and the wave format records.
//
// - Files are opened by game path (platform/win32/path.h). A memory file is
//   opened with fccIOProc = FOURCC_MEM and the memory in pchBuffer/cchBuffer;
//   the whole block is its data. With pchBuffer null and MMIO_ALLOCBUF the
//   block is allocated here and, when adwInfo[0] > 0, grows by that many
//   bytes whenever a write reaches its end.
// - Buffered files (MMIO_ALLOCBUF, 8 KiB unless cchBuffer says otherwise)
//   allow direct access to the I/O buffer through mmioGetInfo, mmioAdvance
//   and mmioSetInfo, as on Windows: read between pchNext and pchEndRead,
//   write between pchNext and pchEndWrite and set MMIO_DIRTY.
// - mmioDescend never reads past the end of the data; chunk sizes that
//   reach beyond the parent chunk or the file simply end the search.
//   Positions are 32-bit signed, as the calls report them.
#pragma once

#include "platform/win32/base.h"

using FOURCC = DWORD;
using HPSTR = char*;

struct HMMIO__;
using HMMIO = HMMIO__*;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d)
{
    return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
constexpr FOURCC FOURCC_DOS = mmioFOURCC('D', 'O', 'S', ' ');
constexpr FOURCC FOURCC_MEM = mmioFOURCC('M', 'E', 'M', ' ');

// Open flags.
constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_RWMODE = 0x00000003;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;
constexpr DWORD MMIO_DIRTY = 0x10000000;
// Descend, ascend, create-chunk and flush flags.
constexpr UINT MMIO_FINDCHUNK = 0x0010;
constexpr UINT MMIO_FINDRIFF = 0x0020;
constexpr UINT MMIO_FINDLIST = 0x0040;
constexpr UINT MMIO_CREATERIFF = 0x0020;
constexpr UINT MMIO_CREATELIST = 0x0040;
constexpr UINT MMIO_EMPTYBUF = 0x0010;

using MMRESULT = UINT;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MMIOERR_FILENOTFOUND = 257;
constexpr MMRESULT MMIOERR_OUTOFMEMORY = 258;
constexpr MMRESULT MMIOERR_CANNOTOPEN = 259;
constexpr MMRESULT MMIOERR_CANNOTCLOSE = 260;
constexpr MMRESULT MMIOERR_CANNOTREAD = 261;
constexpr MMRESULT MMIOERR_CANNOTWRITE = 262;
constexpr MMRESULT MMIOERR_CANNOTSEEK = 263;
constexpr MMRESULT MMIOERR_CANNOTEXPAND = 264;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;
constexpr MMRESULT MMIOERR_UNBUFFERED = 266;

#ifndef SEEK_SET
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#endif

struct MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc;
    void* pIOProc;          // custom I/O procedures are not supported
    UINT wErrorRet;
    HANDLE htask;
    LONG cchBuffer;
    HPSTR pchBuffer;
    HPSTR pchNext;
    HPSTR pchEndRead;
    HPSTR pchEndWrite;
    LONG lBufOffset;        // file offset of pchBuffer
    LONG lDiskOffset;
    DWORD adwInfo[3];       // memory files: adwInfo[0] = growth step
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
};
using LPMMIOINFO = MMIOINFO*;

struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;         // RIFF and LIST chunks only
    DWORD dwDataOffset;     // offset of the chunk's data (its form type for RIFF/LIST)
    DWORD dwFlags;          // MMIO_DIRTY: created here, size fixed by mmioAscend
};
using LPMMCKINFO = MMCKINFO*;

// Null on failure; info->wErrorRet (when info is given) tells why.
HMMIO mmioOpenA(LPCSTR fileName, LPMMIOINFO info, DWORD flags);
MMRESULT mmioClose(HMMIO mmio, UINT flags);
// Bytes read or written, -1 on failure.
LONG mmioRead(HMMIO mmio, HPSTR buffer, LONG count);
LONG mmioWrite(HMMIO mmio, const char* buffer, LONG count);
// The new position, -1 on failure.
LONG mmioSeek(HMMIO mmio, LONG offset, int origin);
MMRESULT mmioDescend(HMMIO mmio, LPMMCKINFO ck, const MMCKINFO* parent, UINT flags);
MMRESULT mmioAscend(HMMIO mmio, LPMMCKINFO ck, UINT flags);
MMRESULT mmioCreateChunk(HMMIO mmio, LPMMCKINFO ck, UINT flags);
MMRESULT mmioGetInfo(HMMIO mmio, LPMMIOINFO info, UINT flags);
MMRESULT mmioSetInfo(HMMIO mmio, const MMIOINFO* info, UINT flags);
// flags MMIO_READ fills the buffer from the file; MMIO_WRITE writes it.
MMRESULT mmioAdvance(HMMIO mmio, LPMMIOINFO info, UINT flags);
MMRESULT mmioFlush(HMMIO mmio, UINT flags);

#define mmioOpen mmioOpenA

// ---- Wave format records (packed as on Windows) ----
constexpr WORD WAVE_FORMAT_PCM = 1;

#pragma pack(push, 2)
struct WAVEFORMAT {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
};
struct PCMWAVEFORMAT {
    WAVEFORMAT wf;
    WORD wBitsPerSample;
};
// cbSize extra bytes follow the record for formats other than PCM.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

static_assert(sizeof(WAVEFORMAT) == 14);
static_assert(sizeof(PCMWAVEFORMAT) == 16);
static_assert(sizeof(WAVEFORMATEX) == 18);
