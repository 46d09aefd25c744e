// An animated .x model drawn on the OpenGL device (SDL's offscreen driver)
// at two tick times: the silhouette moves.
#include "SkinnedTestSupport.h"
#include "support/GlTestDevice.h"

#include <algorithm>

namespace {

using skinned_test::kXModels;
using skinned_test::WriteFixture;

constexpr UINT kSkinnedViewSize = 96;
constexpr DWORD kSkinnedBackground = 0x203040;

// Pixels that are not the background, row by row.
std::vector<bool> Silhouette(GlTestDevice& gpu)
{
    std::vector<DWORD> pixels;
    UINT w = 0;
    UINT h = 0;
    EXPECT_TRUE(gpu.gl->ReadBackBuffer(pixels, &w, &h));
    std::vector<bool> out(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        out[i] = (pixels[i] & 0xFFFFFF) != kSkinnedBackground;
    return out;
}

void Draw(IDirect3DDevice8* d, CSkinnedXModel& model, float time)
{
    model.Animate(time);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000 | kSkinnedBackground, 1.0f, 0);
    d->BeginScene();
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    model.Render(&world, false);
    d->EndScene();
}

TEST(SkinnedXModelPixelTest, AnAnimatedModelMovesBetweenTwoTickTimes)
{
    GlTestDevice gpu;
    ASSERT_NO_FATAL_FAILURE(gpu.Open(kSkinnedViewSize, kSkinnedViewSize));
    g_pd3dDevice = gpu.device;
    {
        CSkinnedXModel model;
        // This file is y-up already: no orientation.
        ASSERT_EQ(model.LoadXFile((kXModels + "BCN_Epileptic.X").c_str()), S_OK);
        model.ReadDsc(WriteFixture("pixels.dsc", "1\njump 0-15840-1\n").c_str());
        ASSERT_EQ(model.m_animationCount, 1u);

        // Look at the recentred model from -z, an orthographic view a bit larger than its box.
        const CBoundingBox& box = *model.ModelBox();
        const D3DXVECTOR3 extent = box.max - box.min;
        const float span = 1.3f * std::max({extent.x, extent.y, extent.z});
        IDirect3DDevice8* d = gpu.device;
        D3DXMATRIX view;
        D3DXMATRIX projection;
        const D3DXVECTOR3 eye(0, 0, -2 * span);
        const D3DXVECTOR3 at(0, 0, 0);
        const D3DXVECTOR3 up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixOrthoLH(&projection, span, span, 0.1f, 4 * span);
        d->SetTransform(D3DTS_VIEW, &view);
        d->SetTransform(D3DTS_PROJECTION, &projection);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);

        Draw(d, model, 0);
        const std::vector<bool> first = Silhouette(gpu);
        Draw(d, model, 4000);
        const std::vector<bool> second = Silhouette(gpu);
        const auto covered = [](const std::vector<bool>& mask) { return std::count(mask.begin(), mask.end(), true); };
        EXPECT_GT(covered(first), 200) << "the model is in view";
        EXPECT_GT(covered(second), 200);
        EXPECT_LT(covered(first), static_cast<long>(kSkinnedViewSize * kSkinnedViewSize * 3 / 4)) << "and smaller than the view";
        size_t moved = 0;
        for (size_t i = 0; i < first.size(); ++i)
            moved += first[i] != second[i];
        EXPECT_GT(moved, 50u);

        // The same tick time draws the same picture.
        Draw(d, model, 0);
        EXPECT_EQ(Silhouette(gpu), first);
    }
    g_pd3dDevice = nullptr;
    gpu.Close();
}

} // namespace
