// Windows base types as on 32-bit Windows, HRESULT codes, GUID and the
// reference-counted interface base shared by every stand-in interface.
// Never use `unsigned long` for a 32-bit field: it is 64-bit here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using FLOAT = float;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using INT64 = std::int64_t;
using UINT64 = std::uint64_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;

using VOID = void;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using PBYTE = BYTE*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPWORD = WORD*;
using PDWORD = DWORD*;

#ifndef TRUE
// Guarded so a header that already defined TRUE or FALSE keeps its own definition; both agree with
// BOOL's 1 and 0.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// Opaque handles.
struct HWND__;
// Each handle type is a pointer to its own incomplete struct, so passing an HDC where an HWND is
// wanted does not compile; HMODULE shares HINSTANCE's struct and mixes freely with it, while
// HANDLE is a bare void pointer.
struct HINSTANCE__;
struct HICON__;
struct HCURSOR__;
struct HMENU__;
struct HDC__;
struct HBITMAP__;
struct HFONT__;
struct HGDIOBJ__;
struct HBRUSH__;
struct HKEY__;
struct HMONITOR__;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE__*;
using HICON = HICON__*;
using HCURSOR = HCURSOR__*;
using HMENU = HMENU__*;
using HDC = HDC__*;
using HBITMAP = HBITMAP__*;
using HFONT = HFONT__*;
using HGDIOBJ = HGDIOBJ__*;
using HBRUSH = HBRUSH__*;
using HKEY = HKEY__*;
using HMONITOR = HMONITOR__*;
using HANDLE = void*;

// POINT, SIZE and RECT use LONG, which is 32 bits here even where long is 64, so every field is 4
// bytes.
struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPPOINT = POINT*;

// QuadPart shares storage with the LowPart/HighPart pair; which half LowPart overlays depends on
// the machine's byte order.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

// ---- HRESULT ----
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// Severity goes to bit 31, facility to bits 16 and up, code to the low bits; a severity of 1 sets
// the sign bit, so the result is negative and FAILED holds for it.
#define MAKE_HRESULT(sev, fac, code) \
    static_cast<HRESULT>((static_cast<DWORD>(sev) << 31) | (static_cast<DWORD>(fac) << 16) | static_cast<DWORD>(code))

constexpr HRESULT S_OK = 0;
// S_FALSE is not negative, so SUCCEEDED is true for it; a caller that must tell it from S_OK
// compares exactly.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// ---- GUID ----
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const GUID&;
using REFCLSID = const GUID&;
using LPGUID = GUID*;
using LPCGUID = const GUID*;

// Compares all 16 bytes with memcmp; the static_assert at the end confirms there is no padding
// that could hold stray bytes.
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }

constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// ---- COM-style interfaces ----
// AddRef/Release return the new count; an object deletes itself at zero.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Protected, so code holding an IUnknown pointer cannot delete it directly and must go through
    // Release.
    virtual ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

// Implements IUnknown's counting for an interface `Base`. The object starts
// with one reference, held by whoever created it.
template <class Base>
class RefCounted : public Base {
public:
    // Answers only IID_IUnknown; any other IID clears *object and gives E_NOINTERFACE, so a class
    // offering more interfaces must override this. A successful query adds a reference that the
    // caller must Release.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refCount; }
    ULONG Release() override
    {
        // The count is copied before delete this, so the returned value never reads the freed
        // object.
        const ULONG count = --m_refCount;
        if (count == 0)
            delete this;
        return count;
    }
    ULONG RefCount() const { return m_refCount; }

protected:
    RefCounted() = default;
    ~RefCounted() override = default;

private:
    // Starts at 1 for the creator's reference: a new object is deleted by one Release, with no
    // AddRef before it.
    ULONG m_refCount = 1;
};

#define SAFE_DELETE(p) do { delete (p); (p) = nullptr; } while (0)
#define SAFE_DELETE_ARRAY(p) do { delete[] (p); (p) = nullptr; } while (0)
// Nulls the pointer after releasing, so a second SAFE_RELEASE on the same variable does nothing.
#define SAFE_RELEASE(p) do { if (p) { (p)->Release(); (p) = nullptr; } } while (0)

inline WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
// The mask keeps 16 bits, so on a 64-bit DWORD_PTR anything above bit 31 is dropped:
// HIWORD(0x12345678) is 0x1234.
inline WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
inline BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
inline DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
#define MAKEWPARAM(l, h) static_cast<WPARAM>(MAKELONG(l, h))
#define MAKELPARAM(l, h) static_cast<LPARAM>(MAKELONG(l, h))
// The cast to short sign-extends, so a coordinate word of 0xFFFF gives -1, not 65535.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))

static_assert(sizeof(GUID) == 16);
// Fails the build if an alias changes size, which would shift struct layouts and the GUID byte
// comparison.
static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WORD) == 2);
