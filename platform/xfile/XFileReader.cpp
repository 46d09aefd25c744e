/*
 * Reads .x files into data objects. ReadHeader checks the 16-byte header, and InflateXFileBody
 * expands compressed bodies. ParseBody picks a TextLexer or a BinaryLexer, and both feed the same
 * Token stream to one Parser template. The Parser adds template declarations to an XTemplateSet
 * and turns data objects into XObjects, whose data block packs member values in declaration order.
 * ReadXFile reads a whole document against known templates, ReadXTemplates merges template-only
 * blocks into a set, and LoadXFileBytes reads a game file whole within kMaxXFileBytes.
 */
#include "platform/xfile/XFileReader.h"

#include "platform/win32/path.h"
#include "platform/xfile/dxfile.h"
#include "platform/xfile/xtemplates.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace {

// ---- [SECTION] header ----

enum class XFormat : BYTE { Text, Binary };

struct XHeader {
    XFormat format = XFormat::Text;
    bool compressed = false;
    bool doubles = false;
};

constexpr size_t kHeaderBytes = 16;

// The layout is "xof ", a version of 0302 or 0303, a four-character format and a float size of
// "0032" or "0064". "tzip" and "bzip" are the text and binary formats with a compressed body. The
// float size is passed only to the binary lexer.
HRESULT ReadHeader(const BYTE* data, size_t size, XHeader& header)
{
    if (!data || size < kHeaderBytes || std::memcmp(data, "xof ", 4) != 0)
        return DXFILEERR_BADFILETYPE;
    if (std::memcmp(data + 4, "0302", 4) != 0 && std::memcmp(data + 4, "0303", 4) != 0)
        return DXFILEERR_BADFILEVERSION;
    const char* format = reinterpret_cast<const char*>(data + 8);
    if (std::memcmp(format, "txt ", 4) == 0) {
        header.format = XFormat::Text;
    } else if (std::memcmp(format, "bin ", 4) == 0) {
        header.format = XFormat::Binary;
    } else if (std::memcmp(format, "tzip", 4) == 0) {
        header.format = XFormat::Text;
        header.compressed = true;
    } else if (std::memcmp(format, "bzip", 4) == 0) {
        header.format = XFormat::Binary;
        header.compressed = true;
    } else {
        return DXFILEERR_BADFILETYPE;
    }
    if (std::memcmp(data + 12, "0032", 4) == 0)
        header.doubles = false;
    else if (std::memcmp(data + 12, "0064", 4) == 0)
        header.doubles = true;
    else
        return DXFILEERR_BADFILEFLOATSIZE;
    return S_OK;
}

// ---- [SECTION] tokens ----

enum class Tok : BYTE {
    End,
    Error,
    Name, // a text word (name, keyword or number) or a binary name
    String,
    Integer,
    Float,
    Guid,
    OBrace,
    CBrace,
    OBracket,
    CBracket,
    Semicolon,
    Comma,
    Dot,
    Template,
    Array,
    Primitive,
    Other, // punctuation the grammar never expects
};

// `text` views the body buffer, or the inflated copy of it, and stays valid while that buffer
// lives. Only the field matching `kind` is meaningful.
struct Token {
    Tok kind = Tok::End;
    std::string_view text;
    bool escaped = false; // a text string holding \\ or \"
    long long integer = 0;
    double real = 0.0;
    GUID guid = GUID_NULL;
    XPrimitive primitive = XPrimitive::Template;
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "3D82AB44-62DA-11CF-AB39-0020AF71E433", surrounding blanks allowed.
bool ParseGuidText(std::string_view text, GUID& guid)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // After trimming, there must be exactly 36 characters with dashes at offsets 8, 13, 18 and 23.
    // The 32 hex digits between them are read in pairs into 16 bytes.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    BYTE bytes[16];
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        const int hi = HexValue(text[i]);
        const int lo = HexValue(text[++i]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[n++] = static_cast<BYTE>(hi * 16 + lo);
    }
    // The first three fields are assembled from the text in the order written, so the first eight
    // digits become Data1 as one number. Data4 keeps its eight bytes in the order they appear.
    guid.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    guid.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, 8);
    return true;
}

// Matching ignores case. Several spellings share one primitive: BYTE reads as Uchar, and four
// string spellings all read as String.
bool TextPrimitive(std::string_view word, XPrimitive& primitive)
{
    static constexpr struct {
        std::string_view word;
        XPrimitive primitive;
    } kWords[] = {
        {"WORD", XPrimitive::Word},     {"DWORD", XPrimitive::Dword},   {"FLOAT", XPrimitive::Float},
        {"DOUBLE", XPrimitive::Double}, {"CHAR", XPrimitive::Char},     {"UCHAR", XPrimitive::Uchar},
        {"BYTE", XPrimitive::Uchar},    {"SWORD", XPrimitive::Sword},   {"SDWORD", XPrimitive::Sdword},
        {"STRING", XPrimitive::String}, {"CSTRING", XPrimitive::String}, {"LPSTR", XPrimitive::String},
        {"UNICODE", XPrimitive::String},
    };
    for (const auto& entry : kWords) {
        if (EqualsNoCase(entry.word, word)) {
            primitive = entry.primitive;
            return true;
        }
    }
    return false;
}

// ---- [SECTION] text lexer ----

class TextLexer {
public:
    static constexpr bool kText = true;

    TextLexer(const BYTE* begin, size_t size)
        : m_p(reinterpret_cast<const char*>(begin)), m_end(m_p + size)
    {
    }

    size_t Remaining() const { return static_cast<size_t>(m_end - m_p); }

