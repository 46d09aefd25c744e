/*
 * Loads .x files, some written inline and some from the fixture folder, into a CSkinnedXModel on
 * the recording device. The checks cover the resulting frame tree, mesh containers, materials,
 * bone bindings, animation nodes, bounding box and recentring matrix. Each test builds a fresh
 * model, calls LoadXFile, and reads public members directly or through the shared Outline,
 * Containers and CountAnimated walkers. A failed load must leave m_pFrameRoot and m_fileName null,
 * and a loaded model must load again in place. The last test cuts real files into twelfths and
 * runs ReadDsc, Animate and Render on whatever still loads.
 */
#include "SkinnedTestSupport.h"

#include "models/MeshSubset.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

using skinned_test::Containers;
using skinned_test::CountAnimated;
using skinned_test::kXModels;
using skinned_test::Outline;
using skinned_test::WriteFixture;

// Empty subclass that only gives each case here the RecordingDeviceFixture setup and teardown.
class SkinnedXModelLoadTest : public RecordingDeviceFixture {};

// Frames, meshes, materials and references; no animation.
const char* const kMeshes = R"(xof 0303txt 0032
Material Red { 1;0;0;1;; 10; 1;1;1;; 0;0;0;; }
FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,7,0,1;; }
Mesh topMesh {
 3; 0;0;0;, 1;0;0;, 0;0;1;;
 1; 3;0,1,2;;
 MeshMaterialList { 1; 1; 0;; { Red } }
 SkinWeights { "Body"; 3; 0,1,2; 1,1,1; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
}
Frame Body {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1;; }
 Mesh plain { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
 { topMesh }
 Mesh empty { 0;; 0;; }
 Mesh second { 3; 0;0;0;, 2;0;0;, 0;2;0;; 1; 3;0,1,2;; }
 Frame Child1 { }
 Frame Child2 { }
 Frame Child3 { }
 Frame Child4 { }
}
)";

// A good load comes first, so a refused path can be seen to keep the existing tree rather than
// clear it. Null, empty and one-character paths each return E_INVALIDARG, and m_pFrameRoot keeps
// the pointer from that load.
TEST_F(SkinnedXModelLoadTest, PathsShorterThanTwoCharactersAreRefused)
{
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile((kXModels + "test_cube_text.x").c_str()), S_OK);
    SkinFrame* loaded = model.m_pFrameRoot;
    for (const char* path : {static_cast<const char*>(nullptr), "", "a"}) {
        EXPECT_EQ(model.LoadXFile(path), E_INVALIDARG);
        EXPECT_EQ(model.m_pFrameRoot, loaded);
    }
}

