// The d3dxof interfaces over XFileDocument.
#include "platform/xfile/XFileReader.h"
#include "platform/xfile/dxfile.h"

#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace {

using DocumentPtr = std::shared_ptr<const XFileDocument>;

// Copies a name out in the size-query style. A null buffer only reports the size needed with the
// terminator, so "Mesh1" reports 6. A buffer shorter than that fails with DXFILEERR_BADVALUE and
// nothing is written. An empty name reports size 0 and, when there is room, writes only the
// terminator.
HRESULT CopyName(const std::string& name, LPSTR buffer, LPDWORD size)
{
    if (!size)
        return DXFILEERR_BADVALUE;
    if (name.empty()) {
        if (buffer && *size > 0)
            buffer[0] = '\0';
        *size = 0;
        return DXFILE_OK;
    }
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer) {
        *size = needed;
        return DXFILE_OK;
    }
    if (*size < needed)
        return DXFILEERR_BADVALUE;
    std::memcpy(buffer, name.c_str(), needed);
    *size = needed;
    return DXFILE_OK;
}

// Answers QueryInterface for each IID in `iids` with the object itself.
template <class Interface>
HRESULT QueryAs(Interface* self, REFIID riid, void** object, std::initializer_list<GUID> iids)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // IID_IUnknown is answered through a static_cast to the IUnknown base, and each listed IID is
    // answered with `self` as Interface. Every success adds a reference that the caller must
    // release.
    if (riid == IID_IUnknown) {
        *object = static_cast<IUnknown*>(self);
        self->AddRef();
        return S_OK;
    }
    for (const GUID& iid : iids) {
        if (riid == iid) {
            *object = self;
            self->AddRef();
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

// Declared ahead so that FileDataReference::Resolve, written inside its class, can build data
// objects. It returns null when allocation fails.
IDirectXFileData* MakeData(const DocumentPtr& document, XObject& object);

// Documents read from files, kept for later enumerations of the same file
// read against the same templates (a new game loads its models again). The
// file is still read every time: a document is reused only when the file's
// bytes are what they were. The least recently used documents go first
// beyond kMaxCachedXFileBytes of files. Enumerations of one file share its
// data blocks: what GetData hands out is read, never written.
constexpr size_t kMaxCachedXFileBytes = 32u << 20;

class DocumentCache {
public:
    // A hit needs the same path, the same template signature and byte-for-byte equal contents.
    // Comparing whole byte vectors is what lets an edited file miss. The hit is spliced to the
    // front of the list, so it becomes the last to be evicted.
    DocumentPtr Find(const std::string& path, const std::string& templates, const std::vector<BYTE>& bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->path == path && it->templates == templates && it->bytes == bytes) {
                m_entries.splice(m_entries.begin(), m_entries, it);
                return it->document;
            }
        }
        return nullptr;
    }

    void Add(std::string path, std::string templates, std::vector<BYTE> bytes, DocumentPtr document)
    {
        // A single file larger than the whole budget is never kept, so it cannot push every other
        // entry out.
        if (bytes.size() > kMaxCachedXFileBytes)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Any older entry for the same path and templates is dropped first, so each pair has at
        // most one entry.
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->path == path && it->templates == templates) {
                m_bytes -= it->bytes.size();
                m_entries.erase(it);
                break;
            }
        }
        // Evicts from the back, the least recently used, until the new bytes fit. With 30 MiB kept
        // and a 4 MiB file arriving, entries are popped until at most 28 MiB remain.
        while (!m_entries.empty() && m_bytes + bytes.size() > kMaxCachedXFileBytes) {
            m_bytes -= m_entries.back().bytes.size();
            m_entries.pop_back();
        }
        // Only raw file bytes are counted toward the budget, not the size of the parsed documents.
        m_bytes += bytes.size();
        m_entries.push_front(Entry{std::move(path), std::move(templates), std::move(bytes), std::move(document)});
    }

private:
    struct Entry {
        std::string path;
        std::string templates;
        std::vector<BYTE> bytes;
        DocumentPtr document;
    };
    std::mutex m_mutex;
    std::list<Entry> m_entries; // most recently used first
    size_t m_bytes = 0;
};

// A function-local static, built on first use and shared by every DirectXFile instance.
DocumentCache& Documents()
{
    static DocumentCache cache;
    return cache;
}

