/*
 * Builds and tears down the frame tree, finds frames by name, and turns an animation node's timed
 * keys into its target's local matrix. Deletion recurses into first children and walks siblings in
 * a loop. ApplyAnimation asks FindKeys, which hands one key array to FindKeysIn, for the two keys
 * around the time and their blend fraction. It then either copies the nearest matrix key or builds
 * the matrix from scale, rotation and position keys.
 */
#include "models/SkinFrame.h"

#include "models/SkinMeshContainer.h"

#include <cmath>
#include <cstring>

SkinFrame::SkinFrame()
{
    // All four matrices start as identity until a reader or the draw writes them.
    D3DXMatrixIdentity(&matLocal);
    matPost = matLocal;
    matRest = matLocal;
    matCombined = matLocal;
}

SkinFrame::~SkinFrame()
{
    name.reset();
    delete pMeshContainer;
    pMeshContainer = nullptr;
    delete pFirstChild;
    pFirstChild = nullptr;
    // Siblings one after the other, not through each other's destructors.
    SkinFrame* sibling = pSibling;
    pSibling = nullptr;
    while (sibling) {
        SkinFrame* following = sibling->pSibling;
        // The link is cut before the delete so that this sibling's destructor does not walk the
        // rest of the chain again and free those frames twice.
        sibling->pSibling = nullptr;
        delete sibling;
        sibling = following;
    }
    pPositionKeys.reset();
    pRotationKeys.reset();
    pScaleKeys.reset();
    pMatrixKeys.reset();
    pNextAnimated = nullptr;
    pTarget = nullptr;
}

void SkinFrame::AddChild(SkinFrame* child)
{
    if (!pFirstChild) {
        pFirstChild = child;
        return;
    }
    // Only here is the child's own sibling link overwritten; a child that becomes the first child
    // keeps any siblings it brings.
    child->pSibling = pFirstChild->pSibling;
    pFirstChild->pSibling = child;
}

SkinFrame* SkinFrame::FindFrame(const char* wanted)
{
    if (!wanted)
        return nullptr;
    // Unnamed frames never match, and a null name finds nothing.
    for (SkinFrame* frame = this; frame; frame = frame->pSibling) {
        if (frame->name && std::strcmp(frame->name.get(), wanted) == 0)
            return frame;
        if (frame->pFirstChild) {
            if (SkinFrame* found = frame->pFirstChild->FindFrame(wanted))
                return found;
        }
    }
    return nullptr;
}

namespace {

template <class Key>
void FindKeysIn(const Key* keys, DWORD count, float time, float start, float end, bool loop, float* fraction,
                DWORD* previous, DWORD* next)
{
    DWORD prev = 0;
    DWORD following = 0;
    float t;
    if (loop) {
        // Looping wraps the time into the range: start 10, end 50 and time 90 give fmod(90, 40) =
        // 10, so t = 20.
        t = start + std::fmod(time, end - start);
    } else {
        t = start + time;
        if (!(t < end)) {
            // A finished animation holds the pose of its end tick.
            t = end;
            for (DWORD i = 0; i < count; ++i) {
                // Every key at exactly the end tick is visited, so the last of them is the one
                // held.
                if (static_cast<float>(keys[i].time) == end)
                    prev = following = i;
            }
        }
    }
    // Keys earlier than the range start are never chosen as the following key.
    if (prev == 0 && count > 0) {
        bool found = false;
        for (DWORD i = 0; i < count; ++i) {
            const float keyTime = static_cast<float>(keys[i].time);
            if (keyTime >= start && keyTime > t) {
                following = i;
                // Before the first key of the array there is no earlier key: take the first.
                prev = (keyTime == start || i == 0) ? i : i - 1;
                found = true;
                break;
            }
        }
        // Past the last key: hold it.
        if (!found)
            prev = following = count - 1;
    }
    // Example: with keys at 0, 10 and 20, start 0 and t 15, the following key is 2, the previous
    // key is 1, and f = (15 - 10) / (20 - 10) = 0.5. A held key gives equal times and f = 0; an
    // empty array leaves both indices and f at 0.
    float f = 0.0f;
    if (count > 0) {
        const float p = static_cast<float>(keys[prev].time) - start;
        const float n = static_cast<float>(keys[following].time) - start;
        const float u = t - start;
        if (n - p != 0.0f)
            f = (u - p) / (n - p);
    }
    *fraction = f;
    *previous = prev;
    *next = following;
}

} // namespace

