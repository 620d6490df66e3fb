/*
 * Maps symbol names to desktop icon theme names, and renders a symbol as a one-colour image. It
 * prefers the theme's icon and falls back to an SVG in the resources. image() checks the name and
 * size, picks the drawing, centres it scaled to fit, and paints its coverage in the requested
 * colour. ImageProvider::requestImage splits a QML id of the form name/hex into a name and a
 * colour and hands them to image(). Any failure gives a null image.
 */
#include "switcher/Symbols.h"

#include <QIcon>
#include <QImageReader>
#include <QPainter>

namespace kaleidra::symbols {

QString themeName(const QString& name) {
    static const QHash<QString, QString> kThemeNames{
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("edit-clear-symbolic")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"),
         QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("arrow.down.app"), QStringLiteral("system-software-install-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("lock.shield.fill"), QStringLiteral("security-high-symbolic")},
        {QStringLiteral("checkmark.shield.fill"), QStringLiteral("security-high-symbolic")},
        {QStringLiteral("globe"), QStringLiteral("web-browser-symbolic")},
    };
    // value() gives an empty QString for a name not in the table, and image() takes that to mean
    // there is no theme icon.
    return kThemeNames.value(name);
}

namespace {
/// Kaleidra's own symbol: a 16-point drawing in the resources, rendered at `size`.
QImage own(const QString& name, QSize size) {
    // The name has passed wellFormed, so it holds no slash and the path stays inside :/symbols/. A
    // missing file makes read() return a null image.
    QImageReader reader(QStringLiteral(":/symbols/%1.svg").arg(name));
    // The reader renders the SVG at the target size, not at its own size followed by a rescale.
    reader.setScaledSize(size);
    return reader.read();
}

bool wellFormed(const QString& name) {
    return !name.isEmpty() && name.size() <= 64 &&
           std::all_of(name.begin(), name.end(), [](QChar c) {
               // Only 1 to 64 lowercase ASCII letters, digits and dots pass: "arrow.clockwise"
               // does, while "Globe" and "a/b" do not.
               return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.';
           });
}
} // namespace

std::optional<QImage> image(const QString& name, QSize size, QColor color, bool useTheme) {
    // Empty sizes and any side over 512 pixels are refused before anything is read or painted.
    if (!wellFormed(name) || size.isEmpty() || size.width() > 512 || size.height() > 512)
        return std::nullopt;
    QImage shape;
    // A mapped name whose theme icon is missing or gives a null pixmap leaves shape null, so the
    // resource drawing is tried next.
    if (const QString themed = themeName(name); useTheme && !themed.isEmpty()) {
        const QIcon icon = QIcon::fromTheme(themed);
        if (!icon.isNull())
            shape = icon.pixmap(size).toImage();
    }
    if (shape.isNull())
        shape = own(name, size);
    if (shape.isNull())
        return std::nullopt;
    // One colour: the drawing's coverage, in the colour asked for.
    QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    QPainter p(&tinted);
    // A 16x16 drawing asked at 32x24 fits as 24x24 and is drawn at offset (4, 0), centred
    // horizontally.
    const QSize fitted = shape.size().scaled(size, Qt::KeepAspectRatio);
    p.drawImage(
        QRect(QPoint((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2),
              fitted),
        shape);
    // SourceIn keeps the alpha the drawing left, so the fill colours only the covered pixels and
    // transparent ones stay transparent.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), color);
    p.end();
    return tinted;
}

QImage ImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // For "globe/ff0000" the name is "globe" and hex is "ff0000". Everything after the first
    // slash, further slashes included, goes into hex.
    const QString name = id.section(QLatin1Char('/'), 0, 0);
    const QString hex = id.section(QLatin1Char('/'), 1);
    const QColor color(QLatin1Char('#') + hex);
    const QSize wanted =
        requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(16, 16);
    QImage result;
    // Only 6- or 8-digit hex is accepted, so shorter forms QColor would parse, such as "f00",
    // yield no image.
    if (color.isValid() && (hex.size() == 6 || hex.size() == 8))
        result = image(name, wanted, color).value_or(QImage());
    // The reported size is the image's own, 0x0 when nothing was made.
    if (size)
        *size = result.size();
    return result;
}

} // namespace kaleidra::symbols
