#pragma once

#include "switcher/SwitcherStyle.h"

#include <QMatrix4x4>
#include <QRectF>
#include <QSizeF>

namespace kaleidra {

/// How far the eye is from the card, as a share of the card's larger side: the arrangements'
/// 3D turn has perspective 0.45, the eye at max(width, height) / 0.45.
inline constexpr double kCardPerspective = 0.45;

/// A card as the stages draw it, its reflection included (WindowCardView.qml).
inline constexpr QSizeF kCardSize(580, 426);

/// A card's placement as one matrix, in the card's own coordinates (origin top left), from
/// the inside out: offset by (tx, ty); then, each about the card's own centre where the offset
/// put it, scale s; turned ry degrees about the vertical axis, at depth 0, seen in perspective
/// (a positive turn takes the left edge away from the viewer: the arrangements turn a card
/// right of the centre by a negative angle, to face the middle); turned rz degrees in the
/// plane. The offset itself is neither scaled nor turned: a card lands where the offset says.
/// The result has no depth: what is drawn is the projection.
QMatrix4x4 cardMatrix(double tx, double ty, double s, double ry, double rz, QSizeF card);

/// Where an arrangement draws: the bounds, about the stage's centre, of the cards within
/// `reach` of the selection on either side (whether the list has them or not), each a card
/// of this size centred on the stage before its placement. The selection's place in the list
/// does not change it: a stage sized by it keeps its size while the selection moves.
QRectF arrangementBounds(SwitcherStyle style, int totalCount, int reach, QSizeF card);

/// The scale, at most 1, at which an arrangement fits a stage of `stage` size whose centre
/// has `below` more room under the stage's bottom edge: the cards keep clear of the stage's
/// top (where the information bar is) and of the room's bottom, and the selected card of its
/// sides.
double stageFit(SwitcherStyle style, int totalCount, int reach, QSizeF card, QSizeF stage,
                double below);

} // namespace kaleidra
