/*
 * Renders the costly card decorations into alpha-premultiplied ARGB images. It draws halos (a
 * rounded rectangle in one colour or a gradient, then blurred), icon shadows (an icon's coverage
 * turned black, then blurred) and thumbnails clipped into a frame with rounded bottom corners.
 * Blurred images get margin(blur) transparent pixels on every side so the blur has room to spread.
 * haloId writes a halo's parameters as a slash-separated address; haloFromId checks it, renders
 * the halo and may cut one of its four strips, whose depth comes from haloStripDepth. haloFromId
 * keeps the last whole halo, so the strips of one halo render it once.
 */
#include "switcher/CardImages.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace kaleidra::cardimages {

namespace {

/// One pass of a box blur of the alpha-premultiplied pixels, horizontally or vertically.
void boxBlur(QImage& image, int radius, bool horizontal) {
    // A radius below 1 leaves the image as it is; softened() asks for radius 0 whenever blur is
    // under about 1.73.
    if (radius < 1)
        return;
    const int w = image.width(), h = image.height();
    // lines is how many rows (horizontal) or columns (vertical) there are to blur; length is how
    // many pixels lie along each.
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    // The pass writes back into the image as it goes, so each line is first copied and the sums
    // are read from the unblurred copy.
    std::vector<std::uint32_t> line(static_cast<std::size_t>(length));
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        // Pixel i of line l: in row l for a horizontal pass, in column l (row i) for a vertical
        // one.
        auto px = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(l))[i]
                              : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[static_cast<std::size_t>(i)] = px(i);
        // Running totals of alpha, red, green and blue over the current window.
        int sum[4] = {0, 0, 0, 0};
        // Pixels beyond the ends are skipped, which counts them as transparent; the average still
        // divides by the full window, so edges fade out.
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return;
            const QRgb c = line[static_cast<std::size_t>(i)];
            sum[0] += sign * qAlpha(c);
            sum[1] += sign * qRed(c);
            sum[2] += sign * qGreen(c);
            sum[3] += sign * qBlue(c);
        };
        // Primes the window centred on pixel 0, covering indices −radius … radius.
        for (int i = -radius; i <= radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            // After writing pixel i, the window slides one step: it drops i − radius and takes in
            // i + radius + 1. qRgba takes red, green, blue, then alpha, which is sum[0].
            px(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

/// A transparent image of `size` and `margin` more on every side.
QImage blankAround(QSize size, int margin) {
    // The premultiplied format lets boxBlur average the raw channels directly.
    QImage image(size.width() + 2 * margin, size.height() + 2 * margin,
                 QImage::Format_ARGB32_Premultiplied);
    // The constructor leaves the pixels uninitialised; the margin must start transparent.
    image.fill(Qt::transparent);
    return image;
}

/// Blurs like a shadow of this radius: three box passes each way come close to a Gaussian
/// of σ = blur / 2.
void softened(QImage& image, double blur) {
    const double sigma = blur / 2;
    // Box radius for σ. Example: blur 8 gives σ 4, √65 ≈ 8.06, (8.06 − 1) / 2 ≈ 3.53, rounded to
    // 4, a window of 9.
    const int box = static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, box, true);
        boxBlur(image, box, false);
    }
}

} // namespace

// Twice the blur, rounded up, plus 2; a negative blur counts as 0. Example: blur 8 gives 16 + 2 =
// 18.
int margin(double blur) { return static_cast<int>(std::ceil(std::max(blur, 0.0) * 2)) + 2; }

QImage halo(QSize size, double corner, const QList<QColor>& colors, bool conic, double alpha,
            double blur) {
    const int m = margin(blur);
    QImage image = blankAround(size, m);
    // Even with nothing to draw, the result has the full size with margins.
    if (size.isEmpty() || colors.isEmpty())
        return image;
    {
        // The painter lives in its own scope so it has finished before softened() reads the
        // pixels.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF rect(m, m, size.width(), size.height());
        if (colors.size() == 1) {
            p.setBrush(colors.front());
        } else if (conic) {
            p.setBrush(clockwiseConic(rect.center(), 45, colors));
        } else {
            QLinearGradient g(rect.topLeft(), rect.bottomRight());
            // Stops are evenly spaced: three colours sit at 0, 0.5 and 1.
            for (int i = 0; i < colors.size(); ++i)
                g.setColorAt(double(i) / (colors.size() - 1), colors[i]);
            p.setBrush(g);
        }
        // The clamped alpha fades the whole fill, whichever brush was chosen.
        p.setOpacity(std::clamp(alpha, 0.0, 1.0));
        p.drawRoundedRect(rect, corner, corner);
    }
    softened(image, blur);
    return image;
}