    // Single punctuation characters become their own tokens, '<' starts a GUID and '"' starts a
    // string. Anything else runs up to a delimiter or "//" and comes out as a Name, including
    // numbers, keywords and "...". The parser decides what each word means, and text never yields
    // Dot, Integer or Float tokens.
    void Next(Token& token)
    {
        SkipBlanks();
        token.escaped = false;
        if (m_p >= m_end) {
            token.kind = Tok::End;
            return;
        }
        switch (*m_p) {
        case '{':
            return Single(token, Tok::OBrace);
        case '}':
            return Single(token, Tok::CBrace);
        case '[':
            return Single(token, Tok::OBracket);
        case ']':
            return Single(token, Tok::CBracket);
        case ';':
            return Single(token, Tok::Semicolon);
        case ',':
            return Single(token, Tok::Comma);
        case '<':
            return Guid(token);
        case '"':
            return String(token);
        default:
            break;
        }
        const char* start = m_p;
        while (m_p < m_end && !IsDelimiter(*m_p) && !(m_p[0] == '/' && m_p + 1 < m_end && m_p[1] == '/'))
            ++m_p;
        token.kind = Tok::Name;
        token.text = std::string_view(start, static_cast<size_t>(m_p - start));
    }

private:
    enum : BYTE { kBlank = 1, kDelimiter = 2 };
    // Built at compile time. Blanks, NUL included, are both blank and delimiter, and the
    // punctuation is delimiter only. '>', '.' and '#' are neither, so they can sit inside a word.
    static constexpr std::array<BYTE, 256> kClasses = [] {
        std::array<BYTE, 256> classes{};
        for (unsigned char c : {' ', '\t', '\r', '\n', '\f', '\v', '\0'})
            classes[c] = kBlank | kDelimiter;
        for (unsigned char c : {'{', '}', '[', ']', ';', ',', '<', '"'})
            classes[c] = kDelimiter;
        return classes;
    }();
    static bool IsBlank(char c) { return kClasses[static_cast<unsigned char>(c)] & kBlank; }
    static bool IsDelimiter(char c) { return kClasses[static_cast<unsigned char>(c)] & kDelimiter; }

    // Comments starting with '#' or "//" run to the end of the line. The newline is consumed by
    // the blank test on the next pass.
    void SkipBlanks()
    {
        while (m_p < m_end) {
            if (IsBlank(*m_p)) {
                ++m_p;
            } else if (*m_p == '#' || (*m_p == '/' && m_p + 1 < m_end && m_p[1] == '/')) {
                while (m_p < m_end && *m_p != '\n')
                    ++m_p;
            } else {
                break;
            }
        }
    }

    void Single(Token& token, Tok kind)
    {
        ++m_p;
        token.kind = kind;
    }

    // Looks at most 64 characters ahead for '>', so a stray '<' does not scan the rest of the
    // file. On failure the position stays put and the Error token stops the parser.
    void Guid(Token& token)
    {
        constexpr size_t kLongestGuidText = 64;
        const char* start = m_p + 1;
        const char* close = start;
        while (close < m_end && *close != '>' && static_cast<size_t>(close - start) < kLongestGuidText)
            ++close;
        if (close >= m_end || *close != '>' || !ParseGuidText(std::string_view(start, static_cast<size_t>(close - start)), token.guid)) {
            token.kind = Tok::Error;
            return;
        }
        m_p = close + 1;
        token.kind = Tok::Guid;
    }

    // An escaped backslash or quote is stepped over as a pair, so \" does not end the string. The
    // text stays raw, with `escaped` set, and AppendString removes the backslashes later. A
    // missing closing quote gives Error.
    void String(Token& token)
    {
        const char* start = ++m_p;
        bool escaped = false;
        while (m_p < m_end && *m_p != '"') {
            if (*m_p == '\\' && m_p + 1 < m_end && (m_p[1] == '\\' || m_p[1] == '"')) {
                escaped = true;
                m_p += 2;
            } else {
                ++m_p;
            }
        }
        if (m_p >= m_end) {
            token.kind = Tok::Error; // unterminated
            return;
        }
        token.kind = Tok::String;
        token.text = std::string_view(start, static_cast<size_t>(m_p - start));
        token.escaped = escaped;
        ++m_p;
    }

    const char* m_p;
    const char* m_end;
};

// ---- [SECTION] binary lexer ----

class BinaryLexer {
public:
    static constexpr bool kText = false;

    BinaryLexer(const BYTE* begin, size_t size, bool doubles)
        : m_p(begin), m_end(begin + size), m_doubles(doubles)
    {
    }

    size_t Remaining() const { return static_cast<size_t>(m_end - m_p); }

    // Each token starts with a 16-bit code copied in host order. An integer or float list only
    // records its item count, and the following calls hand out one Integer or Float token per
    // item. The parser therefore sees list items exactly like text values.
    void Next(Token& token)
    {
        token.escaped = false;
        for (;;) {
            if (m_listLeft > 0) {
                --m_listLeft;
                if (!m_listFloat) {
                    token.kind = Tok::Integer;
                    token.integer = TakeDword();
                } else if (m_doubles) {
                    double value;
                    std::memcpy(&value, m_p, sizeof value);
                    m_p += sizeof value;
                    token.kind = Tok::Float;
                    token.real = value;
                } else {
                    float value;
                    std::memcpy(&value, m_p, sizeof value);
                    m_p += sizeof value;
                    token.kind = Tok::Float;
                    token.real = value;
                }
                return;
            }
            if (m_p == m_end) {
                token.kind = Tok::End;
                return;
            }
            if (Remaining() < 2) {
                token.kind = Tok::Error;
                return;
            }
            WORD code;
            std::memcpy(&code, m_p, sizeof code);
            m_p += sizeof code;
            switch (code) {
            case 1: // TOKEN_NAME
            case 2: // TOKEN_STRING (its terminator follows as a token of its own)
            {
                // A DWORD length follows, then that many bytes with no terminator. The token text
                // views the file bytes directly.
                if (Remaining() < 4) {
                    token.kind = Tok::Error;
                    return;
                }
                const DWORD length = TakeDword();
                if (length > Remaining()) {
                    token.kind = Tok::Error;
                    return;
                }
                token.kind = code == 1 ? Tok::Name : Tok::String;
                token.text = std::string_view(reinterpret_cast<const char*>(m_p), length);
                m_p += length;
                return;
            }
            case 3: // TOKEN_INTEGER
                if (Remaining() < 4) {
                    token.kind = Tok::Error;
                    return;
                }
                token.kind = Tok::Integer;
                token.integer = TakeDword();
                return;
            case 5: // TOKEN_GUID
                if (Remaining() < 16) {
                    token.kind = Tok::Error;
                    return;
                }
                // Copied field by field into the GUID layout, in the file's byte order.
                std::memcpy(&token.guid.Data1, m_p, 4);
                std::memcpy(&token.guid.Data2, m_p + 4, 2);
                std::memcpy(&token.guid.Data3, m_p + 6, 2);
                std::memcpy(token.guid.Data4, m_p + 8, 8);
                m_p += 16;
                token.kind = Tok::Guid;
                return;
            case 6: // TOKEN_INTEGER_LIST
            case 7: // TOKEN_FLOAT_LIST
            {
                if (Remaining() < 4) {
                    token.kind = Tok::Error;
                    return;
                }
                const DWORD count = TakeDword();
                // Float list items take 8 bytes in a 64-bit file and 4 bytes otherwise. Checking
                // the count against what remains keeps every later item read inside the buffer: 10
                // floats need 40 bytes, or 80 with doubles.
                const size_t itemSize = (code == 7 && m_doubles) ? 8 : 4;
                if (count > Remaining() / itemSize) {
                    token.kind = Tok::Error;
                    return;
                }
                m_listLeft = count;
                m_listFloat = code == 7;
                // Goes on to hand out the first item. An empty list yields no token, and the loop
                // reads the next code.
                continue;
            }
            case 10:
                token.kind = Tok::OBrace;
                return;
            case 11:
                token.kind = Tok::CBrace;
                return;
            case 14:
                token.kind = Tok::OBracket;
                return;
            case 15:
                token.kind = Tok::CBracket;
                return;
            case 18:
                token.kind = Tok::Dot;
                return;
            case 19:
                token.kind = Tok::Comma;
                return;
            case 20:
                token.kind = Tok::Semicolon;
                return;
            case 31:
                token.kind = Tok::Template;
                return;
            case 52:
                token.kind = Tok::Array;
                return;
            case 12: // ( ) < > VOID: valid tokens the grammar never uses
            case 13:
            case 16:
            case 17:
            case 48:
                token.kind = Tok::Other;
                return;
            default:
                if (const XPrimitive* primitive = BinaryPrimitive(code)) {
                    token.kind = Tok::Primitive;
                    token.primitive = *primitive;
                    return;
                }
                token.kind = Tok::Error;
                return;
            }
        }
    }

