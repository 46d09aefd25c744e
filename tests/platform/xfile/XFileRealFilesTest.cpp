// The .x reader on real files made by others (Debian's assimp-testmodels),
// read through the d3dxof interfaces the game uses.
#include "platform/xfile/XFileTestUtil.h"
#include "platform/xfile/xtemplates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace xfile_real_files_test {

namespace {

using namespace xtest;

// The first call passes no buffer and only asks for the length; the second fills the string, and
// the last counted byte is then dropped, so that count is taken to include a terminating NUL. A
// zero length returns an empty name without a second call.
std::string Name(IDirectXFileObject* object)
{
    DWORD size = 0;
    EXPECT_EQ(object->GetName(nullptr, &size), DXFILE_OK);
    if (size == 0)
        return {};
    std::string name(size, '\0');
    EXPECT_EQ(object->GetName(name.data(), &size), DXFILE_OK);
    name.resize(size - 1);
    return name;
}

// A call that leaves the pointer null yields GUID_NULL, which matches none of the template GUIDs
// the tests compare against.
GUID Type(IDirectXFileData* data)
{
    const GUID* type = nullptr;
    EXPECT_EQ(data->GetType(&type), DXFILE_OK);
    return type ? *type : GUID_NULL;
}

// A null member name asks for the whole data block. The bytes are copied into the vector, so the
// caller can keep them after the walker releases the object.
std::vector<BYTE> Data(IDirectXFileData* data)
{
    DWORD size = 0;
    void* bytes = nullptr;
    EXPECT_EQ(data->GetData(nullptr, &size, &bytes), DXFILE_OK);
    const BYTE* begin = static_cast<const BYTE*>(bytes);
    return std::vector<BYTE>(begin, begin + size);
}

// Walks a file through the interfaces: every data object (depth first) goes
// to `visit` with its depth; every reference is resolved and passed with the
// resolved object (or null).
struct Walker {
    // Called once for each data object, before its children, with depth 0 for top-level objects
    // and one more for each level of nesting.
    std::function<void(IDirectXFileData*, int)> visit;
    // Receives the data object that holds the reference, the reference itself, and the resolved
    // object, or null when Resolve gave nothing.
    std::function<void(IDirectXFileData* parent, IDirectXFileDataReference*, IDirectXFileData*)> reference;

    // Returns the result of the last GetNextDataObject call. A file read to its end therefore
    // gives DXFILEERR_NOMOREOBJECTS, a read that breaks off partway gives that error instead, and
    // a failed CreateEnumObject returns its own error before any object is visited.
    HRESULT Walk(const std::string& path)
    {
        IDirectXFile* file = nullptr;
        EXPECT_EQ(DirectXFileCreate(&file), DXFILE_OK);
        // The standard templates are registered before the enumerator is created.
        EXPECT_EQ(file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), DXFILE_OK);
        IDirectXFileEnumObject* enumObject = nullptr;
        HRESULT hr = file->CreateEnumObject(path.c_str(), DXFILELOAD_FROMFILE, &enumObject);
        if (FAILED(hr)) {
            // On failure no enumerator may be handed back, because only the file object is
            // released on this path.
            EXPECT_EQ(enumObject, nullptr);
            file->Release();
            return hr;
        }
        IDirectXFileData* data = nullptr;
        // Enumeration stops at the first failing call, and hr keeps that code for the caller.
        while (SUCCEEDED(hr = enumObject->GetNextDataObject(&data))) {
            Visit(data, 0);
            data->Release();
        }
        enumObject->Release();
        file->Release();
        return hr;
    }

    // Children are read with GetNextObject until it fails. Each child must be either data, which
    // is visited recursively at depth + 1, or a reference, which is resolved and reported. A child
    // that is both or neither fails the test.
    void Visit(IDirectXFileData* data, int depth)
    {
        if (visit)
            visit(data, depth);
        IDirectXFileObject* child = nullptr;
        while (SUCCEEDED(data->GetNextObject(&child))) {
            IDirectXFileData* childData = nullptr;
            IDirectXFileDataReference* childReference = nullptr;
            if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&childData)))) {
                // A data child must refuse the reference interface, which keeps the two branches
                // exclusive.
                EXPECT_NE(child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&childReference)), S_OK);
                Visit(childData, depth + 1);
                childData->Release();
            } else if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&childReference)))) {
                IDirectXFileData* target = nullptr;
                // The HRESULT is not checked: a failed resolve leaves target null, and the
                // callback sees null.
                childReference->Resolve(&target);
                if (reference)
                    reference(data, childReference, target);
                // The target is released right after the callback, so callbacks must not keep the
                // pointer.
                if (target)
                    target->Release();
                childReference->Release();
            } else {
                ADD_FAILURE() << "child is neither data nor reference";
            }
            child->Release();
        }
    }
};

