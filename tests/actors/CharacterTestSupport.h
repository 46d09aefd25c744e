// Shared by the character tests: an effect whose end the test decides, model
// stand-ins with an animation count, a rate and a box, and a character
// standing in a level.
#pragma once

#include "actors/Character.h"
#include "models/ParticleSystem.h"
#include "models/SkinnedXModel.h"

#include <memory>
#include <vector>

namespace character_test {

constexpr float kDt = 1.0f / 64.0f;  // one frame at 64 frames a second

// Counts what the character asks of it; finished when the test says so.
class TestEffect : public CParticleSystem {
public:
    TestEffect() : CParticleSystem(1, 1, 0.0f, 0.0f, D3DXVECTOR3(0, 0, 0)) {}

    void Reset() override { ++resets; }
    void Update(float) override { ++updates; }
    bool IsFinished() const override { return finished; }
    void Render(CCamera*) override
    {
        ++renders;
        drawnAt = position;
    }
    float GetStartSize() override { return 1.0f; }
    D3DXVECTOR3 GetStartVelocity() override { return D3DXVECTOR3(0, 0, 0); }

    bool finished = false;
    int resets = 0;
    int updates = 0;
    int renders = 0;
    D3DXVECTOR3 drawnAt{0, 0, 0};
};

// A model of `animations` animations at `ticks` per second with a box of
// half width `half` and height `height` centred on the origin.
inline std::unique_ptr<CSkinnedXModel> MakeModel(WORD animations, float ticks = 30.0f, float half = 16.0f,
                                                 float height = 64.0f)
{
    auto model = std::make_unique<CSkinnedXModel>();
    model->m_animationCount = animations;
    model->m_ticksPerSecond = ticks;
    model->SetBox(D3DXVECTOR3(-half, -height / 2, -half), D3DXVECTOR3(half, height / 2, half));
    return model;
}

// Five test effects installed in the character's slots; the character owns them.
inline std::vector<TestEffect*> InstallEffects(CCharacter& c)
{
    std::vector<TestEffect*> effects;
    for (int i = 0; i < kEffectSlotCount; ++i) {
        auto* e = new TestEffect;
        c.m_effects[i] = e;
        effects.push_back(e);
    }
    return effects;
}

// A character of one model (a 32 x 64 x 32 box) at p, active, in `level`.
struct Walker {
    Walker(CLevel* level, const D3DXVECTOR3& p, WORD animations = 4) : model(MakeModel(animations)), c(level, 1, 0, 0, 0)
    {
        CSkinnedXModel* models[] = {model.get()};
        c.SetModels(models);
        c.SetPosition(p.x, p.y, p.z);
        c.m_active = 1;
    }
    std::unique_ptr<CSkinnedXModel> model;
    CCharacter c;
};

}  // namespace character_test