    // The items of the current list not yet handed out as tokens, when they
    // are 4-byte values of the asked kind (DWORDs, or floats of a 32-bit
    // file): up to `most` of them are taken as raw bytes at *run. 0 otherwise.
    size_t TakeRun(bool floats, size_t most, const BYTE*& run)
    {
        // Refuses double lists because their items are 8 bytes. Also refuses a list of the other
        // kind, or no list. When ReadRun needs 100 DWORDs and holds the first as its current
        // token, it asks for 99, and the cursor skips 396 bytes.
        if (m_listLeft == 0 || m_listFloat != floats || (floats && m_doubles))
            return 0;
        const size_t n = std::min<size_t>(most, m_listLeft);
        run = m_p;
        m_p += n * 4;
        m_listLeft -= static_cast<DWORD>(n);
        return n;
    }

private:
    static const XPrimitive* BinaryPrimitive(WORD code)
    {
        static constexpr XPrimitive kTypes[] = {
            XPrimitive::Word,   XPrimitive::Dword,  XPrimitive::Float,  XPrimitive::Double,
            XPrimitive::Char,   XPrimitive::Uchar,  XPrimitive::Sword,  XPrimitive::Sdword,
            XPrimitive::Template /* VOID */, XPrimitive::String, XPrimitive::String, XPrimitive::String,
        };
        // Codes 40 to 51 index kTypes in order. 48 is excluded here; the switch in Next already
        // turns it into Other.
        if (code < 40 || code > 51 || code == 48)
            return nullptr;
        return &kTypes[code - 40];
    }

    // Callers check Remaining first, except inside lists, whose whole size was checked when the
    // count was read.
    DWORD TakeDword()
    {
        DWORD value;
        std::memcpy(&value, m_p, sizeof value);
        m_p += sizeof value;
        return value;
    }

    const BYTE* m_p;
    const BYTE* m_end;
    bool m_doubles;
    DWORD m_listLeft = 0;
    bool m_listFloat = false;
};

// ---- [SECTION] parser ----

bool ParseWordInteger(std::string_view word, long long& value)
{
    // Accepts an optional '+', then a decimal integer. Failing that, it accepts a real with an
    // integral value: "1.000000" gives 1, while "1.5" and "1e30" are rejected.
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec == std::errc() && end == word.data() + word.size())
        return true;
    // "1.000000" where an integer belongs
    double real;
    const auto [rend, rec] = std::from_chars(word.data(), word.data() + word.size(), real);
    if (rec != std::errc() || rend != word.data() + word.size())
        return false;
    // Outside [-2^63, 2^63) the value has no integer to be (NaN fails both).
    if (!(real >= -0x1p63 && real < 0x1p63) || real != static_cast<double>(static_cast<long long>(real)))
        return false;
    value = static_cast<long long>(real);
    return true;
}

template <class Real>
bool ParseWordReal(std::string_view word, Real& value)
{
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size();
}

// Drives one lexer with a single token of lookahead in m_token. Every Parse routine starts on its
// first token and leaves m_token on the token after what it consumed.
template <class Lexer>
class Parser {
public:
    // templatesOnly: data objects are skipped whole (template blocks).
    Parser(Lexer& lexer, XTemplateSet& templates, bool templatesOnly)
        : m_lexer(lexer), m_templates(templates), m_templatesOnly(templatesOnly)
    {
        // Sized once so that the reference ReadMembers takes to its level's vector stays valid
        // while nested calls fill deeper levels.
        m_scalars.resize(kMaxXTemplateNesting + 2);
    }

