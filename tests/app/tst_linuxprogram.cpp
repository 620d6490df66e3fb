#include <QFile>
#include <QtTest>

namespace {
/// Texts only the Mac's code holds: AppleScript, the launch agent's property list, the
/// Mac's login service and settings.
const char* const kMacMarkers[] = {
    "tell application",
    "System Events",
    "AXCloseButton",
    "<plist",
    "com.kaleidra.launcher",
    "SMAppService",
    "x-apple.systempreferences",
};

/// Whether the bytes hold the text, as a C string or as Qt keeps a string literal (UTF-16).
bool holds(const QByteArray& bytes, const char* text) {
    const QString string = QString::fromLatin1(text);
    const QByteArray utf16(reinterpret_cast<const char*>(string.utf16()), string.size() * 2);
    return bytes.contains(text) || bytes.contains(utf16);
}

QByteArray read(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", path);
    return file.readAll();
}
} // namespace

/// The Linux program carries none of the Mac's code: the markers are in the Mac's library
/// (so the search sees them) and nowhere in the program.
class TestLinuxProgram : public QObject {
    Q_OBJECT

private slots:
    void holdsNoMacCode() {
        const QByteArray mac = read(KALEIDRA_MACOS_LIBRARY);
        const QByteArray program = read(KALEIDRA_APP);
        for (const char* marker : kMacMarkers) {
            QVERIFY2(holds(mac, marker), marker);
            QVERIFY2(!holds(program, marker), marker);
        }
    }
};

QTEST_GUILESS_MAIN(TestLinuxProgram)
#include "tst_linuxprogram.moc"
