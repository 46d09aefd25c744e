/*
 * Tests a recording Direct3D 8 device and its factory by calling them only through the standard
 * IDirect3D8 and IDirect3DDevice8 interfaces, then comparing return codes, reference counts and
 * read-back data with the expected Direct3D 8 behaviour. The fixture mixes gtest with
 * RecordingTestDevice, which supplies the d3d factory, the opened device, its present parameters,
 * the script and recording(). Each test gets a freshly opened device in SetUp and closes it in
 * TearDown. Tests steer the device by queuing results in the script, and inspect it through
 * script->log and recording() accessors such as LiveResourceCount, PresentCount and Cursor.
 */
#include "platform/d3d8/common/Texture.h"
#include "support/RecordingTestDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Builds on WindowedParameters and only changes whether an automatic depth buffer is requested, so
// tests can create devices with or without one.
D3DPRESENT_PARAMETERS Windowed(bool depth = true)
{
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    pp.EnableAutoDepthStencil = depth ? TRUE : FALSE;
    return pp;
}

class RecordingDeviceTest : public ::testing::Test, public RecordingTestDevice {
protected:
    // Every test relies on an open 640 x 480 device and a non-null recording(); checking them here
    // keeps each failure in one place instead of spreading it across later expectations.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_EQ(present.BackBufferWidth, 640u);
        EXPECT_EQ(present.BackBufferHeight, 480u);
        ASSERT_NE(recording(), nullptr);
    }
    // Close runs after every test, including failed ones, so one test's device never leaks into
    // the next.
    void TearDown() override { Close(); }
};

TEST_F(RecordingDeviceTest, StartsWithTheD3D8Defaults)
{
    struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } renderCases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},          {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_CULLMODE, D3DCULL_CCW},        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_LIGHTING, TRUE},               {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},       {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},     {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
        {D3DRS_AMBIENT, 0},                   {D3DRS_FILLMODE, D3DFILL_SOLID},
    };
    // The table is checked entry by entry, and the state number is streamed into the message so a
    // failure names the state that differs.
    for (const auto& c : renderCases)
        EXPECT_EQ(RenderState(c.state), c.value) << "render state " << c.state;

    // Stage 0 starts by modulating the texture with the current colour and passing its alpha
    // through, with no mip filtering.
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG1), D3DTA_TEXTURE);
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), D3DTA_CURRENT);
    EXPECT_EQ(StageState(0, D3DTSS_MIPFILTER), DWORD(D3DTEXF_NONE));
    // Stages 1 through 7 start disabled, and each stage's texture coordinate index equals its own
    // number, so stage 5 reads coordinate set 5.
    for (DWORD stage = 1; stage < 8; ++stage) {
        EXPECT_EQ(StageState(stage, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
        EXPECT_EQ(StageState(stage, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
        EXPECT_EQ(StageState(stage, D3DTSS_TEXCOORDINDEX), stage);
    }

    D3DVIEWPORT8 vp{};
    // The default viewport covers the whole 640 x 480 back buffer with MaxZ 1, and the world
    // transform starts as identity, checked here through one diagonal element and one translation
    // element.
    ASSERT_EQ(device->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, 640u);
    EXPECT_EQ(vp.Height, 480u);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    D3DMATRIX world{};
    ASSERT_EQ(device->GetTransform(D3DTS_WORLD, &world), D3D_OK);
    EXPECT_EQ(world._11, 1.0f);
    EXPECT_EQ(world._41, 0.0f);

    // Invalid arguments are refused, not stored.
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(300), 1), D3DERR_INVALIDCALL);
    // Stages run from 0 to 7, so stage 8 is the first number out of range.
    EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_ADD), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(5), &world), D3DERR_INVALIDCALL);
    BOOL enabled = FALSE;
    // Light 0 has never been set, so asking whether it is enabled fails rather than answering
    // FALSE.
    EXPECT_EQ(device->GetLightEnable(0, &enabled), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->LightEnable(3, TRUE), D3D_OK); // creates a default light
    D3DLIGHT8 light{};
    ASSERT_EQ(device->GetLight(3, &light), D3D_OK);
    // The light created by LightEnable is directional and points along +z.
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction.z, 1.0f);
}