    // Fails when anything before the first kept object is bad; a later fault
    // goes to *lateError with the objects kept so far.
    HRESULT Run(std::vector<std::unique_ptr<XObject>>* objects, HRESULT* lateError)
    {
        // Stray separators between top-level items are skipped. A file holding two meshes followed
        // by garbage keeps both meshes and reports the fault through *lateError. Without a place
        // to keep objects, as when reading templates only, any fault fails the whole call.
        HRESULT hr = S_OK;
        Advance();
        for (;;) {
            const Tok kind = m_token.kind;
            if (kind == Tok::End)
                return S_OK;
            if (kind == Tok::Semicolon || kind == Tok::Comma) {
                Advance();
                continue;
            }
            if (IsTemplateKeyword()) {
                hr = ParseTemplate();
            } else if (kind == Tok::Name) {
                std::unique_ptr<XObject> object;
                hr = ParseObject(object, 0);
                // `object` stays null when its type was unknown and its body was skipped.
                if (SUCCEEDED(hr) && object && objects)
                    objects->push_back(std::move(object));
            } else {
                hr = DXFILEERR_PARSEERROR;
            }
            if (FAILED(hr))
                break;
        }
        if (objects && !objects->empty() && lateError) {
            *lateError = hr;
            return S_OK;
        }
        return hr;
    }

private:
    static constexpr unsigned long long kUnusable = std::numeric_limits<unsigned long long>::max();

    void Advance() { m_lexer.Next(m_token); }

    // Matters only for text: the binary format has its own token codes for keywords.
    bool IsWord(std::string_view word) const
    {
        return Lexer::kText && m_token.kind == Tok::Name && EqualsNoCase(m_token.text, word);
    }
    bool IsTemplateKeyword() const
    {
        return m_token.kind == Tok::Template || (Lexer::kText && m_token.kind == Tok::Name && EqualsNoCase(m_token.text, "template"));
    }
    void SkipSeparators()
    {
        while (m_token.kind == Tok::Semicolon || m_token.kind == Tok::Comma)
            Advance();
    }
    HRESULT Expect(Tok kind)
    {
        if (m_token.kind != kind)
            return DXFILEERR_PARSEERROR;
        Advance();
        return S_OK;
    }

    // ---- templates ----

    HRESULT ParseTemplate()
    {
        // The declaration is added to the set only at its closing brace, so a declaration that
        // fails to parse leaves the set untouched. A later declaration with the same name goes
        // through XTemplateSet::Add like any other.
        Advance();
        if (m_token.kind != Tok::Name)
            return DXFILEERR_PARSEERROR;
        auto declaration = std::make_shared<XTemplate>();
        declaration->name = std::string(m_token.text);
        Advance();
        HRESULT hr = Expect(Tok::OBrace);
        if (FAILED(hr))
            return hr;
        if (m_token.kind == Tok::Guid) {
            declaration->guid = m_token.guid;
            Advance();
        }
        for (;;) {
            switch (m_token.kind) {
            case Tok::CBrace:
                Advance();
                m_templates.Add(std::move(declaration));
                return S_OK;
            case Tok::Semicolon:
            case Tok::Comma:
                Advance();
                continue;
            case Tok::OBracket:
                hr = ParseChildRule(*declaration);
                break;
            case Tok::Array:
                hr = ParseMember(*declaration, true);
                break;
            case Tok::Primitive:
                hr = ParseMember(*declaration, false);
                break;
            case Tok::Name:
                // In text, "array" arrives as a plain word.
                hr = ParseMember(*declaration, IsWord("array"));
                break;
            default:
                return DXFILEERR_PARSEERROR;
            }
            if (FAILED(hr))
                return hr;
        }
    }

    HRESULT ParseChildRule(XTemplate& declaration)
    {
        Advance(); // '['
        // An open rule is "[...]": one word in text, Dot tokens in binary. Anything else is a list
        // of allowed child names, with optional GUIDs that are skipped and optional commas.
        if (m_token.kind == Tok::Dot || IsWord("...")) {
            while (m_token.kind == Tok::Dot || IsWord("..."))
                Advance();
            declaration.children = XChildRule::Open;
            return Expect(Tok::CBracket);
        }
        declaration.children = XChildRule::Restricted;
        for (;;) {
            if (m_token.kind == Tok::CBracket) {
                Advance();
                return S_OK;
            }
            if (m_token.kind == Tok::Name) {
                declaration.allowedChildren.emplace_back(m_token.text);
                Advance();
                if (m_token.kind == Tok::Guid)
                    Advance();
                if (m_token.kind == Tok::Comma)
                    Advance();
                continue;
            }
            return DXFILEERR_PARSEERROR;
        }
    }

    // Reads a type, a name and, for arrays, one or more [dimension] groups. A type that is not a
    // primitive becomes a Template member whose typeName is looked up only when data is read. A
    // dimension is an integer (an Integer token in binary, a word in text) or the name of an
    // earlier integer member.
    HRESULT ParseMember(XTemplate& declaration, bool isArray)
    {
        if (isArray)
            Advance(); // 'array'
        XTemplateMember member;
        if (m_token.kind == Tok::Primitive) {
            member.primitive = m_token.primitive;
        } else if (m_token.kind == Tok::Name) {
            if (!Lexer::kText || !TextPrimitive(m_token.text, member.primitive)) {
                member.primitive = XPrimitive::Template;
                member.typeName = std::string(m_token.text);
            }
        } else {
            return DXFILEERR_PARSEERROR;
        }
        Advance();
        if (m_token.kind != Tok::Name)
            return DXFILEERR_PARSEERROR;
        member.name = std::string(m_token.text);
        Advance();
        while (isArray && m_token.kind == Tok::OBracket) {
            Advance();
            XArrayDimension dimension;
            long long fixed = 0;
            if (m_token.kind == Tok::Integer) {
                fixed = m_token.integer;
            } else if (m_token.kind != Tok::Name) {
                return DXFILEERR_PARSEERROR;
            } else if (!Lexer::kText || !ParseWordInteger(m_token.text, fixed)) {
                dimension.sizeMember = FindSizeMember(declaration, m_token.text);
                if (dimension.sizeMember < 0)
                    return DXFILEERR_PARSEERROR;
            }
            if (dimension.sizeMember < 0) {
                // A fixed size must fit a DWORD; "[-1]" fails with DXFILEERR_BADARRAYSIZE.
                if (fixed < 0 || fixed > static_cast<long long>(std::numeric_limits<DWORD>::max()))
                    return DXFILEERR_BADARRAYSIZE;
                dimension.fixedSize = static_cast<DWORD>(fixed);
            }
            Advance();
            const HRESULT hr = Expect(Tok::CBracket);
            if (FAILED(hr))
                return hr;
            if (member.dimensions.size() == kMaxXArrayDimensions)
                return DXFILEERR_BADARRAYSIZE;
            member.dimensions.push_back(dimension);
        }
        if (isArray && member.dimensions.empty())
            return DXFILEERR_PARSEERROR;
        declaration.members.push_back(std::move(member));
        return Expect(Tok::Semicolon);
    }

