// DirectX File (d3dxof): enumerates the data objects of a .x file.
//
// - DirectXFileCreate gives an IDirectXFile that already knows the standard
//   templates and the skin templates (XSkinMeshHeader, VertexDuplicationIndices,
//   SkinWeights); RegisterTemplates adds or replaces templates by name.
// - CreateEnumObject reads the whole file (text, binary, "tzip"/"bzip"
//   compressed; 32- or 64-bit floats) and fails with a DXFILEERR_* code when the
//   header or the templates before the first data object are bad. A fault met
//   later shows as a GetNextDataObject failure after the objects read before it.
// - Objects of templates nobody declared are skipped. Template names match
//   case-insensitively.
// - GetData(NULL, ...) gives the members packed without padding: WORD 2 bytes,
//   DWORD 4, FLOAT 4 (also when the file stores doubles), DOUBLE 8, CHAR/UCHAR 1,
//   STRING a char* (storage owned by the object). Arrays are their elements one
//   after the other; the array size is the DWORD member the file gave. Pointers
//   inside the block may be unaligned: copy them out with memcpy.
// - Data stays valid while any interface obtained from the enumeration lives.
// - Binary (IDirectXFileBinary) children are never produced.
#pragma once

#include "platform/win32/base.h"

using DXFILEFORMAT = DWORD;
constexpr DXFILEFORMAT DXFILEFORMAT_BINARY = 0;
constexpr DXFILEFORMAT DXFILEFORMAT_TEXT = 1;
constexpr DXFILEFORMAT DXFILEFORMAT_COMPRESSED = 2;

using DXFILELOADOPTIONS = DWORD;
constexpr DXFILELOADOPTIONS DXFILELOAD_FROMFILE = 0x00;
constexpr DXFILELOADOPTIONS DXFILELOAD_FROMRESOURCE = 0x01;
constexpr DXFILELOADOPTIONS DXFILELOAD_FROMMEMORY = 0x02;
constexpr DXFILELOADOPTIONS DXFILELOAD_FROMSTREAM = 0x04;
constexpr DXFILELOADOPTIONS DXFILELOAD_FROMURL = 0x08;

// Source of DXFILELOAD_FROMMEMORY.
struct DXFILELOADMEMORY {
    LPVOID lpMemory;
    DWORD dSize;
};

#define MAKE_DXFILEHRESULT(code) MAKE_HRESULT(1, 0x876, code)

constexpr HRESULT DXFILE_OK = 0;
constexpr HRESULT DXFILEERR_BADOBJECT = MAKE_DXFILEHRESULT(850);
constexpr HRESULT DXFILEERR_BADVALUE = MAKE_DXFILEHRESULT(851);
constexpr HRESULT DXFILEERR_BADTYPE = MAKE_DXFILEHRESULT(852);
constexpr HRESULT DXFILEERR_BADSTREAMHANDLE = MAKE_DXFILEHRESULT(853);
constexpr HRESULT DXFILEERR_BADALLOC = MAKE_DXFILEHRESULT(854);
constexpr HRESULT DXFILEERR_NOTFOUND = MAKE_DXFILEHRESULT(855);
constexpr HRESULT DXFILEERR_NOTDONEYET = MAKE_DXFILEHRESULT(856);
constexpr HRESULT DXFILEERR_FILENOTFOUND = MAKE_DXFILEHRESULT(857);
constexpr HRESULT DXFILEERR_RESOURCENOTFOUND = MAKE_DXFILEHRESULT(858);
constexpr HRESULT DXFILEERR_URLNOTFOUND = MAKE_DXFILEHRESULT(859);
constexpr HRESULT DXFILEERR_BADRESOURCE = MAKE_DXFILEHRESULT(860);
constexpr HRESULT DXFILEERR_BADFILETYPE = MAKE_DXFILEHRESULT(861);
constexpr HRESULT DXFILEERR_BADFILEVERSION = MAKE_DXFILEHRESULT(862);
constexpr HRESULT DXFILEERR_BADFILEFLOATSIZE = MAKE_DXFILEHRESULT(863);
constexpr HRESULT DXFILEERR_BADFILECOMPRESSIONTYPE = MAKE_DXFILEHRESULT(864);
constexpr HRESULT DXFILEERR_BADFILE = MAKE_DXFILEHRESULT(865);
constexpr HRESULT DXFILEERR_PARSEERROR = MAKE_DXFILEHRESULT(866);
constexpr HRESULT DXFILEERR_NOTEMPLATE = MAKE_DXFILEHRESULT(867);
constexpr HRESULT DXFILEERR_BADARRAYSIZE = MAKE_DXFILEHRESULT(868);
constexpr HRESULT DXFILEERR_BADDATAREFERENCE = MAKE_DXFILEHRESULT(869);
constexpr HRESULT DXFILEERR_INTERNALERROR = MAKE_DXFILEHRESULT(870);
constexpr HRESULT DXFILEERR_NOMOREOBJECTS = MAKE_DXFILEHRESULT(871);
constexpr HRESULT DXFILEERR_BADINTRINSICS = MAKE_DXFILEHRESULT(872);
constexpr HRESULT DXFILEERR_NOMORESTREAMHANDLES = MAKE_DXFILEHRESULT(873);
constexpr HRESULT DXFILEERR_NOMOREDATA = MAKE_DXFILEHRESULT(874);
constexpr HRESULT DXFILEERR_BADCACHEFILE = MAKE_DXFILEHRESULT(875);
constexpr HRESULT DXFILEERR_NOINTERNET = MAKE_DXFILEHRESULT(876);

