/*
 * Finds media files by trying the full path, then the bare file name, then a folder read from the
 * registry. It also reads and writes string, DWORD boolean and binary GUID registry values. The
 * text conversions bound each copy by the given size and put a terminator in the last slot, and
 * GUIDs are converted to and from their braced hexadecimal text.
 */
#include "framework/UtilFunctions.h"

#include "platform/win32/debugout.h"
#include "platform/win32/fullpath.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kFullPathChars = 1024;
constexpr size_t kTraceChars = 256;
constexpr const char* kMediaSuffix = "\\Media\\";

// Shared by every call to GetSdkMediaPath, so the path it returns is overwritten by the next call.
char s_mediaPath[MAX_PATH];
const char s_empty[] = "";

// Copies `text` when it fits `size` characters with its terminator.
bool CopyIfFits(char* output, std::size_t size, const char* text)
{
    const std::size_t length = std::strlen(text);
    // The terminator counts: text of length 5 needs a size of 6, and when it does not fit nothing
    // is written.
    if (length + 1 > size)
        return false;
    std::memcpy(output, text, length + 1);
    return true;
}

}  // namespace

const char* GetSdkMediaPath()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX SDK", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return s_empty;
    DWORD type = 0;
    DWORD size = sizeof(s_mediaPath);
    const LSTATUS status =
        RegQueryValueExA(key, "DX81SDK Samples Path", nullptr, &type, reinterpret_cast<BYTE*>(s_mediaPath), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return s_empty;
    // The value may lack its terminator; with the suffix it must fit the buffer.
    const void* end = std::memchr(s_mediaPath, 0, size);
    if (!end) {
        // A value that fills all 260 bytes with no terminator leaves no room to add one, so the
        // path is given up; a shorter value is terminated at byte `size`.
        if (size >= sizeof(s_mediaPath))
            return s_empty;
        s_mediaPath[size] = '\0';
    }
    if (std::strlen(s_mediaPath) + std::strlen(kMediaSuffix) + 1 > sizeof(s_mediaPath))
        return s_empty;
    std::strcat(s_mediaPath, kMediaSuffix);
    return s_mediaPath;
}

HRESULT FindMediaFile(char* output, const char* fileName, std::size_t outputSize)
{
    if (!output || !fileName)
        return E_INVALIDARG;
    char fullPath[kFullPathChars];
    char* filePart = nullptr;
    // A length of zero means failure, and a length of 1024 or more means the full path did not
    // fit, so both cases end here.
    const DWORD length = GetFullPathNameA(fileName, kFullPathChars, fullPath, &filePart);
    if (length == 0 || length >= kFullPathChars)
        return E_FAIL;
    // For a full path ending in \sounds\a.wav, filePart points at a.wav inside fullPath; when the
    // path has no file part it is null and the empty name is tried.
    const char* namePart = filePart ? filePart : "";

    // Candidates are tried in order: the full path, then the bare name, then the media folder
    // joined with the bare name. Each must open for reading and fit outputSize, or the next one is
    // tried.
    if (GameFileOpensForReading(fullPath) && CopyIfFits(output, outputSize, fullPath))
        return S_OK;
    if (GameFileOpensForReading(namePart) && CopyIfFits(output, outputSize, namePart))
        return S_OK;

    char mediaPath[kFullPathChars];
    const int formed = std::snprintf(mediaPath, sizeof(mediaPath), "%s%s", GetSdkMediaPath(), namePart);
    // snprintf reports the length it wanted, so a result at or above the buffer size means the
    // joined path was cut off and is not tried.
    if (formed > 0 && static_cast<size_t>(formed) < sizeof(mediaPath) && GameFileOpensForReading(mediaPath) &&
        CopyIfFits(output, outputSize, mediaPath))
        return S_OK;

    // The given name is left in output as a fallback, or an empty string when it does not fit;
    // E_FAIL is returned either way.
    if (!CopyIfFits(output, outputSize, fileName) && outputSize > 0)
        output[0] = '\0';
    return E_FAIL;
}

HRESULT WriteStringRegKey(HKEY key, const char* valueName, const char* value)
{
    if (!value)
        return E_FAIL;
    const auto size = static_cast<DWORD>(std::strlen(value) + 1);
    if (RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), size) != ERROR_SUCCESS)
        return E_FAIL;
    return S_OK;
}

HRESULT ReadBoolRegKey(HKEY key, const char* valueName, BOOL* value, BOOL defaultValue)
{
    // A null destination is a no-op that still reports success; a value that cannot be read gives
    // defaultValue.
    if (!value)
        return S_OK;
    // Read into a zeroed record so that a shorter stored value leaves no stale bytes.
    BOOL read = 0;
    DWORD type = 0;
    DWORD size = sizeof(read);
    if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS)
        read = defaultValue;
    *value = read;
    return S_OK;
}

HRESULT WriteBoolRegKey(HKEY key, const char* valueName, BOOL value)
{
    if (RegSetValueExA(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) !=
        ERROR_SUCCESS)
        return E_FAIL;
    return S_OK;
}

