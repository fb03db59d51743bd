#pragma once

// A private CUPS scheduler with no queue at all (a machine with no printer), started by
// scripts/cups-test-server for one test and stopped when it ends.
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>

#include <string>

namespace testing_support {

class EmptyCupsScheduler
{
public:
    EmptyCupsScheduler()
    {
        QProcess start;
        start.start(QStringLiteral("bash"),
                    {script(), QStringLiteral("start"), QStringLiteral("--no-queue")});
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
            if (m.captured(1) == QLatin1String("CUPS_SERVER"))
                m_socket = m.captured(2);
            else if (m.captured(1) == QLatin1String("TAVELLE_CUPS_DIR"))
                m_folder = m.captured(2);
        }
        if (m_socket.isEmpty() || m_folder.isEmpty())
            m_reason = "scripts/cups-test-server printed no scheduler";
    }
    ~EmptyCupsScheduler()
    {
        if (!m_folder.isEmpty())
            QProcess::execute(QStringLiteral("bash"), {script(), QStringLiteral("stop"), m_folder});
    }
    EmptyCupsScheduler(const EmptyCupsScheduler&) = delete;
    EmptyCupsScheduler& operator=(const EmptyCupsScheduler&) = delete;

    // False when no scheduler runs; skipReason() says why.
    bool running() const { return m_reason.empty(); }
    const std::string& skipReason() const { return m_reason; }
    // The scheduler's domain socket, for CUPS_SERVER.
    const QString& socket() const { return m_socket; }
    // env with the print system pointed at this scheduler.
    QProcessEnvironment environment(QProcessEnvironment env) const
    {
        env.insert(QStringLiteral("CUPS_SERVER"), m_socket);
        for (const char* name :
             {"TAVELLE_CUPS_PRINTER", "TAVELLE_CUPS_CAPTURE", "TAVELLE_CUPS_DIR"})
            env.remove(QString::fromLatin1(name));
        return env;
    }

private:
    static QString script() { return QStringLiteral(TAVELLE_SCRIPTS "/cups-test-server"); }

    QString m_socket;
    QString m_folder;
    std::string m_reason;
};

} // namespace testing_support
