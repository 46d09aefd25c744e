/*
 * Keeps a table of Direct3D textures indexed by id from 1, each holding its name, an alpha flag
 * and an optional alias to another id. Textures come from game files on disk or from
 * password-protected zip archives, and archive items are decoded in memory through the one unzip
 * buffer that Init allocates. A list file (a count, then white-space separated names) fills the
 * ids after the current count. SaveList writes the same shape back, so rereading it gives the same
 * ids. Load failures go to standard error, each distinct message once per run.
 */
#include "media/TextureManager.h"

#include "media/MediaGlobals.h"
#include "media/Zip.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "platform/win32/path.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string_view>
#include <vector>

CTextureManager* g_pTextureManager = nullptr;

namespace {

bool IsListSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The next white-space separated token, at most kMaxTextureName + 1
// characters kept (the rest of a longer token is skipped); false at the end.
bool ReadToken(std::istream& in, std::string& token)
{
    token.clear();
    int c = in.get();
    while (c != EOF && IsListSpace(c))
        c = in.get();
    if (c == EOF)
        return false;
    while (c != EOF && !IsListSpace(c)) {
        if (token.size() <= kMaxTextureName)
            token += static_cast<char>(c);
        c = in.get();
    }
    return true;
}

// An unsigned decimal count; values past the u32 range saturate.
bool ReadCount(std::istream& in, UINT& count)
{
    std::string token;
    if (!ReadToken(in, token) || token.empty())
        return false;
    UINT64 value = 0;
    for (char c : token) {
        // A sign or any other non-digit makes the whole count invalid, so the list loads nothing.
        if (c < '0' || c > '9')
            return false;
        // Clamping after each digit keeps the 64-bit value from overflowing: "99999999999" ends at
        // 4294967295.
        value = std::min<UINT64>(value * 10 + static_cast<UINT64>(c - '0'), 0xFFFFFFFFu);
    }
    count = static_cast<UINT>(value);
    return true;
}

// What the run has said of textures that do not load.
std::set<std::string>& SaidReports()
{
    // The set lasts the whole run, so a texture that fails on every level is reported once until
    // ForgetReports clears it.
    static std::set<std::string> said;
    return said;
}

HRESULT TopLevelFormat(IDirect3DTexture8* texture, D3DFORMAT& format)
{
    D3DSURFACE_DESC desc{};
    const HRESULT hr = texture->GetLevelDesc(0, &desc);
    format = desc.Format;
    return hr;
}

} // namespace

CTextureManager::CTextureManager(UINT capacity)
{
    Init(capacity);
}

CTextureManager::~CTextureManager()
{
    Clear();
}

void CTextureManager::Init(UINT capacity)
{
    // Clear first releases every texture of a previous table, so Init also resets a table already
    // in use.
    Clear();
    m_unzipBuffer = std::make_unique<BYTE[]>(kTextureUnzipBufferSize);
    m_count = 0;
    m_capacity = capacity;
    m_entries = std::make_unique<TextureEntry[]>(capacity);
}

void CTextureManager::Report(const std::string& what)
{
    if (SaidReports().insert(what).second)
        std::fprintf(stderr, "textures: %s\n", what.c_str());
}

void CTextureManager::ForgetReports()
{
    SaidReports().clear();
}

void CTextureManager::Free(UINT id)
{
    if (!InTable(id))
        return;
    TextureEntry& entry = m_entries[id];
    if (entry.texture)
        entry.texture->Release();
    entry = TextureEntry{};
}

void CTextureManager::Clear()
{
    // Every slot: a texture may have been loaded into an id beyond the count.
    for (UINT id = 1; id < m_capacity; ++id)
        Free(id);
    m_unzipBuffer.reset();
    m_entries.reset();
    m_count = 0;
    m_capacity = 0;
}

void CTextureManager::TruncateTo(UINT n)
{
    // Ids above n are freed whether or not they were counted; with capacity 10 and n 20 nothing is
    // freed and the count becomes 9.
    for (UINT id = n + 1; id < m_capacity; ++id)
        Free(id);
    m_count = m_capacity ? std::min(n, m_capacity - 1) : 0;
}

void CTextureManager::ReleaseAll()
{
    // Only the textures and aliases go; names and alpha flags stay, so Find, GetName and SaveList
    // still see the whole list.
    for (UINT id = 1; id <= m_count && id < m_capacity; ++id) {
        TextureEntry& entry = m_entries[id];
        SAFE_RELEASE(entry.texture);
        entry.alias = 0;
    }
}

