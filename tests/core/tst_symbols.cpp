/*
 * Tests the built-in symbol renderer and its image provider. everySymbol gathers the fixed names
 * and every arrangement's and section's icon. ink scans a rendered image for the bounds of its
 * non-transparent pixels and, optionally, the set of fully opaque colours. The tests require each
 * symbol to be 32×32, to reach at least 24 pixels on its larger side, and to be drawn in the
 * requested colour only. Unknown names, path-like names and bad sizes must yield nothing. The
 * provider must accept only a "name/AARRGGBB" request.
 */
#include "switcher/KaleidraSection.h"
#include "switcher/SwitcherStyle.h"
#include "switcher/Symbols.h"

#include <QtTest>

using namespace kaleidra;

namespace {
/// Every symbol the views name: the arrangements', the sections', and the buttons' and
/// notices' of the Studio, the information bar and the cards.
QStringList everySymbol() {
    // Fixed names used by the Studio, the information bar and the cards. Style and section icons
    // are appended after it.
    QStringList names{"magnifyingglass",
                      "arrow.clockwise",
                      "xmark.circle.fill",
                      "gearshape.fill",
                      "info.circle",
                      "exclamationmark.triangle.fill",
                      "arrow.down.app",
                      "checkmark.circle.fill",
                      "lock.shield.fill",
                      "checkmark.shield.fill",
                      "globe",
                      "macwindow",
                      "macwindow.on.rectangle"};
    for (auto style : kAllSwitcherStyles)
        names << iconName(style);
    for (auto section : kAllKaleidraSections)
        names << iconName(section);
    // Some icons, such as gearshape.fill, are also section icons, so duplicates are removed to
    // render each name once.
    names.removeDuplicates();
    return names;
}

/// The bounds of what a symbol draws, and its colours.
QRect ink(const QImage& image, QSet<QRgb>* colours = nullptr) {
    // The rectangle grows by union with each inked pixel and stays empty for a fully transparent
    // image.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb p = image.pixel(x, y); qAlpha(p) > 0) {
                bounds |= QRect(x, y, 1, 1);
                // Only fully opaque pixels are collected, so partly transparent edge pixels add no
                // extra shades.
                if (colours && qAlpha(p) == 255)
                    colours->insert(p);
            }
    return bounds;
}
} // namespace

class TestSymbols : public QObject {
    Q_OBJECT

private slots:
    void everySymbolIsDrawnFullSizeInOneColour() {
        // Kaleidra's own, which show wherever the desktop's icon theme has none: each fills
        // most of its square (none is a speck beside the others), in the colour asked for.
        for (const QString& name : everySymbol()) {
            const auto image = symbols::image(name, QSize(32, 32), QColor(0, 200, 255), false);
            QVERIFY2(image, qPrintable(name));
            QCOMPARE(image->size(), QSize(32, 32));
            QSet<QRgb> colours;
            const QRect drawn = ink(*image, &colours);
            QVERIFY2(
                std::max(drawn.width(), drawn.height()) >= 24,
                qPrintable(
                    QStringLiteral("%1: %2x%3").arg(name).arg(drawn.width()).arg(drawn.height())));
            // Exactly one opaque colour is allowed, equal to the requested one.
            QVERIFY2(colours == QSet<QRgb>{qRgb(0, 200, 255)}, qPrintable(name));
        }
    }

    void badNamesAndSizesGiveNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("no such symbol") << QStringLiteral("tornado.fill") << QSize(16, 16);
        QTest::newRow("a path") << QStringLiteral("../sounds/tink") << QSize(16, 16);
        QTest::newRow("empty") << QString() << QSize(16, 16);
        // A zero dimension and an oversized 4096×4096 request are both refused.
        QTest::newRow("no size") << QStringLiteral("globe") << QSize(0, 16);
        QTest::newRow("too large") << QStringLiteral("globe") << QSize(4096, 4096);
    }

    void badNamesAndSizesGiveNothing() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QVERIFY(!symbols::image(name, size, Qt::white, false));
    }

    void theProviderReadsItsAddressStrictly() {
        symbols::ImageProvider provider;
        QSize size;
        // The two hex digits after the slash are alpha, 0x80 = 128, checked below at the centre of
        // the drawn bounds.
        const QImage image =
            provider.requestImage(QStringLiteral("globe/80ff0000"), &size, QSize(20, 20));
        // The requested size is reported back through the size pointer.
        QCOMPARE(size, QSize(20, 20));
        QCOMPARE(QColor::fromRgba(image.pixel(ink(image).center())).alpha(), 128);
        // Rejected forms: no colour, a colour name, too few hex digits, and a path before the
        // name.
        for (const char* bad : {"globe", "globe/red", "globe/ff00", "../globe/ffffff"})
            QVERIFY2(provider.requestImage(QString::fromLatin1(bad), &size, QSize(20, 20)).isNull(),
                     bad);
    }
};

QTEST_MAIN(TestSymbols)
#include "tst_symbols.moc"
