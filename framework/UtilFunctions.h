// General helpers: the media folder of an installed SDK from the registry,
// a media-file finder, registry values (strings, booleans, GUIDs), text
// conversions between the program's 8-bit text, ANSI (Windows-1252) and
// wide UTF-16 text, a debug trace and the text form of GUIDs.
//
// - Fixed buffers are never overrun: a registry path that would not fit
//   260 characters with "\Media\" gives the empty string; a trace line is
//   cut at 255 characters; FindMediaFile writes at most `outputSize`
//   characters (MAX_PATH unless told) and skips candidates that do not fit.
// - A destination size of -1 in the conversions means "as long as the
//   source, terminator included": the caller guarantees that room.
#pragma once

#include "platform/registry/registry.h"
#include "platform/win32/base.h"
#include "platform/win32/textconv.h"

#include <cstddef>

// Never null; the text lives until the next call.
const char* GetSdkMediaPath();

// E_INVALIDARG for null pointers (output untouched), E_FAIL when no full
// path can be formed (output untouched) or when the file is found nowhere
// (output = the given name, or "" when even that does not fit).
HRESULT FindMediaFile(char* output, const char* fileName, std::size_t outputSize = MAX_PATH);

HRESULT WriteStringRegKey(HKEY key, const char* valueName, const char* value);
HRESULT ReadBoolRegKey(HKEY key, const char* valueName, BOOL* value, BOOL defaultValue);
HRESULT WriteBoolRegKey(HKEY key, const char* valueName, BOOL value);
HRESULT ReadGuidRegKey(HKEY key, const char* valueName, GUID* value, const GUID& defaultValue);
HRESULT WriteGuidRegKey(HKEY key, const char* valueName, const GUID& value);

void ConvertAnsiToWide(WCHAR* destination, const char* source, int destinationChars);
void ConvertWideToAnsi(char* destination, const WCHAR* source, int destinationBytes);
void ConvertTextToAnsi(char* destination, const char* source, int destinationChars);
void ConvertAnsiToText(char* destination, const char* source, int destinationChars);
void ConvertTextToWide(WCHAR* destination, const char* source, int destinationChars);
void ConvertWideToText(char* destination, const WCHAR* source, int destinationChars);

// Sends "file(line): ", the message, "(hr=XXXXXXXX)\n" when hr is not 0 and
// "\n" to the debugger output; returns hr.
HRESULT DebugTrace(const char* sourceFile, INT line, HRESULT hr, const char* message);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": true when all 11 fields were
// read, else the GUID becomes all zeros.
BOOL GuidFromString(const char* text, GUID* guid);
// Writes 38 characters and the terminator; `output` holds at least 39.
void GuidToString(const GUID* guid, char* output);
