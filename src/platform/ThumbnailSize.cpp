/*
 * Turns a window's size in points into the capture's pixel size, scaled down to fit the largest
 * card.
 */
#include "platform/ThumbnailSize.h"

#include <algorithm>
#include <cmath>

namespace kaleidra::platform {

QSize thumbnailPixelSize(QSizeF windowSize, double devicePixelRatio) {
    const double w = windowSize.width();
    const double h = windowSize.height();
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0)
        return {};
    // A ratio that is zero, negative or not finite counts as 1.
    const double dpr =
        std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const double pixelW = w * dpr;
    const double pixelH = h * dpr;
    const double maxW = kCardWidth * kLargestCardScale * dpr;
    const double maxH = kCardHeight * kLargestCardScale * dpr;
    // Example: 1000×500 points at ratio 2 are 2000×1000 pixels against a 1392×912 limit, so the
    // scale is 0.696 and the result 1392×696.
    const double scale = std::min({1.0, maxW / pixelW, maxH / pixelH});
    const int outW = std::max(1, static_cast<int>(std::lround(pixelW * scale)));
    const int outH = std::max(1, static_cast<int>(std::lround(pixelH * scale)));
    return {outW, outH};
}

} // namespace kaleidra::platform