TEST_F(SkinnedXModelLoadTest, FramesMeshesAndMaterials)
{
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile(WriteFixture("meshes.x", kMeshes).c_str()), S_OK);
    SkinFrame* root = model.m_pFrameRoot;
    ASSERT_NE(root, nullptr);
    // The root is unnamed and prints as -@0. Children read as Child1..Child4 are expected as 1, 4,
    // 3, 2: the first one read stays first and each later one comes right after it, giving 1, then
    // 1,2, then 1,3,2, then 1,4,3,2.
    EXPECT_EQ(Outline(root), (std::vector<std::string>{"-@0", "Body@1", "Child1@2", "Child4@2", "Child3@2",
                                                       "Child2@2"}));
    // A top-level transform is the root's local matrix; its rest matrix is reset.
    EXPECT_EQ(root->matLocal._42, 7.0f);
    // The top-level FrameTransformMatrix has 7 in _42, the y of its translation row, and that
    // lands in the root's matLocal.
    EXPECT_TRUE(D3DXMatrixIsIdentity(&root->matRest));

    // The top-level skinned mesh: bone bound by name, rebuilt write-only.
    SkinMeshContainer* top = root->pMeshContainer;
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->name.get(), "topMesh");
    EXPECT_EQ(top->pNext, nullptr);
    ASSERT_NE(top->pSkinMesh, nullptr);
    ASSERT_NE(top->pRenderMesh, nullptr);
    // The skinned container's render mesh carries only D3DXMESH_WRITEONLY, while the unskinned one
    // below keeps the system-memory option it was loaded with.
    EXPECT_EQ(top->pRenderMesh->GetOptions(), DWORD(D3DXMESH_WRITEONLY));
    EXPECT_EQ(top->methodInUse, kSkinningSoftware);
    SkinFrame* body = root->FindFrame("Body");
    ASSERT_NE(body, nullptr);
    // SkinWeights names Body, so bone 0 points at Body's own matCombined. Any update of Body's
    // combined matrix therefore reaches the skin without copying.
    EXPECT_EQ(top->ppBoneMatrices[0], &body->matCombined);
    EXPECT_EQ(top->numAttributeGroups, 1u);
    ASSERT_EQ(top->numMaterials, 1u);
    const D3DMATERIAL8& red = top->pMaterials[0].material;
    EXPECT_EQ(red.Diffuse.r, 1.0f);
    // The .x Material template has no ambient field, and ambient is expected to equal the diffuse
    // colour (1,0,0,1).
    EXPECT_EQ(red.Ambient.r, 1.0f);
    EXPECT_EQ(red.Ambient.g, 0.0f);
    EXPECT_EQ(red.Ambient.a, 1.0f);
    EXPECT_EQ(red.Power, 10.0f);

    // The frame's meshes in reverse order; the reference and the empty mesh left out.
    SkinMeshContainer* first = body->pMeshContainer;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->pNext, nullptr);
    EXPECT_EQ(first->pNext->pNext, nullptr);
    // Reading order was plain, reference, empty, second. With the reference and the empty mesh
    // dropped and the list reversed, second is first and plain last.
    EXPECT_STREQ(first->name.get(), "second");
    SkinMeshContainer* plain = first->pNext;
    EXPECT_STREQ(plain->name.get(), "plain");
    EXPECT_EQ(plain->pSkinMesh, nullptr);
    ASSERT_NE(plain->pRenderMesh, nullptr);
    EXPECT_EQ(plain->pRenderMesh->GetOptions(), DWORD(D3DXMESH_SYSTEMMEM)); // kept as loaded
    EXPECT_EQ(plain->numAttributeGroups, 1u);
    ASSERT_EQ(plain->numMaterials, 1u);
    // plain has no MeshMaterialList, so its single material is the default checked here. That
    // means diffuse and specular 0.5, diffuse alpha 0, black ambient, and texture id 0, the same
    // id as for files whose textures do not load.
    const D3DMATERIAL8& grey = plain->pMaterials[0].material;
    EXPECT_EQ(grey.Diffuse.r, 0.5f);
    EXPECT_EQ(grey.Diffuse.a, 0.0f);
    EXPECT_EQ(grey.Specular.b, 0.5f);
    EXPECT_EQ(grey.Ambient.r, 0.0f);
    EXPECT_EQ(plain->pMaterials[0].textureIds[0], 0u);
    EXPECT_EQ(plain->methodInUse, kSkinningNone);
}

TEST_F(SkinnedXModelLoadTest, CubeLoadsAlikeInTextBinaryAndCompressedForm)
{
    // The same cube in text, binary and compressed encodings must give the same result. Each has
    // an unnamed root over Root over Cube, and one container with one bone bound to Cube's
    // matCombined. Each also has one attribute group of 12 faces and no animation nodes.
    for (const char* name : {"test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x"}) {
        SCOPED_TRACE(name);
        CSkinnedXModel model;
        ASSERT_EQ(model.LoadXFile((kXModels + name).c_str()), S_OK);
        EXPECT_EQ(Outline(model.m_pFrameRoot), (std::vector<std::string>{"-@0", "Root@1", "Cube@2"}));
        const auto containers = Containers(model);
        ASSERT_EQ(containers.size(), 1u);
        SkinMeshContainer* cube = containers[0];
        EXPECT_STREQ(cube->name.get(), "Cube");
        ASSERT_EQ(cube->NumBones(), 1u);
        EXPECT_EQ(cube->ppBoneMatrices[0], &model.m_pFrameRoot->FindFrame("Cube")->matCombined);
        EXPECT_NEAR(cube->pMaterials[0].material.Diffuse.r, 0.639216f, 1e-6f);
        EXPECT_EQ(cube->numAttributeGroups, 1u);
        EXPECT_EQ(cube->pAttributeTable[0].FaceCount, 12u);
        EXPECT_EQ(CountAnimated(model), 0u);
    }
}

