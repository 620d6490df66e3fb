#pragma once

#include <QColor>
#include <QConicalGradient>
#include <QImage>
#include <QList>
#include <QSize>
#include <optional>

/// The pictures the cards and the HUD are drawn with that would be costly to compute every
/// frame: soft shadows and glows, and thumbnails framed in the card's rounded corners. Each
/// is made once for its size and colours and then drawn as a plain image.
namespace kaleidra::cardimages {

/// A soft halo: a rounded rectangle of `size` (corner radius `corner`) filled with `colors`
/// (one colour, a linear gradient from top left to bottom right, or a conic gradient from
/// 45° when `conic`) at `alpha`, blurred by `blur` (the shadow radius). The image is larger
/// than `size` by margin() on every side; the rectangle sits in its middle.
QImage halo(QSize size, double corner, const QList<QColor>& colors, bool conic, double alpha,
            double blur);
/// How far a halo of this blur reaches beyond its rectangle.
int margin(double blur);

/// A conic gradient about `centre` through `colors`, evenly spaced, clockwise on screen from
/// `startAngle` degrees (0 is three o'clock), as the cosmic theme's ring runs. Qt's own runs
/// counter-clockwise.
QConicalGradient clockwiseConic(QPointF centre, double startAngle, const QList<QColor>& colors);

/// The shadow an icon casts on the card: the icon's own outline, scaled to fit `box` and
/// centred in it, black at `alpha`, blurred by `blur` (the shadow radius). The image is larger
/// than `box` by margin() on every side; the box sits in its middle.
QImage iconShadow(const QImage& icon, QSize box, double alpha, double blur);

/// A thumbnail as the card's content area shows it: scaled to fit `frame`, centred on
/// `fill`, with the frame's bottom corners rounded by `corner` (transparent beyond them), so
/// that the card's own rounded corners stay clean.
QImage framed(const QImage& thumbnail, QSize frame, double corner, QColor fill);

/// A halo's address ("halo/CONIC/ALPHA/W/H/CORNER/BLUR/RRGGBB,RRGGBB,…"), as the image
/// provider reads it back.
QString haloId(QSize size, double corner, const QList<QColor>& colors, bool conic, double alpha,
               double blur);
/// A halo from its address; nullopt for anything malformed or out of bounds. An address may
/// end in "/top", "/bottom", "/left" or "/right": then it gives that strip of the halo (see
/// haloStrip()).
std::optional<QImage> haloFromId(const QString& id);

/// The four strips a halo is drawn in around a card, so that the part the card's face hides
/// is never drawn: top and bottom across the whole width, left and right between them.
enum class HaloStrip { Top, Bottom, Left, Right };
/// How deep the strips reach into the halo: its margin and the rectangle's corner radius (the
/// rounded corners show what lies under them), at most half the halo.
int haloStripDepth(QSize haloSize, double corner, double blur);
/// One strip of a halo image (see halo()) of a rectangle with this corner and blur.
QImage haloStrip(const QImage& halo, HaloStrip strip, double corner, double blur);

} // namespace kaleidra::cardimages
