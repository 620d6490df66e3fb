#pragma once

#include <QRegion>

class QQuickItem;

namespace kaleidra {

/// What the overlay draws that the user sees, as a region of its window: the items that
/// carry a `shapeRadius` property (the card faces, the information bar, its tips), each the
/// rounded rectangle it is after every transform (a card turned in perspective is the
/// quadrilateral it looks like). Items hidden, or all but transparent, are left out.
/// `reach` grows each by that many of its own points on every side (with its corners'
/// radius): room for the shadows and glows drawn around it.
QRegion overlayShape(QQuickItem* root, double reach = 0);

} // namespace kaleidra
