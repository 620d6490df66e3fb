/*
 * Answers image requests by the first segment of the id. It serves halos rendered from their
 * address, the stored backdrop, the application icon, or an item's icon, screenshot, framed
 * thumbnail or icon shadow found by its percent-encoded id among the window manager's windows.
 * Halos, backdrops, shadows and framed images come at their own size. Icons, screenshots and the
 * app icon are scaled to fit requestedSize, keeping their aspect ratio.
 */
#include "switcher/ItemImageProvider.h"

#include "switcher/CardImages.h"
#include "windows/WindowManager.h"

#include <QUrl>

namespace kaleidra {

ItemImageProvider::ItemImageProvider(WindowManager& manager)
    : QQuickImageProvider(QQuickImageProvider::Image), manager_(manager) {}

QImage ItemImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const QStringList parts = id.split(QLatin1Char('/'));
    QImage image;
    // A malformed halo address yields a null image of size 0 × 0.
    if (parts.value(0) == QLatin1String("halo")) {
        // Drawn at its own size: the address says it.
        image = cardimages::haloFromId(id).value_or(QImage());
        if (size)
            *size = image.size();
        return image;
    }
    if (parts.value(0) == QLatin1String("backdrop")) {
        if (size)
            *size = backdrop_.size();
        return backdrop_;
    }
    const bool framed = parts.value(0) == QLatin1String("framed");
    // The shadow a card's 44 x 44 placeholder icon casts (black .5, radius 8).
    const bool shadow = parts.value(0) == QLatin1String("iconshadow");
    if (parts.value(0) == QLatin1String("appicon")) {
        image = appIcon_;
    } else if (parts.size() >= 2) {
        // The item id is percent-decoded from the second segment; any later segment is not read.
        const QString itemId = QUrl::fromPercentEncoding(parts[1].toLatin1());
        for (const auto& item : manager_.windows()) {
            if (item.id() != itemId)
                continue;
            // "icon" and "iconshadow" use the item's icon; every other first segment uses its
            // screenshot.
            const auto& source =
                parts[0] == QLatin1String("icon") || shadow ? item.icon() : item.screenshot();
            if (shadow) {
                // A 44 × 44 box with margin(8) = 18 gives an 80 × 80 image, transparent if the
                // item has no icon.
                image = cardimages::iconShadow(source.value_or(QImage()), QSize(44, 44), 0.5, 8);
                if (size)
                    *size = image.size();
                return image;
            }
            if (framed) {
                // The content area of a card: 580 x 380 unless asked otherwise.
                const QSize frame = requestedSize.isValid() && !requestedSize.isEmpty()
                                        ? requestedSize
                                        : QSize(580, 380);
                image = cardimages::framed(source.value_or(QImage()), frame, 12,
                                           QColor::fromRgbF(0.06f, 0.07f, 0.10f));
                if (size)
                    *size = image.size();
                return image;
            }
            if (source)
                image = *source;
            // Stops at the first item with the id. If none matches, the image stays null.
            break;
        }
    }
    // The reported size is the image's size before any scaling to requestedSize.
    if (size)
        *size = image.size();
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace kaleidra
