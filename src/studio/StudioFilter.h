#pragma once

#include "windows/WindowItem.h"

#include <QList>
#include <QString>

namespace kaleidra {

/// The query a search text stands for: trimmed of white space and lower-cased. Empty when
/// the text holds nothing else but white space.
QString searchQuery(const QString& searchText);

/// Whether the item's title, application name or tab address contains the query (already
/// trimmed and lower-cased, as searchQuery gives it).
bool matchesQuery(const WindowItem& item, const QString& query);

/// The items the Studio shows for a search text, in list order; all of them for a text
/// that is empty or only white space.
QList<WindowItem> filteredWindows(const QList<WindowItem>& windows, const QString& searchText);

/// The styles gallery's column count: the most 320-point columns 16 points apart that fit
/// the grid's width, and at least one.
int galleryColumnCount(double gridWidth);

} // namespace kaleidra
