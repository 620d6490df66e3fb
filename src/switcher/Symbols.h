#pragma once

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

/// The symbols the Studio and the information bar draw (a section's, an arrangement's, a
/// button's), by their names in the code ("magnifyingglass", "tornado"…): the desktop's own
/// symbolic icon of that meaning where its icon theme has one, else Kaleidra's own, all one
/// square size and one line weight, tinted one colour.
namespace kaleidra::symbols {

/// The freedesktop name of the icon theme's symbol that says the same; empty where no
/// standard name does (the arrangements' symbols, the sections').
QString themeName(const QString& name);

/// A symbol `size` pixels square in `color`: from the icon theme (`useTheme`) where it has
/// the freedesktop name, else Kaleidra's own; nullopt for a name no symbol has.
std::optional<QImage> image(const QString& name, QSize size, QColor color, bool useTheme = true);

/// Serves symbols to QML as "image://symbol/<name>/<colour as #rrggbb or #aarrggbb less the
/// #>", at the size the Image asks for (its sourceSize).
class ImageProvider : public QQuickImageProvider {
public:
    ImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace kaleidra::symbols
