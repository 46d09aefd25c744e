/*
 * Answers test queries by scanning calls in order and matching names exactly. The pointers that
 * Last and All return point into calls, so they become invalid once calls grows or Clear runs.
 */
#include "platform/d3d8/common/CallLog.h"

namespace d3d {

std::size_t CallLog::Count(std::string_view name) const
{
    std::size_t n = 0;
    for (const RecordedCall& c : calls)
        n += c.name == name;
    return n;
}

const RecordedCall* CallLog::Last(std::string_view name) const
{
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

std::vector<const RecordedCall*> CallLog::All(std::string_view name) const
{
    std::vector<const RecordedCall*> out;
    for (const RecordedCall& c : calls)
        if (c.name == name)
            out.push_back(&c);
    return out;
}

std::vector<std::string> CallLog::Names() const
{
    std::vector<std::string> out;
    out.reserve(calls.size());
    for (const RecordedCall& c : calls)
        out.push_back(c.name);
    return out;
}

} // namespace d3d
