#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kaleidra::test {

/// What a program said and how it ended.
struct Run {
    int code = -1; ///< its exit status; -1 when it crashed or did not end in time
    QString out;
    QString err;
};

/// Runs a program to its end (at most `milliseconds`), in this environment.
inline Run runProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                      int milliseconds = 120000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(milliseconds)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace kaleidra::test
