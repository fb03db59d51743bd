#pragma once

// A private CUPS scheduler started by scripts/cups-test-server for one test and stopped when it
// ends: with no queue at all (a machine with no printer), with the capturing queue, or set up as
// sites set up label printers (--as-sites: queues of 300 and 600 dpi, an A6-only queue, a raw
// queue, the 600 dpi queue the default, the stock job limit).
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <cups/cups.h>

namespace testing_support {

class PrivateCupsScheduler
{
public:
    // option: empty, "--no-queue" or "--as-sites".
    explicit PrivateCupsScheduler(const QString& option = QString())
    {
        QProcess start;
        QStringList args{script(), QStringLiteral("start")};
        if (!option.isEmpty())
            args << option;
        start.start(QStringLiteral("bash"), args);
        if (!start.waitForFinished(60000) || start.exitStatus() != QProcess::NormalExit ||
            start.exitCode() != 0) {
            m_reason = "scripts/cups-test-server could not start a scheduler: " +
                       start.readAllStandardError().toStdString();
            return;
        }
        // The script prints lines of the form: export NAME='value'
        static const QRegularExpression line(QStringLiteral("^export (\\w+)='([^']*)'$"),
                                             QRegularExpression::MultilineOption);
        auto it = line.globalMatch(QString::fromLocal8Bit(start.readAllStandardOutput()));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            m_values.insert(m.captured(1), m.captured(2));
        }
        if (socket().isEmpty() || folder().isEmpty())
            m_reason = "scripts/cups-test-server printed no scheduler";
    }
    ~PrivateCupsScheduler()
    {
        if (m_exported) {
            for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
                if (it.value())
                    qputenv(it.key().constData(), *it.value());
                else
                    qunsetenv(it.key().constData());
            }
            cupsSetServer(nullptr);
        }
        if (!folder().isEmpty())
            QProcess::execute(QStringLiteral("bash"), {script(), QStringLiteral("stop"), folder()});
    }
    PrivateCupsScheduler(const PrivateCupsScheduler&) = delete;
    PrivateCupsScheduler& operator=(const PrivateCupsScheduler&) = delete;

    // False when no scheduler runs; skipReason() says why.
    bool running() const { return m_reason.empty(); }
    const std::string& skipReason() const { return m_reason; }
    // A variable the script exported (CUPS_SERVER, TAVELLE_CUPS_CAPTURE, ...); empty when not.
    QString value(const char* name) const { return m_values.value(QLatin1String(name)); }
    // The scheduler's domain socket, for CUPS_SERVER.
    QString socket() const { return value("CUPS_SERVER"); }
    QString folder() const { return value("TAVELLE_CUPS_DIR"); }
    // The folder its queues put every job in.
    QDir capture() const { return QDir(value("TAVELLE_CUPS_CAPTURE")); }

    // env with the print system pointed at this scheduler (and none of another's variables).
    QProcessEnvironment environment(QProcessEnvironment env) const
    {
        for (const char* name : kNames) {
            const QString key = QString::fromLatin1(name);
            if (m_values.contains(key))
                env.insert(key, m_values.value(key));
            else
                env.remove(key);
        }
        return env;
    }
    // The same for this process and the programs it starts, until the scheduler is stopped (the
    // earlier values then come back, for the next test of the process). The print library keeps
    // the server it first found (in each thread): this thread's is forgotten, so that its next
    // request goes to this scheduler even when an earlier test of the process asked another one.
    void exportToProcess() const
    {
        if (!m_exported) {
            for (const char* name : kNames)
                m_saved.insert(QByteArray(name), qEnvironmentVariableIsSet(name)
                                                     ? std::optional<QByteArray>(qgetenv(name))
                                                     : std::nullopt);
            m_exported = true;
        }
        for (const char* name : kNames) {
            const QString key = QString::fromLatin1(name);
            if (m_values.contains(key))
                qputenv(name, m_values.value(key).toLocal8Bit());
            else
                qunsetenv(name);
        }
        cupsSetServer(nullptr);
    }

    // The jobs the scheduler holds or has held, of every state (its own record, whatever the
    // queue's backend did with them).
    QStringList jobs() const
    {
        QProcess lpstat;
        lpstat.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
        lpstat.start(QStringLiteral("lpstat"),
                     {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")});
        lpstat.waitForFinished(30000);
        return QString::fromLocal8Bit(lpstat.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The captured job files, in job order, once count are there and the last is whole
    // (fewer when they do not come within waitMs).
    QStringList capturedJobs(int count, int waitMs = 60000) const
    {
        const QDir dir = capture();
        QElapsedTimer t;
        t.start();
        QStringList files;
        for (;;) {
            files = dir.entryList({QStringLiteral("job-*.pdf")}, QDir::Files);
            if (files.size() >= count || t.elapsed() > waitMs)
                break;
            QThread::msleep(100);
        }
        QThread::msleep(500);
        files = dir.entryList({QStringLiteral("job-*.pdf")}, QDir::Files);
        std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
            return a.mid(4).section(QLatin1Char('.'), 0, 0).toInt() <
                   b.mid(4).section(QLatin1Char('.'), 0, 0).toInt();
        });
        for (QString& f : files)
            f = dir.filePath(f);
        return files;
    }

private:
    static QString script() { return QStringLiteral(TAVELLE_SCRIPTS "/cups-test-server"); }
    static constexpr const char* kNames[] = {
        "CUPS_SERVER",      "TAVELLE_CUPS_PRINTER", "TAVELLE_CUPS_CAPTURE", "TAVELLE_CUPS_DIR",
        "TAVELLE_CUPS_RAW", "TAVELLE_CUPS_300",     "TAVELLE_CUPS_600",     "TAVELLE_CUPS_A6"};

    QHash<QString, QString> m_values;
    std::string m_reason;
    mutable bool m_exported = false;
    mutable QHash<QByteArray, std::optional<QByteArray>> m_saved;
};

// Tests that print beside others on one scheduler find their own jobs by id: the scheduler's
// record of the jobs whose title (the label file's name) is the test's own, and the file the
// capturing backend names after each job's id. The backend moves a job's file into place whole.

// The ids of the jobs the scheduler at `socket` (CUPS_SERVER when empty) holds or has held whose
// title is `title`, in order; asked on a connection of its own, so that a library's default one
// that met another scheduler does not answer.
inline std::vector<int> JobIdsTitled(const QString& title, const QString& socket = QString())
{
    const QByteArray server =
        (socket.isEmpty() ? qEnvironmentVariable("CUPS_SERVER") : socket).toLocal8Bit();
    std::vector<int> ids;
    if (server.isEmpty())
        return ids;
    http_t* http = server.startsWith('/')
                       ? httpConnect2(server.constData(), 0, nullptr, AF_LOCAL,
                                      HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr)
                       : httpConnect2(server.constData(), ippPort(), nullptr, AF_UNSPEC,
                                      HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr);
    if (!http)
        return ids;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    const QByteArray wanted = title.toUtf8();
    for (int i = 0; i < count; ++i)
        if (jobs[i].title && wanted == jobs[i].title)
            ids.push_back(jobs[i].id);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The captured files of the jobs titled `title`, in job order, once at least `count` of them are
// there and every such job is captured, so that a job too many is seen (what is there when that
// does not come within waitMs).
inline QStringList CapturedJobsTitled(const QDir& capture, const QString& title, int count,
                                      int waitMs = 60000, const QString& socket = QString())
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        const std::vector<int> ids = JobIdsTitled(title, socket);
        QStringList files;
        for (int id : ids) {
            const QString file = capture.filePath(QStringLiteral("job-%1.pdf").arg(id));
            if (QFileInfo::exists(file))
                files << file;
        }
        if ((files.size() >= count && std::size_t(files.size()) == ids.size()) ||
            t.elapsed() > waitMs)
            return files;
        QThread::msleep(100);
    }
}

// A scheduler with no queue at all: a machine with no printer.
class EmptyCupsScheduler : public PrivateCupsScheduler
{
public:
    EmptyCupsScheduler() : PrivateCupsScheduler(QStringLiteral("--no-queue")) {}
};

} // namespace testing_support