// Tallies the data objects by template GUID under the names in `known`, puts every other type
// under "other", and counts references as "reference" or "unresolved". Callers read absent keys
// through operator[], which yields 0, so a check such as TextureFilename == 0 needs no special
// case.
std::map<std::string, int> CountTypes(const std::string& path)
{
    std::map<std::string, int> counts;
    const XTemplateSet& set = StandardXTemplates();
    struct Known {
        const char* name;
        GUID guid;
    } known[] = {
        {"Frame", TID_D3DRMFrame},
        {"Mesh", TID_D3DRMMesh},
        {"FrameTransformMatrix", TID_D3DRMFrameTransformMatrix},
        {"MeshNormals", TID_D3DRMMeshNormals},
        {"MeshTextureCoords", TID_D3DRMMeshTextureCoords},
        {"MeshMaterialList", TID_D3DRMMeshMaterialList},
        {"MeshVertexColors", TID_D3DRMMeshVertexColors},
        {"Material", TID_D3DRMMaterial},
        {"TextureFilename", TID_D3DRMTextureFilename},
        {"AnimationSet", TID_D3DRMAnimationSet},
        {"Animation", TID_D3DRMAnimation},
        {"AnimationKey", TID_D3DRMAnimationKey},
        {"AnimationOptions", TID_D3DRMAnimationOptions},
        {"Header", TID_DXFILEHeader},
        {"XSkinMeshHeader", DXFILEOBJ_XSkinMeshHeader},
        {"SkinWeights", DXFILEOBJ_SkinWeights},
        {"VertexDuplicationIndices", DXFILEOBJ_VertexDuplicationIndices},
    };
    (void)set;
    Walker walker;
    walker.visit = [&](IDirectXFileData* data, int) {
        const GUID type = Type(data);
        for (const Known& k : known) {
            // Returning on the first match counts each object at most once.
            if (type == k.guid) {
                ++counts[k.name];
                return;
            }
        }
        ++counts["other"];
    };
    walker.reference = [&](IDirectXFileData*, IDirectXFileDataReference*, IDirectXFileData* target) {
        ++counts[target ? "reference" : "unresolved"];
    };
    // The whole file must enumerate to its normal end, otherwise the counts would describe only
    // part of it.
    EXPECT_EQ(walker.Walk(path), DXFILEERR_NOMOREOBJECTS) << path;
    return counts;
}