constexpr GUID IID_IDirectXFile = {0x3D82AB40, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
constexpr GUID IID_IDirectXFileEnumObject = {0x3D82AB41, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
constexpr GUID IID_IDirectXFileSaveObject = {0x3D82AB42, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
constexpr GUID IID_IDirectXFileObject = {0x3D82AB43, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
constexpr GUID IID_IDirectXFileData = {0x3D82AB44, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
constexpr GUID IID_IDirectXFileDataReference = {0x3D82AB45, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
constexpr GUID IID_IDirectXFileBinary = {0x3D82AB46, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};

struct IDirectXFileEnumObject;
struct IDirectXFileData;

// Any child of a data object: a data object, a data reference or a binary object.
struct IDirectXFileObject : IUnknown {
    // With a null buffer *size receives the length including the terminating
    // zero, or 0 for an unnamed object. A buffer shorter than that fails with
    // DXFILEERR_BADVALUE.
    virtual HRESULT GetName(LPSTR name, LPDWORD size) = 0;
    // GUID_NULL when the object has none.
    virtual HRESULT GetId(LPGUID id) = 0;
};

struct IDirectXFileData : IDirectXFileObject {
    // member NULL: all members as one block; otherwise the named member.
    virtual HRESULT GetData(LPCSTR member, DWORD* size, void** data) = 0;
    virtual HRESULT GetType(const GUID** type) = 0;
    // Children in file order, then DXFILEERR_NOMOREOBJECTS.
    virtual HRESULT GetNextObject(IDirectXFileObject** child) = 0;
};

struct IDirectXFileDataReference : IDirectXFileObject {
    // The named (or identified) object anywhere in the file, earlier or later;
    // DXFILEERR_BADDATAREFERENCE when nothing matches.
    virtual HRESULT Resolve(IDirectXFileData** data) = 0;
};

struct IDirectXFileBinary : IDirectXFileObject {
    virtual HRESULT GetSize(DWORD* size) = 0;
    virtual HRESULT GetMimeType(LPCSTR* mimeType) = 0;
    virtual HRESULT Read(LPVOID data, DWORD size, LPDWORD read) = 0;
};

struct IDirectXFileEnumObject : IUnknown {
    // Top-level data objects in file order, then DXFILEERR_NOMOREOBJECTS (or
    // the fault that ended the reading of the file).
    virtual HRESULT GetNextDataObject(IDirectXFileData** data) = 0;
    // Searches the top-level objects.
    virtual HRESULT GetDataObjectById(REFGUID id, IDirectXFileData** data) = 0;
    virtual HRESULT GetDataObjectByName(LPCSTR name, IDirectXFileData** data) = 0;
};

struct IDirectXFile : IUnknown {
    // source: a file name (DXFILELOAD_FROMFILE, a game path) or a
    // DXFILELOADMEMORY* (DXFILELOAD_FROMMEMORY). Other sources: E_NOTIMPL.
    virtual HRESULT CreateEnumObject(LPCVOID source, DXFILELOADOPTIONS options, IDirectXFileEnumObject** enumObject) = 0;
    // A .x file holding templates (text, binary or compressed); data objects in it are ignored.
    virtual HRESULT RegisterTemplates(LPCVOID data, DWORD size) = 0;
};

using LPDIRECTXFILE = IDirectXFile*;
using LPDIRECTXFILEENUMOBJECT = IDirectXFileEnumObject*;
using LPDIRECTXFILEOBJECT = IDirectXFileObject*;
using LPDIRECTXFILEDATA = IDirectXFileData*;
using LPDIRECTXFILEDATAREFERENCE = IDirectXFileDataReference*;
using LPDIRECTXFILEBINARY = IDirectXFileBinary*;

HRESULT DirectXFileCreate(IDirectXFile** file);
