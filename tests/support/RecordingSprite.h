// A sprite that keeps every Draw: its texture, rectangle, scaling, centre,
// rotation, translation and colour. Draws answer from `answers` first (in
// order), then fail for the `failing` texture (and without a texture when
// `failsWithoutTexture`), else succeed. With `argumentsRequired` a Draw
// without a rectangle, scaling or translation fails the test.
#pragma once

#include "platform/d3dx8/d3dx8sprite.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

class RecordingSprite final : public RefCounted<ID3DXSprite> {
public:
    struct Call {
        IDirect3DTexture8* texture;
        RECT rect;
        bool hasRect;
        float scaleX, scaleY;
        bool hasCentre;
        float rotation;
        float x, y;
        D3DCOLOR colour;
    };
    std::vector<Call> calls;
    std::deque<HRESULT> answers;
    IDirect3DTexture8* failing = nullptr;
    bool failsWithoutTexture = false;
    bool argumentsRequired = false;

    HRESULT GetDevice(IDirect3DDevice8** device) override
    {
        *device = nullptr;
        return E_NOTIMPL;
    }
    HRESULT Begin() override { return E_NOTIMPL; }
    HRESULT End() override { return E_NOTIMPL; }
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }
    HRESULT DrawTransform(IDirect3DTexture8*, const RECT*, const D3DXMATRIX*, D3DCOLOR) override { return E_NOTIMPL; }
    HRESULT Draw(IDirect3DTexture8* texture, const RECT* rect, const D3DXVECTOR2* scaling, const D3DXVECTOR2* centre,
                 float rotation, const D3DXVECTOR2* translation, D3DCOLOR colour) override
    {
        if (argumentsRequired) {
            EXPECT_NE(rect, nullptr);
            EXPECT_NE(scaling, nullptr);
            EXPECT_NE(translation, nullptr);
        }
        Call c{};
        c.texture = texture;
        c.hasRect = rect != nullptr;
        if (rect)
            c.rect = *rect;
        c.scaleX = scaling ? scaling->x : 1.0f;
        c.scaleY = scaling ? scaling->y : 1.0f;
        c.hasCentre = centre != nullptr;
        c.rotation = rotation;
        c.x = translation ? translation->x : 0.0f;
        c.y = translation ? translation->y : 0.0f;
        c.colour = colour;
        calls.push_back(c);
        if (!answers.empty()) {
            const HRESULT hr = answers.front();
            answers.pop_front();
            return hr;
        }
        if ((failing && texture == failing) || (failsWithoutTexture && !texture))
            return D3DERR_INVALIDCALL;
        return S_OK;
    }
};
