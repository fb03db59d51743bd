/*
 * Runs a file reader in a forked child with limited time and memory, and brings what it stages
 * back over a pipe. In the child, FrameStagingSink packs each table and row into tagged,
 * length-prefixed frames. The parent gathers the bytes until the pipe ends and reaps the child;
 * only then does ReplayStagingFrames walk the frames and feed the caller's sink. Writer and replay
 * share one format, so a change to a tag or a layout belongs in both. Finish must be the child's
 * last call, as it sends the closing frame and whatever is still buffered.
 */
#include "reading_process.h"

#include "platform/byte_order.h"
#include "platform/termination.h"
#include "reader_error.h"
#include "statement_limit.h"
#include "statement_wait.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QVariant>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang answers through __has_feature, GCC through the __SANITIZE_ macros below; defining the same
// value twice is allowed.
#define TAVELLE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVELLE_SANITIZED 1
#endif

namespace {

using reader_error::fail;

// How much memory the reading may add to what the program already holds, unless
// TAVELLE_READING_MEMORY_MIB raises it, and how much the reply may hold. How
// long it may take is a statement's limit.
constexpr unsigned long long kReadMemory = 1ull << 30;
// The parent holds the whole reply in memory before any of it is replayed, so this bounds the
// parent too: 268,435,456 bytes.
constexpr qsizetype kMaxReply = qsizetype(256) << 20;
// How often a window's wait is called while the child reads.
constexpr int kWaitStepMs = 10;
// The child's exit status when it ran out of its memory.
constexpr int kOutOfMemoryExit = 3;

namespace tag {
// These letters travel only between a program and its own fork, so they may change as long as
// writer and replay change together.
constexpr char Table = 'B';
constexpr char Row = 'R';
constexpr char End = 'E';
constexpr char Failure = 'X';
} // namespace tag

namespace value {
constexpr char Null = 'n';
// A null of a type, as a database driver gives it: the type's number follows.
constexpr char TypedNull = 'N';
constexpr char False = 'f';
constexpr char True = 't';
constexpr char Integer = 'i';
constexpr char Floating = 'd';
constexpr char Text = 's';
constexpr char Bytes = 'b';
} // namespace value

// The child's address space now, from /proc (plain system calls only).
[[maybe_unused]] unsigned long long addressSpace()
{
    // Gives 0 when the file cannot be opened or read; the child's limit is then the allowance
    // alone.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[64];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    unsigned long long pages = 0;
    // The first number in statm is the total size in pages, and the loop stops at the space after
    // it. With 4096-byte pages, "2500 ..." gives 10,240,000 bytes. The buffer has no closing zero,
    // so n is what bounds the loop.
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + unsigned(text[i] - '0');
    return pages * unsigned(::sysconf(_SC_PAGESIZE));
}

// Runs in the child before the reader does. The allowance comes on top of the address space
// inherited from the program, since a fork starts out with all of it. The alarm is a backstop 5
// seconds behind the parent's deadline: with a limit of 30 seconds the parent gives up at 30 and
// the alarm rings at 35.
void limitChild(int seconds, unsigned long long memory)
{
    // A crash leaves no core file; a child the parent gave up on ends.
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
#ifndef TAVELLE_SANITIZED
    // The sanitizers reserve more address space than any limit allows.
    const unsigned long long limit = addressSpace() + memory;
    // Past this limit an allocation fails, and a failed new throws bad_alloc, which becomes
    // kOutOfMemoryExit in RunReadingProcess.
    const struct rlimit space = {limit, limit};
    ::setrlimit(RLIMIT_AS, &space);
#else
    Q_UNUSED(memory);
#endif
    // Signal settings survive a fork. With the default one, a write to a pipe the parent has
    // closed ends the child at once.
    std::signal(SIGPIPE, SIG_DFL);
    // A program ended at once (a termination signal's alarm) takes its
    // reading with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::alarm(unsigned(seconds) + 5);
}

// Reaps the child, waiting for it no longer than deadline: a child that closed its end of the
// pipe and then stuck (in a lock another thread of the program held when it was forked) is
// killed then, and *timedOut set.
pid_t reapChild(pid_t child, std::chrono::steady_clock::time_point deadline, int* status,
                bool* timedOut)
{
    // Polls every 5 ms, because waitpid itself has no timeout.
    for (;;) {
        const pid_t waited = ::waitpid(child, status, WNOHANG);
        // An error other than an interruption is handed back as it is; status then holds nothing
        // about the child.
        if (waited == child || (waited < 0 && errno != EINTR))
            return waited;
        if (std::chrono::steady_clock::now() >= deadline) {
            *timedOut = true;
            ::kill(child, SIGKILL);
            pid_t killed;
            // This wait may block, since SIGKILL cannot be caught or ignored, and it leaves no
            // zombie behind.
            do
                killed = ::waitpid(child, status, 0);
            while (killed < 0 && errno == EINTR);
            return killed;
        }
        ::poll(nullptr, 0, 5);
    }
}

// Low byte first on every host: 258 goes out as 02 01 00 00, the order le32 reads back.
void putLe32(QByteArray& out, quint32 v)
{
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(bytes, 4);
}

void putText(QByteArray& out, const QString& text)
{
    // The length counts UTF-8 bytes, not characters: a single "é" is written as length 2 and the
    // bytes C3 A9.
    const QByteArray utf8 = text.toUtf8();
    putLe32(out, quint32(utf8.size()));
    out.append(utf8);
}

using platform::le32;

// Reads the parts of one frame's payload; every read checks what is left.
class PayloadReader
{
public:
    explicit PayloadReader(QByteArrayView bytes) : m_bytes(bytes) {}
    bool u32(quint32* v)
    {
        // The check subtracts instead of adding to m_pos, so it cannot overflow; m_pos stays
        // between 0 and the size.
        if (m_bytes.size() - m_pos < 4)
            return false;
        *v = le32(m_bytes.data() + m_pos);
        m_pos += 4;
        return true;
    }
    bool byte(char* c)
    {
        if (m_pos >= m_bytes.size())
            return false;
        *c = m_bytes[m_pos++];
        return true;
    }
    bool u64(quint64* v)
    {
        if (m_bytes.size() - m_pos < 8)
            return false;
        // Matches the writer's two putLe32 calls, low half first.
        quint64 out = 0;
        for (int i = 0; i < 8; ++i)
            out |= quint64(uchar(m_bytes[m_pos + i])) << (8 * i);
        m_pos += 8;
        *v = out;
        return true;
    }
    // A length and that many bytes.
    bool span(QByteArrayView* out)
    {
        quint32 size = 0;
        // The length is compared unsigned in 64 bits, so a huge one cannot turn negative and pass.
        // On failure its four bytes may already be consumed, so a caller has to give up after the
        // first false.
        if (!u32(&size) || size > quint64(m_bytes.size() - m_pos))
            return false;
        *out = m_bytes.sliced(m_pos, qsizetype(size));
        m_pos += qsizetype(size);
        return true;
    }
    // Copies the bytes out, so the result does not depend on the reply staying alive.
    bool bytes(QByteArray* out)
    {
        QByteArrayView view;
        if (!span(&view))
            return false;
        *out = view.toByteArray();
        return true;
    }
    bool text(QString* out)
    {
        QByteArrayView view;
        if (!span(&view))
            return false;
        *out = QString::fromUtf8(view.data(), view.size());
        return true;
    }
    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    // A view only: the payload must outlive the reader.
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

} // namespace

unsigned long long ReadingMemoryBytes()
{
    // A function-local static is set once, even when several threads ask first together.
    static const unsigned long long bytes = [] {
        bool ok = false;
        const qlonglong mib = qEnvironmentVariableIntValue("TAVELLE_READING_MEMORY_MIB", &ok);
        // 4096 gives 4 GiB; 512, a negative number or text that is no number all end at the 1 GiB
        // of kReadMemory.
        const unsigned long long given = ok && mib > 0 ? (unsigned long long)(mib) << 20 : 0;
        return std::max(given, kReadMemory);
    }();
    return bytes;
}

// True means only that the pipe was drained and no failure was found; whether the frames are whole
// is for the replay to check. The bytes are appended to reply, which must not be null and may hold
// part of an answer after a failure.
bool RunReadingProcess(const QString& path, const std::function<int(int fd)>& body,
                       QByteArray* reply, QString* error, StatementWait* wait,
                       const QString& lateText)
{
    // fds[0] is the reading end, fds[1] the writing end. Close-on-exec keeps programs started
    // meanwhile from inheriting the writing end, which would hold the pipe open after the child
    // has gone.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return fail(QCoreApplication::translate("ReadingProcess", "Cannot read %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))),
                    error);
    // Read before the child is made: it only makes system calls.
    const int seconds = StatementSeconds();
    const unsigned long long memory = ReadingMemoryBytes();
    const pid_t child = ::fork();
    if (child < 0) {
        // Saved first, because the closes may overwrite errno.
        const int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return fail(QCoreApplication::translate("ReadingProcess", "Cannot read %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(err))),
                    error);
    }
    if (child == 0) {
        // Nothing may leave this block: an exception would unwind into the
        // caller's frames and run on as a second copy of the program.
        int code = 1;
        // The block leaves through _exit, which skips exit handlers, static destructors and the
        // flushing of stdio buffers, all of them copied from the parent and still the parent's to
        // run.
        try {
            ::close(fds[0]);
            limitChild(seconds, memory);
            code = body(fds[1]);
        } catch (const std::bad_alloc&) {
            code = kOutOfMemoryExit;
        } catch (...) {
            code = 1;
        }
        ::_exit(code);
    }
    ::close(fds[1]);

    // One deadline covers both reading the pipe and reaping the child, so a child that closes the
    // pipe early gets no extra time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool timedOut = false;
    bool tooLarge = false;
    bool stopped = false;
    bool cancelled = false;
    char chunk[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Checked on every turn, so a child that keeps writing without pause runs out of time as
        // well.
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // A termination signal interrupts the wait, and ends the reading.
        if (platform::TerminationSignal()) {
            stopped = true;
            break;
        }
        // The window goes on answering; its Cancel ends the reading.
        if (wait && !wait->Waiting()) {
            cancelled = true;
            break;
        }
        pollfd p = {fds[0], POLLIN, 0};
        // Without a wait, poll sleeps for all the time left; with one, it wakes at least every 10
        // ms so that Waiting is called again.
        const int ready =
            ::poll(&p, 1, wait ? std::min(int(left.count()), kWaitStepMs) : int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // Only a step has passed, not the limit; the top of the loop decides whether time is up.
        if (ready == 0 && wait)
            continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 is the end of the pipe. It can arrive only because the parent closed its own
        // copy of the writing end right after the fork.
        if (n <= 0)
            break;
        // Tested before appending, so reply does not grow past kMaxReply.
        if (reply->size() + n > kMaxReply) {
            tooLarge = true;
            break;
        }
        reply->append(chunk, n);
    }
    ::close(fds[0]);
    // The reading end is closed before the child is reaped: a child still writing then gets
    // SIGPIPE instead of blocking on a full pipe.
    if (timedOut || tooLarge || stopped || cancelled)
        ::kill(child, SIGKILL);
    int status = 0;
    // Runs on every way out of the loop, and may itself set timedOut when the child outlives the
    // deadline.
    const pid_t waited = reapChild(child, deadline, &status, &timedOut);
    if (wait)
        wait->Done();

    // The parent's own reasons are tested before the exit status. A child killed by the parent
    // also ends by a signal, and would otherwise be reported as a damaged file.
    if (stopped)
        return fail(QCoreApplication::translate("ReadingProcess",
                                                "The reading of %1 was ended by signal %2.")
                        .arg(path)
                        .arg(platform::TerminationSignal()),
                    error);
    if (cancelled)
        return fail(StatementCancelledText(), error);
    if (timedOut)
        return fail(lateText.isEmpty() ? QCoreApplication::translate(
                                             "ReadingProcess", "%1 could not be read in time.")
                                             .arg(path)
                                       : lateText,
                    error);
    if (tooLarge)
        return fail(QCoreApplication::translate("ReadingProcess",
                                                "%1 is damaged: it holds more than can be read.")
                        .arg(path),
                    error);
    // The shift turns bytes into MiB: the default allowance is shown as 1024.
    if (waited == child && WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryExit)
        return fail(QCoreApplication::translate("ReadingProcess",
                                                "%1 could not be read: it needs more than %2 MiB.")
                        .arg(path)
                        .arg(memory >> 20),
                    error);
    // Covers an end by a signal as well as any other nonzero status. A reader that merely reports
    // an error still exits with 0, as its text travels in the failure frame.
    if (waited == child && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return fail(
            QCoreApplication::translate("ReadingProcess", "%1 is damaged: reading it failed.")
                .arg(path),
            error);
    return true;
}

// The sink writes to fd but does not close it.
FrameStagingSink::FrameStagingSink(int fd) : m_fd(fd) {}

// Frames still buffered are dropped here; only Finish is sure to send them.
FrameStagingSink::~FrameStagingSink() = default;

void FrameStagingSink::frame(char tag, const QByteArray& payload)
{
    // A frame without payload takes five bytes: the tag and a zero length. Small frames collect
    // until the buffer reaches 64 KiB, so rows do not cost a system call each.
    m_buffer.append(tag);
    putLe32(m_buffer, quint32(payload.size()));
    m_buffer.append(payload);
    if (m_buffer.size() >= 65536)
        flush();
}

bool FrameStagingSink::flush()
{
    // A write may take only part of the buffer, so it goes on from done. After a failure m_ok
    // stays false, and later frames are discarded unsent.
    qsizetype done = 0;
    while (m_ok && done < m_buffer.size()) {
        const ssize_t n =
            ::write(m_fd, m_buffer.constData() + done, size_t(m_buffer.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            m_ok = false;
        else
            done += n;
    }
    m_buffer.clear();
    return m_ok;
}

bool FrameStagingSink::BeginTable(const QString& name, const QVector<StagedColumn>& columns,
                                  QString* error)
{
    QByteArray payload;
    putText(payload, name);
    putLe32(payload, quint32(columns.size()));
    for (const StagedColumn& c : columns) {
        putText(payload, c.name);
        putText(payload, c.type);
    }
    frame(tag::Table, payload);
    // m_ok reflects the flushes made so far. A frame still in the buffer counts as written, and
    // losing it shows at a later call or in Finish.
    return m_ok ||
           fail(QCoreApplication::translate("ReadingProcess", "The reading process lost its pipe."),
                error);
}

bool FrameStagingSink::AddRow(const QVariantList& values, QString* error)
{
    QByteArray payload;
    putLe32(payload, quint32(values.size()));
    for (const QVariant& v : values) {
        // The number is Qt's type id. It means the same to the parent because the child is a fork
        // of it, with the same types registered.
        if (v.isNull() && v.metaType().isValid()) {
            payload.append(value::TypedNull);
            putLe32(payload, quint32(v.typeId()));
            continue;
        }
        // A null that gets this far has no type.
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::UnknownType:
            payload.append(value::Null);
            break;
        case QMetaType::Bool:
            payload.append(v.toBool() ? value::True : value::False);
            break;
        // Every width is sent as 64 bits and comes back as qlonglong; -1 becomes eight FF bytes.
        // An unsigned 64-bit value is not listed and goes as text below, which keeps numbers above
        // the signed range.
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::SChar:
        case QMetaType::Char: {
            payload.append(value::Integer);
            const quint64 bits = quint64(v.toLongLong());
            putLe32(payload, quint32(bits));
            putLe32(payload, quint32(bits >> 32));
            break;
        }
        // The bit pattern is sent, not decimal digits, so the double comes back exactly, NaN and
        // infinities included.
        case QMetaType::Double:
        case QMetaType::Float: {
            payload.append(value::Floating);
            const quint64 bits = std::bit_cast<quint64>(v.toDouble());
            putLe32(payload, quint32(bits));
            putLe32(payload, quint32(bits >> 32));
            break;
        }
        case QMetaType::QByteArray: {
            payload.append(value::Bytes);
            const QByteArray bytes = v.toByteArray();
            putLe32(payload, quint32(bytes.size()));
            payload.append(bytes);
            break;
        }
        // Every other type, dates among them, loses its type here and reaches the sink as a
        // string.
        default:
            payload.append(value::Text);
            putText(payload, v.toString());
            break;
        }
    }
    frame(tag::Row, payload);
    return m_ok ||
           fail(QCoreApplication::translate("ReadingProcess", "The reading process lost its pipe."),
                error);
}

// The result says only whether the pipe took everything, not whether the reading succeeded: a
// failed reading whose text got through also returns 0.
int FrameStagingSink::Finish(bool ok, const QString& error)
{
    QByteArray payload;
    if (!ok)
        putText(payload, error);
    frame(ok ? tag::End : tag::Failure, payload);
    return flush() ? 0 : 1;
}

bool ReplyFrames::next(char* tag, QByteArrayView* payload)
{
    // Five bytes are the tag and the length. On false the position has not moved.
    if (m_reply.size() - m_pos < 5)
        return false;
    const char* at = m_reply.data() + m_pos;
    const quint32 length = le32(at + 1);
    if (length > quint64(m_reply.size() - m_pos - 5))
        return false;
    *tag = at[0];
    *payload = QByteArrayView(at + 5, qsizetype(length));
    m_pos += 5 + qsizetype(length);
    return true;
}

bool ReplyDamaged(const QString& path, QString* error)
{
    return fail(QCoreApplication::translate("ReadingProcess", "%1 is damaged.").arg(path), error);
}

bool ReplayStagingFrames(QByteArrayView frames, const QString& path, StagingSink& sink,
                         QString* error)
{
    const auto damaged = [&] { return ReplyDamaged(path, error); };
    ReplyFrames reply(frames);
    // -1 means no table has begun, which differs from a table with 0 columns; a row before the
    // first table is refused by this.
    qsizetype columns = -1;
    QVector<StagedColumn> table;
    QVariantList row;
    char type = 0;
    QByteArrayView payload;
    while (reply.next(&type, &payload)) {
        const quint64 length = quint64(payload.size());
        PayloadReader in(payload);
        switch (type) {
        case tag::End:
            // An end frame with a payload, or with bytes after it, is damage.
            return payload.isEmpty() && reply.atEnd() ? true : damaged();
        case tag::Failure: {
            QString text;
            if (!in.text(&text) || !in.atEnd() || !reply.atEnd())
                return damaged();
            // Tables and rows ahead of the failure frame have already gone to the sink by now.
            return fail(
                text.isEmpty()
                    ? QCoreApplication::translate("ReadingProcess", "%1 cannot be read.").arg(path)
                    : text,
                error);
        }
        case tag::Table: {
            QString name;
            quint32 count = 0;
            // Every column takes at least its two lengths.
            if (!in.text(&name) || !in.u32(&count) || count > length / 8)
                return damaged();
            table.clear();
            for (quint32 i = 0; i < count; ++i) {
                StagedColumn c;
                if (!in.text(&c.name) || !in.text(&c.type))
                    return damaged();
                table.push_back(c);
            }
            if (!in.atEnd())
                return damaged();
            if (!sink.BeginTable(name, table, error))
                return false;
            // Set only once the sink has accepted the table, and used to check the width of each
            // row that follows.
            columns = table.size();
            break;
        }
        case tag::Row: {
            quint32 count = 0;
            // Holding the count to the table's width also bounds the loop below.
            if (columns < 0 || !in.u32(&count) || qsizetype(count) != columns)
                return damaged();
            row.clear();
            for (quint32 i = 0; i < count; ++i) {
                char kind = 0;
                if (!in.byte(&kind))
                    return damaged();
                quint64 bits = 0;
                QString text;
                switch (kind) {
                case value::Null:
                    row << QVariant();
                    break;
                case value::TypedNull: {
                    quint32 id = 0;
                    // A type registered only in the child after the fork would be unknown here,
                    // and counts as damage.
                    if (!in.u32(&id) || !QMetaType(int(id)).isValid())
                        return damaged();
                    row << QVariant(QMetaType(int(id)));
                    break;
                }
                case value::False:
                case value::True:
                    row << QVariant(kind == value::True);
                    break;
                case value::Integer:
                    if (!in.u64(&bits))
                        return damaged();
                    // A short 7 staged by the reader reaches the sink as a qlonglong 7.
                    row << QVariant(qlonglong(bits));
                    break;
                case value::Floating:
                    if (!in.u64(&bits))
                        return damaged();
                    row << QVariant(std::bit_cast<double>(bits));
                    break;
                case value::Text:
                    if (!in.text(&text))
                        return damaged();
                    row << QVariant(text);
                    break;
                case value::Bytes: {
                    QByteArray bytes;
                    if (!in.bytes(&bytes))
                        return damaged();
                    row << QVariant(bytes);
                    break;
                }
                default:
                    return damaged();
                }
            }
            // Bytes left over after the last value mean the row was not written in this format.
            if (!in.atEnd())
                return damaged();
            if (!sink.AddRow(row, error))
                return false;
            break;
        }
        default:
            return damaged();
        }
    }
    // The frames ran out with no end or failure frame, so the reply was cut short.
    return damaged();
}

bool ReadInReadingProcess(const QString& path,
                          const std::function<bool(StagingSink&, QString*)>& read,
                          StagingSink& sink, QString* error)
{
    QByteArray reply;
    // The body runs in the child on copies of everything read has captured. Changes it makes there
    // are lost to the parent; only what goes into the frames comes back.
    const auto body = [&read](int fd) {
        FrameStagingSink frames(fd);
        QString why;
        const bool ok = read(frames, &why);
        return frames.Finish(ok, why);
    };
    // The caller's sink is first touched after this succeeds, so a crash, a timeout or a cancel
    // stages nothing in it.
    if (!RunReadingProcess(path, body, &reply, error, sink.wait))
        return false;
    return ReplayStagingFrames(reply, path, sink, error);
}