// Reads the same cube stored as text, binary and compressed, and requires the flattened values to
// agree: binary and compressed exactly, text within 1e-6.
TEST(XFileRealFiles, CubeInTextBinaryAndCompressedFormGivesTheSameData)
{
    const std::string dir = kModels + "X/";
    XFileDocument text, binary, compressed;
    ASSERT_EQ(ReadDocument(ReadFileBytes(dir + "test_cube_text.x"), text), S_OK);
    ASSERT_EQ(ReadDocument(ReadFileBytes(dir + "test_cube_binary.x"), binary), S_OK);
    ASSERT_EQ(ReadDocument(ReadFileBytes(dir + "test_cube_compressed.x"), compressed), S_OK);
    // The document's own error field is checked as well as the return value.
    for (const XFileDocument* document : {&text, &binary, &compressed})
        EXPECT_EQ(document->error, S_OK);

    const std::vector<Value> textValues = FlattenDocument(text);
    const std::vector<Value> binaryValues = FlattenDocument(binary);
    ASSERT_EQ(binaryValues, FlattenDocument(compressed));
    // The text form prints six decimals.
    ExpectSameValues(textValues, binaryValues, 1e-6);

    // AnimTicksPerSecond, Material, Frame Root (the file declares its own templates).
    ASSERT_EQ(text.objects.size(), 3u);
    EXPECT_EQ(text.objects[0]->type->name, "AnimTicksPerSecond");
    // Root is the third top-level object, after AnimTicksPerSecond and Material.
    const XObject& root = *text.objects[2];
    EXPECT_EQ(root.name, "Root");
    const XObject& cubeFrame = *root.children[1].object;
    ASSERT_EQ(cubeFrame.children.size(), 2u);
    const XObject& mesh = *cubeFrame.children[1].object;
    EXPECT_TRUE(mesh.IsType(TID_D3DRMMesh));
    DWORD vertices = 0;
    // A Mesh data block begins with its vertex count as a DWORD.
    XDataReader reader(mesh.data.data(), mesh.data.size());
    ASSERT_TRUE(reader.ReadDword(vertices));
    EXPECT_EQ(vertices, 24u);
    // Children: normals, coords, duplication indices, material list (with a
    // reference to the top-level Material), skin header, one bone.
    ASSERT_EQ(mesh.children.size(), 6u);
    const XObject& materialList = *mesh.children[3].object;
    ASSERT_EQ(materialList.children.size(), 1u);
    EXPECT_TRUE(materialList.children[0].IsReference());
    // The reference resolves to the very top-level Material object, a pointer comparison, not to a
    // copy of it.
    EXPECT_EQ(materialList.children[0].target, text.objects[1].get());
    const XObject& header = *mesh.children[4].object;
    EXPECT_TRUE(header.IsType(DXFILEOBJ_XSkinMeshHeader));
    EXPECT_EQ(header.data.size(), 6u); // three WORDs
    const XObject& weights = *mesh.children[5].object;
    ASSERT_TRUE(weights.IsType(DXFILEOBJ_SkinWeights));
    const XMemberSpan* node = weights.FindMember("transformNodeName");
    ASSERT_NE(node, nullptr);
    const char* nodeName = nullptr;
    // String members are stored as a char pointer inside the data block. memcpy reads it at any
    // offset without needing alignment.
    std::memcpy(&nodeName, weights.data.data() + node->offset, sizeof nodeName);
    EXPECT_STREQ(nodeName, "Cube");
    const XMemberSpan* offset = weights.FindMember("matrixOffset");
    ASSERT_NE(offset, nullptr);
    // matrixOffset is 16 four-byte values, 16 × 4 = 64 bytes, and it must end the block exactly.
    EXPECT_EQ(offset->size, 64u);
    EXPECT_EQ(offset->offset + offset->size, weights.data.size());
}

TEST(XFileRealFiles, BinaryVersion0302UsesTheRegisteredTemplates)
{
    XFileDocument document;
    ASSERT_EQ(ReadDocument(ReadFileBytes(kModels + "X/fromtruespace_bin32.x"), document), S_OK);
    ASSERT_EQ(document.error, S_OK);
    ASSERT_EQ(document.objects.size(), 2u);
    EXPECT_TRUE(document.objects[0]->IsType(TID_DXFILEHeader));
    const XObject& frame = *document.objects[1];
    EXPECT_EQ(frame.name, "FeedTheDinoGPU-0");
    ASSERT_EQ(frame.children.size(), 2u);
    EXPECT_TRUE(frame.children[0].object->IsType(TID_D3DRMFrameTransformMatrix));
    const XObject& mesh = *frame.children[1].object;
    ASSERT_TRUE(mesh.IsType(TID_D3DRMMesh));

    // One integer list carries nFaces and all the faces; the layout must
    // still come out as DWORD nFaces, then per face a count and its indices.
    XDataReader reader(mesh.data.data(), mesh.data.size());
    DWORD vertices = 0, faces = 0;
    ASSERT_TRUE(reader.ReadDword(vertices));
    EXPECT_EQ(vertices, 4132u);
    // Each vertex is three 4-byte floats, so 4132 vertices skip 4132 × 12 = 49584 bytes.
    ASSERT_TRUE(reader.Skip(vertices * 12u));
    ASSERT_TRUE(reader.ReadDword(faces));
    EXPECT_EQ(faces, 6656u);
    // Every face must be a triangle whose indices all fall below the vertex count.
    for (DWORD f = 0; f < faces; ++f) {
        DWORD corners = 0;
        ASSERT_TRUE(reader.ReadDword(corners));
        ASSERT_EQ(corners, 3u);
        for (DWORD c = 0; c < corners; ++c) {
            DWORD index = 0;
            ASSERT_TRUE(reader.ReadDword(index));
            ASSERT_LT(index, vertices);
        }
    }
    // A remainder of zero shows the block holds only vertices and faces; normals and the rest live
    // in child objects.
    EXPECT_EQ(reader.Remaining(), 0u);

    // The same file is read a second time through the COM interfaces, to count its child object
    // types.
    std::map<std::string, int> counts = CountTypes(kModels + "X/fromtruespace_bin32.x");
    EXPECT_EQ(counts["MeshNormals"], 1);
    EXPECT_EQ(counts["MeshTextureCoords"], 1);
    EXPECT_EQ(counts["Material"], 1);
    EXPECT_EQ(counts["TextureFilename"], 0);
}

