/*
 * Checks that the statically linked Kaleidra QML module exposes SwitcherViewModel, WindowManager
 * and HotkeyManager as singletons shared with C++. A fake platform with one app window is
 * installed before any engine exists; the test then builds an inline QML object, compares its
 * bound properties with expected values, and calls a QML function to see a write reach the shared
 * C++ object and the fake's store.
 */
#include "platform/fake/FakePlatform.h"
#include "switcher/SwitcherViewModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Registers the statically linked plugin so that "import Kaleidra" resolves without searching for
// a plugin on disk.
Q_IMPORT_QML_PLUGIN(KaleidraPlugin)

using namespace kaleidra;

class TestQmlModule : public QObject {
    Q_OBJECT

    platform::fake::FakePlatform fake{platform::fake::FakePlatform::Threading::Real};

private slots:
    void initTestCase() {
        fake.addAppWindow(7, QStringLiteral("Editor"), 70, QStringLiteral("notes"));
        // Installed once for the whole test case, so the one window added above is what
        // WindowManager.count later reports.
        platform::Platform::install(fake.platform());
    }

    void sharedObjectsAreSingletons() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Kaleidra
            QtObject {
                property string theme: SwitcherViewModel.neonTheme
                property string style: SwitcherViewModel.currentStyle
                property real scale: SwitcherViewModel.transform(0, 5).scale
                property int count: WindowManager.count
                property bool tap: HotkeyManager.isEventTapActive
                function pickTheme() { SwitcherViewModel.neonTheme = "Solar Gold" }
            }
        )",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("theme").toString(), QStringLiteral("Cosmic Pulse (Animated)"));
        QCOMPARE(object->property("style").toString(), QStringLiteral("Vortex 3D"));
        QCOMPARE(object->property("scale").toDouble(), 1.16);
        // The fake runs with real threading, so the window count can arrive after creation;
        // QTRY_COMPARE polls until it matches or times out.
        QTRY_COMPARE(object->property("count").toInt(), 1);
        // A change made in QML reaches the shared object and the store.
        QMetaObject::invokeMethod(object.get(), "pickTheme");
        // The display name "Solar Gold" set in QML maps to the enum value sunsetGold, which the
        // store keeps as the string "sunsetGold".
        QCOMPARE(SwitcherViewModel::shared().neonTheme(), NeonColorTheme::sunsetGold);
        QCOMPARE(fake.storedValue(QString::fromLatin1(SwitcherViewModel::kNeonThemeKey)),
                 QVariant(QStringLiteral("sunsetGold")));
    }
};

QTEST_MAIN(TestQmlModule)
#include "tst_qmlmodule.moc"
