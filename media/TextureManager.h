// The table of texture ids: every texture of the game is known by a small id
// into one table; id 0 means no texture.
//
// - Textures load from files on disk or from items of the password-protected
//   archives (through one 1 MiB unpack buffer), on the device g_pd3dDevice,
//   in the managed pool. A load into an id first empties the id; a failed
//   load leaves it empty.
// - An archive item becomes a texture only when it was unpacked whole and
//   intact (at most 1 MiB), from exactly the bytes unpacked.
// - Ids 1 to count are in use (some may be empty); usable ids are 1 to
//   capacity - 1. Ids outside the table, and ids that would not fit, load
//   nothing and give no texture; counts read from texture lists are cut to
//   the room left, and names longer than kMaxTextureName never load.
// - An alias makes an id show the texture of another id, looked up at each
//   GetTexture: an alias to an empty id gives no texture.
// - The manager holds one reference on each texture it loaded and releases
//   exactly that one; others who took references keep theirs.
// - Find is a byte-exact prefix match in rising id order; names are kept as
//   the caller gave them ('\' stays '\', archive lookups use '/').
// - An archive item or a file on disk that does not load (missing, empty,
//   too large, damaged, not a picture, not a regular file) is named on
//   standard error with the reason, and so is an archive that does not open;
//   each once in a run, however many managers load it (the game makes a new
//   one at every return to the menus). "notex" is not reported.
#pragma once

#include "platform/d3d8/d3d8.h"

#include <memory>
#include <string>

struct ZipHandle;

constexpr UINT kTextureUnzipBufferSize = 0x100000;
constexpr std::size_t kMaxTextureName = 255;

struct TextureEntry {
    IDirect3DTexture8* texture = nullptr; // owned; null when the id is empty
    UINT alias = 0;                       // id whose texture this id shows; 0 = none
    std::string name;                     // as loaded; empty when the id is empty
    bool hasAlpha = false;                // top level is D3DFMT_A8R8G8B8
};

class CTextureManager {
public:
    explicit CTextureManager(UINT capacity);
    ~CTextureManager();
    CTextureManager(const CTextureManager&) = delete;
    CTextureManager& operator=(const CTextureManager&) = delete;

    void Init(UINT capacity);
    void Free(UINT id);
    void Clear();
    void TruncateTo(UINT n);
    // Releases every texture; names and alpha flags stay.
    void ReleaseAll();

    // The next id, or 0 (and no id used up) when the load fails.
    UINT AddTexture(const char* name, const char* archive);
    // archive null and openArchive null: from disk; otherwise from the open
    // archive, or from the named one opened for this call.
    bool LoadTexture(const char* name, UINT id, const char* archive, ZipHandle* openArchive);

    bool SaveList(const char* path) const;
    void LoadList(const char* path, UINT capacity, const char* archive);
    // Answers the count before the append: the k-th name gets id base + k.
    UINT AppendFromList(const char* path, const char* archive);

    UINT Find(const char* prefix) const;
    UINT SetAlias(const char* name, const char* sourceName);
    void SetAliasById(UINT id, UINT sourceId);
    void ClearAlias(UINT id) { SetAliasById(id, 0); }
    IDirect3DTexture8* GetTexture(UINT id) const;
    bool HasAlpha(UINT id) const;
    // The name an id was loaded under; null when the id has none.
    const char* GetName(UINT id) const;

    UINT Count() const { return m_count; }
    UINT Capacity() const { return m_capacity; }

    // Tests only: forget what was said, as at program start.
    static void ForgetReports();

private:
    bool InTable(UINT id) const { return id != 0 && id < m_capacity; }
    // Null with `why` set when the item does not become a texture.
    IDirect3DTexture8* LoadFromArchive(const char* name, ZipHandle* archive, const char*& why);
    // Null with `why` set when the file does not become a texture.
    IDirect3DTexture8* LoadFromDisk(const char* name, std::string& why);
    // Says `what` on standard error unless it was said before in this run.
    static void Report(const std::string& what);
    // Reserves up to n ids after count and loads the list's names into them.
    void LoadNames(std::istream& in, UINT n, const char* archive);

    UINT m_count = 0;
    UINT m_capacity = 0;
    std::unique_ptr<TextureEntry[]> m_entries;
    std::unique_ptr<BYTE[]> m_unzipBuffer;
};

extern CTextureManager* g_pTextureManager;
