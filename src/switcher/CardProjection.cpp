#include "switcher/CardProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kaleidra {

QMatrix4x4 cardMatrix(double tx, double ty, double s, double ry, double rz, QSizeF card) {
    const double cx = card.width() / 2, cy = card.height() / 2;
    const double eye = std::max(card.width(), card.height()) / kCardPerspective;
    const double theta = ry * std::numbers::pi / 180;
    // The turn about the vertical axis and its projection in one: a point x to the right of
    // the axis comes x·sin θ nearer, and is drawn at 1 / (1 − x·sin θ / eye) of its size.
    const QMatrix4x4 turn(float(std::cos(theta)), 0, 0, 0, //
                          0, 1, 0, 0,                      //
                          0, 0, 0, 0,                      //
                          float(-std::sin(theta) / eye), 0, 0, 1);
    // Read from the bottom up: the card's centre to the origin, scaled, turned, rotated in
    // the plane, and put back where the offset takes it.
    QMatrix4x4 m;
    m.translate(float(tx + cx), float(ty + cy));
    m.rotate(float(rz), 0, 0, 1);
    m *= turn;
    m.scale(float(s));
    m.translate(float(-cx), float(-cy));
    return m;
}

} // namespace kaleidra