// Each interface holds the document, so the XObject it refers to stays valid while the interface
// lives. m_nextChild is a cursor per interface, so two interfaces over one object enumerate
// independently.
class FileData final : public RefCounted<IDirectXFileData> {
public:
    FileData(DocumentPtr document, XObject& object)
        : m_document(std::move(document)), m_object(object)
    {
    }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return QueryAs<IDirectXFileData>(this, riid, object, {IID_IDirectXFileData, IID_IDirectXFileObject});
    }

    HRESULT GetName(LPSTR name, LPDWORD size) override { return CopyName(m_object.name, name, size); }

    HRESULT GetId(LPGUID id) override
    {
        if (!id)
            return DXFILEERR_BADVALUE;
        *id = m_object.id;
        return DXFILE_OK;
    }

    // A null member hands out the whole data block, and a named member hands out the span that
    // ReadMembers recorded for it. The pointer points into the document's shared block. An empty
    // block or a zero-size member gives null.
    HRESULT GetData(LPCSTR member, DWORD* size, void** data) override
    {
        if (!size || !data)
            return DXFILEERR_BADVALUE;
        BYTE* block = m_object.data.empty() ? nullptr : m_object.data.data();
        if (!member) {
            *size = static_cast<DWORD>(m_object.data.size());
            *data = block;
            return DXFILE_OK;
        }
        const XMemberSpan* span = m_object.FindMember(member);
        if (!span)
            return DXFILEERR_BADDATAREFERENCE;
        *size = static_cast<DWORD>(span->size);
        *data = span->size ? block + span->offset : nullptr;
        return DXFILE_OK;
    }

    HRESULT GetType(const GUID** type) override
    {
        if (!type)
            return DXFILEERR_BADVALUE;
        *type = &m_object.type->guid;
        return DXFILE_OK;
    }

    HRESULT GetNextObject(IDirectXFileObject** child) override;

    const XObject& Object() const { return m_object; }

private:
    DocumentPtr m_document;
    XObject& m_object; // owned by m_document
    size_t m_nextChild = 0;
};

// Stands for a child written as {name} or {<guid>}. Resolve builds a new FileData for the target
// that ResolveReferences chose, or fails with DXFILEERR_BADDATAREFERENCE when nothing matched.
class FileDataReference final : public RefCounted<IDirectXFileDataReference> {
public:
    FileDataReference(DocumentPtr document, const XChild& reference)
        : m_document(std::move(document)), m_reference(reference)
    {
    }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return QueryAs<IDirectXFileDataReference>(this, riid, object, {IID_IDirectXFileDataReference, IID_IDirectXFileObject});
    }

    HRESULT GetName(LPSTR name, LPDWORD size) override { return CopyName(m_reference.referenceName, name, size); }

    HRESULT GetId(LPGUID id) override
    {
        if (!id)
            return DXFILEERR_BADVALUE;
        *id = m_reference.referenceId;
        return DXFILE_OK;
    }

    HRESULT Resolve(IDirectXFileData** data) override
    {
        if (!data)
            return DXFILEERR_BADVALUE;
        *data = nullptr;
        if (!m_reference.target)
            return DXFILEERR_BADDATAREFERENCE;
        *data = MakeData(m_document, *m_reference.target);
        return *data ? DXFILE_OK : DXFILEERR_BADALLOC;
    }

private:
    DocumentPtr m_document;
    // Points into the owning object's children, which m_document keeps alive.
    const XChild& m_reference;
};

IDirectXFileData* MakeData(const DocumentPtr& document, XObject& object)
{
    return new (std::nothrow) FileData(document, object);
}

// Each call hands out the next child in file order. Embedded objects become FileData and
// references become FileDataReference. Past the end, every call returns DXFILEERR_NOMOREOBJECTS.
// The cursor has already moved when allocation fails, so that child is not offered again.
HRESULT FileData::GetNextObject(IDirectXFileObject** child)
{
    if (!child)
        return DXFILEERR_BADVALUE;
    *child = nullptr;
    if (m_nextChild >= m_object.children.size())
        return DXFILEERR_NOMOREOBJECTS;
    const XChild& next = m_object.children[m_nextChild++];
    if (next.object)
        *child = MakeData(m_document, *next.object);
    else
        *child = new (std::nothrow) FileDataReference(m_document, next);
    return *child ? DXFILE_OK : DXFILEERR_BADALLOC;
}

class FileEnumObject final : public RefCounted<IDirectXFileEnumObject> {
public:
    explicit FileEnumObject(DocumentPtr document)
        : m_document(std::move(document))
    {
    }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return QueryAs<IDirectXFileEnumObject>(this, riid, object, {IID_IDirectXFileEnumObject});
    }

    HRESULT GetNextDataObject(IDirectXFileData** data) override
    {
        if (!data)
            return DXFILEERR_BADVALUE;
        *data = nullptr;
        // Once the last kept top-level object has been handed out, a document whose reading
        // stopped on a fault reports that fault instead of DXFILEERR_NOMOREOBJECTS. The caller
        // thus sees the good objects first and then the error.
        if (m_next >= m_document->objects.size())
            return FAILED(m_document->error) ? m_document->error : DXFILEERR_NOMOREOBJECTS;
        *data = MakeData(m_document, *m_document->objects[m_next++]);
        return *data ? DXFILE_OK : DXFILEERR_BADALLOC;
    }

    // Searches top-level objects only, unlike XFileDocument::FindById. GUID_NULL never matches,
    // even an object without a GUID.
    HRESULT GetDataObjectById(REFGUID id, IDirectXFileData** data) override
    {
        if (!data)
            return DXFILEERR_BADVALUE;
        *data = nullptr;
        for (const auto& object : m_document->objects) {
            if (id != GUID_NULL && object->id == id)
                return Give(*object, data);
        }
        return DXFILEERR_NOTFOUND;
    }

    // Exact, case-sensitive match among top-level objects only. Unnamed objects never match.
    HRESULT GetDataObjectByName(LPCSTR name, IDirectXFileData** data) override
    {
        if (!data || !name)
            return DXFILEERR_BADVALUE;
        *data = nullptr;
        for (const auto& object : m_document->objects) {
            if (!object->name.empty() && object->name == name)
                return Give(*object, data);
        }
        return DXFILEERR_NOTFOUND;
    }

