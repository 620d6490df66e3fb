#pragma once

#include <QQuickImageProvider>

namespace kaleidra {

class WindowManager;

/// Serves the icons and thumbnails of the window manager's items to QML as
/// "image://kaleidra/icon/<id>/<key>" and "image://kaleidra/screenshot/<id>/<key>" (and the
/// card's framed thumbnail as ".../framed/...", the shadow its icon casts as
/// ".../iconshadow/..."), and the
/// application's icon as "image://kaleidra/appicon" (none until the shell sets one: the views
/// then draw their own).
class ItemImageProvider : public QQuickImageProvider {
public:
    explicit ItemImageProvider(WindowManager& manager);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    void setAppIcon(const QImage& image) { appIcon_ = image; }
    /// The picture of the screen behind the overlay, "image://kaleidra/backdrop/<n>"; a null
    /// image lets the last one go.
    void setBackdrop(const QImage& image) { backdrop_ = image; }

private:
    WindowManager& manager_;
    QImage appIcon_;
    QImage backdrop_;
};

} // namespace kaleidra