TEST_F(RecordingDeviceTest, WithoutDepthBufferZIsOffAndZClearsFail)
{
    IDirect3DDevice8* other = nullptr;
    // A second device without a depth buffer starts with z testing off and refuses any Clear that
    // names the z buffer. A clear of the target alone still succeeds.
    D3DPRESENT_PARAMETERS pp = Windowed(false);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &other), D3D_OK);
    DWORD z = 1;
    other->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_EQ(z, DWORD(D3DZB_FALSE));
    EXPECT_EQ(other->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(other->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    // Release returning 0 shows the second device held no extra references of its own.
    EXPECT_EQ(other->Release(), 0u);

    // Behaviour flags must name exactly one vertex-processing kind.
    IDirect3DDevice8* bad = nullptr;
    pp = Windowed();
    // Zero flags name no vertex-processing kind, and PUREDEVICE combined with software processing
    // is refused as well.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &bad), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_PUREDEVICE | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &pp, &bad),
              D3DERR_INVALIDCALL);
    // The default script holds one adapter (EnumeratesTheScript needs one push to reach two), so
    // adapter 1 does not exist.
    EXPECT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &bad),
              D3DERR_INVALIDCALL);
    // A queued result overrides an otherwise valid call: CreateDevice returns it and leaves the
    // output pointer null.
    script->createDeviceResults.push_back(D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &bad),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(bad, nullptr);
}

TEST_F(RecordingDeviceTest, ResourcesCountLikeD3D8)
{
    IDirect3DTexture8* texture = nullptr;
    // Passing 0 levels asks for the full chain. For 64 x 64 that is 64, 32, 16, 8, 4, 2, 1, which
    // makes 7 levels.
    ASSERT_EQ(device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    // The texture holds the device.
    EXPECT_EQ(device->AddRef(), 3u);
    EXPECT_EQ(device->Release(), 2u);
    // Level surfaces count on their texture.
    IDirect3DSurface8* level = nullptr;
    // GetSurfaceLevel raises the texture's count to 2, so AddRef returns 3. Releasing the level
    // leaves the texture at 1.
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 3u);
    EXPECT_EQ(texture->Release(), 2u);
    EXPECT_EQ(level->Release(), 1u);

    // Bound, then released by the game: no dangling pointer, no device count.
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    // The game's last release returns 0 even though stage 0 still points at the texture. The
    // binding keeps the object alive without counting as a reference and without holding the
    // device, so the device is back at 1.
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(device->AddRef(), 2u);
    EXPECT_EQ(device->Release(), 1u);
    IDirect3DBaseTexture8* bound = nullptr;
    // GetTexture hands out the same live object and adds a counted reference, which holds the
    // device again until bound is released.
    ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
    ASSERT_EQ(bound, texture);
    EXPECT_EQ(bound->GetLevelCount(), 7u);
    EXPECT_EQ(device->AddRef(), 3u); // GetTexture's reference holds the device again
    device->Release();
    bound->Release();
    EXPECT_EQ(recording()->LiveResourceCount(), 3u); // the texture, back buffer and depth buffer
    // Unbinding drops the texture kept alive only by the binding, leaving the back and depth
    // buffers.
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(recording()->LiveResourceCount(), 2u);

    // Textures of another kind of object are refused.
    EXPECT_EQ(device->SetTexture(8, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(RecordingDeviceTest, QueryInterfaceOffersIUnknownOnly)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    // The GUID only needs to differ from IID_IUnknown; its value has no meaning.
    constexpr GUID kOther = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

    struct {
        const char* name;
        IUnknown* object;
        IUnknown* countedOn; // the object whose count a new reference raises
    } cases[] = {
        {"device", device, device},
        {"texture", texture, texture},
        {"level surface", level, texture},
    };
    // A level surface shares its texture's count, so its QueryInterface raises the texture. The
    // device and texture raise themselves.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // out starts non-null so the check below proves a refused query clears it.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.object->QueryInterface(kOther, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(c.object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

        // AddRef minus one reads the current count without changing it once the matching Release
        // runs.
        const ULONG before = c.countedOn->AddRef() - 1;
        c.countedOn->Release();
        ASSERT_EQ(c.object->QueryInterface(IID_IUnknown, &out), S_OK);
        EXPECT_EQ(out, c.object);
        // Release returning the earlier count proves the successful query added exactly one
        // reference to countedOn.
        EXPECT_EQ(c.countedOn->Release(), before);
    }
    level->Release();
    texture->Release();
}

TEST_F(RecordingDeviceTest, ResetFollowsTheDeviceLossProtocol)
{
    IDirect3DVertexBuffer8* dynamicVb = nullptr;
    // A dynamic default-pool buffer is one of the resources that must be freed before Reset can
    // succeed.
    ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_DEFAULT, &dynamicVb),
              D3D_OK);
    IDirect3DTexture8* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &managed), D3D_OK);
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(device->CreateImageSurface(640, 480, D3DFMT_X8R8G8B8, &image), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);

    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    // While the device is lost, Present and Reset both report loss. After RegainDevice the device
    // is no longer lost but still needs a Reset.
    recording()->LoseDevice();
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS pp = Windowed();
    EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST);
    recording()->RegainDevice();
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    // A live default-pool buffer makes Reset fail; the device stays not reset.
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dynamicVb->Release(), 0u);
    // The successful Reset also resizes the back buffer to 800 x 600, which the checks below read
    // back.
    pp.BackBufferWidth = 800;
    pp.BackBufferHeight = 600;
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    // States are back to their defaults, the viewport covers the new buffer;
    // managed and system-memory resources survive.
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), DWORD(TRUE));
    D3DVIEWPORT8 vp{};
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 800u);
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 800u);
    EXPECT_EQ(desc.Height, 600u);
    // Holding the back buffer blocks Reset too.
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    back->Release();
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    // The managed texture and the system-memory image keep working after both Resets and are
    // released here with no other references left.
    EXPECT_EQ(managed->GetLevelCount(), 1u);
    EXPECT_EQ(managed->Release(), 0u);
    EXPECT_EQ(image->Release(), 0u);

    // Scripted answers come first.
    script->cooperativeLevelAnswers = {D3DERR_DEVICENOTRESET};
    script->resetResults = {E_FAIL};
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    // A scripted Reset failure leaves the device needing a reset, and the next Reset uses the real
    // path and succeeds.
    EXPECT_EQ(device->Reset(&pp), E_FAIL);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
}