    // An earlier scalar integer member names an array's size.
    static int FindSizeMember(const XTemplate& declaration, std::string_view name)
    {
        // Only members declared earlier are in `declaration.members` at this point. So in "DWORD
        // nVertices; array Vector vertices[nVertices];" the dimension gets sizeMember 0, while an
        // array naming a later member fails.
        for (size_t i = 0; i < declaration.members.size(); ++i) {
            const XTemplateMember& member = declaration.members[i];
            if (member.name == name && member.dimensions.empty() && XPrimitiveIsInteger(member.primitive))
                return static_cast<int>(i);
        }
        return -1;
    }

    // ---- data objects ----

    HRESULT ParseObject(std::unique_ptr<XObject>& out, int depth)
    {
        // The layout is Type [name] [<guid>] { values children }. The depth limit bounds the
        // recursion through embedded objects.
        if (depth >= kMaxXObjectDepth)
            return DXFILEERR_PARSEERROR;
        // The view stays valid after Advance because tokens view the body buffer rather than a
        // buffer that Advance reuses.
        const std::string_view typeName = m_token.text;
        Advance();
        std::string_view name;
        if (m_token.kind == Tok::Name) {
            name = m_token.text;
            Advance();
        }
        GUID id = GUID_NULL;
        if (m_token.kind == Tok::Guid) {
            id = m_token.guid;
            Advance();
        }
        HRESULT hr = Expect(Tok::OBrace);
        if (FAILED(hr))
            return hr;
        // In template-only mode every data object is skipped. An object of an undeclared type is
        // also skipped whole and `out` stays null, so such objects are dropped instead of failing
        // the file.
        const XTemplate* type = m_templatesOnly ? nullptr : m_templates.Find(typeName);
        if (!type)
            return SkipBody();

        auto object = std::make_unique<XObject>();
        object->type = type;
        object->name = std::string(name);
        object->id = id;
        // All member values come first, then any mix of embedded objects (starting with a Name)
        // and references (starting with '{') up to the closing brace.
        hr = ReadMembers(*type, *object, 0, true);
        if (FAILED(hr))
            return hr;
        for (;;) {
            switch (m_token.kind) {
            case Tok::Semicolon:
            case Tok::Comma:
                Advance();
                continue;
            case Tok::CBrace:
                Advance();
                out = std::move(object);
                return S_OK;
            case Tok::OBrace: {
                XChild reference;
                hr = ParseReference(reference);
                if (FAILED(hr))
                    return hr;
                object->children.push_back(std::move(reference));
                continue;
            }
            case Tok::Name: {
                XChild child;
                hr = ParseObject(child.object, depth + 1);
                if (FAILED(hr))
                    return hr;
                if (child.object)
                    object->children.push_back(std::move(child));
                continue;
            }
            default:
                return DXFILEERR_PARSEERROR;
            }
        }
    }

    // After the '{' of an object nobody declared: drops everything up to the
    // matching '}'.
    HRESULT SkipBody()
    {
        // Counts braces only. Strings containing braces arrive as String tokens, so they do not
        // disturb the count. Reaching End or Error first fails.
        size_t depth = 1;
        for (;;) {
            switch (m_token.kind) {
            case Tok::End:
            case Tok::Error:
                return DXFILEERR_PARSEERROR;
            case Tok::OBrace:
                ++depth;
                break;
            case Tok::CBrace:
                if (--depth == 0) {
                    Advance();
                    return S_OK;
                }
                break;
            default:
                break;
            }
            Advance();
        }
    }

    HRESULT ParseReference(XChild& reference)
    {
        Advance(); // '{'
        if (m_token.kind == Tok::Name) {
            reference.referenceName = std::string(m_token.text);
            Advance();
        }
        if (m_token.kind == Tok::Guid) {
            reference.referenceId = m_token.guid;
            Advance();
        }
        // Empty braces are rejected; a reference needs a name, a GUID or both.
        if (reference.referenceName.empty() && reference.referenceId == GUID_NULL)
            return DXFILEERR_BADDATAREFERENCE;
        return Expect(Tok::CBrace);
    }

    // Appends the members of one instance of `type` to the object's data.
    HRESULT ReadMembers(const XTemplate& type, XObject& object, int nesting, bool topLevel)
    {
        // Nested template members are read recursively into the same data block, but only
        // top-level members get spans. GetData by member name therefore reaches members of the
        // object's own template only. Each integer scalar's value lands in scalars[i] for later
        // array sizes; -1 marks a member that gave none.
        if (nesting > kMaxXTemplateNesting)
            return DXFILEERR_BADTYPE;
        std::vector<long long>& scalars = m_scalars[static_cast<size_t>(nesting)];
        scalars.assign(type.members.size(), -1);
        for (size_t i = 0; i < type.members.size(); ++i) {
            const XTemplateMember& member = type.members[i];
            const size_t start = object.data.size();
            const XTemplate* memberType = nullptr;
            if (member.primitive == XPrimitive::Template) {
                // The member's template is looked up now, at read time, so it can be declared
                // after the template that uses it.
                memberType = m_templates.Find(member.typeName);
                if (!memberType)
                    return DXFILEERR_NOTEMPLATE;
            }
            HRESULT hr = S_OK;
            if (member.dimensions.empty()) {
                hr = memberType ? ReadMembers(*memberType, object, nesting + 1, false)
                                : ReadValue(member.primitive, object, &scalars[i]);
            } else {
                hr = ReadArray(member, memberType, scalars, object, nesting);
            }
            if (FAILED(hr))
                return hr;
            if (topLevel)
                object.members.push_back({member.name, start, object.data.size() - start});
        }
        return S_OK;
    }

