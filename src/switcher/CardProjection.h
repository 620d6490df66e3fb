#pragma once

#include <QMatrix4x4>
#include <QSizeF>

namespace kaleidra {

/// How far the eye is from the card, as a share of the card's larger side: the arrangements'
/// 3D turn has perspective 0.45, the eye at max(width, height) / 0.45.
inline constexpr double kCardPerspective = 0.45;

/// A card's placement as one matrix, in the card's own coordinates (origin top left), from
/// the inside out: offset by (tx, ty); then, each about the card's own centre where the offset
/// put it, scale s; turned ry degrees about the vertical axis, at depth 0, seen in perspective
/// (a positive turn takes the left edge away from the viewer: the arrangements turn a card
/// right of the centre by a negative angle, to face the middle); turned rz degrees in the
/// plane. The offset itself is neither scaled nor turned: a card lands where the offset says.
/// The result has no depth: what is drawn is the projection.
QMatrix4x4 cardMatrix(double tx, double ty, double s, double ry, double rz, QSizeF card);

} // namespace kaleidra
