/*
 * Runs UpdateLockedFile on files in temporary folders and checks what it leaves behind when it
 * succeeds and when it fails. An update takes the lock file next to the store, hands the current
 * content to a callback and then does what the returned StoreChange says. The failing tests read
 * the stage in StoreUpdateError to tell a lock that was not taken from a refused merge or a failed
 * write.
 */
#include "platform/atomic_file.h"
#include "platform/locked_store.h"

#include "support/deadline.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

using platform::StoreChange;
using platform::StoreLock;
using platform::StoreUpdateError;
using platform::UpdateLockedFile;

namespace {

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened reads as a marker text, so it cannot be mistaken for an empty
    // one in a comparison.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Adds a line to the file under the lock.
bool appendLine(const QString& path, const QByteArray& line, StoreUpdateError* error = nullptr)
{
    return UpdateLockedFile(
        path, 5000,
        [&](const std::optional<QByteArray>& current) {
            // Built on the content read under the lock, so a line another writer added just before
            // is kept. A store that does not exist yet counts as empty.
            return StoreChange::write(current.value_or(QByteArray()) + line + '\n');
        },
        error);
}

} // namespace

TEST(LockedStore, TwoWritersAtOnceLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Store.dat");
    constexpr int kEach = 25;
    auto writer = [&](char who) {
        for (int i = 0; i < kEach; ++i)
            EXPECT_TRUE(appendLine(path, QByteArray(1, who) + QByteArray::number(i)));
    };
    {
        const testing_support::Deadline deadline("two writers taking turns under the lock",
                                                 std::chrono::seconds(60));
        std::thread first(writer, 'a');
        std::thread second(writer, 'b');
        first.join();
        second.join();
    }
    const QList<QByteArray> lines = readAll(path).split('\n');
    // 25 lines from each of two writers, each ended by a newline, split into 50 lines and an empty
    // piece after the last: 51.
    EXPECT_EQ(lines.size(), 2 * kEach + 1); // the last line ends the file
    for (char who : {'a', 'b'})
        for (int i = 0; i < kEach; ++i)
            EXPECT_TRUE(lines.contains(QByteArray(1, who) + QByteArray::number(i)));
    // The lock file goes with the lock.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".lock")));
}

TEST(LockedStore, AHeldLockIsWaitedForThenNamedInUse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Store.dat");
    StoreLock held(path + QStringLiteral(".lock"));
    // Held by the test for the whole call below, which gives up after its 50 ms.
    ASSERT_TRUE(held.Acquire(0));
    StoreUpdateError error;
    EXPECT_FALSE(UpdateLockedFile(
        path, 50, [](const std::optional<QByteArray>&) { return StoreChange::write("x"); },
        &error));
    EXPECT_EQ(error.stage, StoreUpdateError::Lock);
    EXPECT_EQ(error.lockFailure, StoreLock::Failure::InUse);
    EXPECT_EQ(error.reason, QStringLiteral("The file is in use by another program."));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(LockedStore, ALockThatCannotBeCreatedGivesTheSystemsReason)
{
    QTemporaryDir dir;
    // The folder "gone" is not made, so creating the lock file fails with ENOENT.
    const QString path = dir.filePath("gone/Store.dat");
    StoreUpdateError error;
    // Must stay false: the callback may not run without the lock.
    bool merged = false;
    EXPECT_FALSE(UpdateLockedFile(
        path, 0,
        [&](const std::optional<QByteArray>&) {
            merged = true;
            return StoreChange::write("x");
        },
        &error));
    EXPECT_FALSE(merged);
    EXPECT_EQ(error.stage, StoreUpdateError::Lock);
    EXPECT_EQ(error.lockFailure, StoreLock::Failure::CannotCreate);
    EXPECT_EQ(error.reason, QStringLiteral("The lock file %1.lock cannot be created: %2.")
                                .arg(path, QString::fromLocal8Bit(std::strerror(ENOENT))));
}

TEST(LockedStore, AFailedWriteOrADamagedFileLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Store.dat");
    ASSERT_TRUE(appendLine(path, "old"));

    // The hook returns false for the rename alone, so the new content does not take the old file's
    // place.
    platform::AtomicFile::SetFailureHookForTesting(
        [](const char* step, int) { return std::string(step) != "rename"; });
    StoreUpdateError error;
    EXPECT_FALSE(appendLine(path, "new", &error));
    // The hook is set for the whole class, so it is cleared before the next update.
    platform::AtomicFile::SetFailureHookForTesting({});
    EXPECT_EQ(error.stage, StoreUpdateError::Write);
    EXPECT_FALSE(error.reason.isEmpty());
    EXPECT_EQ(readAll(path), QByteArray("old\n"));

    EXPECT_FALSE(UpdateLockedFile(
        path, 0,
        [](const std::optional<QByteArray>&) { return StoreChange::fail(QStringLiteral("bad")); },
        &error));
    EXPECT_EQ(error.stage, StoreUpdateError::Merge);
    EXPECT_EQ(error.reason, QStringLiteral("bad"));
    EXPECT_EQ(readAll(path), QByteArray("old\n"));
    // Neither a temporary file nor the lock file may stay behind; QDir::Hidden brings dot files
    // into the list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Store.dat"});

    // Nothing left in the store: the file goes.
    EXPECT_TRUE(UpdateLockedFile(
        path, 0, [](const std::optional<QByteArray>&) { return StoreChange::remove(); }));
    EXPECT_FALSE(QFileInfo::exists(path));
}