TEST(XFileRealFiles, MayaCubeWithUndeclaredTemplates)
{
    XFileDocument document;
    ASSERT_EQ(ReadDocument(ReadFileBytes(kModels + "X/test.x"), document), S_OK);
    ASSERT_EQ(document.error, S_OK);
    ASSERT_EQ(document.objects.size(), 1u);
    const XObject& frame = *document.objects[0];
    EXPECT_EQ(frame.name, "pCube1");
    // The mesh is the frame's second child.
    const XObject& mesh = *frame.children[1].object;
    EXPECT_EQ(mesh.name, "pCubeShape1");
    // MeshNormals, MeshTextureCoords, MeshMaterialList, VertexDuplicationIndices;
    // DeclData is declared nowhere and skipped.
    ASSERT_EQ(mesh.children.size(), 4u);
    EXPECT_TRUE(mesh.children[3].object->IsType(DXFILEOBJ_VertexDuplicationIndices));
    // The material list's first child here is an inline Material object, not a reference; at()
    // throws if it is absent.
    const XObject& material = *mesh.children[2].object->children.at(0).object;
    EXPECT_TRUE(material.IsType(TID_D3DRMMaterial));
    // "TextureFileName" with a capital N names the TextureFilename template.
    const XObject& texture = *material.children.at(0).object;
    ASSERT_TRUE(texture.IsType(TID_D3DRMTextureFilename));
    const char* fileName = nullptr;
    // A single string member makes the whole block exactly one pointer.
    ASSERT_EQ(texture.data.size(), sizeof fileName);
    std::memcpy(&fileName, texture.data.data(), sizeof fileName);
    EXPECT_STREQ(fileName, ".\\test.png");
}

TEST(XFileRealFiles, VertexColoursAndThreeTexturedMaterials)
{
    const std::string path = kModels + "X/kwxport_test_cubewithvcolors.x";
    std::map<std::string, int> counts = CountTypes(path);
    EXPECT_EQ(counts["Mesh"], 1);
    EXPECT_EQ(counts["MeshVertexColors"], 1);
    EXPECT_EQ(counts["Material"], 3);
    EXPECT_EQ(counts["TextureFilename"], 3);

    std::vector<std::string> textures;
    DWORD colours = 0, vertices = 0;
    Walker walker;
    // Collects texture names from TextureFilename objects, the colour count from MeshVertexColors
    // and the vertex count from Mesh.
    walker.visit = [&](IDirectXFileData* data, int) {
        const GUID type = Type(data);
        if (type == TID_D3DRMTextureFilename) {
            DWORD size = 0;
            void* member = nullptr;
            // Asking for the member by name returns just its slot, which holds one string pointer.
            ASSERT_EQ(data->GetData("filename", &size, &member), DXFILE_OK);
            ASSERT_EQ(size, sizeof(char*));
            const char* name = nullptr;
            std::memcpy(&name, member, sizeof name);
            textures.emplace_back(name);
        } else if (type == TID_D3DRMMeshVertexColors) {
            const std::vector<BYTE> bytes = Data(data);
            ASSERT_GE(bytes.size(), 4u);
            std::memcpy(&colours, bytes.data(), 4);
            // Each entry is a DWORD index plus four floats, 4 + 16 = 20 bytes, after the leading
            // count; for example 24 colours give 4 + 480 = 484 bytes.
            EXPECT_EQ(bytes.size(), 4u + colours * 20u); // index + RGBA
        } else if (type == TID_D3DRMMesh) {
            const std::vector<BYTE> bytes = Data(data);
            // The first DWORD of a Mesh block is nVertices.
            std::memcpy(&vertices, bytes.data(), 4);
        }
    };
    ASSERT_EQ(walker.Walk(path), DXFILEERR_NOMOREOBJECTS);
    EXPECT_GT(vertices, 0u);
    // There must be exactly one colour per vertex.
    EXPECT_EQ(colours, vertices);
    ASSERT_EQ(textures.size(), 3u);
    for (const std::string& name : textures) {
        // rfind with position 0 is a prefix test: the name must start with C:\.
        EXPECT_EQ(name.rfind("C:\\", 0), 0u) << name;
        EXPECT_EQ(name.find("\\\\"), std::string::npos) << name; // escapes undone
        EXPECT_EQ(name.substr(name.size() - 4), ".tga") << name;
    }
}

