// A brush entity whose answers to the level's questions are set by the test.
#pragma once

#include "world/BrushEntity.h"

// A brush entity whose answers to IsSkippable, BlocksPathLinks, GetSlidingKind and
// GetWarningTextureId are set by the test, and which records each Reset before passing it on.
class TestEntity : public CBrushEntity {
public:
    explicit TestEntity(WORD type = kEntityPlain, bool skippable = false, bool blocksPaths = false,
                        int slidingKind = -1)
        : m_skippable(skippable), m_blocksPaths(blocksPaths), m_slidingKind(slidingKind)
    {
        m_type = type;
    }

    bool IsSkippable() const override { return m_skippable; }
    bool BlocksPathLinks() const override { return m_blocksPaths; }
    int GetSlidingKind() const override { return m_slidingKind; }
    DWORD GetWarningTextureId() const override { return warningTexture; }
    // Counts the call and keeps its texture id so a test can check how often and with what the
    // level reset the entity; the base Reset still runs.
    void Reset(int textureId, int textureBase) override
    {
        ++resets;
        lastTexture = textureId;
        CBrushEntity::Reset(textureId, textureBase);
    }

    DWORD warningTexture = 0;
    int resets = 0;
    // Stays -1 until the first Reset.
    int lastTexture = -1;

private:
    bool m_skippable;
    bool m_blocksPaths;
    int m_slidingKind;
};
