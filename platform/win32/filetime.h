// FILETIME: a 64-bit count of 100-nanosecond intervals since 1601-01-01 00:00
// UTC, stored as two 32-bit words, and its conversions to and from Unix time.
#pragma once

#include "platform/win32/base.h"

#include <cstdint>

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr std::int64_t FILETIME_UNIX_EPOCH = 116444736000000000LL;

inline std::uint64_t FileTimeToU64(const FILETIME& ft)
{
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

inline FILETIME U64ToFileTime(std::uint64_t value)
{
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

static_assert(sizeof(FILETIME) == 8);
