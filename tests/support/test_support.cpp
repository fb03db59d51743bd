/*
 * Resolves a test's paths and helps it start other programs. Scratch folders are made below HOME
 * as it stands at each call, so the private home must be set first; fixtures lie below a folder
 * fixed at compile time. Starting a process does not wait for it: that is left to the caller.
 */
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace testing_support {

QString homeFolder()
{
    return QString::fromLocal8Bit(qgetenv("HOME"));
}

QString fixture(const QString& name)
{
    return QStringLiteral(TAVELLE_FIXTURES "/") + name;
}

QString makeFolder(const QString& name)
{
    // The name must not be empty: the path would then be the home folder itself, and the next step
    // removes all it holds.
    const QString path = homeFolder() + QLatin1Char('/') + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT_ returns from this function only, so the caller runs on after a failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray readFixture(const QString& name)
{
    QFile f(fixture(name));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return {};
    }
    return f.readAll();
}

void startUnderX(QProcess& process, const QString& folder, const QString& screen,
                 const QStringList& command)
{
    process.start(QStringLiteral("bash"),
                  QStringList{QStringLiteral(TAVELLE_TEST_SUPPORT "/under_x.sh"),
                              folder + QStringLiteral("/Xauthority"), screen} +
                      command);
}

QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test's main sets QT_QPA_PLATFORM to offscreen, which a child would otherwise inherit.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

QString missingProgram(const QStringList& programs)
{
    for (const QString& program : programs)
        if (QStandardPaths::findExecutable(program).isEmpty())
            return program;
    return {};
}

} // namespace testing_support