void SkinFrame::FindKeys(DWORD keyType, float time, float start, float end, bool loop, float* fraction,
                         DWORD* previous, DWORD* next) const
{
    switch (keyType) {
    case kFindMatrixKeys:
        FindKeysIn(pMatrixKeys.get(), numMatrixKeys, time, start, end, loop, fraction, previous, next);
        break;
    case kFindScaleKeys:
        FindKeysIn(pScaleKeys.get(), numScaleKeys, time, start, end, loop, fraction, previous, next);
        break;
    case kFindRotationKeys:
        FindKeysIn(pRotationKeys.get(), numRotationKeys, time, start, end, loop, fraction, previous, next);
        break;
    default:
        FindKeysIn(pPositionKeys.get(), numPositionKeys, time, start, end, loop, fraction, previous, next);
        break;
    }
}

void SkinFrame::ApplyAnimation(float time, float start, float end, bool loop)
{
    if (!pTarget)
        return;
    float fraction = 0.0f;
    DWORD previous = 0;
    DWORD next = 0;

    if (numMatrixKeys > 0) {
        FindKeys(kFindMatrixKeys, time, start, end, loop, &fraction, &previous, &next);
        // Matrix keys are not blended: the previous key is used up to fraction 0.5 and the next
        // one after it, and the other key arrays are ignored.
        pTarget->matLocal = pMatrixKeys[fraction <= 0.5f ? previous : next].matrix;
        return;
    }

    D3DXMATRIX m;
    D3DXMATRIX step;
    // m is built as identity x scale x rotation x translation, so with row vectors a vertex is
    // scaled first, then turned, then moved.
    D3DXMatrixIdentity(&m);
    bool changed = false;

    if (numScaleKeys > 0) {
        FindKeys(kFindScaleKeys, time, start, end, loop, &fraction, &previous, &next);
        const D3DXVECTOR3& a = pScaleKeys[previous].scale;
        const D3DXVECTOR3 v = (pScaleKeys[next].scale - a) * fraction + a;
        D3DXMatrixScaling(&step, v.x, v.y, v.z);
        D3DXMatrixMultiply(&m, &m, &step);
        changed = true;
    }

    if (numRotationKeys > 0) {
        FindKeys(kFindRotationKeys, time, start, end, loop, &fraction, &previous, &next);
        // Outer neighbours wrap around the array.
        const DWORD before = previous == 0 ? numRotationKeys - 1 : previous - 1;
        // With 5 keys, previous 0 gives before 4 and next 4 gives after 0; with a single key all
        // four indices are 0.
        const DWORD after = next + 1 >= numRotationKeys ? next + 1 - numRotationKeys : next + 1;
        D3DXQUATERNION qa;
        D3DXQUATERNION qb;
        D3DXQUATERNION qc;
        D3DXQuaternionSquadSetup(&qa, &qb, &qc, &pRotationKeys[before].rotation, &pRotationKeys[previous].rotation,
                                 &pRotationKeys[next].rotation, &pRotationKeys[after].rotation);
        D3DXQUATERNION q;
        D3DXQuaternionSquad(&q, &pRotationKeys[previous].rotation, &qa, &qb, &qc, fraction);
        // Negating w gives the negated conjugate, which is the same rotation as the conjugate, so
        // the matrix holds the inverse of the interpolated rotation.
        q.w = -q.w;
        D3DXMatrixRotationQuaternion(&step, &q);
        D3DXMatrixMultiply(&m, &m, &step);
        changed = true;
    }

    if (numPositionKeys > 0) {
        FindKeys(kFindPositionKeys, time, start, end, loop, &fraction, &previous, &next);
        const D3DXVECTOR3& a = pPositionKeys[previous].position;
        const D3DXVECTOR3 p = (pPositionKeys[next].position - a) * fraction + a;
        D3DXMatrixTranslation(&step, p.x, p.y, p.z);
        D3DXMatrixMultiply(&m, &m, &step);
        changed = true;
    } else {
        // Without position keys the rest matrix's translation row is kept, but this does not set
        // changed: a node with no scale, rotation or position keys leaves matLocal untouched.
        D3DXMatrixTranslation(&step, pTarget->matRest._41, pTarget->matRest._42, pTarget->matRest._43);
        D3DXMatrixMultiply(&m, &m, &step);
    }

    if (changed)
        pTarget->matLocal = m;
}
