// A volume that answers one question: is a point inside, allowing a margin.
// Implemented by the axis-aligned box (CBoundingBox) and the convex brush (CBrush).
#pragma once

#include "platform/d3dx8/d3dx8math.h"

class CBoundingVolume {
public:
    virtual bool Contains(const D3DXVECTOR3& point, float radius) const = 0;
    virtual ~CBoundingVolume() = default;

protected:
    CBoundingVolume() = default;
    CBoundingVolume(const CBoundingVolume&) = default;
    CBoundingVolume& operator=(const CBoundingVolume&) = default;
};