TEST_F(SkinnedXModelLoadTest, FilesThatCannotBeReadLeaveTheModelEmpty)
{
    for (const std::string& path : {kXModels + "../invalid/empty.x", kXModels + "OV_GetNextToken",
                                   kXModels + "no_such_file.x"}) {
        SCOPED_TRACE(path);
        CSkinnedXModel model;
        // Each path must give a FAILED HRESULT and leave neither a tree nor a stored file name.
        // The same object must then load a valid file, so a failure leaves nothing half-set that
        // blocks the next load.
        const HRESULT hr = model.LoadXFile(path.c_str());
        EXPECT_TRUE(FAILED(hr));
        EXPECT_EQ(model.m_pFrameRoot, nullptr);
        EXPECT_EQ(model.m_fileName, nullptr);
        // The model can load again afterwards.
        EXPECT_EQ(model.LoadXFile((kXModels + "test_cube_binary.x").c_str()), S_OK);
    }
}

TEST_F(SkinnedXModelLoadTest, ReloadingKeepsTheSkinningMethodAndDropsTheTable)
{
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile((kXModels + "test_cube_text.x").c_str()), S_OK);
    // A skinning method and a three-entry animation table are set by hand before the reload. After
    // it, m_skinningMethod is expected to survive, while the count, the AnimRange pointer and the
    // current index all return to zero.
    model.m_skinningMethod = kSkinningShader;
    model.m_animationCount = 3;
    model.m_pAnimations.reset(new AnimRange[3]);
    model.m_currentAnimation = 2;
    ASSERT_EQ(model.LoadXFile((kXModels + "test.x").c_str()), S_OK); // no skinned mesh to convert
    EXPECT_EQ(model.m_skinningMethod, kSkinningShader);
    EXPECT_EQ(model.m_animationCount, 0u);
    EXPECT_EQ(model.m_pAnimations, nullptr);
    EXPECT_EQ(model.m_currentAnimation, 0u);
}

TEST_F(SkinnedXModelLoadTest, MaterialsOfAStaticFileWithoutLoadableTextures)
{
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile((kXModels + "kwxport_test_cubewithvcolors.x").c_str()), S_OK);
    const auto containers = Containers(model);
    ASSERT_EQ(containers.size(), 1u);
    // Three materials give three attribute groups, and none of them gets a texture id, because the
    // file's textures cannot be loaded.
    ASSERT_EQ(containers[0]->numMaterials, 3u);
    EXPECT_EQ(containers[0]->numAttributeGroups, 3u);
    for (DWORD i = 0; i < 3; ++i)
        EXPECT_EQ(containers[0]->pMaterials[i].textureIds[0], 0u);
    // The file's vertex colours must survive loading as a diffuse component in the render mesh's
    // FVF.
    EXPECT_NE(containers[0]->pRenderMesh->GetFVF() & D3DFVF_DIFFUSE, 0u);
}

// Animation objects: ordering, references, key types and every rule that
// stops the reading of one Animation (or, inside a set, of the set).
const char* const kAnimations = R"(xof 0303txt 0032
Frame A { }
Frame B { }
AnimationSet set {
 Animation { { A } AnimationKey { 2; 2; 0;3;0,0,0;;, 10;3;1,0,0;;; } }
 Animation { { B } AnimationKey { 2; 1; 0;3;5,5,5;;; } }
 Animation { { A } AnimationKey { 1; 1; 0;3;3,3,3;;; } }
}
Animation twoRefs { { B } { A } AnimationKey { 2; 1; 0;3;5,5,5;;; } }
Animation dupType {
 { A }
 AnimationKey { 2; 1; 0;3;1,1,1;;; }
 AnimationKey { 2; 1; 0;3;2,2,2;;; }
 AnimationKey { 1; 1; 0;3;3,3,3;;; }
}
Animation top { { Later } AnimationKey { 2; 1; 0;3;4,4,4;;; } }
Animation typed {
 AnimationOptions { 1; 0; }
 AnimationKey { 0; 1; 0;4;1,0,0,0;;; }
 { A }
 AnimationKey { 3; 1; 0;1;0;;; }
 AnimationKey { 1; 1; 0;3;1,1,1;;; }
}
Animation withFrame {
 Frame Inline { }
 AnimationKey { 4; 1; 7;16;1,0,0,0,0,1,0,0,0,0,1,0,3,4,5,1;;; }
}
AnimationSet broken {
 Animation { { Nowhere } { Later } }
 Animation { { A } }
}
Frame Later { }
)";

