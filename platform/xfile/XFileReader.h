// Reads .x files: header "xof 0302"/"0303", formats "txt ", "bin ", "tzip",
// "bzip", float size "0032"/"0064". Everything read from the file is checked
// against the bytes present; a bad file fails with a DXFILEERR_* code.
//
// Text quirks accepted: ',' and ';' anywhere between values, comments '//'
// and '#', quoted strings (\\ and \" unescaped), names with '-' and '.',
// keywords and template names in any case.
// Objects whose template is unknown are skipped with everything inside them.
#pragma once

#include "platform/xfile/XFileDocument.h"

#include <string_view>
#include <vector>

// Limits for hostile input.
constexpr size_t kMaxXFileBytes = 256u << 20;   // file size and inflated size
constexpr int kMaxXObjectDepth = 256;           // nested data objects
constexpr int kMaxXTemplateNesting = 32;        // templates inside templates
constexpr size_t kMaxXArrayDimensions = 8;

// The standard templates and the skin templates (xtemplates.h), as every
// IDirectXFile starts with them.
const XTemplateSet& StandardXTemplates();

// Reads a whole file against the known templates. Fails when the header, the
// compression, or anything before the first data object is bad; a later
// fault is kept in out.error with the objects read before it.
HRESULT ReadXFile(const BYTE* data, size_t size, const XTemplateSet& known, XFileDocument& out);

// Adds the templates declared in a .x file block to `set` (all or nothing);
// data objects in the block are ignored.
HRESULT ReadXTemplates(const BYTE* data, size_t size, XTemplateSet& set);

// The file at a game path, whole. DXFILEERR_FILENOTFOUND when it cannot be
// opened, DXFILEERR_BADFILE when it cannot be read or exceeds kMaxXFileBytes.
HRESULT LoadXFileBytes(std::string_view gamePath, std::vector<BYTE>& out);

// Inflates the MSZIP body that follows the 16-byte header of a compressed
// file: u32 inflated size (header included), then blocks of u16 inflated size,
// u16 compressed size (signature included), "CK" and raw deflate data that may
// refer back to the previous 32 KiB of output.
HRESULT InflateXFileBody(const BYTE* body, size_t size, std::vector<BYTE>& out);
