#include "switcher/OverlayShape.h"

#include <QPolygon>
#include <QQuickItem>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace kaleidra {

namespace {
constexpr double kInvisible = 0.02; // an item this transparent adds nothing to the shape

/// The item's rounded rectangle as a polygon in the window: each corner's arc in a few
/// points, mapped through the item's transforms.
QPolygon outline(QQuickItem* item, double radius, double reach) {
    const double w = item->width() + 2 * reach;
    const double h = item->height() + 2 * reach;
    const double r = std::clamp(radius + reach, 0.0, std::min(w, h) / 2);
    QPolygon polygon;
    const struct {
        double cx, cy, start;
    } corners[] = {{w - r, r, -90}, {w - r, h - r, 0}, {r, h - r, 90}, {r, r, 180}};
    for (const auto& c : corners)
        for (int step = 0; step <= (r > 0 ? 3 : 0); ++step) {
            const double a = (c.start + step * 30.0) * M_PI / 180.0;
            const QPointF local(c.cx + r * std::cos(a) - reach, c.cy + r * std::sin(a) - reach);
            polygon << item->mapToScene(local).toPoint();
        }
    return polygon;
}

void collect(QQuickItem* item, double opacity, double reach, QRegion& shape) {
    if (!item->isVisible())
        return;
    opacity *= item->opacity();
    if (opacity < kInvisible)
        return;
    const QVariant radius = item->property("shapeRadius");
    if (radius.isValid() && item->width() > 0 && item->height() > 0)
        shape += QRegion(outline(item, radius.toDouble(), reach), Qt::WindingFill);
    for (QQuickItem* child : item->childItems())
        collect(child, opacity, reach, shape);
}
} // namespace

QRegion overlayShape(QQuickItem* root, double reach) {
    QRegion shape;
    if (root)
        collect(root, 1.0, std::max(reach, 0.0), shape);
    return shape;
}

} // namespace kaleidra
