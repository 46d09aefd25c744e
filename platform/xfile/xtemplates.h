// GUIDs of the standard .x templates and the skin templates, and the template
// blocks that declare them (our own text form, "xof 0303txt 0032"). Every
// IDirectXFile already knows both blocks; passing D3DRM_XTEMPLATES to
// RegisterTemplates is harmless.
#pragma once

#include "platform/win32/base.h"

// GUIDs built by this macro differ only in their first field; the second and third fields and the
// last eight bytes are fixed. The macro is undefined again at the end of this header, so it does
// not leak into files that include it.
#define XTEMPLATE_GUID_AB39(d1) {d1, 0x62DA, 0x11CF, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}}
// Here the first three fields vary and only the last eight bytes are shared.
#define XTEMPLATE_GUID_8F52(d1, d2, d3) {d1, d2, d3, {0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3}}

// This value equals IID_IDirectXFileObject in dxfile.h, and TID_D3DRMMesh equals
// IID_IDirectXFileData. A GUID comparison alone cannot tell such a template ID from the interface
// ID.
constexpr GUID TID_DXFILEHeader = XTEMPLATE_GUID_AB39(0x3D82AB43);
// An alias, not a second template: both names compare equal, and GetType returns the one value for
// either.
constexpr GUID TID_D3DRMHeader = TID_DXFILEHeader;
constexpr GUID TID_D3DRMMesh = XTEMPLATE_GUID_AB39(0x3D82AB44);
constexpr GUID TID_D3DRMFrame = XTEMPLATE_GUID_AB39(0x3D82AB46);
constexpr GUID TID_D3DRMMaterial = XTEMPLATE_GUID_AB39(0x3D82AB4D);
constexpr GUID TID_D3DRMAnimation = XTEMPLATE_GUID_AB39(0x3D82AB4F);
constexpr GUID TID_D3DRMAnimationSet = XTEMPLATE_GUID_AB39(0x3D82AB50);
constexpr GUID TID_D3DRMVector = XTEMPLATE_GUID_AB39(0x3D82AB5E);
constexpr GUID TID_D3DRMMeshFace = XTEMPLATE_GUID_AB39(0x3D82AB5F);
constexpr GUID TID_D3DRMMeshTextureCoords = XTEMPLATE_GUID_8F52(0xF6F23F40, 0x7686, 0x11CF);
constexpr GUID TID_D3DRMFrameTransformMatrix = XTEMPLATE_GUID_8F52(0xF6F23F41, 0x7686, 0x11CF);
constexpr GUID TID_D3DRMMeshMaterialList = XTEMPLATE_GUID_8F52(0xF6F23F42, 0x7686, 0x11CF);
constexpr GUID TID_D3DRMMeshNormals = XTEMPLATE_GUID_8F52(0xF6F23F43, 0x7686, 0x11CF);
constexpr GUID TID_D3DRMCoords2d = XTEMPLATE_GUID_8F52(0xF6F23F44, 0x7686, 0x11CF);
constexpr GUID TID_D3DRMMatrix4x4 = XTEMPLATE_GUID_8F52(0xF6F23F45, 0x7686, 0x11CF);
constexpr GUID TID_D3DRMColorRGBA = XTEMPLATE_GUID_8F52(0x35FF44E0, 0x6C7C, 0x11CF);
constexpr GUID TID_D3DRMColorRGB = XTEMPLATE_GUID_8F52(0xD3E16E81, 0x7835, 0x11CF);
constexpr GUID TID_D3DRMIndexedColor = XTEMPLATE_GUID_8F52(0x1630B820, 0x7842, 0x11CF);
constexpr GUID TID_D3DRMMeshVertexColors = XTEMPLATE_GUID_8F52(0x1630B821, 0x7842, 0x11CF);
constexpr GUID TID_D3DRMMaterialWrap = XTEMPLATE_GUID_8F52(0x4885AE60, 0x78E8, 0x11CF);
constexpr GUID TID_D3DRMBoolean2d = XTEMPLATE_GUID_8F52(0x4885AE63, 0x78E8, 0x11CF);
// Spelled out in full because its last eight bytes match neither macro. The same holds for the
// other entries written out in full below.
constexpr GUID TID_D3DRMBoolean = {0x537DA6A0, 0xCA37, 0x11D0, {0x94, 0x1C, 0x00, 0x80, 0xC8, 0x0C, 0xFA, 0x7B}};
constexpr GUID TID_D3DRMMeshFaceWraps = {0xED1EC5C0, 0xC0A8, 0x11D0, {0x94, 0x1C, 0x00, 0x80, 0xC8, 0x0C, 0xFA, 0x7B}};
constexpr GUID TID_D3DRMGuid = XTEMPLATE_GUID_8F52(0xA42790E0, 0x7810, 0x11CF);
constexpr GUID TID_D3DRMTextureFilename = XTEMPLATE_GUID_8F52(0xA42790E1, 0x7810, 0x11CF);
constexpr GUID TID_D3DRMAnimationKey = XTEMPLATE_GUID_8F52(0x10DD46A8, 0x775B, 0x11CF);
constexpr GUID TID_D3DRMFloatKeys = XTEMPLATE_GUID_8F52(0x10DD46A9, 0x775B, 0x11CF);
constexpr GUID TID_D3DRMTimedFloatKeys = XTEMPLATE_GUID_8F52(0xF406B180, 0x7B3B, 0x11CF);
constexpr GUID TID_D3DRMAnimationOptions = XTEMPLATE_GUID_8F52(0xE2BF56C0, 0x840F, 0x11CF);
constexpr GUID TID_D3DRMInlineData = {0x3A23EEA0, 0x94B1, 0x11D0, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
constexpr GUID TID_D3DRMUrl = {0x3A23EEA1, 0x94B1, 0x11D0, {0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33}};
constexpr GUID TID_D3DRMProgressiveMesh = {0x8A63C360, 0x997D, 0x11D0, {0x94, 0x1C, 0x00, 0x80, 0xC8, 0x0C, 0xFA, 0x7B}};
constexpr GUID TID_D3DRMStringProperty = {0x7F0F21E0, 0xBFE1, 0x11D1, {0x82, 0xC0, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x71}};
constexpr GUID TID_D3DRMPropertyBag = {0x7F0F21E1, 0xBFE1, 0x11D1, {0x82, 0xC0, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x71}};
constexpr GUID TID_D3DRMExternalVisual = {0x98116AA0, 0xBDBA, 0x11D1, {0x82, 0xC0, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x71}};
constexpr GUID TID_D3DRMRightHanded = {0x7F5D5EA0, 0xD53A, 0x11D1, {0x82, 0xC0, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x71}};

// The three skin templates, which dxfile.h says every IDirectXFile already knows. They are
// declared by XSKINEXP_TEMPLATES.
constexpr GUID DXFILEOBJ_XSkinMeshHeader = {0x3CF169CE, 0xFF7C, 0x44AB, {0x93, 0xC0, 0xF7, 0x8F, 0x62, 0xD1, 0x72, 0xE2}};
constexpr GUID DXFILEOBJ_VertexDuplicationIndices = {0xB8D65549, 0xD7C9, 0x4995, {0x89, 0xCF, 0x53, 0xA9, 0xA8, 0xB0, 0x31, 0xE3}};
constexpr GUID DXFILEOBJ_SkinWeights = {0x6F0D123B, 0xBAD2, 0x4167, {0xA0, 0xD0, 0x80, 0x22, 0x4F, 0x25, 0xFA, 0xBB}};

#undef XTEMPLATE_GUID_AB39
#undef XTEMPLATE_GUID_8F52

// The standard templates, Header to RightHanded.
extern const unsigned char D3DRM_XTEMPLATES[];
// The byte count of D3DRM_XTEMPLATES. The reader takes a pointer and a length and checks
// everything against the bytes present, so the array always goes together with this count.
extern const DWORD D3DRM_XTEMPLATE_BYTES;

// XSkinMeshHeader, VertexDuplicationIndices, SkinWeights.
extern const unsigned char XSKINEXP_TEMPLATES[];
// The byte count of XSKINEXP_TEMPLATES, passed alongside the array for the same reason.
extern const DWORD XSKINEXP_TEMPLATE_BYTES;
