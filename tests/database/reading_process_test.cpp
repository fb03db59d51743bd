// The reading process: what a reader stages comes back whole; a damaged file
// on which pxlib or libmdb would overrun or crash, a reader that takes too
// much memory and a malformed reply are errors of the reading, never of the
// program.
#include "database/access_source.h"
#include "database/connection_source.h"
#include "database/paradox_source.h"
#include "database/reading_process.h"
#include "database/statement_limit.h"
#include "database/statement_wait.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using testing_support::fixture;

namespace {

struct Table
{
    QString name;
    QVector<StagedColumn> columns;
    QVector<QVariantList> rows;
};

class KeepingSink : public StagingSink
{
public:
    using StagingSink::BeginTable;
    bool BeginTable(const QString& name, const QVector<StagedColumn>& columns, QString*) override
    {
        tables.push_back({name, columns, {}});
        return true;
    }
    bool AddRow(const QVariantList& values, QString*) override
    {
        tables.back().rows.push_back(values);
        return true;
    }
    std::vector<Table> tables;
};

QByteArray le32(quint32 v)
{
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(bytes, 4);
}

QByteArray frame(char tag, const QByteArray& payload)
{
    return QByteArray(1, tag) + le32(quint32(payload.size())) + payload;
}

QByteArray text(const QByteArray& utf8)
{
    return le32(quint32(utf8.size())) + utf8;
}

} // namespace

TEST(ReadingProcess, WhatTheChildStagesComesBackWhole)
{
    KeepingSink sink;
    QString error;
    const auto read = [](StagingSink& out, QString* why) {
        return out.BeginTable(QStringLiteral("T\u00e4ble"),
                              QVector<StagedColumn>{{QStringLiteral("A"), QStringLiteral("Long")},
                                                    {QStringLiteral("B"), QString()}},
                              why) &&
               out.AddRow({QVariant(qlonglong(-5)), QVariant(true)}, why) &&
               out.AddRow({QVariant(2.5), QVariant(QStringLiteral("x\ny"))}, why) &&
               out.AddRow({QVariant(), QVariant(false)}, why);
    };
    ASSERT_TRUE(ReadInReadingProcess(QStringLiteral("t"), read, sink, &error))
        << error.toStdString();
    ASSERT_EQ(sink.tables.size(), 1u);
    const Table& t = sink.tables.front();
    EXPECT_EQ(t.name, QStringLiteral("T\u00e4ble"));
    EXPECT_EQ(t.columns, (QVector<StagedColumn>{{"A", "Long"}, {"B", ""}}));
    ASSERT_EQ(t.rows.size(), 3);
    EXPECT_EQ(t.rows[0], (QVariantList{qlonglong(-5), true}));
    EXPECT_EQ(t.rows[1], (QVariantList{2.5, QStringLiteral("x\ny")}));
    EXPECT_TRUE(t.rows[2][0].isNull());
    EXPECT_EQ(t.rows[2][1], QVariant(false));
}

TEST(ReadingProcess, TheReadersFailureAndTheChildsCrashAreErrors)
{
    KeepingSink sink;
    QString error;
    EXPECT_FALSE(ReadInReadingProcess(
        QStringLiteral("t"),
        [](StagingSink&, QString* why) {
            *why = QStringLiteral("the reader's own words");
            return false;
        },
        sink, &error));
    EXPECT_EQ(error, QStringLiteral("the reader's own words"));
    EXPECT_FALSE(ReadInReadingProcess(
        QStringLiteral("crash.db"),
        [](StagingSink&, QString*) -> bool {
            volatile int* nowhere = nullptr;
            return *nowhere != 0;
        },
        sink, &error));
    EXPECT_EQ(error, QStringLiteral("crash.db is damaged: reading it failed."));
}

// A window's Cancel while the child waits for ever: the reading fails as
// cancelled, and the child is killed and reaped.
TEST(ReadingProcess, CancelEndsAChildThatNeverReplies)
{
    // Cancels once the child said it runs: its process id is the reply.
    class CancelOnceRunning : public StatementWait
    {
    public:
        explicit CancelOnceRunning(const QByteArray& reply) : m_reply(reply) {}
        bool Waiting() override
        {
            m_cancelled = m_reply.size() >= qsizetype(sizeof(pid_t));
            return !m_cancelled;
        }
        void Done() override { ++done; }
        bool Cancelled() const override { return m_cancelled; }
        int done = 0;

    private:
        const QByteArray& m_reply;
        bool m_cancelled = false;
    };
    QByteArray reply;
    CancelOnceRunning wait(reply);
    QString error;
    const auto body = [](int fd) {
        const pid_t self = ::getpid();
        if (::write(fd, &self, sizeof self) != ssize_t(sizeof self))
            return 1;
        for (;;)
            ::pause();
    };
    EXPECT_FALSE(RunReadingProcess(QStringLiteral("t"), body, &reply, &error, &wait));
    EXPECT_EQ(error.toStdString(), StatementCancelledText().toStdString());
    EXPECT_TRUE(wait.Cancelled());
    EXPECT_EQ(wait.done, 1);
    ASSERT_EQ(reply.size(), qsizetype(sizeof(pid_t)));
    pid_t child = 0;
    std::memcpy(&child, reply.constData(), sizeof child);
    EXPECT_EQ(::kill(child, 0), -1) << "the child still runs or was not reaped";
    EXPECT_EQ(errno, ESRCH);
}

