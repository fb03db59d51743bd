#pragma once

#include "source_reader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// Libraries that read outside files (FreeXL, pxlib, libmdb) are not safe
// against damaged ones: they run in a short-lived child process, bounded in
// time and memory, whose reply comes back over a pipe. A crash, a hang, too
// much memory or too large a reply of the child is a failure, never the
// program's.

class StatementWait;

// How much memory a reading process may take beyond what the program holds: 1 GiB, or more
// when TAVELLE_READING_MEMORY_MIB says so (read once).
unsigned long long ReadingMemoryBytes();

// Runs body(fd) in a child process and collects what it writes to fd; the
// child's exit status must be 0. False with the reason, naming path, when
// the child crashed, ran out of its time or memory, or replied too much;
// a child that ran out of its time says lateText when given.
// With a wait, it is called while the child reads: the user's Cancel kills
// the child at once, and the reading fails as cancelled.
bool RunReadingProcess(const QString& path, const std::function<int(int fd)>& body,
                       QByteArray* reply, QString* error, StatementWait* wait = nullptr,
                       const QString& lateText = QString());

// Writes what a reader stages as frames to a file descriptor (the child's
// side): a table's name and typed columns, then each row's values (null, a
// null of a Qt type, truth value, integer, floating, text or bytes). A false
// answer means the pipe is gone.
class FrameStagingSink : public StagingSink
{
public:
    explicit FrameStagingSink(int fd);
    ~FrameStagingSink() override;
    FrameStagingSink(const FrameStagingSink&) = delete;
    FrameStagingSink& operator=(const FrameStagingSink&) = delete;

    using StagingSink::BeginTable;
    bool BeginTable(const QString& name, const QVector<StagedColumn>& columns,
                    QString* error) override;
    bool AddRow(const QVariantList& values, QString* error) override;
    // The reading's end: a failure frame with the reader's text when failed,
    // else the end frame; the child's exit status.
    int Finish(bool ok, const QString& error);

private:
    void frame(char tag, const QByteArray& payload);
    bool flush();

    int m_fd;
    QByteArray m_buffer;
    bool m_ok = true;
};

// Reads a reading process's reply as frames: a tag byte, a little-endian 32-bit length and that
// many bytes of payload. The reply ends in exactly one end or failure frame, which must be its
// last; a frame cut short or a reply without that frame is damaged.
class ReplyFrames
{
public:
    explicit ReplyFrames(QByteArrayView reply) : m_reply(reply) {}
    // The next whole frame; false when none is left (the reply is then damaged: its end frame
    // returns before that).
    bool next(char* tag, QByteArrayView* payload);
    // The frame just read was the reply's last.
    bool atEnd() const { return m_pos == m_reply.size(); }

private:
    QByteArrayView m_reply;
    qsizetype m_pos = 0;
};

// "<path> is damaged.", the failure of every malformed reply.
bool ReplyDamaged(const QString& path, QString* error);

// Replays the frames a FrameStagingSink wrote into sink: every table and its
// rows, ending in exactly one end or failure frame (a failure gives its text
// as the error). Anything else (a frame beyond the bytes, a row outside a
// table or of another width than its table, an unknown tag or value, bytes
// after the end) is "damaged", naming path.
bool ReplayStagingFrames(QByteArrayView frames, const QString& path, StagingSink& sink,
                         QString* error);

// Runs read over the child's frame sink and replays its tables into sink;
// the sink's wait is the reading's.
bool ReadInReadingProcess(const QString& path,
                          const std::function<bool(StagingSink&, QString*)>& read,
                          StagingSink& sink, QString* error);
