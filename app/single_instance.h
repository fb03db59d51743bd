#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// One running label program per user and display. The first instance
// answers on a local socket in a private folder of the user's, named after the
// program and the display; a later start hands it the file it was given (if
// any), asks it to bring its window to the front and ends. A lock file around
// the check keeps two programs started at once from both becoming the first.
class CInstanceChannel : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        First,     // this process now answers for the program
        Activated, // another instance was asked to come forward
        Failed,    // neither: the socket cannot be set up
    };

    explicit CInstanceChannel(const QString& program, QObject* parent = nullptr);
    ~CInstanceChannel() override;

    // The folder of the socket and its lock: $XDG_RUNTIME_DIR when it is the
    // user's, else <cache folder>/Brennock/instances, made mode 0700 and
    // taken only when it is a real folder of the user's that no one else may
    // enter; empty when there is none.
    static QString PrivateFolder();
    // The socket's path: PrivateFolder() / tavelle-<program>-<display>; empty
    // without a private folder.
    static QString ServerName(const QString& program);

    // Asks a running instance to open fileToOpen (when not empty) and come
    // forward, or starts answering.
    Outcome Claim(QString* error = nullptr, const QString& fileToOpen = {});
    // Asks a running instance to open fileToOpen (when not empty) and come
    // forward; true when one answered.
    static bool ActivateRunning(const QString& serverName, int timeoutMs = 5000,
                                const QString& fileToOpen = {});
    // Stops answering and removes the socket.
    void Close();

    // What one line of a peer asks for.
    struct Request
    {
        enum Kind
        {
            None,     // no whole line yet
            Ignored,  // a line that asks for nothing this program knows
            Open,     // open the file at path (absolute)
            Activate, // come forward and answer
            TooLong,  // a line longer than any request: the peer is dropped
        } kind = None;
        QString path;
    };
    // Takes the first whole line off what a peer sent so far.
    static Request TakeRequest(QByteArray& pending);
    bool IsListening() const;
    const QString& serverName() const { return m_serverName; }

signals:
    // A later start asked this instance to bring its window forward.
    void activateRequested();
    // A later start asked this instance to open a file (an absolute path).
    void openRequested(const QString& path);

private:
    class Peer;
    void onNewConnection();
    void onPeerReadable(Peer* peer);

    QString m_serverName;
    int m_listenFd = -1;
    QSocketNotifier* m_listener = nullptr; // a child of this
};
