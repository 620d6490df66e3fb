#pragma once

#include "windows/WindowItem.h"

#include <QList>
#include <QString>

namespace kaleidra {

/// The items the Studio shows for a search text, in list order; all of them for a text
/// that is empty or only white space.
QList<WindowItem> filteredWindows(const QList<WindowItem>& windows, const QString& searchText);

/// The styles gallery's column count: the most 320-point columns 16 points apart that fit
/// the grid's width, and at least one.
int galleryColumnCount(double gridWidth);

} // namespace kaleidra