TEST(ReadingProcess, TheChildsMemoryIsBounded)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the bound";
#endif
    KeepingSink sink;
    QString error;
    EXPECT_FALSE(ReadInReadingProcess(
        QStringLiteral("big.db"),
        [](StagingSink&, QString*) {
            // Three gigabytes, touched: the bound stops it long before.
            std::vector<char> huge(size_t(3) << 30, 1);
            return huge.back() == 1;
        },
        sink, &error));
    EXPECT_EQ(error, QStringLiteral("big.db could not be read: it needs more than %1 MiB.")
                         .arg(ReadingMemoryBytes() >> 20));
}

TEST(ReadingProcess, AnExceptionEndsTheChildAndIsDamaged)
{
    // A child that let the exception out would unwind into this test's
    // frames, a copy of the program running on: it leaves a mark and ends.
    QTemporaryDir dir;
    const QByteArray mark = QFile::encodeName(dir.filePath(QStringLiteral("child-ran-on")));
    KeepingSink sink;
    QString error;
    bool read = true;
    try {
        read = ReadInReadingProcess(
            QStringLiteral("odd.db"),
            [](StagingSink&, QString*) -> bool { throw std::runtime_error("unreadable"); }, sink,
            &error);
    } catch (const std::runtime_error&) {
        ::close(::open(mark.constData(), O_CREAT | O_WRONLY, 0600));
        ::_exit(3);
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(error, QStringLiteral("odd.db is damaged: reading it failed."));
    EXPECT_FALSE(QFile::exists(QFile::decodeName(mark)));
}

TEST(ReadingProcess, AMalformedReplyIsDamaged)
{
    const QByteArray table = frame('B', text("T") + le32(1) + text("A") + text("Long"));
    const QByteArray row = frame('R', le32(1) + QByteArray(1, 'n'));
    const QByteArray end = frame('E', QByteArray());
    const struct
    {
        const char* what;
        QByteArray reply;
    } cases[] = {
        {"nothing", QByteArray()},
        {"no end", table + row},
        {"a row outside a table", row + end},
        {"a row of another width", table + frame('R', le32(2) + "nn") + end},
        {"an unknown value", table + frame('R', le32(1) + "q") + end},
        {"a frame beyond the bytes", table + QByteArray(1, 'R') + le32(100) + end},
        {"bytes after the end", table + end + "x"},
        {"an unknown tag", frame('Z', QByteArray()) + end},
        {"more columns than bytes", frame('B', text("T") + le32(1000)) + end},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeepingSink sink;
        QString error;
        EXPECT_FALSE(ReplayStagingFrames(c.reply, QStringLiteral("t.db"), sink, &error));
        EXPECT_EQ(error, QStringLiteral("t.db is damaged."));
    }
    KeepingSink sink;
    QString error;
    EXPECT_TRUE(ReplayStagingFrames(table + row + end, QStringLiteral("t.db"), sink, &error));
}

// pxlib copies a field's length from the file into a value of the field's
// type: a long field declared 64 bytes long would overrun it.
TEST(ReadingProcess, AParadoxFieldLongerThanItsTypeIsRefusedBeforeAnyCopy)
{
    const QString path = fixture(QStringLiteral("file_sources/long_field.db"));
    KeepingSink sink;
    QString error;
    EXPECT_FALSE(ReadParadoxTable(path, QStringLiteral("long_field"), sink, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("a field's length does not fit its type")))
        << error.toStdString();
    EXPECT_TRUE(sink.tables.empty());

    ConnectionSource source;
    source.file = path;
    source.table = QStringLiteral("long_field");
    ParadoxSourceReader reader;
    error.clear();
    EXPECT_FALSE(reader.Read(source, sink, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("long_field.db is damaged"))) << error.toStdString();
}

// Files found by fuzzing: a table definition (the user table's, the
// catalog's) points the usage map at a row its page does not have, and
// libmdb's row fetching reads through the null map it keeps for that. The
// reader refuses the file before any row is fetched, in its own process
// too.
TEST(ReadingProcess, AnAccessTableWithoutItsPageMapIsRefusedBeforeRowsAreFetched)
{
    const struct
    {
        const char* file;
        const char* said;
    } cases[] = {
        {"libmdb_crash.mdb", " is damaged: the table Stock has no map of its pages."},
        {"libmdb_catalog_crash.mdb", " is damaged: its catalog has no map of its pages."},
    };
    AccessSourceReader reader;
    ConnectionSource source;
    QString error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = fixture(QStringLiteral("file_sources/") + QLatin1String(c.file));
        KeepingSink sink;
        EXPECT_FALSE(ReadAccessDatabase(path, sink, &error));
        EXPECT_EQ(error, path + QLatin1String(c.said));
        EXPECT_TRUE(sink.tables.empty());

        source.file = path;
        error.clear();
        EXPECT_FALSE(reader.Read(source, sink, &error));
        EXPECT_TRUE(error.endsWith(QLatin1String(c.said))) << error.toStdString();
    }

    // The intact file reads as before, through the same process.
    source.file = fixture(QStringLiteral("file_sources/stock.mdb"));
    KeepingSink good;
    ASSERT_TRUE(reader.Read(source, good, &error)) << error.toStdString();
    EXPECT_FALSE(good.tables.empty());
}
