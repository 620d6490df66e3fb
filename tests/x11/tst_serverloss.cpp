#include "XDesktop.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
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
        const pid_t app = desktop.startKaleidra(QStringLiteral(KALEIDRA_APP), home.path());
        QVERIFY(app > 0);
        ::kill(desktop.serverPid(), SIGKILL);
        int status = 0;
        QVERIFY(desktop.waitForExit(app, 10000, &status));
        QVERIFY2(
            WIFEXITED(status),
            qPrintable(QStringLiteral("ended by signal %1, not by itself").arg(WTERMSIG(status))));
    }
};

QTEST_GUILESS_MAIN(TestServerLoss)
#include "tst_serverloss.moc"