HRESULT ReadGuidRegKey(HKEY key, const char* valueName, GUID* value, const GUID& defaultValue)
{
    if (!value)
        return S_OK;
    GUID read{};
    DWORD type = 0;
    DWORD size = sizeof(read);
    if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS)
        read = defaultValue;
    *value = read;
    return S_OK;
}

HRESULT WriteGuidRegKey(HKEY key, const char* valueName, const GUID& value)
{
    if (RegSetValueExA(key, valueName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&value), sizeof(value)) !=
        ERROR_SUCCESS)
        return E_FAIL;
    return S_OK;
}

void ConvertAnsiToWide(WCHAR* destination, const char* source, int destinationChars)
{
    if (!destination || !source)
        return;
    // With -1 the destination is taken to hold the source and its terminator, for example 6
    // characters for a 5-character source.
    if (destinationChars == -1)
        destinationChars = lstrlenA(source) + 1;
    if (destinationChars <= 0)
        return;
    // At most destinationChars - 1 characters are converted, and then the last slot is set to 0,
    // so a size of 1 yields an empty string.
    if (destinationChars > 1)
        MultiByteToWideChar(CP_ACP, 0, source, -1, destination, destinationChars - 1);
    destination[destinationChars - 1] = 0;
}

void ConvertWideToAnsi(char* destination, const WCHAR* source, int destinationBytes)
{
    if (!destination || !source)
        return;
    if (destinationBytes == -1)
        destinationBytes = lstrlenW(source) + 1;
    if (destinationBytes <= 0)
        return;
    if (destinationBytes > 1)
        WideCharToMultiByte(CP_ACP, 0, source, -1, destination, destinationBytes - 1, nullptr, nullptr);
    destination[destinationBytes - 1] = 0;
}

void ConvertTextToAnsi(char* destination, const char* source, int destinationChars)
{
    if (!destination || !source || destinationChars == 0)
        return;
    if (destinationChars == -1) {
        std::strcpy(destination, source);
        return;
    }
    if (destinationChars < 0)
        return;
    // strncpy leaves no terminator when the source is too long, so the last slot is set: with a
    // size of 4, hello becomes hel.
    std::strncpy(destination, source, static_cast<size_t>(destinationChars));
    destination[destinationChars - 1] = '\0';
}

void ConvertAnsiToText(char* destination, const char* source, int destinationChars)
{
    ConvertTextToAnsi(destination, source, destinationChars);
}

void ConvertTextToWide(WCHAR* destination, const char* source, int destinationChars)
{
    if (!destination || !source || destinationChars == 0)
        return;
    ConvertAnsiToWide(destination, source, destinationChars);
}

void ConvertWideToText(char* destination, const WCHAR* source, int destinationChars)
{
    if (!destination || !source || destinationChars == 0)
        return;
    ConvertWideToAnsi(destination, source, destinationChars);
}

HRESULT DebugTrace(const char* sourceFile, INT line, HRESULT hr, const char* message)
{
    char buffer[kTraceChars];
    std::snprintf(buffer, sizeof(buffer), "%s(%d): ", sourceFile ? sourceFile : "", static_cast<int>(line));
    OutputDebugStringA(buffer);
    OutputDebugStringA(message ? message : "");
    if (hr != 0) {
        std::snprintf(buffer, sizeof(buffer), "(hr=%08x)\n", static_cast<unsigned>(static_cast<DWORD>(hr)));
        OutputDebugStringA(buffer);
    }
    OutputDebugStringA("\n");
    return hr;
}

BOOL GuidFromString(const char* text, GUID* guid)
{
    if (!guid)
        return FALSE;
    unsigned int data1 = 0;
    unsigned int fields[10] = {};
    // sscanf must match all 11 fields; with null text the count is 0 and the GUID is zeroed.
    const int read = text ? std::sscanf(text, "{%8X-%4X-%4X-%2X%2X-%2X%2X%2X%2X%2X%2X}", &data1, &fields[0],
                                        &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &fields[6],
                                        &fields[7], &fields[8], &fields[9])
                          : 0;
    if (read != 11) {
        *guid = GUID{};
        return FALSE;
    }
    guid->Data1 = data1;
    guid->Data2 = static_cast<WORD>(fields[0]);
    guid->Data3 = static_cast<WORD>(fields[1]);
    for (int i = 0; i < 8; ++i)
        guid->Data4[i] = static_cast<BYTE>(fields[2 + i]);
    return TRUE;
}

void GuidToString(const GUID* guid, char* output)
{
    if (!guid || !output)
        return;
    // The braced form is 38 characters, so 39 bytes with the terminator; the zero-padded widths
    // keep that length for every GUID.
    std::snprintf(output, 39, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(guid->Data1),
                  guid->Data2, guid->Data3, guid->Data4[0], guid->Data4[1], guid->Data4[2], guid->Data4[3],
                  guid->Data4[4], guid->Data4[5], guid->Data4[6], guid->Data4[7]);
}