    HRESULT ReadArray(const XTemplateMember& member, const XTemplate* memberType, const std::vector<long long>& scalars,
                      XObject& object, int nesting)
    {
        // The element count is the product of the dimensions, checked against kMaxXFileBytes after
        // each factor.
        unsigned long long count = 1;
        for (const XArrayDimension& dimension : member.dimensions) {
            const long long size = dimension.sizeMember < 0 ? dimension.fixedSize : scalars[static_cast<size_t>(dimension.sizeMember)];
            // A negative count can come from a signed size member: an SDWORD read as -5 fails
            // here.
            if (size < 0)
                return DXFILEERR_BADARRAYSIZE;
            count *= static_cast<unsigned long long>(size);
            if (count > kMaxXFileBytes)
                return DXFILEERR_BADARRAYSIZE;
        }
        const unsigned long long valuesEach = memberType ? MinValues(*memberType, 0) : 1;
        if (valuesEach == kUnusable)
            return DXFILEERR_BADTYPE;
        // Zero elements, or elements of a template that reads no values, add nothing and consume
        // no tokens.
        if (valuesEach == 0 || count == 0)
            return S_OK; // elements that hold no values add no data
        // Every value takes at least one byte of the file; the current token
        // may hold one already read.
        if (count > m_lexer.Remaining() / valuesEach + 1)
            return DXFILEERR_BADARRAYSIZE;
        const FlatTemplate* flat = memberType ? Flatten(*memberType) : nullptr;
        if (!memberType || flat) {
            // An element of a template made of scalars only is read as its
            // values in a row (the same data as ReadMembers gives).
            if (memberType && nesting + 1 > kMaxXTemplateNesting)
                return DXFILEERR_BADTYPE;
            const size_t elementBytes = flat ? flat->bytes : XPrimitiveSize(member.primitive);
            // Bounded by what the rest of the file can hold.
            const size_t bytes = static_cast<size_t>(count) * elementBytes;
            // The reserve is bounded by what the remaining bytes could encode, at most 8 data
            // bytes per file byte plus slack. A huge declared count in a small file therefore
            // reserves little.
            const size_t needed = object.data.size() + std::min(bytes, 8 * m_lexer.Remaining() + 64);
            if (needed > object.data.capacity())
                object.data.reserve(std::max(needed, 2 * object.data.capacity()));
            if (!flat)
                return ReadRun(member.primitive, count, object);
            // A uniform flat element is read as one run. For example, 100 elements of a
            // three-FLOAT template become 300 floats, which a binary float list can copy in one
            // go.
            if (flat->uniform)
                return ReadRun(memberType->members.front().primitive, count * memberType->members.size(), object);
            for (unsigned long long k = 0; k < count; ++k) {
                for (const XTemplateMember& value : memberType->members) {
                    const HRESULT hr = ReadValue(value.primitive, object, nullptr);
                    if (FAILED(hr))
                        return hr;
                }
            }
            return S_OK;
        }
        for (unsigned long long k = 0; k < count; ++k) {
            const HRESULT hr = ReadMembers(*memberType, object, nesting + 1, false);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    // A template whose members are all scalar values (no arrays, no nested
    // templates): its packed size and whether every member has one type.
    struct FlatTemplate {
        size_t bytes = 0;
        bool uniform = true;
    };

    // Null for a template that is not flat.
    const FlatTemplate* Flatten(const XTemplate& type)
    {
        // Cached per template pointer. A cached size of 0 marks a template that is not flat, and
        // it also covers a template with no members.
        const auto cached = m_flat.find(&type);
        if (cached != m_flat.end())
            return cached->second.bytes ? &cached->second : nullptr;
        FlatTemplate flat;
        for (const XTemplateMember& member : type.members) {
            if (member.primitive == XPrimitive::Template || !member.dimensions.empty()) {
                flat.bytes = 0;
                break;
            }
            flat.bytes += XPrimitiveSize(member.primitive);
            flat.uniform = flat.uniform && member.primitive == type.members.front().primitive;
        }
        const FlatTemplate& kept = m_flat.emplace(&type, flat).first->second;
        return kept.bytes ? &kept : nullptr;
    }

    // `n` values of one type in a row. A binary file's run of DWORDs or
    // 32-bit floats is copied whole from the list that holds it.
    HRESULT ReadRun(XPrimitive primitive, unsigned long long n, XObject& object)
    {
        // In binary, when the current token is a matching list item and more values are wanted,
        // that token is stored as 4 bytes and up to n-1 further items are copied raw from the
        // list. Anything else (text, other types, double files, the last value) goes through
        // ReadValue one value at a time.
        while (n > 0) {
            if constexpr (!Lexer::kText) {
                SkipSeparators();
                const bool floats = primitive == XPrimitive::Float && m_token.kind == Tok::Float;
                const bool dwords = (primitive == XPrimitive::Dword || primitive == XPrimitive::Sdword) &&
                                    m_token.kind == Tok::Integer;
                const BYTE* run = nullptr;
                const size_t more = (floats || dwords) && n > 1 ? m_lexer.TakeRun(floats, n - 1, run) : 0;
                if (more > 0) {
                    // The current token first, stored as ReadValue stores it.
                    BYTE first[4];
                    if (floats) {
                        const float value = static_cast<float>(m_token.real);
                        std::memcpy(first, &value, 4);
                    } else {
                        // Truncated to 32 bits, as AppendInteger stores a DWORD.
                        const DWORD value = static_cast<DWORD>(m_token.integer);
                        std::memcpy(first, &value, 4);
                    }
                    Append(object, first, 4);
                    Append(object, run, 4 * more);
                    n -= 1 + more;
                    Advance();
                    continue;
                }
            }
            const HRESULT hr = ReadValue(primitive, object, nullptr);
            if (FAILED(hr))
                return hr;
            --n;
        }
        return S_OK;
    }

    // The fewest values one instance of `type` reads; kUnusable for a
    // template that names a missing or recursive type.
    unsigned long long MinValues(const XTemplate& type, int nesting)
    {
        // Arrays sized by a member or by 0 may hold nothing and count for none. Fixed arrays
        // multiply their element's count. Totals are capped at 2^40 so sums and products cannot
        // overflow. A template that contains itself keeps recursing until the nesting limit and
        // yields kUnusable. Only complete results are cached.
        constexpr unsigned long long kCap = 1ull << 40;
        if (nesting > kMaxXTemplateNesting)
            return kUnusable;
        const auto cached = m_minValues.find(&type);
        if (cached != m_minValues.end())
            return cached->second;
        unsigned long long total = 0;
        for (const XTemplateMember& member : type.members) {
            const bool sized = std::any_of(member.dimensions.begin(), member.dimensions.end(),
                                           [](const XArrayDimension& d) { return d.sizeMember >= 0 || d.fixedSize == 0; });
            if (sized)
                continue; // may hold no elements at all
            unsigned long long each = 1;
            if (member.primitive == XPrimitive::Template) {
                const XTemplate* memberType = m_templates.Find(member.typeName);
                if (!memberType)
                    return kUnusable;
                each = MinValues(*memberType, nesting + 1);
                if (each == kUnusable)
                    return kUnusable;
            }
            for (const XArrayDimension& dimension : member.dimensions)
                each = each > kCap / dimension.fixedSize ? kCap : each * dimension.fixedSize;
            total = std::min(kCap, total + each);
        }
        m_minValues.emplace(&type, total);
        return total;
    }

    HRESULT ReadValue(XPrimitive primitive, XObject& object, long long* scalar)
    {
        // Separators are skipped before each value, so commas and semicolons between values are
        // optional. Float members also take Integer tokens, and text words are parsed with the
        // word parsers.
        SkipSeparators();
        switch (primitive) {
        case XPrimitive::String:
            if (m_token.kind != Tok::String)
                return DXFILEERR_PARSEERROR;
            AppendString(object);
            break;
        case XPrimitive::Float: {
            float value;
            if (m_token.kind == Tok::Float)
                value = static_cast<float>(m_token.real);
            else if (m_token.kind == Tok::Integer)
                value = static_cast<float>(m_token.integer);
            else if (!(Lexer::kText && m_token.kind == Tok::Name && ParseWordReal(m_token.text, value)))
                return DXFILEERR_PARSEERROR;
            Append(object, &value, sizeof value);
            break;
        }
        case XPrimitive::Double: {
            double value;
            if (m_token.kind == Tok::Float)
                value = m_token.real;
            else if (m_token.kind == Tok::Integer)
                value = static_cast<double>(m_token.integer);
            else if (!(Lexer::kText && m_token.kind == Tok::Name && ParseWordReal(m_token.text, value)))
                return DXFILEERR_PARSEERROR;
            Append(object, &value, sizeof value);
            break;
        }
        case XPrimitive::Template:
            return DXFILEERR_BADTYPE;
        default: {
            long long value;
            if (m_token.kind == Tok::Integer)
                value = m_token.integer;
            else if (!(Lexer::kText && m_token.kind == Tok::Name && ParseWordInteger(m_token.text, value)))
                return DXFILEERR_PARSEERROR;
            // Integers from INT's minimum to DWORD's maximum are accepted before narrowing. So -1
            // for a WORD member is stored as 65535.
            if (value < std::numeric_limits<INT>::min() || value > static_cast<long long>(std::numeric_limits<DWORD>::max()))
                return DXFILEERR_PARSEERROR;
            AppendInteger(primitive, value, object, scalar);
            break;
        }
        }
        Advance();
        return S_OK;
    }

    static void Append(XObject& object, const void* bytes, size_t size)
    {
        std::vector<BYTE>& data = object.data;
        const BYTE* begin = static_cast<const BYTE*>(bytes);
        const size_t at = data.size();
        if (data.capacity() - at < size)
            data.reserve(std::max(at + size, 2 * data.capacity()));
        if (size <= 8) {
            // One value: stays inline, unlike insert or resize.
            for (size_t i = 0; i < size; ++i)
                data.push_back(begin[i]);
            return;
        }
        data.insert(data.end(), begin, begin + size);
    }

    static void AppendInteger(XPrimitive primitive, long long value, XObject& object, long long* scalar)
    {
        // Keeps the low bytes of the 32-bit pattern in the member's width. The scalar reported
        // back is the stored value read with the member's signedness: 300 as UCHAR stores 44, and
        // a size member holding it then sizes an array as 44.
        const DWORD bits = static_cast<DWORD>(value);
        long long read = 0;
        switch (primitive) {
        case XPrimitive::Word: {
            const WORD v = static_cast<WORD>(bits);
            Append(object, &v, sizeof v);
            read = v;
            break;
        }
        case XPrimitive::Sword: {
            const SHORT v = static_cast<SHORT>(static_cast<WORD>(bits));
            Append(object, &v, sizeof v);
            read = v;
            break;
        }
        case XPrimitive::Char: {
            const signed char v = static_cast<signed char>(static_cast<BYTE>(bits));
            Append(object, &v, sizeof v);
            read = v;
            break;
        }
        case XPrimitive::Uchar: {
            const BYTE v = static_cast<BYTE>(bits);
            Append(object, &v, sizeof v);
            read = v;
            break;
        }
        case XPrimitive::Sdword: {
            const INT v = static_cast<INT>(bits);
            Append(object, &v, sizeof v);
            read = v;
            break;
        }
        default:
            Append(object, &bits, sizeof bits);
            read = bits;
            break;
        }
        if (scalar)
            *scalar = read;
    }

    void AppendString(XObject& object)
    {
        // The text is unescaped into a buffer owned by object.strings, and the data block receives
        // a pointer to it. Buffers held by unique_ptr do not move when the strings vector grows,
        // so the stored pointers stay valid while the object lives.
        const std::string_view raw = m_token.text;
        auto text = std::make_unique<char[]>(raw.size() + 1);
        size_t n = 0;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (m_token.escaped && raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == '\\' || raw[i + 1] == '"'))
                ++i;
            text[n++] = raw[i];
        }
        text[n] = '\0';
        const char* pointer = text.get();
        object.strings.push_back(std::move(text));
        Append(object, &pointer, sizeof pointer);
    }