TEST_F(SkinnedXModelLoadTest, AnimationObjects)
{
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile(WriteFixture("animations.x", kAnimations).c_str()), S_OK);
    // Top-level read order is A, B, set, twoRefs, dupType, top, typed, withFrame, broken, Later.
    // Under the first-then-reversed rule the root's children become A, Later, broken, withFrame,
    // typed, top, dupType, twoRefs, set, B. broken holds one child because its first Animation
    // fails and ends the set.
    SkinFrame* root = model.m_pFrameRoot;
    SkinFrame* a = root->FindFrame("A");
    SkinFrame* b = root->FindFrame("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Top-level objects under the root: first read first, the rest reversed;
    // animation nodes carry no name; a failing animation ends its set.
    EXPECT_EQ(Outline(root), (std::vector<std::string>{"-@0", "A@1", "Later@1", "broken@1", "-@2", "-@1", "Inline@2",
                                                       "-@1", "-@1", "-@1", "-@1", "set@1", "-@2", "-@2", "-@2",
                                                       "B@1"}));

    // The animated-frame list holds the animations in reverse order of reading.
    std::vector<SkinFrame*> list;
    // There are nine nodes: three in set, one each for twoRefs, dupType, top, typed and withFrame,
    // and one in broken. The list is newest first, so broken's node is list[0] and the first
    // animation of set is list[8].
    for (SkinFrame* f = model.m_pAnimatedFrames; f; f = f->pNextAnimated) {
        EXPECT_TRUE(f->isAnimationNode);
        list.push_back(f);
    }
    ASSERT_EQ(list.size(), 9u);
    SkinFrame* broken = list[0];
    SkinFrame* withFrame = list[1];
    SkinFrame* typed = list[2];
    SkinFrame* top = list[3];
    SkinFrame* dupType = list[4];
    SkinFrame* twoRefs = list[5];
    SkinFrame* third = list[6];
    SkinFrame* second = list[7];
    SkinFrame* first = list[8];

    // Under the set node: 1, 3, 2.
    SkinFrame* set = root->FindFrame("set");
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->isAnimationNode);
    // Children of the set follow the same rule as frames: read order first, second, third becomes
    // first, third, second.
    EXPECT_EQ(set->pFirstChild, first);
    EXPECT_EQ(first->pSibling, third);
    EXPECT_EQ(third->pSibling, second);
    EXPECT_EQ(first->pTarget, a);
    ASSERT_EQ(first->numPositionKeys, 2u);
    // AnimationKey type 2 is position, 1 scale, 0 rotation and 4 matrix, as in the .x format. The
    // second position key of the first animation keeps tick 10 and value (1,0,0) from the file.
    EXPECT_EQ(first->pPositionKeys[1].time, 10u);
    EXPECT_EQ(first->pPositionKeys[1].position, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(second->pTarget, b);
    EXPECT_EQ(third->numScaleKeys, 1u);

    // A second reference ends the reading: first target kept, later keys unread.
    EXPECT_EQ(twoRefs->pTarget, b);
    EXPECT_EQ(twoRefs->numPositionKeys, 0u);

    // A second array of one type ends the reading: the first kept.
    EXPECT_EQ(dupType->pTarget, a);
    // Only the first of the two position arrays is stored. Because reading stopped at the second
    // array, the scale array after it is never reached either.
    ASSERT_EQ(dupType->numPositionKeys, 1u);
    EXPECT_EQ(dupType->pPositionKeys[0].position, D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(dupType->numScaleKeys, 0u);

    // A reference to a frame read later finds nothing.
    EXPECT_EQ(top->pTarget, nullptr);
    EXPECT_EQ(top->numPositionKeys, 0u);

    // (w, x, y, z) = (1, 0, 0, 0) is the identity quaternion; type 3 ends the reading.
    EXPECT_EQ(typed->pTarget, a);
    ASSERT_EQ(typed->numRotationKeys, 1u);
    // The file gives quaternions as w, x, y, z, while D3DXQUATERNION takes x, y, z, w. So
    // (1,0,0,0) in the file compares against (0,0,0,1). The key before the reference and the
    // AnimationOptions are accepted, and the type 3 array stops reading before the scale key.
    EXPECT_EQ(typed->pRotationKeys[0].rotation, D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_EQ(typed->numScaleKeys, 0u);

    // An inline frame is a child, not a target; matrix keys in file order.
    EXPECT_EQ(withFrame->pTarget, nullptr);
    ASSERT_NE(withFrame->pFirstChild, nullptr);
    EXPECT_STREQ(withFrame->pFirstChild->name.get(), "Inline");
    ASSERT_EQ(withFrame->numMatrixKeys, 1u);
    EXPECT_EQ(withFrame->pMatrixKeys[0].time, 7u);
    // The matrix key keeps tick 7 and its 16 values in file order. The translation row 3,4,5
    // therefore puts 4 in _42.
    EXPECT_EQ(withFrame->pMatrixKeys[0].matrix._42, 4.0f);

    // broken's first Animation names an unknown frame and then a second reference. It ends with no
    // target, and its set reads no further Animation.
    EXPECT_EQ(broken->pTarget, nullptr);
}

TEST_F(SkinnedXModelLoadTest, KeysWithTheWrongValueCountAreRejected)
{
    const char* text = R"(xof 0303txt 0032
Frame A { }
Animation {
 { A }
 AnimationKey { 1; 1; 0;3;2,2,2;;; }
 AnimationKey { 2; 2; 0;3;1,1,1;;, 5;2;1,1;;; }
 AnimationKey { 0; 1; 0;4;1,0,0,0;;; }
}
)";
    CSkinnedXModel model;
    // The three-value scale key is kept. The position array's second key declares 2 values where a
    // position needs 3, which ends the Animation, so no position keys and no following rotation
    // key are stored.
    ASSERT_EQ(model.LoadXFile(WriteFixture("value_count.x", text).c_str()), S_OK);
    SkinFrame* node = model.m_pAnimatedFrames;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->numScaleKeys, 1u);
    EXPECT_EQ(node->numPositionKeys, 0u); // the short key ends the reading
    EXPECT_EQ(node->numRotationKeys, 0u);
}

