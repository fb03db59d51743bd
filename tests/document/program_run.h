#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A run of a built label program without a display: its exit status and what it wrote to
// stderr ("timed out" and status -1 when it did not end within the limit, -2 when it crashed).
struct RunResult
{
    int exitCode = -1;
    QString err;
};

inline RunResult runProgram(const QString& program, const QStringList& args, int limitMs = 120000)
{
    RunResult r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}
