/*
 * Tests installCopy(source, target), which reports success with std::nullopt and failure with a
 * value. The tests check that a good copy replaces the target's old contents, and that a copy
 * failing half way leaves the old target untouched. In both cases nothing else may be left in the
 * target's folder. A missing source, or a target whose parent folders do not exist, must fail
 * without creating anything.
 */
#include "platform/qt/Installer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kaleidra::platform;

namespace {
// The parent folders are made first, so deep paths inside a bundle can be written at once; a
// failed open is recorded as a test failure and returns from this helper only.
void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
// A file that cannot be opened reads as an empty array, so a missing file compares unequal to both
// "new" and "old".
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestInstaller : public QObject {
    Q_OBJECT

private slots:
    void replacesTheInstalledCopy() {
        QTemporaryDir dir;
        write(dir.filePath("build/Kaleidra.app/kaleidra"), "new");
        write(dir.filePath("Applications/Kaleidra.app/kaleidra"), "old");
        QCOMPARE(installCopy(dir.filePath("build/Kaleidra.app"),
                             dir.filePath("Applications/Kaleidra.app")),
                 std::nullopt);
        QCOMPARE(read(dir.filePath("Applications/Kaleidra.app/kaleidra")), QByteArray("new"));
        // Nothing is left beside it.
        QCOMPARE(QDir(dir.filePath("Applications"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"Kaleidra.app"}));
    }

    void aFailedCopyKeepsTheOldOne() {
        QTemporaryDir dir;
        write(dir.filePath("build/Kaleidra.app/kaleidra"), "new");
        // A link to nothing cannot be copied: the copy fails half way.
        QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("build/Kaleidra.app/broken")));
        write(dir.filePath("Applications/Kaleidra.app/kaleidra"), "old");
        // The dangling link inside the source makes the copy fail, so installCopy must return a
        // value while the old bundle keeps its contents.
        QVERIFY(installCopy(dir.filePath("build/Kaleidra.app"),
                            dir.filePath("Applications/Kaleidra.app"))
                    .has_value());
        QCOMPARE(read(dir.filePath("Applications/Kaleidra.app/kaleidra")), QByteArray("old"));
        // Hidden entries are listed too, so a dot-named leftover from a half-done copy would also
        // fail this comparison.
        QCOMPARE(QDir(dir.filePath("Applications"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"Kaleidra.app"}));
    }

    void nothingToCopyOrNowhereToPutIt() {
        QTemporaryDir dir;
        QVERIFY(installCopy(dir.filePath("missing"), dir.filePath("target")).has_value());
        write(dir.filePath("app"), "x");
        // The target's parent folders are not created on the way, so "no" must still be missing
        // after the failure.
        QVERIFY(installCopy(dir.filePath("app"), dir.filePath("no/such/folder/app")).has_value());
        QVERIFY(!QFileInfo::exists(dir.filePath("no")));
    }
};

QTEST_GUILESS_MAIN(TestInstaller)
#include "tst_installer.moc"
