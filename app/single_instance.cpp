#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kActivate = "activate\n";
const QByteArray kActivated = "ok\n";
// "open <percent-encoded absolute path>\n" comes before "activate".
const QByteArray kOpen = "open ";
// The longest line a peer may send: a path of PATH_MAX bytes, percent-encoded.
constexpr qint64 kMaxLine = 3 * 4096 + 16;

QString sanitised(QString text)
{
    for (QChar& c : text) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') &&
            c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    }
    return text;
}

QString displayKey()
{
    const QString x = qEnvironmentVariable("DISPLAY");
    if (!x.isEmpty())
        return QStringLiteral("x") + sanitised(x);
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!wayland.isEmpty())
        return QStringLiteral("w") + sanitised(QFileInfo(wayland).fileName());
    return QStringLiteral("nodisplay");
}

} // namespace

CInstanceChannel::CInstanceChannel(const QString& program, QObject* parent)
    : QObject(parent), m_serverName(ServerName(program))
{
}

CInstanceChannel::~CInstanceChannel()
{
    Close();
}

QString CInstanceChannel::PrivateFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st;
    if (!runtime.isEmpty() && ::lstat(QFile::encodeName(runtime).constData(), &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
        return runtime;
    // Never a name in the shared temporary folder, which another user could
    // make first: a folder of the user's own under the cache folder.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return QString();
    const QString folder = QDir(cache).filePath(QStringLiteral("Brennock/instances"));
    QDir().mkpath(QFileInfo(folder).path());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // Only a real folder of this user that no one else may enter.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QString();
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return QString();
    return folder;
}

QString CInstanceChannel::ServerName(const QString& program)
{
    const QString folder = PrivateFolder();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(
        QStringLiteral("tavelle-%1-%2").arg(sanitised(program.toLower()), displayKey()));
}

bool CInstanceChannel::ActivateRunning(const QString& serverName, int timeoutMs,
                                       const QString& fileToOpen)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!fileToOpen.isEmpty())
        socket.write(kOpen +
                     QFileInfo(fileToOpen).absoluteFilePath().toUtf8().toPercentEncoding("/") +
                     '\n');
    socket.write(kActivate);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The answer comes once the running instance took the request; a program
    // still starting up answers when its window exists.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            break;
    }
    // Even without an answer, something is listening there: this start ends.
    return true;
}

CInstanceChannel::Outcome CInstanceChannel::Claim(QString* error, const QString& fileToOpen)
{
    if (m_serverName.isEmpty()) {
        if (error)
            *error = QObject::tr("no private folder for the instance socket");
        return Outcome::Failed;
    }
    // Two programs started at once must not both find no one and listen.
    QLockFile lock(m_serverName + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(10000)) {
        if (error)
            *error = QStringLiteral("cannot lock %1").arg(lock.fileName());
        return Outcome::Failed;
    }
    if (ActivateRunning(m_serverName, 3000, fileToOpen))
        return Outcome::Activated;
    // Nobody answers: a socket left by a program that ended abnormally goes.
    QLocalServer::removeServer(m_serverName);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        if (error)
            *error = m_server->errorString();
        m_server.reset();
        return Outcome::Failed;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &CInstanceChannel::onNewConnection);
    return Outcome::First;
}

void CInstanceChannel::Close()
{
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
}

bool CInstanceChannel::IsListening() const
{
    return m_server && m_server->isListening();
}

void CInstanceChannel::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard)
                return;
            while (guard && guard->canReadLine()) {
                const QByteArray line = guard->readLine(kMaxLine);
                if (line.startsWith(kOpen) && line.endsWith('\n')) {
                    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(
                        line.mid(kOpen.size(), line.size() - kOpen.size() - 1)));
                    if (QFileInfo(path).isAbsolute())
                        emit openRequested(path);
                } else if (line == kActivate) {
                    emit activateRequested();
                    if (guard) {
                        guard->write(kActivated);
                        guard->flush();
                    }
                }
            }
            // A peer that sends a long line without an end is dropped.
            if (guard && guard->bytesAvailable() > kMaxLine)
                guard->abort();
        });
    }
}
