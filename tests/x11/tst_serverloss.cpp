#include "XDesktop.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using kaleidra::test::XDesktop;

/// Kaleidra on a desktop whose X server goes away: it ends by itself with a message,
/// without a crash.
class TestServerLoss : public QObject {
    Q_OBJECT

private slots:
    void exitsCleanlyWhenTheServerDies() {
        XDesktop desktop;
        QString error;
        QVERIFY2(desktop.start(&error), qPrintable(error));
        desktop.startClient({"--title", "Some window"});
        // Kaleidra writes its settings and autostart entry: into a folder of the test's own.
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
        int out = -1;
        const pid_t app = desktop.spawn({QStringLiteral(KALEIDRA_APP)}, &out);
        QVERIFY(app > 0);
        ::fcntl(out, F_SETFL, O_NONBLOCK);
        // Wait until it is up.
        QByteArray seen;
        QVERIFY(desktop.waitFor(
            [&] {
                char buffer[512];
                const ssize_t n = ::read(out, buffer, sizeof buffer);
                if (n > 0)
                    seen.append(buffer, n);
                return seen.contains("Kaleidra launched successfully!");
            },
            20000));
        ::kill(desktop.serverPid(), SIGKILL);
        int status = 0;
        QVERIFY(desktop.waitForExit(app, 10000, &status));
        QVERIFY2(WIFEXITED(status), "ended by a signal, not by itself");
        ::close(out);
    }
};

QTEST_GUILESS_MAIN(TestServerLoss)
#include "tst_serverloss.moc"
