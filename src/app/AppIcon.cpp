/*
 * Paints the icon into a transparent square of side `size` in three layers, each over the last: a
 * dark radial disc, a tilted ring stroked with a conic gradient, and a lit planet. Every measure
 * scales with the radius, so any size gives the same picture.
 */
#include "app/AppIcon.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace kaleidra {

QImage appIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size / 2.0, size / 2.0);
    const double r = size / 2.0;

    QRadialGradient disc(c, r);
    disc.setColorAt(0, QColor::fromRgbF(0.10f, 0.12f, 0.20f));
    disc.setColorAt(1, QColor::fromRgbF(0.03f, 0.04f, 0.08f));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(c, r * 0.98, r * 0.98);

    // The ring, in the conic colours of the cosmic theme.
    QConicalGradient ring(c, 45);
    // The sweep starts and ends on the same colour, so the ring shows no seam where it wraps
    // round.
    for (auto [at, rgb] :
         {std::pair{0.0, QColor(0, 230, 255)}, std::pair{0.25, QColor(163, 89, 255)},
          std::pair{0.5, QColor(255, 0, 128)}, std::pair{0.75, QColor(0, 255, 135)},
          std::pair{1.0, QColor(0, 230, 255)}})
        ring.setColorAt(at, rgb);
    // save and restore keep the translation and rotation to the ring alone; the planet is drawn in
    // plain image coordinates.
    p.save();
    p.translate(c);
    p.rotate(-20);
    QPen ringPen(QBrush(ring), size * 0.07);
    p.setPen(ringPen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), r * 0.78, r * 0.30);
    p.restore();

    // The planet.
    QRadialGradient planet(c - QPointF(r * 0.12, r * 0.12), r * 0.45);
    planet.setColorAt(0, QColor(120, 240, 255));
    planet.setColorAt(1, QColor(40, 90, 220));
    p.setPen(Qt::NoPen);
    p.setBrush(planet);
    p.drawEllipse(c, r * 0.36, r * 0.36);
    return image;
}

} // namespace kaleidra
