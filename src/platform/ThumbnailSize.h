#pragma once

#include <QSize>
#include <QSizeF>

namespace kaleidra::platform {

/// The largest a card ever draws a window: the card's size times the largest card
/// scale of any arrangement, in points. A capture larger than this is never shown.
inline constexpr double kCardWidth = 580.0;
inline constexpr double kCardHeight = 380.0;
inline constexpr double kLargestCardScale = 1.2;

/// Pixel size a capture of a window of windowSize points should have on a screen
/// with the given device pixel ratio: scaled down (never up) to fit the largest
/// card, aspect ratio kept, at least 1 × 1. Degenerate or non-finite input gives
/// an empty size.
QSize thumbnailPixelSize(QSizeF windowSize, double devicePixelRatio);

} // namespace kaleidra::platform