UINT CTextureManager::AddTexture(const char* name, const char* archive)
{
    // The next id is claimed before loading so that LoadTexture fills it. It is given back when
    // the load fails, and 0 then means nothing was added.
    if (!InTable(m_count + 1))
        return 0;
    ++m_count;
    if (LoadTexture(name, m_count, archive, nullptr))
        return m_count;
    --m_count;
    return 0;
}

IDirect3DTexture8* CTextureManager::LoadFromArchive(const char* name, ZipHandle* archive, const char*& why)
{
    // Each step sets why before it can fail, so the caller reports the reason of the step that
    // stopped the load.
    why = "cannot be read: the archive is not open";
    if (!archive || !m_unzipBuffer)
        return nullptr;
    std::string itemName(name);
    // Names may use backslashes, but items are looked up with forward slashes.
    std::replace(itemName.begin(), itemName.end(), '\\', '/');
    int index = -1;
    ZipItemInfo info{};
    why = "is missing";
    if (FindZipItem(archive, itemName.c_str(), true, &index, &info) != ZR_OK)
        return nullptr;
    // Only an item that fits the buffer arrives whole; a delivering call has
    // then checked its size and CRC.
    why = info.uncompressedSize == 0 ? "is empty" : "is larger than 1 MiB";
    if (info.uncompressedSize == 0 || info.uncompressedSize > kTextureUnzipBufferSize)
        return nullptr;
    why = "cannot be unpacked (damaged, or another password)";
    // Any answer other than ZR_MORE from this first call is reported as damage or a wrong
    // password.
    if (UnzipItemToMemory(archive, index, m_unzipBuffer.get(), kTextureUnzipBufferSize) != ZR_MORE)
        return nullptr;
    // Ends the item, so that a later load of the same item starts afresh.
    UnzipItemToMemory(archive, index, m_unzipBuffer.get(), kTextureUnzipBufferSize);
    IDirect3DTexture8* texture = nullptr;
    why = "is not a picture that can be read";
    if (FAILED(D3DXCreateTextureFromFileInMemory(g_pd3dDevice, m_unzipBuffer.get(), info.uncompressedSize,
                                                 &texture)))
        return nullptr;
    return texture;
}

IDirect3DTexture8* CTextureManager::LoadFromDisk(const char* name, std::string& why)
{
    std::vector<unsigned char> bytes;
    if (!ReadGameFile(name, kMaxPictureFileBytes, bytes, &why))
        return nullptr;
    why = "empty file";
    if (bytes.empty())
        return nullptr;
    IDirect3DTexture8* texture = nullptr;
    why = "not a picture that can be read";
    if (FAILED(D3DXCreateTextureFromFileInMemory(g_pd3dDevice, bytes.data(), static_cast<UINT>(bytes.size()),
                                                 &texture)))
        return nullptr;
    return texture;
}

bool CTextureManager::LoadTexture(const char* name, UINT id, const char* archive, ZipHandle* openArchive)
{
    if (!InTable(id))
        return false;
    // The slot is emptied before the name checks, so a failed load leaves the id empty rather than
    // holding its old texture; the early failures below write no report.
    Free(id);
    if (!name || std::strcmp(name, "notex") == 0 || std::strlen(name) > kMaxTextureName || !g_pd3dDevice)
        return false;

    IDirect3DTexture8* texture = nullptr;
    const char* why = nullptr;
    // With no archive at all the file comes from disk. An already open archive wins over a named
    // one, and a named archive is opened and closed for this texture alone.
    if (!archive && !openArchive) {
        std::string reason;
        texture = LoadFromDisk(name, reason);
        if (!texture)
            Report(ResolveGamePath(name) + ": " + reason);
    } else if (openArchive) {
        texture = LoadFromArchive(name, openArchive, why);
    } else {
        ZipHandle* opened = OpenZipFile(archive, g_szArchivePassword);
        if (opened) {
            texture = LoadFromArchive(name, opened, why);
            CloseZip(opened);
        } else {
            // why stays null on this path, so only this archive message is written.
            Report(std::string("archive ") + archive + " cannot be opened: its pictures are not drawn");
        }
    }
    if (!texture) {
        if (why)
            Report(std::string("\"") + name + "\" of " + (archive ? archive : "the archive") + " " + why);
        return false;
    }

    TextureEntry& entry = m_entries[id];
    D3DFORMAT format = D3DFMT_UNKNOWN;
    entry.texture = texture;
    // Only an A8R8G8B8 top level counts as having alpha; any other format answers false.
    entry.hasAlpha = SUCCEEDED(TopLevelFormat(texture, format)) && format == D3DFMT_A8R8G8B8;
    entry.alias = 0;
    entry.name = name;
    return true;
}

