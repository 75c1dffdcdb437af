#pragma once

#include <cmath>

// Positions and sizes are reckoned in twips, as the layout rules are written in them.
namespace twips {

inline constexpr double PerPixel = 15.0;

inline int toPixels(double tw)
{
    return static_cast<int>(std::lround(tw / PerPixel));
}
inline constexpr double fromPixels(int px)
{
    return px * PerPixel;
}
inline constexpr double fromPoints(double pt)
{
    return pt * 20.0;
}

}  // namespace twips