private:
    HRESULT Give(XObject& object, IDirectXFileData** data)
    {
        *data = MakeData(m_document, object);
        return *data ? DXFILE_OK : DXFILEERR_BADALLOC;
    }

    DocumentPtr m_document;
    size_t m_next = 0;
};

class DirectXFile final : public RefCounted<IDirectXFile> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return QueryAs<IDirectXFile>(this, riid, object, {IID_IDirectXFile});
    }

    // The low four bits of `options` choose the source. A file is read whole and the cache is
    // tried before any parsing. A DXFILELOADMEMORY block is parsed in place and never cached. Any
    // other source returns E_NOTIMPL.
    HRESULT CreateEnumObject(LPCVOID source, DXFILELOADOPTIONS options, IDirectXFileEnumObject** enumObject) override
    {
        if (!enumObject)
            return DXFILEERR_BADVALUE;
        *enumObject = nullptr;
        if (!source)
            return DXFILEERR_BADVALUE;
        std::vector<BYTE> bytes;
        const BYTE* data = nullptr;
        size_t size = 0;
        std::string path;
        std::string templates;
        switch (options & 0xF) {
        case DXFILELOAD_FROMFILE: {
            path = static_cast<const char*>(source);
            const HRESULT hr = LoadXFileBytes(path, bytes);
            if (FAILED(hr))
                return hr;
            // The template signature is part of the cache key because RegisterTemplates can change
            // how the same bytes are read.
            templates = m_templates.Signature();
            if (DocumentPtr kept = Documents().Find(path, templates, bytes)) {
                *enumObject = new (std::nothrow) FileEnumObject(std::move(kept));
                return *enumObject ? DXFILE_OK : DXFILEERR_BADALLOC;
            }
            data = bytes.data();
            size = bytes.size();
            break;
        }
        case DXFILELOAD_FROMMEMORY: {
            const auto* memory = static_cast<const DXFILELOADMEMORY*>(source);
            // A null pointer is accepted only with size 0; ReadHeader then rejects the empty
            // input.
            if (!memory->lpMemory && memory->dSize)
                return DXFILEERR_BADVALUE;
            data = static_cast<const BYTE*>(memory->lpMemory);
            size = memory->dSize;
            break;
        }
        default:
            return E_NOTIMPL;
        }
        // ReadXFile copies m_templates into the document, so later RegisterTemplates calls leave
        // documents already read unchanged.
        auto document = std::make_shared<XFileDocument>();
        const HRESULT hr = ReadXFile(data, size, m_templates, *document);
        if (FAILED(hr))
            return hr;
        // Only file-backed documents are cached. The cache and the new enumerator share the same
        // document.
        if (!path.empty())
            Documents().Add(std::move(path), std::move(templates), std::move(bytes), document);
        *enumObject = new (std::nothrow) FileEnumObject(std::move(document));
        return *enumObject ? DXFILE_OK : DXFILEERR_BADALLOC;
    }

    // Parses a template-only body, with its own xof header, and merges it into this instance's
    // set. Only later CreateEnumObject calls see the new templates.
    HRESULT RegisterTemplates(LPCVOID data, DWORD size) override
    {
        if (!data || size == 0)
            return DXFILEERR_BADVALUE;
        return ReadXTemplates(static_cast<const BYTE*>(data), size, m_templates);
    }

private:
    // Every DirectXFile starts from its own copy of the standard set.
    XTemplateSet m_templates = StandardXTemplates();
};

} // namespace

// The dynamic_cast tells this reader's FileData apart from other IDirectXFileData implementations.
const XObject* XObjectFromData(IDirectXFileData* data)
{
    const auto* ours = dynamic_cast<const FileData*>(data);
    return ours ? &ours->Object() : nullptr;
}

HRESULT DirectXFileCreate(IDirectXFile** file)
{
    if (!file)
        return DXFILEERR_BADVALUE;
    *file = nullptr;
    *file = new (std::nothrow) DirectXFile;
    if (!*file)
        return DXFILEERR_BADALLOC;
    return DXFILE_OK;
}