// The double fmod maps any start angle into [0, 360) after mirroring: 45 becomes 315, −90 becomes
// 90.
QConicalGradient clockwiseConic(QPointF centre, double startAngle, const QList<QColor>& colors) {
    // Qt's gradient goes counter-clockwise from its angle: mirrored, the colour at clockwise
    // angle a is its colour at counter-clockwise angle −a.
    QConicalGradient g(centre, std::fmod(360 - std::fmod(startAngle, 360), 360));
    // Colours go in reverse, first at 1 and last at 0, so they advance clockwise on screen. Five
    // colours sit at 1, 0.75, 0.5, 0.25, 0; a single colour sits at 0.
    for (qsizetype i = 0; i < colors.size(); ++i)
        g.setColorAt(colors.size() > 1 ? 1 - double(i) / double(colors.size() - 1) : 0, colors[i]);
    return g;
}

QImage iconShadow(const QImage& icon, QSize box, double alpha, double blur) {
    const int m = margin(blur);
    QImage image = blankAround(box, m);
    if (icon.isNull() || box.isEmpty())
        return image;
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fits the icon without distortion: a 128 × 64 icon in a 44 × 44 box becomes 44 × 22,
        // placed 11 down.
        const QSize fitted = icon.size().scaled(box, Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint(m + (box.width() - fitted.width()) / 2,
                                 m + (box.height() - fitted.height()) / 2),
                          fitted),
                    icon);
        // SourceIn keeps the icon's coverage and replaces its colour: each pixel becomes black at
        // alpha times the icon's own alpha, and the margins stay transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), QColor::fromRgbF(0, 0, 0, float(std::clamp(alpha, 0.0, 1.0))));
    }
    softened(image, blur);
    return image;
}

