/*
 * Finds members by name and walks a packed data block with bounds checks. Each read first checks
 * the bytes left, then copies and moves the position, so a failed read leaves both the output and
 * the position unchanged.
 */
#include "platform/xfile/XObject.h"

const XMemberSpan* XObject::FindMember(std::string_view memberName) const
{
    for (const XMemberSpan& span : members) {
        if (span.name == memberName)
            return &span;
    }
    // This second pass runs only when no exact spelling matched, so an exact match wins over a
    // case-insensitive one that was declared earlier.
    for (const XMemberSpan& span : members) {
        if (EqualsNoCase(span.name, memberName))
            return &span;
    }
    return nullptr;
}

bool XDataReader::ReadRaw(void* out, size_t bytes)
{
    if (Remaining() < bytes)
        return false;
    std::memcpy(out, m_data + m_pos, bytes);
    m_pos += bytes;
    return true;
}

bool XDataReader::ReadFloats(float* values, size_t count)
{
    if (!Has(count, sizeof(float)))
        return false;
    std::memcpy(values, m_data + m_pos, count * sizeof(float));
    m_pos += count * sizeof(float);
    return true;
}

bool XDataReader::Skip(size_t bytes)
{
    if (Remaining() < bytes)
        return false;
    m_pos += bytes;
    return true;
}

bool XDataReader::Has(size_t count, size_t itemSize) const
{
    if (itemSize == 0)
        return true;
    return count <= Remaining() / itemSize;
}
