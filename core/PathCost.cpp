#include "core/PathCost.h"

#include "core/Constants.h"

CPathCost CPathCost::operator+(const CPathCost& other) const
{
    if (hops == kUnreachableHops || other.hops == kUnreachableHops)
        return g_costUnreachable;
    // Wrapping 32-bit sum, as the table's hop counts never come near the limit.
    const INT sum = static_cast<INT>(static_cast<DWORD>(hops) + static_cast<DWORD>(other.hops));
    return {sum, distance + other.distance};
}