QImage framed(const QImage& thumbnail, QSize frame, double corner, QColor fill) {
    // No margin here: the image is exactly the frame.
    QImage image(frame, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (frame.isEmpty())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The frame: square at the top (under the title bar), rounded at the bottom.
    QPainterPath shape;
    // The corner radius is capped at half of each side so the two arcs fit: corner 12 in a 20 × 10
    // frame becomes 5.
    const double w = frame.width(), h = frame.height(), r = std::min({corner, w / 2, h / 2});
    shape.moveTo(0, 0);
    shape.lineTo(w, 0);
    shape.lineTo(w, h - r);
    // Bottom-right arc from three o'clock (0°) sweeping 90° clockwise to six o'clock; the next arc
    // runs from six to nine o'clock.
    shape.arcTo(w - 2 * r, h - 2 * r, 2 * r, 2 * r, 0, -90);
    shape.lineTo(r, h);
    shape.arcTo(0, h - 2 * r, 2 * r, 2 * r, 270, -90);
    shape.closeSubpath();
    p.setClipPath(shape);
    // The fill shows wherever the fitted thumbnail leaves bars. A 1920 × 1080 picture in 580 × 380
    // becomes 580 × 326 and sits 27 down.
    p.fillRect(image.rect(), fill);
    if (!thumbnail.isNull()) {
        const QSize fitted = thumbnail.size().scaled(frame, Qt::KeepAspectRatio);
        const QRect target(
            QPoint((frame.width() - fitted.width()) / 2, (frame.height() - fitted.height()) / 2),
            fitted);
        p.drawImage(target, thumbnail);
    }
    return image;
}

QString haloId(QSize size, double corner, const QList<QColor>& colors, bool conic, double alpha,
               double blur) {
    // Colours are written as six hex digits without '#'; their own alpha is dropped.
    QStringList hex;
    for (const QColor& c : colors)
        hex << c.name(QColor::HexRgb).mid(1);
    // The fields go in the order haloFromId reads them back.
    return QStringLiteral("halo/%1/%2/%3/%4/%5/%6/%7")
        .arg(conic ? 1 : 0)
        .arg(alpha)
        .arg(size.width())
        .arg(size.height())
        .arg(corner)
        .arg(blur)
        .arg(hex.join(QLatin1Char(',')));
}

int haloStripDepth(QSize haloSize, double corner, double blur) {
    // Example: a 616 × 462 halo with corner 12 and blur 8 gives 18 + 12 = 30, well under half of
    // 462.
    const int depth = margin(blur) + static_cast<int>(std::ceil(std::max(corner, 0.0)));
    return std::clamp(depth, 0, std::min(haloSize.width(), haloSize.height()) / 2);
}

QImage haloStrip(const QImage& halo, HaloStrip strip, double corner, double blur) {
    const int w = halo.width(), h = halo.height();
    const int d = haloStripDepth(halo.size(), corner, blur);
    switch (strip) {
    // Top and bottom take the full width; left and right take the height between them (h − 2d), so
    // no pixel lands in two strips.
    case HaloStrip::Top:
        return halo.copy(0, 0, w, d);
    case HaloStrip::Bottom:
        return halo.copy(0, h - d, w, d);
    case HaloStrip::Left:
        return halo.copy(0, d, d, h - 2 * d);
    case HaloStrip::Right:
        return halo.copy(w - d, d, d, h - 2 * d);
    }
    // Reached only for a value outside the four cases: an empty image.
    return {};
}

std::optional<QImage> haloFromId(const QString& id) {
    QStringList parts = id.split(QLatin1Char('/'));
    std::optional<HaloStrip> strip;
    // Nine parts means a strip suffix. An unknown suffix fails; a known one is removed so the rest
    // is checked as a whole halo's address.
    if (parts.size() == 9) {
        static const std::pair<const char*, HaloStrip> kStrips[] = {{"top", HaloStrip::Top},
                                                                    {"bottom", HaloStrip::Bottom},
                                                                    {"left", HaloStrip::Left},
                                                                    {"right", HaloStrip::Right}};
        for (const auto& [name, s] : kStrips)
            if (parts[8] == QLatin1String(name))
                strip = s;
        if (!strip)
            return std::nullopt;
        parts.removeLast();
    }
    if (parts.size() != 8 || parts[0] != QLatin1String("halo"))
        return std::nullopt;
    bool ok[6] = {};
    const int conic = parts[1].toInt(&ok[0]);
    const double alpha = parts[2].toDouble(&ok[1]);
    const int w = parts[3].toInt(&ok[2]);
    const int h = parts[4].toInt(&ok[3]);
    const double corner = parts[5].toDouble(&ok[4]);
    const double blur = parts[6].toDouble(&ok[5]);
    // Every numeric field must parse completely, or the address is rejected.
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
        return std::nullopt;
    // These bounds limit the size and blur of any halo an address can ask for.
    if ((conic != 0 && conic != 1) || alpha < 0 || alpha > 1 || w < 1 || h < 1 || w > 4096 ||
        h > 4096 || corner < 0 || corner > 2048 || blur < 0 || blur > 64)
        return std::nullopt;
    QList<QColor> colors;
    for (const QString& hex : parts[7].split(QLatin1Char(','))) {
        // Each colour must be exactly six hex digits; an empty item between commas fails here.
        if (hex.size() != 6)
            return std::nullopt;
        const QColor c(QLatin1Char('#') + hex);
        if (!c.isValid())
            return std::nullopt;
        colors << c;
    }
    if (colors.isEmpty() || colors.size() > 8)
        return std::nullopt;
    // The four strips of one halo come one after the other: it is made once for them.
    static std::mutex lastMutex;
    static QString lastId;
    static QImage last;
    const QString whole = parts.join(QLatin1Char('/'));
    QImage image;
    {
        // The lock covers only reading and writing the cached pair; halo() runs without it.
        std::lock_guard lock(lastMutex);
        if (whole == lastId)
            image = last;
    }
    // A null image means no cache hit; any halo that passed the checks has a size of at least 1 ×
    // 1.
    if (image.isNull()) {
        image = halo(QSize(w, h), corner, colors, conic == 1, alpha, blur);
        std::lock_guard lock(lastMutex);
        lastId = whole;
        last = image;
    }
    // The strip is cut with the same corner and blur, so its depth matches the halo's margin.
    return strip ? haloStrip(image, *strip, corner, blur) : image;
}

} // namespace kaleidra::cardimages