// Expected figures for one file: the counts of meshes, SkinWeights and Animation objects, and the
// animation set names in file order.
struct AnimatedFile {
    const char* file;
    int meshes;
    int skinWeights;
    std::vector<std::string> sets;
    int animations;
};

// Collects what a skinned-model loader reads: meshes, bones, animation sets,
// animations with their frame references, key types and the last key time.
void CheckAnimatedFile(const AnimatedFile& expected)
{
    // Every failure below is tagged with the file name.
    SCOPED_TRACE(expected.file);
    const std::string path = kModels + "X/" + expected.file;
    int meshes = 0, skinWeights = 0, animations = 0, unresolved = 0, keyObjects = 0;
    std::vector<std::string> sets;
    std::map<DWORD, int> keyTypes;
    std::vector<std::string> boneNames;
    std::vector<std::string> frames;
    Walker walker;
    walker.visit = [&](IDirectXFileData* data, int) {
        const GUID type = Type(data);
        if (type == TID_D3DRMMesh) {
            ++meshes;
        } else if (type == TID_D3DRMFrame) {
            frames.push_back(Name(data));
        } else if (type == DXFILEOBJ_SkinWeights) {
            ++skinWeights;
            const std::vector<BYTE> bytes = Data(data);
            const char* bone = nullptr;
            DWORD weights = 0;
            XDataReader reader(bytes.data(), bytes.size());
            ASSERT_TRUE(reader.ReadString(bone));
            ASSERT_TRUE(reader.ReadDword(weights));
            // Layout: a bone-name pointer, nWeights, then a DWORD index and a float weight per
            // weight (8 bytes), then a 64-byte matrix. With 8-byte pointers, 10 weights give 8 + 4
            // + 80 + 64 = 156 bytes.
            EXPECT_EQ(bytes.size(), sizeof(char*) + 4 + weights * 8u + 64u);
            boneNames.emplace_back(bone);
        } else if (type == TID_D3DRMAnimationSet) {
            sets.push_back(Name(data));
        } else if (type == TID_D3DRMAnimation) {
            ++animations;
        } else if (type == TID_D3DRMAnimationKey) {
            ++keyObjects;
            const std::vector<BYTE> bytes = Data(data);
            XDataReader reader(bytes.data(), bytes.size());
            DWORD keyType = 0, keys = 0;
            ASSERT_TRUE(reader.ReadDword(keyType));
            ASSERT_TRUE(reader.ReadDword(keys));
            ++keyTypes[keyType];
            // Key type 0 carries 4 values per key, type 4 carries 16, and any other type carries
            // 3.
            const DWORD values = keyType == 0 ? 4 : keyType == 4 ? 16 : 3;
            // Fixed stride per key: time, count, values.
            ASSERT_EQ(bytes.size(), 8u + keys * (8u + values * 4u));
            for (DWORD k = 0; k < keys; ++k) {
                DWORD time = 0, count = 0;
                ASSERT_TRUE(reader.ReadDword(time));
                ASSERT_TRUE(reader.ReadDword(count));
                // Each key's own value count must match the stride derived from the key type.
                ASSERT_EQ(count, values);
                ASSERT_TRUE(reader.Skip(count * 4u));
            }
        }
    };
    // Only references held by Animation objects are checked; each must resolve, and it must
    // resolve to a Frame.
    walker.reference = [&](IDirectXFileData* parent, IDirectXFileDataReference*, IDirectXFileData* target) {
        if (Type(parent) != TID_D3DRMAnimation)
            return;
        if (!target) {
            ++unresolved;
            return;
        }
        EXPECT_EQ(Type(target), TID_D3DRMFrame);
    };
    ASSERT_EQ(walker.Walk(path), DXFILEERR_NOMOREOBJECTS);
    EXPECT_EQ(meshes, expected.meshes);
    EXPECT_EQ(skinWeights, expected.skinWeights);
    EXPECT_EQ(sets, expected.sets);
    EXPECT_EQ(animations, expected.animations);
    EXPECT_EQ(unresolved, 0);
    // Every key object must be of type 0, 1 or 2, and the three types must occur equally often.
    EXPECT_EQ(keyObjects, keyTypes[0] + keyTypes[1] + keyTypes[2]);
    EXPECT_GT(keyTypes[0], 0);
    EXPECT_EQ(keyTypes[0], keyTypes[1]);
    EXPECT_EQ(keyTypes[0], keyTypes[2]);
    EXPECT_FALSE(frames.empty());
}

