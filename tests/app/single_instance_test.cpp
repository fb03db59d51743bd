// The single-instance channel at its socket: Qt's local socket and server at
// the other end, peers that never end a line, the socket's mode and removal.
#include "app/single_instance.h"

#include "support/deadline.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool waitFor(const std::function<bool()>& cond, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// A channel answering in the test's runtime folder, with what it was asked.
struct Answering
{
    Answering()
    {
        EXPECT_EQ(channel.Claim(), CInstanceChannel::Outcome::First);
        QObject::connect(&channel, &CInstanceChannel::activateRequested, [this] { ++activations; });
        QObject::connect(&channel, &CInstanceChannel::openRequested,
                         [this](const QString& path) { opened << path; });
    }
    // The listening socket's notifier and one object per open connection.
    qsizetype connections() const { return channel.children().size() - 1; }

    CInstanceChannel channel{QStringLiteral("Channel Test")};
    int activations = 0;
    QStringList opened;
};

// A socket file at path that nothing listens on, as a program that was
// killed leaves it.
void leaveStaleSocket(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

int modeOf(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return S_ISSOCK(st.st_mode) ? int(st.st_mode & 07777) : -2;
}

} // namespace

// Qt's local socket as the later start: each request is taken, "activate" is
// answered, and the connection is freed once the peer leaves.
TEST(InstanceChannel, QtsLocalSocketIsServed)
{
    struct Case
    {
        const char* what;
        QList<QByteArray> writes; // sent one by one, each read apart
        QStringList opened;
    };
    const Case cases[] = {
        {"activate only", {"activate\n"}, {}},
        {"open, then activate",
         {"open /home/a%20b/%C3%A9t%C3%A9.lab\nactivate\n"},
         {QStringLiteral("/home/a b/\u00E9t\u00E9.lab")}},
        {"lines in pieces", {"open /x.l", "ab\nacti", "vate\n"}, {QStringLiteral("/x.lab")}},
        {"a relative path is not opened", {"open x.lab\nactivate\n"}, {}},
        {"an unknown line is passed over", {"hello\nactivate\n"}, {}},
    };
    Answering server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.activations = 0;
        server.opened.clear();
        QLocalSocket client;
        client.connectToServer(server.channel.serverName());
        ASSERT_TRUE(client.waitForConnected(5000)) << client.errorString().toStdString();
        for (const QByteArray& piece : c.writes) {
            client.write(piece);
            ASSERT_TRUE(client.waitForBytesWritten(5000));
            QTest::qWait(30);
        }
        ASSERT_TRUE(waitFor([&] { return client.canReadLine(); }));
        EXPECT_EQ(client.readLine(), "ok\n");
        EXPECT_EQ(server.activations, 1);
        EXPECT_EQ(server.opened, c.opened);
        EXPECT_EQ(server.connections(), 1);
        client.disconnectFromServer();
        EXPECT_TRUE(waitFor([&] { return server.connections() == 0; }));
    }
}

// A line longer than any request, with or without its end, ends the peer's
// connection unread; the channel goes on answering others.
TEST(InstanceChannel, APeerWithAnOverlongLineIsDropped)
{
    // Longer than the longest line by less than a read, so that its end can
    // come in the same read as the line.
    const QByteArray longPath = "open /" + QByteArray(12400, 'a');
    const QByteArray writes[] = {longPath, longPath + "\nactivate\n"};
    Answering server;
    for (const QByteArray& bytes : writes) {
        SCOPED_TRACE(bytes.endsWith('\n') ? "with its end" : "without an end");
        QLocalSocket client;
        client.connectToServer(server.channel.serverName());
        ASSERT_TRUE(client.waitForConnected(5000));
        client.write(bytes);
        EXPECT_TRUE(
            waitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, 10000));
        EXPECT_EQ(client.readAll(), QByteArray());
        EXPECT_EQ(server.activations, 0);
        EXPECT_TRUE(server.opened.isEmpty());
        EXPECT_TRUE(waitFor([&] { return server.connections() == 0; }));
    }
    QLocalSocket next;
    next.connectToServer(server.channel.serverName());
    ASSERT_TRUE(next.waitForConnected(5000));
    next.write("activate\n");
    EXPECT_TRUE(waitFor([&] { return next.canReadLine(); }));
    EXPECT_EQ(server.activations, 1);
}

// The later start's side against Qt's local server as the running instance:
// the same lines, and true once they are written.
TEST(InstanceChannel, ActivateRunningSpeaksToQtsLocalServer)
{
    const QString name = CInstanceChannel::ServerName(QStringLiteral("Channel Test"));
    QLocalServer running;
    ASSERT_TRUE(running.listen(name)) << running.errorString().toStdString();
    QByteArray received;
    QObject::connect(&running, &QLocalServer::newConnection, [&] {
        QLocalSocket* peer = running.nextPendingConnection();
        QObject::connect(peer, &QLocalSocket::readyRead, [&received, peer] {
            received += peer->readAll();
            if (received.endsWith("activate\n"))
                peer->write("ok\n");
        });
    });
    const struct
    {
        QString file;
        QByteArray lines;
    } cases[] = {
        {QString(), "activate\n"},
        {QStringLiteral("/home/a b/\u00E9.lab"), "open /home/a%20b/%C3%A9.lab\nactivate\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        received.clear();
        std::atomic<int> answered = -1;
        const testing_support::Deadline deadline(
            "the activation of the running program (its own limit 10 s)", std::chrono::seconds(40));
        std::thread later(
            [&] { answered = CInstanceChannel::ActivateRunning(name, 10000, c.file) ? 1 : 0; });
        EXPECT_TRUE(waitFor([&] { return answered >= 0; }, 20000));
        later.join();
        EXPECT_EQ(answered, 1);
        EXPECT_EQ(received, c.lines);
    }
}

// Where nobody listens, no one is asked: no socket, or one left behind.
TEST(InstanceChannel, ActivateRunningFindsNobodyWhereNothingListens)
{
    const QString name = CInstanceChannel::ServerName(QStringLiteral("Channel Test Stale"));
    QFile::remove(name);
    EXPECT_FALSE(CInstanceChannel::ActivateRunning(name, 2000));
    leaveStaleSocket(QFile::encodeName(name));
    ASSERT_GE(modeOf(name), 0);
    EXPECT_FALSE(CInstanceChannel::ActivateRunning(name, 2000));
    EXPECT_FALSE(CInstanceChannel::ActivateRunning(QString(), 2000));
}

// The first instance takes the place of a socket left behind, open to the
// user alone, and removes it when it closes.
TEST(InstanceChannel, TheSocketIsTheUsersAndGoesWithTheChannel)
{
    CInstanceChannel channel(QStringLiteral("Channel Test Mode"));
    const QString name = channel.serverName();
    leaveStaleSocket(QFile::encodeName(name));
    ASSERT_EQ(channel.Claim(), CInstanceChannel::Outcome::First);
    EXPECT_TRUE(channel.IsListening());
    EXPECT_EQ(modeOf(name), 0600);
    channel.Close();
    EXPECT_FALSE(channel.IsListening());
    EXPECT_EQ(modeOf(name), -1);
}
