// One data object of a .x file: its template, name and id, its members packed
// as IDirectXFileData::GetData hands them out (see dxfile.h for the layout),
// and its children in file order: nested data objects and data references.
#pragma once

#include "platform/xfile/XTemplate.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class XObject;

// A child: a nested object, or a reference ({ name } or { <guid> }) with the
// object it resolves to (null when nothing in the file matches).
struct XChild {
    std::unique_ptr<XObject> object;
    std::string referenceName;
    GUID referenceId = GUID_NULL;
    XObject* target = nullptr;

    bool IsReference() const { return !object; }
};

// Where one top-level member of the template lies in the data block.
struct XMemberSpan {
    std::string name;
    size_t offset = 0;
    size_t size = 0;
};

class XObject {
public:
    const XTemplate* type = nullptr; // owned by the document's template set
    std::string name;                // empty: unnamed
    GUID id = GUID_NULL;
    std::vector<BYTE> data;
    std::vector<XMemberSpan> members;
    std::vector<std::unique_ptr<char[]>> strings; // what the STRING members point to
    std::vector<XChild> children;

    const GUID& TypeGuid() const { return type ? type->guid : GUID_NULL; }
    bool IsType(const GUID& guid) const { return TypeGuid() == guid; }
    // The named member (exact spelling first, then any case); null when none.
    const XMemberSpan* FindMember(std::string_view memberName) const;
};

// Bounds-checked walk through a packed data block. Every Read fails (returns
// false, leaves the output alone) when the block has too few bytes left.
class XDataReader {
public:
    XDataReader(const void* data, size_t size)
        : m_data(static_cast<const BYTE*>(data)), m_size(data ? size : 0)
    {
    }

    bool ReadByte(BYTE& value) { return ReadRaw(&value, sizeof value); }
    bool ReadWord(WORD& value) { return ReadRaw(&value, sizeof value); }
    bool ReadDword(DWORD& value) { return ReadRaw(&value, sizeof value); }
    bool ReadFloat(float& value) { return ReadRaw(&value, sizeof value); }
    bool ReadFloats(float* values, size_t count);
    bool ReadDouble(double& value) { return ReadRaw(&value, sizeof value); }
    bool ReadString(const char*& value) { return ReadRaw(&value, sizeof value); }
    bool Skip(size_t bytes);
    // True when `count` items of `itemSize` bytes are left (no overflow).
    bool Has(size_t count, size_t itemSize) const;

    size_t Remaining() const { return m_size - m_pos; }
    size_t Position() const { return m_pos; }

private:
    bool ReadRaw(void* out, size_t bytes);

    const BYTE* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