    Lexer& m_lexer;
    XTemplateSet& m_templates;
    bool m_templatesOnly;
    Token m_token;
    std::vector<std::vector<long long>> m_scalars; // per nesting level, sized once
    std::unordered_map<const XTemplate*, unsigned long long> m_minValues;
    std::unordered_map<const XTemplate*, FlatTemplate> m_flat;
};

// ---- [SECTION] body ----

// Runs the parser over the (inflated) body of a file.
HRESULT ParseBody(const BYTE* data, size_t size, XTemplateSet& templates, bool templatesOnly,
                  std::vector<std::unique_ptr<XObject>>* objects, HRESULT* lateError)
{
    XHeader header;
    HRESULT hr = ReadHeader(data, size, header);
    if (FAILED(hr))
        return hr;
    // The body starts right after the 16-byte header.
    const BYTE* body = data + kHeaderBytes;
    size_t bodySize = size - kHeaderBytes;
    // `inflated` must outlive the parser, because tokens view the buffer they were read from.
    std::vector<BYTE> inflated;
    if (header.compressed) {
        hr = InflateXFileBody(body, bodySize, inflated);
        if (FAILED(hr))
            return hr;
        body = inflated.data();
        bodySize = inflated.size();
    }
    if (header.format == XFormat::Text) {
        TextLexer lexer(body, bodySize);
        Parser<TextLexer> parser(lexer, templates, templatesOnly);
        return parser.Run(objects, lateError);
    }
    BinaryLexer lexer(body, bodySize, header.doubles);
    Parser<BinaryLexer> parser(lexer, templates, templatesOnly);
    return parser.Run(objects, lateError);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

const XTemplateSet& StandardXTemplates()
{
    // Built once, on first use.
    static const XTemplateSet set = [] {
        XTemplateSet built;
        // Our own blocks: reading them cannot fail.
        ReadXTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES, built);
        ReadXTemplates(XSKINEXP_TEMPLATES, XSKINEXP_TEMPLATE_BYTES, built);
        return built;
    }();
    return set;
}

