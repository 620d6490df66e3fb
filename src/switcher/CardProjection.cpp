#include "switcher/CardProjection.h"

#include <QPolygonF>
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

namespace {
QRectF drawnBounds(const CardTransform& t, QSizeF card) {
    const QMatrix4x4 m = cardMatrix(t.translationX(), t.translationY(), t.scale(), t.rotationY(),
                                    t.rotationZ(), card);
    QPolygonF quad;
    for (QPointF corner : {QPointF(0, 0), QPointF(card.width(), 0),
                           QPointF(card.width(), card.height()), QPointF(0, card.height())})
        quad << m.map(corner);
    return quad.boundingRect().translated(-card.width() / 2, -card.height() / 2);
}
} // namespace

QRectF arrangementBounds(SwitcherStyle style, int totalCount, int reach, QSizeF card) {
    QRectF bounds;
    for (int rel = -reach; rel <= reach; ++rel)
        bounds |= drawnBounds(transform(style, rel, totalCount), card);
    return bounds;
}

double stageFit(SwitcherStyle style, int totalCount, int reach, QSizeF card, QSizeF stage,
                double below) {
    if (stage.isEmpty())
        return 1;
    const QRectF all = arrangementBounds(style, totalCount, reach, card);
    const QRectF selected = drawnBounds(transform(style, 0, totalCount), card);
    double fit = 1;
    if (all.top() < 0)
        fit = std::min(fit, stage.height() / 2 / -all.top());
    if (all.bottom() > 0)
        fit = std::min(fit, (stage.height() / 2 + std::max(below, 0.0)) / all.bottom());
    fit = std::min(fit, stage.width() / 2 / std::max(-selected.left(), selected.right()));
    return std::max(fit, 0.1);
}

} // namespace kaleidra