TEST_F(RecordingDeviceTest, StateBlocksRecordWithoutApplyingThenCaptureAndApply)
{
    IDirect3DTexture8* glyphs = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &glyphs), D3D_OK);

    DWORD saved = 0;
    DWORD draw = 0;
    // The same five calls are recorded twice, giving two blocks with different tokens: saved later
    // captures the caller's values and draw keeps the recorded ones.
    for (DWORD* token : {&saved, &draw}) {
        ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
        device->SetTexture(0, glyphs);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHAREF, 8);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        ASSERT_EQ(device->EndStateBlock(token), D3D_OK);
    }
    EXPECT_NE(saved, draw);
    // Recording changed nothing.
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
    // t starts as glyphs so the check below proves GetTexture wrote nullptr instead of leaving the
    // pointer untouched.
    IDirect3DBaseTexture8* t = glyphs;
    device->GetTexture(0, &t);
    EXPECT_EQ(t, nullptr);

    // The caller's states, captured, then the text states applied.
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    ASSERT_EQ(device->CaptureStateBlock(saved), D3D_OK);
    ASSERT_EQ(device->ApplyStateBlock(draw), D3D_OK);
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 8u);
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_MODULATE));
    device->GetTexture(0, &t);
    EXPECT_EQ(t, glyphs);
    // GetTexture added a reference, so it is released here to keep the texture's count unchanged.
    t->Release();
    // Only the listed states come back.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(device->ApplyStateBlock(saved), D3D_OK);
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 1u);
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), DWORD(FALSE));
    device->GetTexture(0, &t);
    EXPECT_EQ(t, nullptr);

    // A texture kept only by a block stays valid after the game releases it.
    EXPECT_EQ(glyphs->Release(), 0u);
    ASSERT_EQ(device->ApplyStateBlock(draw), D3D_OK);
    device->GetTexture(0, &t);
    ASSERT_EQ(t, glyphs);
    EXPECT_EQ(t->GetLevelCount(), 1u);
    t->Release();
    device->SetTexture(0, nullptr);

    EXPECT_EQ(device->DeleteStateBlock(saved), D3D_OK);
    // Deleting a token a second time is refused rather than ignored.
    EXPECT_EQ(device->DeleteStateBlock(saved), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DeleteStateBlock(draw), D3D_OK);
    // With both blocks deleted and stage 0 unbound, nothing keeps glyphs alive, leaving only the
    // back and depth buffers.
    EXPECT_EQ(recording()->LiveResourceCount(), 2u);

    // A D3DSBT_ALL block restores everything it captured.
    DWORD all = 0;
    // The ALL block captures the values current at creation, which are the defaults, so applying
    // it undoes the later cull-mode and coordinate-index changes.
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    ASSERT_EQ(device->ApplyStateBlock(all), D3D_OK);
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
    EXPECT_EQ(StageState(0, D3DTSS_TEXCOORDINDEX), 0u);
    device->DeleteStateBlock(all);
}

