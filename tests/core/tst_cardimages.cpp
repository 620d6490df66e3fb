#include "switcher/CardImages.h"

#include <QPainter>
#include <QtTest>

using namespace kaleidra;

class TestCardImages : public QObject {
    Q_OBJECT

private slots:
    void aGlowFadesOutward() {
        // The selected card's glow: strongest at the card's edge, fainter a few points out,
        // nothing at the image's edge.
        const QImage glow =
            cardimages::halo(QSize(580, 416), 12, {QColor(0, 230, 255)}, false, 0.45, 12);
        const int m = cardimages::margin(12);
        QCOMPARE(glow.size(), QSize(580 + 2 * m, 416 + 2 * m));
        const int mid = glow.height() / 2;
        const int atEdge = qAlpha(glow.pixel(m, mid));
        const int fewOut = qAlpha(glow.pixel(m - 4, mid));
        const int farOut = qAlpha(glow.pixel(0, mid));
        QVERIFY2(atEdge > fewOut && fewOut > farOut,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(atEdge).arg(fewOut).arg(farOut)));
        QCOMPARE(farOut, 0);
        QVERIFY(atEdge < 0.45 * 255); // soft: never more than the glow's own opacity
        // Its colour is the theme's.
        const QColor c = QColor::fromRgba(glow.pixel(m - 4, mid)).toRgb();
        QVERIFY(c.blue() > c.red());
    }

    void theCosmicGlowRunsThroughTheRing() {
        const QList<QColor> ring{QColor("#00e6ff"), QColor("#a359ff"), QColor("#ff0080"),
                                 QColor("#00ff87"), QColor("#00e6ff")};
        const QImage glow = cardimages::halo(QSize(400, 300), 12, ring, true, 0.45, 12);
        const int m = cardimages::margin(12);
        // Two sides of the card glow in different colours.
        const QColor left = QColor::fromRgba(glow.pixel(m - 3, glow.height() / 2));
        const QColor right = QColor::fromRgba(glow.pixel(glow.width() - m + 2, glow.height() / 2));
        QVERIFY(left.alpha() > 0 && right.alpha() > 0);
        QVERIFY(left.rgb() != right.rgb());
    }

    void theConicGradientRunsClockwise() {
        // Red at 45° (down and right of the centre, as the screen's y goes down), then, going
        // clockwise, towards green at 45° + 120°, blue at 45° + 240°.
        QImage image(201, 201, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        p.fillRect(image.rect(),
                   cardimages::clockwiseConic(QPointF(100, 100), 45,
                                              {QColor(255, 0, 0), QColor(0, 255, 0),
                                               QColor(0, 0, 255), QColor(255, 0, 0)}));
        p.end();
        const auto at = [&](double degrees) {
            const double a = degrees * M_PI / 180; // clockwise on screen
            return QColor(
                image.pixel(qRound(100 + 90 * std::cos(a)), qRound(100 + 90 * std::sin(a))));
        };
        QVERIFY(at(46).red() > 240 && at(46).green() < 20);
        QVERIFY(at(45 + 120).green() > 240);
        QVERIFY(at(45 + 240).blue() > 240);
        QVERIFY(at(45 + 60).green() > at(45 + 60).blue()); // between red and green
    }

    void anIconCastsItsOwnShadow() {
        // A round icon: its shadow is round, black at half strength at most, soft at the
        // edge, nothing in the corners of its box nor at the image's edge.
        QImage icon(44, 44, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter p(&icon);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(icon.rect());
        p.end();
        const QImage shadow = cardimages::iconShadow(icon, QSize(44, 44), 0.5, 8);
        const int m = cardimages::margin(8);
        QCOMPARE(shadow.size(), QSize(44 + 2 * m, 44 + 2 * m));
        const QRgb middle = shadow.pixel(m + 22, m + 22);
        QVERIFY(qAlpha(middle) > 100 && qAlpha(middle) <= 128);
        QCOMPARE(qRed(middle) + qGreen(middle) + qBlue(middle), 0);
        QVERIFY(qAlpha(shadow.pixel(m + 1, m + 1)) < qAlpha(shadow.pixel(m + 22, m + 1)));
        QCOMPARE(qAlpha(shadow.pixel(0, 0)), 0);
        // No icon, no shadow.
        const QImage none = cardimages::iconShadow(QImage(), QSize(44, 44), 0.5, 8);
        QCOMPARE(none.size(), shadow.size());
        QCOMPARE(qAlpha(none.pixel(m + 22, m + 22)), 0);
    }

    void aThumbnailKeepsToTheRoundedCorners() {
        QImage shot(1160, 760, QImage::Format_ARGB32);
        shot.fill(Qt::red);
        const QColor fill = QColor::fromRgbF(0.06f, 0.07f, 0.10f);
        const QImage framed = cardimages::framed(shot, QSize(580, 380), 12, fill);
        QCOMPARE(framed.size(), QSize(580, 380));
        // Beyond the bottom corners' arcs: nothing, so the card's background shows.
        for (QPoint p : {QPoint(0, 379), QPoint(1, 377), QPoint(579, 379), QPoint(577, 378)})
            QCOMPARE(qAlpha(framed.pixel(p)), 0);
        // Inside: the picture, also in the square top corners under the title bar.
        for (QPoint p : {QPoint(12, 370), QPoint(0, 0), QPoint(579, 0), QPoint(290, 190)})
            QCOMPARE(QColor::fromRgba(framed.pixel(p)).toRgb(), QColor(Qt::red));
        // A picture of another shape is fitted and centred on the content's fill.
        QImage square(100, 100, QImage::Format_ARGB32);
        square.fill(Qt::red);
        const QImage boxed = cardimages::framed(square, QSize(580, 380), 12, fill);
        QCOMPARE(boxed.pixel(40, 190), fill.rgb());
        QCOMPARE(QColor::fromRgba(boxed.pixel(290, 190)).toRgb(), QColor(Qt::red));
    }

    void haloAddressesReadBack() {
        const QString id = cardimages::haloId(QSize(580, 416), 12, {QColor(0, 230, 255), Qt::black},
                                              true, 0.45, 12);
        QCOMPARE(id, QStringLiteral("halo/1/0.45/580/416/12/12/00e6ff,000000"));
        const auto image = cardimages::haloFromId(id);
        QVERIFY(image);
        QCOMPARE(image->width(), 580 + 2 * cardimages::margin(12));
    }

    void haloStripsAreTheHaloAroundTheCard() {
        // Laid out as the card draws them, the four strips are the halo but for the middle,
        // which lies under the card's face more than a corner radius from its edges.
        const QString id = cardimages::haloId(QSize(580, 416), 12, {Qt::black}, false, 0.35, 3);
        const QImage whole = *cardimages::haloFromId(id);
        QImage drawn(whole.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter p(&drawn);
            const QImage top = *cardimages::haloFromId(id + "/top");
            const QImage left = *cardimages::haloFromId(id + "/left");
            const QImage right = *cardimages::haloFromId(id + "/right");
            const QImage bottom = *cardimages::haloFromId(id + "/bottom");
            QCOMPARE(top.height() + left.height() + bottom.height(), whole.height());
            QCOMPARE(right.height(), left.height());
            p.drawImage(0, 0, top);
            p.drawImage(0, top.height(), left);
            p.drawImage(whole.width() - right.width(), top.height(), right);
            p.drawImage(0, top.height() + left.height(), bottom);
        }
        const int depth = cardimages::haloStripDepth(whole.size(), 12, 3);
        QCOMPARE(depth, cardimages::margin(3) + 12);
        QImage expected = whole.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&expected);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.fillRect(whole.rect().adjusted(depth, depth, -depth, -depth), Qt::transparent);
        }
        QCOMPARE(drawn, expected);
        // A halo smaller than two strips is all strips.
        QCOMPARE(cardimages::haloStripDepth(QSize(20, 10), 12, 3), 5);
    }

    void haloAddressesAreCheckedStrictly_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("shadow") << "halo/0/0.35/580/416/12/3/000000" << true;
        QTest::newRow("ring") << "halo/1/0.45/580/416/12/12/00e6ff,a359ff,ff0080" << true;
        QTest::newRow("too few parts") << "halo/0/0.35/580/416/12/000000" << false;
        QTest::newRow("huge") << "halo/0/0.35/100000/416/12/3/000000" << false;
        QTest::newRow("negative") << "halo/0/0.35/-5/416/12/3/000000" << false;
        QTest::newRow("opacity above 1") << "halo/0/1.5/580/416/12/3/000000" << false;
        QTest::newRow("blur too large") << "halo/0/0.35/580/416/12/500/000000" << false;
        QTest::newRow("not a colour") << "halo/0/0.35/580/416/12/3/zzzzzz" << false;
        QTest::newRow("named colour") << "halo/0/0.35/580/416/12/3/red" << false;
        QTest::newRow("no colours") << "halo/0/0.35/580/416/12/3/" << false;
        QTest::newRow("conic flag") << "halo/2/0.35/580/416/12/3/000000" << false;
        QTest::newRow("a strip") << "halo/0/0.35/580/416/12/3/000000/left" << true;
        QTest::newRow("no such strip") << "halo/0/0.35/580/416/12/3/000000/middle" << false;
        QTest::newRow("strip of a strip") << "halo/0/0.35/580/416/12/3/000000/top/top" << false;
    }

    void haloAddressesAreCheckedStrictly() {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(cardimages::haloFromId(id).has_value(), valid);
    }
};

QTEST_MAIN(TestCardImages)
#include "tst_cardimages.moc"
