/*
 * Filters the Studio's window list by a search text and works out how many gallery columns fit a
 * width.
 */
#include "studio/StudioFilter.h"

#include <cmath>

namespace kaleidra {

QList<WindowItem> filteredWindows(const QList<WindowItem>& windows, const QString& searchText) {
    const QString query = searchQuery(searchText);
    if (query.isEmpty())
        return windows;
    QList<WindowItem> matches;
    for (const auto& item : windows)
        if (matchesQuery(item, query))
            matches << item;
    return matches;
}

int galleryColumnCount(double gridWidth) {
    constexpr double kColumn = 320;
    constexpr double kSpacing = 16;
    // NaN, infinity or a width under 336 give one column. For example, 700 gives floor(716 / 336)
    // = 2, and anything above 1000 columns is capped at 1000.
    if (!std::isfinite(gridWidth) || gridWidth < kColumn + kSpacing)
        return 1;
    // n × 320 + (n − 1) × 16 ≤ width  ⇔  n ≤ (width + 16) / 336
    const double n = std::floor((gridWidth + kSpacing) / (kColumn + kSpacing));
    return n > 1000 ? 1000 : static_cast<int>(n);
}

} // namespace kaleidra