TEST_F(RecordingDeviceTest, LockedLevelsAndBuffersReadBack)
{
    IDirect3DTexture8* texture = nullptr;
    // 16 x 8 gives levels 16x8, 8x4, 4x2, 2x1 and 1x1, which is 5 levels. Level 4 is 1 x 1 and
    // level 5 does not exist.
    ASSERT_EQ(device->CreateTexture(16, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 5u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(4, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(texture->GetLevelDesc(5, &desc), D3DERR_INVALIDCALL);

    D3DLOCKED_RECT lr{};
    const RECT rect{1, 1, 3, 2};
    // Level 1 is 8 x 4 at 4 bytes per texel, so the pitch is 32. pBits points at texel (1,1), and
    // index 1 writes texel (2,1).
    ASSERT_EQ(texture->LockRect(1, &lr, &rect, 0), D3D_OK);
    EXPECT_EQ(lr.Pitch, 32);
    static_cast<DWORD*>(lr.pBits)[1] = 0x11223344;
    // A second lock of the same level is refused until UnlockRect.
    EXPECT_EQ(texture->LockRect(1, &lr, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    ASSERT_EQ(texture->UnlockRect(1), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    texture->GetSurfaceLevel(1, &level);
    ASSERT_EQ(level->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Locking the whole level, texel (2,1) is at row 1 times 8 texels plus column 2, which is
    // index 10.
    EXPECT_EQ(static_cast<const DWORD*>(lr.pBits)[8 + 2], 0x11223344u);
    level->UnlockRect();
    level->Release();
    // right 9 exceeds the level's width of 8.
    const RECT outside{0, 0, 9, 1};
    EXPECT_EQ(texture->LockRect(1, &lr, &outside, 0), D3DERR_INVALIDCALL);
    texture->Release();

    // DXT levels lock by 4 x 4 blocks.
    IDirect3DTexture8* dxt = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &dxt), D3D_OK);
    // An 8-texel-wide DXT1 level is 2 blocks of 8 bytes, giving a pitch of 16. Level 3 is 1 x 1,
    // yet it still takes one whole block, so its pitch is 8.
    ASSERT_EQ(dxt->LockRect(0, &lr, nullptr, 0), D3D_OK);
    EXPECT_EQ(lr.Pitch, 16);
    dxt->UnlockRect(0);
    ASSERT_EQ(dxt->LockRect(3, &lr, nullptr, 0), D3D_OK); // 1 x 1 still one block
    EXPECT_EQ(lr.Pitch, 8);
    dxt->UnlockRect(3);
    dxt->Release();

    // Default-pool textures cannot be locked unless dynamic.
    IDirect3DTexture8* video = nullptr;
    // The texture is in the default pool and not dynamic, so the lock is refused.
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &video), D3D_OK);
    EXPECT_EQ(video->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
    video->Release();

    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
    BYTE* bytes = nullptr;
    // Offset 60 plus 8 bytes ends at 68, past the 64-byte buffer. A size of 0 locks from the
    // offset to the end, so bytes[0] is buffer byte 16.
    EXPECT_EQ(vb->Lock(60, 8, &bytes, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(vb->Lock(16, 0, &bytes, 0), D3D_OK);
    bytes[0] = 7;
    vb->Unlock();
    ASSERT_EQ(vb->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(bytes[16], 7);
    vb->Unlock();
    // The buffer is no longer locked, so a second Unlock is refused.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    vb->Release();
}

// D3DX hands decoded levels over instead of copying them into zeroed ones:
// the texture must look as if created, locked, written and unlocked, and a
// failed creation must leave the buffers for the caller's next try.
TEST_F(RecordingDeviceTest, TexturesTakeGivenLevelMemory)
{
    // Level 0 of a 4 x 2 A8R8G8B8 texture needs 32 bytes and level 1 (2 x 1) needs 8. bottom gets
    // 9 to trigger the size check.
    std::vector<BYTE> top(4 * 2 * 4), bottom(2 * 1 * 4 + 1);
    for (std::size_t i = 0; i < top.size(); ++i)
        top[i] = static_cast<BYTE>(i + 1);
    bottom.assign(bottom.size(), 0xAB);
    std::vector<BYTE>* levels[] = {&top, &bottom};
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(recording()->CreateTextureFrom(4, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, levels, &texture),
              D3DERR_INVALIDCALL); // the second level is one byte too long
    EXPECT_EQ(texture, nullptr);
    // The failed creation leaves both vectors as they were and still logs the CreateTexture call
    // with its failure.
    EXPECT_EQ(top.size(), 32u);
    EXPECT_EQ(top[31], 32);
    EXPECT_EQ(bottom.size(), 9u);
    EXPECT_EQ(script->log->Last("CreateTexture")->result, D3DERR_INVALIDCALL);

    bottom.pop_back();
    ASSERT_EQ(recording()->CreateTextureFrom(4, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, levels, &texture), D3D_OK);
    // On success the texture takes the level memory and the caller's vectors are emptied.
    EXPECT_TRUE(top.empty());
    EXPECT_TRUE(bottom.empty());
    const d3d::RecordedCall* create = script->log->Last("CreateTexture");
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->result, D3D_OK);
    // The log records the creation arguments followed by the new texture's address.
    EXPECT_EQ(create->args, (std::vector<std::int64_t>{4, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                       reinterpret_cast<std::intptr_t>(texture)}));
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Level 0 has a pitch of 4 texels times 4 bytes, which is 16. Byte 31 is the last byte of top,
    // filled with 32.
    EXPECT_EQ(lr.Pitch, 16);
    EXPECT_EQ(static_cast<const BYTE*>(lr.pBits)[31], 32);
    texture->UnlockRect(0);
    ASSERT_EQ(texture->LockRect(1, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const DWORD*>(lr.pBits)[1], 0xABABABABu);
    texture->UnlockRect(1);

    // The same version a texture filled through locks has, so backends upload it.
    IDirect3DTexture8* locked = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &locked), D3D_OK);
    // Each level is locked and unlocked once without writing, which is the sequence the
    // given-memory texture must match.
    for (UINT level = 0; level < 2; ++level) {
        ASSERT_EQ(locked->LockRect(level, &lr, nullptr, 0), D3D_OK);
        locked->UnlockRect(level);
    }
    EXPECT_EQ(dynamic_cast<d3d::Texture*>(texture)->Version(), dynamic_cast<d3d::Texture*>(locked)->Version());
    locked->Release();
    texture->Release();
}

TEST_F(RecordingDeviceTest, DrawsAreCheckedAndLogged)
{
    struct Vertex {
        float x, y, z;
        DWORD color;
    };
    // The vertex buffer holds exactly these 4 vertices: sizeof quad bytes with a stride of
    // sizeof(Vertex).
    const Vertex quad[4] = {{0, 0, 0, 0xFFFF0000}, {1, 0, 0, 0xFF00FF00}, {0, 1, 0, 0xFF0000FF}, {1, 1, 0, 0}};
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, 0x42, D3DPOOL_MANAGED, &vb), D3D_OK);
    BYTE* bytes = nullptr;
    vb->Lock(0, 0, &bytes, 0);
    std::memcpy(bytes, quad, sizeof quad);
    vb->Unlock();
    IDirect3DIndexBuffer8* ib = nullptr;
    // 12 bytes hold six 16-bit indices.
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    ib->Lock(0, 0, &bytes, 0);
    const WORD indices[6] = {1, 2, 3, 1, 3, 4}; // 4 is past the buffer
    std::memcpy(bytes, indices, sizeof indices);
    ib->Unlock();

    // The log is cleared just before BeginScene, so only this scene's calls are recorded.
    script->log->Clear();
    device->BeginScene();
    device->SetVertexShader(0x42);
    device->SetStreamSource(0, vb, sizeof(Vertex));
    device->SetIndices(ib, 0);
    // A strip of 2 triangles from vertex 0 uses vertices 0..3. Starting at vertex 1 it needs
    // vertex 4, which is past the buffer.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
    // One triangle uses indices 1,2,3, all below 4. Two triangles reach index 4, and base vertex 1
    // moves 1,2,3 to 2,3,4, so both are refused.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    device->SetIndices(ib, 1);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3DERR_INVALIDCALL);

    const auto* indexed = script->log->All("DrawIndexedPrimitive").front();
    ASSERT_NE(indexed->state, nullptr);
    EXPECT_EQ(indexed->state->vertexShader, 0x42u);
    // The log keeps only the vertices from the smallest index used (1) to the largest (3) and
    // rebases the indices, so 1,2,3 becomes 0,1,2 and the first logged vertex is quad[1].
    EXPECT_EQ(indexed->indices, (std::vector<std::uint32_t>{0, 1, 2}));
    ASSERT_EQ(indexed->vertices.size(), 3 * sizeof(Vertex));
    Vertex first{};
    std::memcpy(&first, indexed->vertices.data(), sizeof first);
    EXPECT_EQ(first.color, 0xFF00FF00u);

    // DrawPrimitiveUP unsets stream 0; indices outside the declared range fail.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_LINESTRIP, 3, quad, sizeof(Vertex)), D3D_OK);
    IDirect3DVertexBuffer8* stream = vb;
    UINT stride = 1;
    device->GetStreamSource(0, &stream, &stride);
    EXPECT_EQ(stream, nullptr);
    // Two triangles read indices up to 4, outside the declared 0..3; one triangle stays within it.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, quad,
                                             sizeof(Vertex)),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, indices, D3DFMT_INDEX16, quad,
                                             sizeof(Vertex)),
              D3D_OK);
    device->EndScene();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(recording()->PresentCount(), 1u);
    EXPECT_EQ(script->log->Count("DrawPrimitiveUP"), 1u);
    EXPECT_EQ(script->log->Names().front(), "BeginScene");

    // In-range indices need no declared range; out-of-range ones written by
    // a later lock are still refused, and the draw before them still works.
    ib->Lock(0, 0, &bytes, 0);
    // Rebasing by the smallest index used (1) turns 3,2,1 into 2,1,0. The declared minimum of 3
    // with one vertex does not cover 1 and 2, yet the draw succeeds because they lie inside the
    // 4-vertex buffer.
    const WORD inRange[6] = {3, 2, 1, 0, 1, 2};
    std::memcpy(bytes, inRange, sizeof inRange);
    ib->Unlock();
    device->SetStreamSource(0, vb, sizeof(Vertex));
    device->SetIndices(ib, 0);
    script->log->Clear();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 3, 1, 0, 1), D3D_OK);
    EXPECT_EQ(script->log->Last("DrawIndexedPrimitive")->indices, (std::vector<std::uint32_t>{2, 1, 0}));
    EXPECT_EQ(script->log->Last("DrawIndexedPrimitive")->vertices.size(), 3 * sizeof(Vertex));
    // Bytes 10 and 11 are index slot 5, so the first triangle (slots 0..2) is unchanged. The
    // second (slots 3..5) reads 0,1,9, and 9 is past the buffer.
    ib->Lock(10, 2, &bytes, D3DLOCK_NOOVERWRITE);
    const WORD past = 9;
    std::memcpy(bytes, &past, sizeof past);
    ib->Unlock();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 1), D3DERR_INVALIDCALL);
    device->SetIndices(nullptr, 0);
    device->SetStreamSource(0, nullptr, 0);
    vb->Release();
    ib->Release();
}

