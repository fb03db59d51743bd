#include "app/single_instance.h"

#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray kActivate = "activate\n";
const QByteArray kActivated = "ok\n";
// "open <percent-encoded absolute path>\n" comes before "activate".
const QByteArray kOpen = "open ";
// The longest line a peer may send: a path of PATH_MAX bytes, percent-encoded.
constexpr qint64 kMaxLine = 3 * 4096 + 16;

// Closes the descriptor it holds when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The address of the socket at path; false when the path does not fit.
bool socketAddress(const QByteArray& path, sockaddr_un* address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

// A non-blocking socket listening at path, mode 0600 (its folder is private,
// so no one else reaches it between bind and chmod); -1 with errno set.
int listenAt(const QByteArray& path)
{
    sockaddr_un address;
    if (!socketAddress(path, &address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return -1;
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return -1;
    if (::chmod(path.constData(), 0600) != 0 || ::listen(fd.get(), 50) != 0) {
        const int saved = errno;
        ::unlink(path.constData());
        errno = saved;
        return -1;
    }
    return fd.release();
}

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
    sockaddr_un address;
    if (!socketAddress(QFile::encodeName(serverName), &address))
        return false;
    // A blocking socket whose every call waits at most timeoutMs: a connect
    // to a listener with a full queue waits too, where a non-blocking one
    // would fail at once. A socket's limit of 0 is none: a negative timeout
    // waits as long as it takes.
    const Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int ms = timeoutMs < 0 ? 0 : std::max(timeoutMs, 1);
    const timeval limit{ms / 1000, (ms % 1000) * 1000};
    if (fd.get() < 0 ||
        ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0 ||
        ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0)
        return false;
    int connected;
    do
        connected =
            ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (connected != 0 && errno == EINTR);
    // No socket there, one left by a program that ended (refused), or no
    // room in the queue in time.
    if (connected != 0)
        return false;

    QByteArray request;
    if (!fileToOpen.isEmpty())
        request =
            kOpen + QFileInfo(fileToOpen).absoluteFilePath().toUtf8().toPercentEncoding("/") + '\n';
    request += kActivate;
    for (qsizetype done = 0; done < request.size();) {
        const ssize_t n = ::send(fd.get(), request.constData() + done,
                                 size_t(request.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    // The answer comes once the running instance took the request; a program
    // still starting up answers when its window exists.
    for (char buffer[64];;) {
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || std::memchr(buffer, '\n', size_t(n)))
            break;
    }
    // Even without an answer, something is listening there: this start ends.
    return true;
}

// An accepted connection, a child of its channel: none outlives the channel.
class CInstanceChannel::Peer : public QObject
{
public:
    Peer(int connection, CInstanceChannel* channel)
        : QObject(channel), fd(connection), notifier(connection, QSocketNotifier::Read)
    {
    }
    ~Peer() override
    {
        notifier.setEnabled(false);
        if (fd >= 0)
            ::close(fd);
    }
    // Ends the connection now; the object goes when control is back in the
    // event loop, as this may run in its own notifier's handler.
    void Drop()
    {
        if (fd < 0)
            return;
        notifier.setEnabled(false);
        ::close(fd);
        fd = -1;
        deleteLater();
    }

    int fd;
    QByteArray pending; // what came after the last whole line
    QSocketNotifier notifier;
};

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
            *error = platform::LockFailureReason(lock, lock.fileName());
        return Outcome::Failed;
    }
    if (ActivateRunning(m_serverName, 3000, fileToOpen))
        return Outcome::Activated;
    // Nobody answers: a socket left by a program that ended abnormally goes.
    Close();
    const QByteArray path = QFile::encodeName(m_serverName);
    ::unlink(path.constData());
    m_listenFd = listenAt(path);
    if (m_listenFd < 0) {
        if (error)
            *error = QObject::tr("cannot listen on %1: %2")
                         .arg(m_serverName, QString::fromLocal8Bit(std::strerror(errno)));
        return Outcome::Failed;
    }
    m_listener = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_listener, &QSocketNotifier::activated, this, &CInstanceChannel::onNewConnection);
    return Outcome::First;
}

void CInstanceChannel::Close()
{
    if (m_listenFd < 0)
        return;
    delete m_listener;
    m_listener = nullptr;
    ::close(m_listenFd);
    m_listenFd = -1;
    ::unlink(QFile::encodeName(m_serverName).constData());
    const QObjectList connections = children();
    for (QObject* child : connections)
        if (auto* peer = dynamic_cast<Peer*>(child))
            peer->Drop();
}

bool CInstanceChannel::IsListening() const
{
    return m_listenFd >= 0;
}

void CInstanceChannel::onNewConnection()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // none waiting
        }
        // The folder is the user's alone already; a peer of another user is
        // still not served.
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
            size != sizeof credentials || credentials.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        auto* peer = new Peer(fd, this);
        connect(&peer->notifier, &QSocketNotifier::activated, this,
                [this, peer] { onPeerReadable(peer); });
    }
}

CInstanceChannel::Request CInstanceChannel::TakeRequest(QByteArray& pending)
{
    const qsizetype end = pending.indexOf('\n');
    // A peer that sends a long line, ended or not, is dropped.
    if (end >= 0 ? end + 1 > kMaxLine : pending.size() > kMaxLine)
        return {Request::TooLong, {}};
    if (end < 0)
        return {};
    const QByteArray line = pending.left(end + 1);
    pending.remove(0, end + 1);
    if (line.startsWith(kOpen)) {
        const QString path = QString::fromUtf8(
            QByteArray::fromPercentEncoding(line.mid(kOpen.size(), end - kOpen.size())));
        if (QFileInfo(path).isAbsolute())
            return {Request::Open, path};
    } else if (line == kActivate) {
        return {Request::Activate, {}};
    }
    return {Request::Ignored, {}};
}

void CInstanceChannel::onPeerReadable(Peer* peer)
{
    char buffer[4096];
    const ssize_t n = ::recv(peer->fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) { // the peer is done, or its connection failed
        peer->Drop();
        return;
    }
    peer->pending.append(buffer, n);
    // The signals may run events (a dialog): the peer is not read meanwhile,
    // and may be gone after each, with the channel or by Close().
    peer->notifier.setEnabled(false);
    const QPointer<Peer> alive(peer);
    const auto gone = [&] { return !alive || peer->fd < 0; };
    for (;;) {
        const Request request = TakeRequest(peer->pending);
        if (request.kind == Request::None)
            break;
        if (request.kind == Request::TooLong) {
            peer->Drop();
            return;
        }
        if (request.kind == Request::Open) {
            emit openRequested(request.path);
        } else if (request.kind == Request::Activate) {
            emit activateRequested();
            if (!gone())
                ::send(peer->fd, kActivated.constData(), size_t(kActivated.size()), MSG_NOSIGNAL);
        }
        if (gone())
            return;
    }
    peer->notifier.setEnabled(true);
}