HRESULT ReadXFile(const BYTE* data, size_t size, const XTemplateSet& known, XFileDocument& out)
{
    // The document gets its own copy of the known templates, so templates declared inside the file
    // extend this document only. A fault before any object is kept clears the objects and fails
    // the call. A later fault is left in out.error, alongside the objects read before it.
    out.templates = known;
    out.objects.clear();
    out.error = S_OK;
    const HRESULT hr = ParseBody(data, size, out.templates, false, &out.objects, &out.error);
    if (FAILED(hr)) {
        out.objects.clear();
        return hr;
    }
    // References are resolved after every object has been read, so they may point forward in the
    // file.
    out.ResolveReferences();
    return S_OK;
}

HRESULT ReadXTemplates(const BYTE* data, size_t size, XTemplateSet& set)
{
    // Parses into an empty set and merges only on success, so a bad block leaves `set` unchanged.
    XTemplateSet declared;
    const HRESULT hr = ParseBody(data, size, declared, true, nullptr, nullptr);
    if (FAILED(hr))
        return hr;
    set.Merge(declared);
    return S_OK;
}

HRESULT LoadXFileBytes(std::string_view gamePath, std::vector<BYTE>& out)
{
    out.clear();
    std::unique_ptr<std::FILE, FileCloser> file(OpenGameFile(gamePath, "rb"));
    if (!file)
        return DXFILEERR_FILENOTFOUND;
    // The size is found by seeking to the end. Anything over kMaxXFileBytes is rejected before the
    // buffer is allocated.
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return DXFILEERR_BADFILE;
    const long length = std::ftell(file.get());
    if (length < 0 || static_cast<unsigned long long>(length) > kMaxXFileBytes || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return DXFILEERR_BADFILE;
    out.resize(static_cast<size_t>(length));
    if (length > 0 && std::fread(out.data(), 1, out.size(), file.get()) != out.size()) {
        out.clear();
        return DXFILEERR_BADFILE;
    }
    return S_OK;
}

HRESULT InflateXFileBody(const BYTE* body, size_t size, std::vector<BYTE>& out)
{
    constexpr size_t kWindow = 32768;
    out.clear();
    // The body starts with a DWORD total that includes the 16-byte header. Chunks follow, each a
    // WORD raw size, a WORD packed size, the signature 'C' 'K', and raw deflate data. Every chunk
    // is inflated as its own stream, primed with up to the last 32 KiB of output as a dictionary.
    if (!body || size < 4)
        return DXFILEERR_BADFILE;
    DWORD total;
    std::memcpy(&total, body, sizeof total);
    if (total < kHeaderBytes || total - kHeaderBytes > kMaxXFileBytes)
        return DXFILEERR_BADFILE;
    const size_t expected = total - kHeaderBytes;

    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return DXFILEERR_BADALLOC;
    HRESULT hr = S_OK;
    size_t pos = 4;
    while (out.size() < expected) {
        if (size - pos < 4) {
            hr = DXFILEERR_BADFILE;
            break;
        }
        WORD rawSize;
        WORD packedSize;
        std::memcpy(&rawSize, body + pos, 2);
        std::memcpy(&packedSize, body + pos + 2, 2);
        pos += 4;
        // A chunk must fit in the input, carry the signature, and not push the output past the
        // declared total.
        if (packedSize < 2 || packedSize > size - pos || body[pos] != 'C' || body[pos + 1] != 'K'
            || rawSize > expected - out.size()) {
            hr = DXFILEERR_BADFILE;
            break;
        }
        if (inflateReset(&stream) != Z_OK) {
            hr = DXFILEERR_BADFILE;
            break;
        }
        if (!out.empty()) {
            const size_t dictionary = std::min(out.size(), kWindow);
            if (inflateSetDictionary(&stream, out.data() + out.size() - dictionary, static_cast<uInt>(dictionary)) != Z_OK) {
                hr = DXFILEERR_BADFILE;
                break;
            }
        }
        const size_t start = out.size();
        out.resize(start + rawSize);
        stream.next_in = body + pos + 2;
        // The packed size counts the 2-byte signature, which is skipped here.
        stream.avail_in = static_cast<uInt>(packedSize - 2);
        stream.next_out = out.data() + start;
        stream.avail_out = rawSize;
        const int result = inflate(&stream, Z_FINISH);
        // Each chunk must end its deflate stream and fill exactly rawSize bytes. Any fault clears
        // everything inflated so far.
        if (result != Z_STREAM_END || stream.avail_out != 0) {
            hr = DXFILEERR_BADFILE;
            break;
        }
        pos += packedSize;
    }
    inflateEnd(&stream);
    if (FAILED(hr))
        out.clear();
    return hr;
}