// Long index lists, 16- and 32-bit: one index outside the declared range,
// wherever it stands, refuses the draw; in range, the vertices from the
// smallest index to the largest are the ones drawn.
TEST_F(RecordingDeviceTest, EveryIndexOfALongListIsChecked)
{
    struct Vertex {
        float x, y, z;
    };
    // Each vertex's x is its own number, so the first drawn vertex shows which index the logged
    // range starts at.
    std::vector<Vertex> vertices(40);
    for (std::size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = {static_cast<float>(i), 0, 0};
    constexpr UINT kCount = 33;  // whole groups of lanes and one more
    std::vector<std::uint32_t> indices(kCount);
    for (UINT i = 0; i < kCount; ++i)
        indices[i] = 5 + (i * 7) % 30;  // 5..34
    device->BeginScene();
    device->SetVertexShader(D3DFVF_XYZ);
    for (const D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
        SCOPED_TRACE(format == D3DFMT_INDEX16 ? "16-bit" : "32-bit");
        auto draw = [&](const std::vector<std::uint32_t>& list) {
            // The same values are narrowed to 16 bits for the INDEX16 pass, so both formats see
            // identical lists.
            std::vector<WORD> narrow(list.begin(), list.end());
            const void* data = format == D3DFMT_INDEX16 ? static_cast<const void*>(narrow.data()) : list.data();
            // The declared range is 5 with 30 vertices, covering indices 5 through 34. kCount / 3
            // gives 11 triangles.
            return device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 5, 30, kCount / 3, data, format,
                                                  vertices.data(), sizeof(Vertex));
        };
        script->log->Clear();
        ASSERT_EQ(draw(indices), D3D_OK);
        const auto* drawn = script->log->Last("DrawIndexedPrimitiveUP");
        ASSERT_NE(drawn, nullptr);
        // The smallest index is 5 and the largest is 34, so 30 vertices are logged and the first
        // has x equal to 5.
        ASSERT_EQ(drawn->vertices.size(), 30 * sizeof(Vertex));
        Vertex first{};
        std::memcpy(&first, drawn->vertices.data(), sizeof first);
        EXPECT_EQ(first.x, 5.0f);
        for (UINT at = 0; at < kCount; ++at) {
            // 4 and 35 are one step outside each end of the declared range. Each is placed at
            // every position in the list, and every draw is refused.
            for (const std::uint32_t bad : {4u, 35u}) {
                std::vector<std::uint32_t> list = indices;
                list[at] = bad;
                EXPECT_EQ(draw(list), D3DERR_INVALIDCALL) << "index " << bad << " at " << at;
            }
        }
    }
    device->EndScene();
}