bool CTextureManager::SaveList(const char* path) const
{
    std::ofstream out;
    if (!path || !OpenGameStream(out, path))
        return false;
    // A count line, then one name per id from 1 in order: the shape AppendFromList reads.
    out << m_count << '\n';
    for (UINT id = 1; id <= m_count; ++id) {
        // An id without a name keeps its place as a name that loads nothing.
        const char* name = GetName(id);
        out << (name ? name : "notex") << '\n';
    }
    return static_cast<bool>(out.flush());
}

void CTextureManager::LoadNames(std::istream& in, UINT n, const char* archive)
{
    // Room is the ids left below capacity: capacity 100 and count 40 leave 59, so a list of 70
    // fills ids 41..99 and its last 11 names are not read.
    const UINT room = m_capacity ? m_capacity - 1 - std::min(m_count, m_capacity - 1) : 0;
    const UINT reserved = std::min(n, room);
    // The archive is opened once for the whole list instead of once per texture.
    ZipHandle* opened = archive ? OpenZipFile(archive, g_szArchivePassword) : nullptr;
    if (archive && !opened && reserved > 0)
        Report(std::string("archive ") + archive + " cannot be opened: its pictures are not drawn");
    std::string name;
    bool more = true;
    for (UINT k = 0; k < reserved; ++k) {
        // Each reserved id is counted even when its name is missing or fails to load, so list
        // entry k (from 0) always lands on id base + k + 1.
        ++m_count;
        more = more && ReadToken(in, name);
        // An overlong name is cut by ReadToken, so it exceeds the limit and fails.
        if (more && !(archive && !opened))
            LoadTexture(name.c_str(), m_count, archive, opened);
    }
    if (opened)
        CloseZip(opened);
}

void CTextureManager::LoadList(const char* path, UINT capacity, const char* archive)
{
    // Init drops every earlier texture, so the list starts again at id 1.
    Init(capacity);
    AppendFromList(path, archive);
}

UINT CTextureManager::AppendFromList(const char* path, const char* archive)
{
    // The answer is the count before the list: its textures take ids from base + 1.
    const UINT base = m_count;
    std::ifstream in;
    UINT n = 0;
    // A missing file or an unreadable count adds nothing and still answers base.
    if (!path || !OpenGameStream(in, path, std::ios::in | std::ios::binary) || !ReadCount(in, n))
        return base;
    LoadNames(in, n, archive);
    return base;
}

UINT CTextureManager::Find(const char* prefix) const
{
    if (!prefix)
        return 0;
    const std::string_view wanted(prefix);
    for (UINT id = 1; id <= m_count && id < m_capacity; ++id) {
        const std::string& name = m_entries[id].name;
        // Matching is by prefix: the first id whose name starts with prefix wins, and an empty
        // prefix matches the first named id.
        if (!name.empty() && name.starts_with(wanted))
            return id;
    }
    return 0;
}

UINT CTextureManager::SetAlias(const char* name, const char* sourceName)
{
    const UINT id = Find(name);
    // Both names are found by prefix. When either is missing nothing changes and 0 is answered;
    // otherwise the answer is the id that now draws the source's texture.
    if (id == 0)
        return 0;
    const UINT source = Find(sourceName);
    if (source == 0)
        return 0;
    m_entries[id].alias = source;
    return id;
}

void CTextureManager::SetAliasById(UINT id, UINT sourceId)
{
    // A sourceId of 0 removes the alias.
    if (!InTable(id) || (sourceId != 0 && !InTable(sourceId)))
        return;
    m_entries[id].alias = sourceId;
}

IDirect3DTexture8* CTextureManager::GetTexture(UINT id) const
{
    if (!InTable(id))
        return nullptr;
    const UINT alias = m_entries[id].alias;
    // Only one level is followed: the alias's own alias is ignored, and an alias to an empty id
    // gives null even when this id holds a texture.
    if (alias != 0)
        return InTable(alias) ? m_entries[alias].texture : nullptr;
    return m_entries[id].texture;
}

bool CTextureManager::HasAlpha(UINT id) const
{
    // The flag is this id's own, not its alias's.
    return InTable(id) && m_entries[id].hasAlpha;
}

const char* CTextureManager::GetName(UINT id) const
{
    // An unnamed id answers null, not an empty string; SaveList writes it as "notex".
    if (!InTable(id) || m_entries[id].name.empty())
        return nullptr;
    return m_entries[id].name.c_str();
}