TEST(XFileRealFiles, SkinnedAndAnimatedFilesEnumerate)
{
    // The fields are the file, meshes, SkinWeights, animation set names and Animation objects.
    CheckAnimatedFile({"BCN_Epileptic.X", 3, 54, {"Epileptisch"}, 57});
    CheckAnimatedFile({"Testwuson.X", 1, 37, {"Wuson_Run", "Wuson_Walk", "Wuson_Bind"}, 117});
    CheckAnimatedFile({"anim_test.x", 1, 4, {"cylinder_test"}, 4});
}

TEST(XFileRealFiles, AnimTestDetails)
{
    // No template declarations; AnimTicksPerSecond and DeclData are skipped.
    XFileDocument document;
    ASSERT_EQ(ReadDocument(ReadFileBytes(kModels + "X/anim_test.x"), document), S_OK);
    ASSERT_EQ(document.error, S_OK);
    std::vector<std::string> topLevel;
    for (const auto& object : document.objects)
        topLevel.push_back(object->type->name + " " + object->name);
    EXPECT_EQ(topLevel, (std::vector<std::string>{"Frame pCylinder1", "Frame joint1", "Frame ikHandle1",
                                                  "AnimationSet cylinder_test"}));
    const XObject& set = *document.objects[3];
    ASSERT_EQ(set.children.size(), 4u);
    const char* targets[] = {"pCylinder1", "joint2", "joint1", "ikHandle1"};
    // In each Animation the first child is the reference to the animated frame and the second is a
    // key object.
    for (size_t i = 0; i < 4; ++i) {
        const XObject& animation = *set.children[i].object;
        ASSERT_GE(animation.children.size(), 4u);
        ASSERT_TRUE(animation.children[0].IsReference());
        ASSERT_NE(animation.children[0].target, nullptr);
        EXPECT_EQ(animation.children[0].target->name, targets[i]);
        // 24 keys at ticks 1..24
        const XObject& key = *animation.children[1].object;
        XDataReader reader(key.data.data(), key.data.size());
        DWORD keyType = 0, keys = 0, time = 0;
        ASSERT_TRUE(reader.ReadDword(keyType));
        ASSERT_TRUE(reader.ReadDword(keys));
        EXPECT_EQ(keys, 24u);
        ASSERT_TRUE(reader.ReadDword(time));
        EXPECT_EQ(time, 1u);
    }
    // The empty texture name is an empty string, not a missing one.
    const XObject* texture = nullptr;
    // Depth-first search that skips references, whose child.object is null; the last match found
    // wins.
    std::function<void(const XObject&)> find = [&](const XObject& object) {
        if (object.IsType(TID_D3DRMTextureFilename))
            texture = &object;
        for (const XChild& child : object.children) {
            if (child.object)
                find(*child.object);
        }
    };
    // Only the subtree of the first top-level object, pCylinder1, is searched.
    find(*document.objects[0]);
    ASSERT_NE(texture, nullptr);
    const char* name = nullptr;
    std::memcpy(&name, texture->data.data(), sizeof name);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "");
}

TEST(XFileRealFiles, BadFilesFailCleanly)
{
    struct Case {
        std::string path;
    } cases[] = {
        {kModels + "invalid/empty.x"},
        {kModels + "X/OV_GetNextToken"},
        {kModels + "X/test.png"},
    };
    for (const Case& c : cases) {
        // The file must exist, so a failure here cannot come from a missing path, and the walk
        // must fail rather than end normally.
        ASSERT_TRUE(std::filesystem::exists(c.path)) << c.path;
        Walker walker;
        const HRESULT hr = walker.Walk(c.path);
        EXPECT_TRUE(FAILED(hr)) << c.path;
        EXPECT_NE(hr, DXFILEERR_NOMOREOBJECTS) << c.path;
    }
    Walker walker;
    // A path that does not exist gives its own distinct code.
    EXPECT_EQ(walker.Walk(kModels + "X/no such file.x"), DXFILEERR_FILENOTFOUND);
}

} // namespace

}  // namespace xfile_real_files_test