TEST_F(SkinnedXModelLoadTest, RealAnimatedFiles)
{
    struct Case {
        const char* file;
        size_t containers;
        size_t animations;
        // For each file: the container count, the number of animation nodes on the pNextAnimated
        // list, and the AnimationSet names that must appear as animation-node frames.
        std::vector<const char*> sets;
    } cases[] = {
        {"BCN_Epileptic.X", 3, 57, {"Epileptisch"}},
        {"Testwuson.X", 1, 117, {"Wuson_Run", "Wuson_Walk", "Wuson_Bind"}},
        {"anim_test.x", 1, 4, {"cylinder_test"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CSkinnedXModel model;
        ASSERT_EQ(model.LoadXFile((kXModels + c.file).c_str()), S_OK);
        const auto containers = Containers(model);
        EXPECT_EQ(containers.size(), c.containers);
        for (SkinMeshContainer* container : containers) {
            EXPECT_NE(container->pSkinMesh, nullptr);
            EXPECT_NE(container->pRenderMesh, nullptr);
            // Every container in these files is expected to be skinned, with a built render mesh,
            // and to use software skinning after loading.
            EXPECT_EQ(container->methodInUse, kSkinningSoftware);
        }
        EXPECT_EQ(CountAnimated(model), c.animations);
        // Every animation node in these real files must resolve its target frame.
        for (SkinFrame* f = model.m_pAnimatedFrames; f; f = f->pNextAnimated)
            EXPECT_NE(f->pTarget, nullptr);
        for (const char* set : c.sets) {
            SkinFrame* node = model.m_pFrameRoot->FindFrame(set);
            ASSERT_NE(node, nullptr) << set;
            EXPECT_TRUE(node->isAnimationNode);
        }
    }
}

TEST_F(SkinnedXModelLoadTest, BonesWithoutFramesHoldTheirBindPose)
{
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile((kXModels + "anim_test.x").c_str()), S_OK);
    const auto containers = Containers(model);
    ASSERT_EQ(containers.size(), 1u);
    SkinMeshContainer* cylinder = containers[0];
    ASSERT_EQ(cylinder->NumBones(), 4u);
    int unbound = 0;
    for (DWORD i = 0; i < 4; ++i) {
        const bool bound = model.m_pFrameRoot->FindFrame(cylinder->BoneName(i)) != nullptr;
        ASSERT_NE(cylinder->ppBoneMatrices[i], nullptr);
        // A bone whose name finds no frame points into the container's own pUnboundBoneMatrices
        // slot instead of a frame's matCombined. This file has two such bones out of four.
        EXPECT_EQ(cylinder->ppBoneMatrices[i] == &cylinder->pUnboundBoneMatrices[i], !bound) << cylinder->BoneName(i);
        if (!bound) {
            ++unbound;
            // Offset x rest = the root's recentring.
            D3DXMATRIX m;
            // offset times held equals matPost means the held matrix is the inverse offset
            // followed by the recentring. So vertices on an unbound bone stay where the bind pose
            // put them, only recentred like the rest of the model.
            D3DXMatrixMultiply(&m, &cylinder->pBoneOffsetMatrices[i], cylinder->ppBoneMatrices[i]);
            for (int r = 0; r < 4; ++r) {
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(m.m[r][k], model.m_pFrameRoot->matPost.m[r][k], 1e-3f);
            }
        }
    }
    EXPECT_EQ(unbound, 2);
}

TEST_F(SkinnedXModelLoadTest, FootprintIsSquareAndCentred)
{
    // Spans 2 in x (0..2), 3 in y (1..4) and 6 in z (0..6); one vertex at the origin is left out.
    const char* text = R"(xof 0303txt 0032
Mesh span { 5; 0;1;0;, 2;1;0;, 2;4;6;, 0;4;6;, 0;0;0;; 2; 3;0,1,2;, 3;0,2,4;; }
)";
    const std::string path = WriteFixture("span.x", text);
    struct Case {
        const char* what;
        float turn;
    } cases[] = {{"identity", 0.0f}, {"turned by pi about y", D3DX_PI}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSkinnedXModel model;
        // m_orientation is set before loading. A half turn about y must give the same box and the
        // same matPost as no turn.
        D3DXMatrixRotationY(&model.m_orientation, c.turn);
        ASSERT_EQ(model.LoadXFile(path.c_str()), S_OK);
        const CBoundingBox* box = model.ModelBox();
        ASSERT_NE(box, nullptr);
        // The counted vertices have half-extents 1 in x and 3 in z. The expected ±2 for both is
        // their mean, which gives the square footprint. y keeps its own half-extent 1.5.
        EXPECT_NEAR(box->min.x, -2.0f, 1e-5f);
        EXPECT_NEAR(box->max.x, 2.0f, 1e-5f);
        EXPECT_NEAR(box->min.z, -2.0f, 1e-5f);
        EXPECT_NEAR(box->max.z, 2.0f, 1e-5f);
        EXPECT_NEAR(box->min.y, -1.5f, 1e-5f);
        EXPECT_NEAR(box->max.y, 1.5f, 1e-5f);
        const D3DXMATRIX& post = model.m_pFrameRoot->matPost;
        // matPost translates by minus the centre of the counted vertices: x (0+2)/2 = 1, y (1+4)/2
        // = 2.5, z (0+6)/2 = 3.
        EXPECT_FLOAT_EQ(post._41, -1.0f);
        EXPECT_FLOAT_EQ(post._42, -2.5f);
        EXPECT_FLOAT_EQ(post._43, -3.0f);
    }

    const char* zero = R"(xof 0303txt 0032
Mesh zero { 3; 0;0;0;, 0;0;0;, 0;0;0;; 1; 3;0,1,2;; }
)";
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile(WriteFixture("zero.x", zero).c_str()), S_OK);
    // A mesh with every vertex at the origin has no extent. The box gets the large fixed bounds
    // below on every axis, and matPost stays identity.
    EXPECT_EQ(model.ModelBox()->min, D3DXVECTOR3(-3.4e37f, -3.4e37f, -3.4e37f));
    EXPECT_EQ(model.ModelBox()->max, D3DXVECTOR3(3.4e37f, 3.4e37f, 3.4e37f));
    EXPECT_TRUE(D3DXMatrixIsIdentity(&model.m_pFrameRoot->matPost));
}