TEST_F(RecordingDeviceTest, ClearRectanglesAndTheBackBuffer)
{
    // A count without rectangles clears the viewport; rectangles without a
    // count clear nothing. Neither is an error.
    const D3DRECT r{0, 0, 4, 4};
    EXPECT_EQ(device->Clear(2, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->Clear(0, &r, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);

    // The back buffer copies into system memory; locking it needs the flag.
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    IDirect3DSurface8* copy = nullptr;
    ASSERT_EQ(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy), D3D_OK);
    const RECT part{1, 1, 3, 3};
    const POINT to{0, 0};
    // Copying from the back buffer into the system-memory surface works even though the back
    // buffer itself cannot be locked.
    EXPECT_EQ(device->CopyRects(back, &part, 1, copy, &to), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(back->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
    copy->Release();
    back->Release();
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    // Only a Reset that requests a lockable back buffer makes LockRect on the back buffer succeed.
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(back->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(back->UnlockRect(), D3D_OK);
    back->Release();
}

TEST(RecordingDirect3DTest, EnumeratesTheScript)
{
    RecordingScript script = RecordingScript::Default();
    // Duplicating the only default adapter and renaming the copy gives two adapters, and the name
    // is read back through the identifier.
    script.adapters.push_back(script.adapters.front());
    script.adapters[1].description = "Second";
    IDirect3D8* d3d = Direct3DCreate8Recording(script);
    EXPECT_EQ(d3d->GetAdapterCount(), 2u);
    D3DADAPTER_IDENTIFIER8 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(1, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "Second");
    EXPECT_EQ(d3d->GetAdapterModeCount(0), 6u);
    D3DDISPLAYMODE mode{};
    // The mode count is 6, so index 6 is one past the last mode.
    EXPECT_EQ(d3d->EnumAdapterModes(0, 6, &mode), D3DERR_INVALIDCALL);
    D3DCAPS8 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_ALPHA);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    // The default script supports X8R8G8B8 and D24X8 and refuses R8G8B8 and D32. D16 matches an
    // X8R8G8B8 target.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R8G8B8, D3DFMT_R8G8B8, TRUE), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D24X8),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D32),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D16), D3D_OK);
    // The factory holds no other references, so its first Release returns 0.
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST(D3D8ValuesTest, DocumentedNumbers)
{
    // Each FVF size and constant is checked against a fixed value.
    EXPECT_EQ(D3DFvfVertexSize(0x112), 32u);
    EXPECT_EQ(D3DFvfVertexSize(0x352), 52u);
    EXPECT_EQ(D3DFvfVertexSize(0x142), 24u);
    EXPECT_EQ(D3DFvfVertexSize(0x144), 28u);
    EXPECT_EQ(D3DFvfVertexSize(D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0)), 24u);
    EXPECT_EQ(DWORD(D3DFMT_DXT1), 0x31545844u);
    EXPECT_EQ(D3DERR_DEVICELOST, static_cast<HRESULT>(0x88760868u));
    EXPECT_EQ(D3DERR_INVALIDCALL, MAKE_D3DHRESULT(2156));
    EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY, MAKE_D3DHRESULT(380));
    EXPECT_EQ(DWORD(D3DTS_WORLDMATRIX(1)), 257u);
    EXPECT_EQ(D3DVS_VERSION(1, 1), 0xFFFE0101u);
    // A factory is refused unless the exact SDK version is passed.
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION + 1), nullptr);
}

} // namespace