TEST_F(SkinnedXModelLoadTest, ReloadingSetsAFreshBoxThatThePositionMovesOnce)
{
    // Footprint x and z in [-2, 2], y in [-1.5, 1.5].
    const std::string path = WriteFixture("span.x", R"(xof 0303txt 0032
Mesh span { 4; 0;1;0;, 2;1;0;, 2;4;6;, 0;4;6;; 2; 3;0,1,2;, 3;0,2,3;; }
)");
    const D3DXVECTOR3 p(10.0f, 20.0f, 30.0f);
    CSkinnedXModel model;
    ASSERT_EQ(model.LoadXFile(path.c_str()), S_OK);
    const CBoundingBox* box = model.ModelBox();
    // SetPosition is called before the reload. The reload must reset the same box object to the
    // footprint around the origin, dropping the old offset. One later SetPosition then shifts it
    // by exactly p: -2+10 = 8, -1.5+20 = 18.5, -2+30 = 28.
    model.SetPosition(&p);
    ASSERT_EQ(model.LoadXFile(path.c_str()), S_OK);
    ASSERT_EQ(model.ModelBox(), box);  // the box is kept and set again
    EXPECT_EQ(box->min, D3DXVECTOR3(-2.0f, -1.5f, -2.0f));
    EXPECT_EQ(box->max, D3DXVECTOR3(2.0f, 1.5f, 2.0f));
    // The mesh-model part is empty; the textures per subset stay.
    EXPECT_EQ(model.GetMesh(), nullptr);
    EXPECT_EQ(model.GetSubsetCount(), 0u);
    // Compared against a freshly constructed model, so the reload must leave the
    // textures-per-subset value at its default.
    EXPECT_EQ(model.GetTexturesPerSubset(), CSkinnedXModel().GetTexturesPerSubset());
    model.SetPosition(&p);
    EXPECT_EQ(box->min, D3DXVECTOR3(8.0f, 18.5f, 28.0f));
    EXPECT_EQ(box->max, D3DXVECTOR3(12.0f, 21.5f, 32.0f));
}

TEST_F(SkinnedXModelLoadTest, PathFileName)
{
    char out[8];
    GetPathFileName("a\\b\\file.x", out, sizeof out);
    // The result keeps the last backslash: \file.x is 7 characters plus the terminator, exactly
    // the 8-byte buffer. A name without a backslash is copied whole.
    EXPECT_STREQ(out, "\\file.x");
    GetPathFileName("plain", out, sizeof out);
    EXPECT_STREQ(out, "plain");
    GetPathFileName("", out, sizeof out);
    EXPECT_STREQ(out, "");
    GetPathFileName("x\\much_too_long_for_it", out, sizeof out);
    // Too long for the buffer, the copy stops after 7 characters so the terminator still fits,
    // giving \much_t.
    EXPECT_STREQ(out, "\\much_t");
}

} // namespace

namespace {

// Cut-off copies of real files load or fail, and what loads can be posed and drawn.
TEST_F(SkinnedXModelLoadTest, TruncatedFilesFailCleanly)
{
    for (const char* name : {"test_cube_binary.x", "anim_test.x", "Testwuson.X"}) {
        std::ifstream in(kXModels + name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << name;
        for (int part = 1; part < 12; ++part) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(part) + "/12");
            // Each file is cut to part/12 of its bytes for parts 1 to 11. For a 1200-byte file,
            // part 5 keeps 500 bytes.
            const std::string path = WriteFixture("cut.x", bytes.substr(0, bytes.size() * part / 12));
            CSkinnedXModel model;
            if (SUCCEEDED(model.LoadXFile(path.c_str()))) {
                // A partial load that succeeds must survive a one-range .dsc, an Animate and a
                // Render with no world matrix. One that fails must leave no frame tree.
                model.ReadDsc(WriteFixture("cut.dsc", "1\na 0-5000-1\n").c_str());
                model.Animate(1234);
                model.Render(nullptr, false);
            } else {
                EXPECT_EQ(model.m_pFrameRoot, nullptr);
            }
        }
    }
}

} // namespace