namespace {

TEST_F(RecordingDeviceTest, CursorPropertiesCopyTheImage)
{
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(device->CreateImageSurface(32, 32, D3DFMT_A8R8G8B8, &image), D3D_OK);
    D3DSURFACE_DESC desc{};
    image->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(image->LockRect(&lr, nullptr, 0), D3D_OK);
    // The pitch is in bytes, so Pitch / 4 DWORDs make one row. This writes texel (3,5).
    static_cast<DWORD*>(lr.pBits)[5 * lr.Pitch / 4 + 3] = 0xFF808080u;
    image->UnlockRect();

    // The image is 32 wide, so valid hot-spot x values run from 0 to 31.
    EXPECT_EQ(device->SetCursorProperties(32, 0, image), D3DERR_INVALIDCALL); // hot spot outside
    ASSERT_EQ(device->SetCursorProperties(3, 5, image), D3D_OK);
    EXPECT_EQ(image->Release(), 0u); // the device keeps a copy, not the surface
    const d3d::CursorState& cursor = recording()->Cursor();
    ASSERT_EQ(cursor.image.width, 32u);
    DWORD texel = 0;
    // The texel is read from the cursor's own copy at row 5 times its pitch plus column 3 times 4
    // bytes, after the surface is gone.
    std::memcpy(&texel, cursor.image.bits.data() + 5 * cursor.image.pitch + 3 * 4, 4);
    EXPECT_EQ(texel, 0xFF808080u);
    EXPECT_EQ(cursor.hotSpotX, 3u);
    // ShowCursor returns the previous visibility, so the first call reports hidden.
    EXPECT_EQ(device->ShowCursor(TRUE), FALSE);
    EXPECT_EQ(device->ShowCursor(FALSE), TRUE);
    device->SetCursorPosition(100, 50, D3DCURSOR_IMMEDIATE_UPDATE);
    EXPECT_EQ(recording()->Cursor().x, 100);

    IDirect3DSurface8* wrongFormat = nullptr;
    ASSERT_EQ(device->CreateImageSurface(32, 32, D3DFMT_R5G6B5, &wrongFormat), D3D_OK);
    // Only the A8R8G8B8 image is accepted. An R5G6B5 surface is refused even with a valid hot
    // spot.
    EXPECT_EQ(device->SetCursorProperties(0, 0, wrongFormat), D3DERR_INVALIDCALL);
    wrongFormat->Release();
}

} // namespace
