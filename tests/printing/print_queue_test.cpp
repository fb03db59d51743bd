/*
 * Tests a CPrintQueue against a fake host and a real folder. AddRecord gathers records in memory
 * and opens the job; EndJob picks a job number and writes a .TXT data file and then a .PJD header
 * into the folder that the Spoolix profile names as Location. That setting is shared state, so it
 * is written before a test constructs its queue. Results are checked through fixture files, folder
 * listings, LastError and captured messages. The failure tests check that no header stands without
 * its data and that a job that could not be ended keeps its records.
 */
#include "printing/print_queue.h"

#include "fake_queue_host.h"
#include "platform/admin_store.h"
#include "platform/profile.h"
#include "printing/print_log.h"
#include "qt_printers.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <limits>

using testing_support::fixture;
using testing_support::makeFolder;
using testing_support::writeFile;

namespace {

// Sets the queue folder the way the queue program's settings hold it.
QString setLocation(const QString& folder)
{
    platform::Profile spoolix(platform::Profile::programFile(QStringLiteral("Spoolix")));
    spoolix.writeString(QString(), QStringLiteral("Location"), folder);
    EXPECT_TRUE(spoolix.sync());
    return folder;
}

QString queueFolder()
{
    return setLocation(makeFolder(QStringLiteral("queue")));
}

// A missing file yields a marker holding its own path rather than empty bytes. A comparison with a
// fixture then fails and shows which file was absent, and two missing files do not compare equal
// either, as their paths differ.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing " + path.toUtf8() + ">";
    return f.readAll();
}

// Sorted by name, so callers can compare with a fixed list in which a job's .PJD comes before its
// .TXT.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

class QueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = queueFolder();
        host.fields = {{QStringLiteral("Name"), QString()}, {QStringLiteral("Batch"), QString()}};
    }
    // Writes by position, so host.fields must still hold at least two entries. Tests that clear or
    // replace the fields do not call it.
    void setData(const QString& name, const QString& batch)
    {
        host.fields[0].data = name;
        host.fields[1].data = batch;
    }

    QString folder;
    FakeQueueHost host;
};

// Fails the writing of the header, as a full disk would.
class FailingHeaderQueue : public CPrintQueue
{
public:
    using CPrintQueue::CPrintQueue;
    // Can be switched off between two EndJob calls, so that one queue object first fails and then
    // succeeds with the same records.
    bool failHeader = true;

protected:
    // Data goes through to the base class and is really written, so the data file already exists
    // when the header is refused.
    bool WriteJobFile(QFile& file, const QByteArray& bytes) override
    {
        // The two files are told apart by content: data starts with the Copies column, and
        // everything else counts as the header. A data file written in several pieces would have
        // its later pieces taken for a header.
        const bool header = !bytes.startsWith("Copies");
        if (failHeader && header)
            return false;
        return CPrintQueue::WriteJobFile(file, bytes);
    }
};

} // namespace

TEST_F(QueueTest, JobFilesMatchTheQueueProgramsFormat)
{
    MessageCapture messages;
    CPrintQueue queue(host);
    // A fixed name makes the job name predictable: PC7 and the four-digit number 0001 give
    // PC70001.
    queue.SetComputerName(QStringLiteral("PC7"));
    ASSERT_EQ(queue.Location(), folder);
    setData(QStringLiteral("Say \"hi\""), QStringLiteral("0007"));
    ASSERT_TRUE(queue.AddRecord(2));
    EXPECT_TRUE(queue.JobOpen());
    // Comma, line break and a non-ASCII letter in one value, after the quotes in the first record,
    // cover the characters that need care in a comma-separated file.
    setData(QStringLiteral("a, b\nline \u00e9"), QStringLiteral("0008"));
    ASSERT_TRUE(queue.AddRecord(3));
    ASSERT_TRUE(queue.EndJob());

    EXPECT_FALSE(queue.JobOpen());
    EXPECT_EQ(queue.Total(), 5);
    // The job name is the full path without an extension; each of the two files adds its own.
    EXPECT_EQ(queue.JobName(), folder + "/PC70001");
    EXPECT_EQ(filesIn(folder), QStringList({"PC70001.PJD", "PC70001.TXT"}));
    EXPECT_EQ(readAll(folder + "/PC70001.PJD"), readAll(fixture("printing/basic.PJD")));
    EXPECT_EQ(readAll(folder + "/PC70001.TXT"), readAll(fixture("printing/basic.TXT")));
    EXPECT_TRUE(messages.empty());
}

// The header's last line is the sum of the records' copies, however large.
TEST_F(QueueTest, TheTotalIsTheSumOfAllCopies)
{
    CPrintQueue queue(host);
    queue.SetComputerName(QStringLiteral("PC7"));
    ASSERT_TRUE(queue.AddRecord(std::numeric_limits<int>::max()));
    ASSERT_TRUE(queue.AddRecord(2));
    ASSERT_TRUE(queue.EndJob());
    // 2147483647 + 2 = 2147483649 does not fit a 32-bit int, so the sum needs a wider type.
    // Matching from the preceding line break proves that this is the whole last line and that no
    // break follows it.
    EXPECT_TRUE(readAll(folder + "/PC70001.PJD").endsWith("\r\n2147483649"));
}

TEST_F(QueueTest, LabelWithoutVariableElementsWritesOnlyCopies)
{
    host.fields.clear();
    CPrintQueue queue(host);
    queue.SetComputerName(QStringLiteral("PC7"));
    ASSERT_TRUE(queue.AddRecord(1));
    ASSERT_TRUE(queue.AddRecord(4));
    ASSERT_TRUE(queue.EndJob());
    EXPECT_EQ(readAll(folder + "/PC70001.TXT"), readAll(fixture("printing/nofields.TXT")));
}

TEST_F(QueueTest, LineBreaksAndCommasInNamesCannotBreakTheFiles)
{
    // The line break is tried in its three forms, CR LF, LF alone and CR alone, each in a
    // different host value. The field names add a comma, quotes and a break.
    host.labelPath = QStringLiteral("/labels/a.lab");
    host.user = QStringLiteral("Anna\r\nSmith");
    host.printer = QStringLiteral("Printer\n1");
    host.bin = QStringLiteral("Tray\r2");
    host.stock = QStringLiteral("Stock A");
    host.fields = {{QStringLiteral("Odd,Name"), QStringLiteral("1")},
                   {QStringLiteral("Say \"X\""), QStringLiteral("2")},
                   {QStringLiteral("Two\nLines"), QStringLiteral("3")}};
    CPrintQueue queue(host);
    queue.SetComputerName(QStringLiteral("PC7"));
    ASSERT_TRUE(queue.AddRecord(1));
    ASSERT_TRUE(queue.EndJob());
    EXPECT_EQ(readAll(folder + "/PC70001.PJD"), readAll(fixture("printing/sanitised.PJD")));
    EXPECT_EQ(readAll(folder + "/PC70001.TXT"), readAll(fixture("printing/sanitised.TXT")));
}

TEST_F(QueueTest, JobNameTakesTheFirstFreeNumberAndOneSeparator)
{
    // Either file of a pair takes its number, even when empty: 1 is held by a header alone and 2
    // by data alone. Number 4 is taken too, so the answer 3 shows that the gap is used rather than
    // the number after the highest.
    writeFile(folder + "/PC70001.PJD", "");
    writeFile(folder + "/PC70002.TXT", "");
    writeFile(folder + "/PC70004.PJD", "");
    writeFile(folder + "/PC800003.PJD", ""); // another computer's job
    // With a trailing slash in the setting, the job name must still have just one separator before
    // PC70003.
    setLocation(folder + "/");
    CPrintQueue queue(host);
    queue.SetComputerName(QStringLiteral("PC7"));
    ASSERT_TRUE(queue.AddRecord(1));
    ASSERT_TRUE(queue.EndJob());
    EXPECT_EQ(queue.JobName(), folder + "/PC70003");
    EXPECT_TRUE(QFileInfo::exists(folder + "/PC70003.PJD"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/PC70003.TXT"));
}

TEST_F(QueueTest, ComputerNameIsCutToFifteenCharacters)
{
    CPrintQueue queue(host);
    // Twenty characters, of which the first fifteen end exactly after PRINT.
    queue.SetComputerName(QStringLiteral("WAREHOUSE-PRINT-ROOM"));
    EXPECT_EQ(queue.ComputerName(), QStringLiteral("WAREHOUSE-PRINT"));
    ASSERT_TRUE(queue.AddRecord(1));
    ASSERT_TRUE(queue.EndJob());
    EXPECT_EQ(queue.JobName(), folder + "/WAREHOUSE-PRINT0001");
    const QList<QByteArray> lines = readAll(folder + "/WAREHOUSE-PRINT0001.PJD").split('\n');
    // Header lines are separated by CR LF, so splitting at LF leaves a CR on each line but the
    // last. The size is asserted first because lines[2] would be out of range in a shorter file.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[2], "WAREHOUSE-PRINT\r");
}

TEST_F(QueueTest, NoFreeNumberLeavesTheJobOpenAndWritesNothing)
{
    // Takes every four-digit number from 0001 to 9999 with a header file alone. Each file closes
    // at the end of its pass, so open handles do not pile up.
    for (int n = 1; n <= 9999; ++n) {
        QFile f(folder + QStringLiteral("/PC7%1.PJD").arg(n, 4, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    MessageCapture messages;
    CPrintQueue queue(host);
    queue.SetComputerName(QStringLiteral("PC7"));
    ASSERT_TRUE(queue.AddRecord(1));
    EXPECT_FALSE(queue.EndJob());
    // Running out of numbers is told only through LastError; the queue shows no message itself,
    // and the record stays for another attempt.
    EXPECT_EQ(queue.LastError(), CPrintQueue::Error::NoJobNumber);
    EXPECT_TRUE(queue.JobOpen());
    EXPECT_EQ(queue.Records().size(), 1);
    EXPECT_EQ(filesIn(folder).size(), 9999);
    EXPECT_TRUE(messages.empty());
}

TEST_F(QueueTest, RefusedRecords)
{
    struct Case
    {
        const char* what;
        QString location;
        QString labelPath;
        bool modified;
        CPrintQueue::Error error;
        bool reported; // by the queue; the others are the caller's to report
    };
    const Case cases[] = {
        {"no queue folder", QString(), "/labels/a.lab", false, CPrintQueue::Error::NoLocation,
         false},
        {"unsaved changes", folder, "/labels/a.lab", true, CPrintQueue::Error::UnsavedLabel, false},
        {"never saved", folder, QString(), false, CPrintQueue::Error::UnsavedLabel, false},
        {"line break in path", folder, "/labels/a\n.lab", false, CPrintQueue::Error::BadLabelPath,
         true},
        {"path outside the code page", folder, "/labels/\u4e2d.lab", false,
         CPrintQueue::Error::BadLabelPath, true},
    };
    for (const Case& c : cases) {
        // Capture and queue are made anew for each case, so neither the message count nor
        // LastError carries over from the case before.
        MessageCapture messages;
        // Set again in each pass, because the first case leaves the setting without a folder.
        setLocation(c.location);
        host.labelPath = c.labelPath;
        host.modified = c.modified;
        CPrintQueue queue(host);
        EXPECT_FALSE(queue.AddRecord(1)) << c.what;
        EXPECT_EQ(queue.LastError(), c.error) << c.what;
        EXPECT_FALSE(queue.JobOpen()) << c.what;
        EXPECT_EQ(messages.messages.size(), c.reported ? 1 : 0) << c.what;
    }
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST_F(QueueTest, ChangesMadeAfterTheRecordsAreRefusedAtTheEnd)
{
    CPrintQueue queue(host);
    queue.SetComputerName(QStringLiteral("PC7"));
    ASSERT_TRUE(queue.AddRecord(1));
    // The label was unmodified when the record was accepted, so the refusal below proves that
    // EndJob checks the label again before it writes.
    host.modified = true;
    EXPECT_FALSE(queue.EndJob());
    EXPECT_EQ(queue.LastError(), CPrintQueue::Error::UnsavedLabel);
    EXPECT_TRUE(queue.JobOpen());
    EXPECT_TRUE(filesIn(folder).isEmpty());
    host.modified = false; // saved
    EXPECT_TRUE(queue.EndJob());
}

TEST_F(QueueTest, LocationIsAStringValueOnly)
{
    platform::Profile spoolix(platform::Profile::programFile(QStringLiteral("Spoolix")));
    // Replaces the string that SetUp stored under the same name. The number must read as no
    // location, not as a folder called 7.
    spoolix.writeDword(QString(), QStringLiteral("Location"), 7);
    ASSERT_TRUE(spoolix.sync());
    CPrintQueue queue(host);
    EXPECT_TRUE(queue.Location().isEmpty());
}

TEST_F(QueueTest, WithoutAQueueJobTheEndGoesToThePrinter)
{
    CPrintQueue queue(host);
    // No record was added, so EndJob passes the call to the host and returns the host's result.
    // The false result here is therefore the printer's answer, not a queue error.
    host.printerEndResult = false;
    EXPECT_FALSE(queue.EndJob());
    EXPECT_EQ(host.printerJobsEnded, 1);
}

TEST_F(QueueTest, MissingFolderIsReportedAndTheJobStaysOpen)
{
    setLocation(folder + "/gone");
    MessageCapture messages;
    CPrintQueue queue(host);
    queue.SetComputerName(QStringLiteral("PC7"));
    // AddRecord succeeds although the folder does not exist; the failure first shows when EndJob
    // has to create the files.
    ASSERT_TRUE(queue.AddRecord(1));
    EXPECT_FALSE(queue.EndJob());
    EXPECT_EQ(queue.LastError(), CPrintQueue::Error::FileError);
    EXPECT_EQ(messages.messages.size(), 1);
    // value(0) gives a default message if none was captured, so the check fails instead of reading
    // past the end.
    EXPECT_TRUE(messages.messages.value(0).text.contains(QLatin1String("PC70001")));
    EXPECT_TRUE(queue.JobOpen());
}

TEST_F(QueueTest, AFailedHeaderRemovesTheDataFile)
{
    MessageCapture messages;
    FailingHeaderQueue queue(host);
    queue.SetComputerName(QStringLiteral("PC7"));
    ASSERT_TRUE(queue.AddRecord(2));
    EXPECT_FALSE(queue.EndJob());
    EXPECT_EQ(queue.LastError(), CPrintQueue::Error::FileError);
    EXPECT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_TRUE(queue.JobOpen());

    // Ended again, the kept records make the job.
    queue.failHeader = false;
    ASSERT_TRUE(queue.EndJob());
    // The number is 0001 again because the failed attempt removed its data file. The total of 2
    // below shows that the retry does not count the record twice.
    EXPECT_EQ(filesIn(folder), QStringList({"PC70001.PJD", "PC70001.TXT"}));
    EXPECT_TRUE(readAll(folder + "/PC70001.PJD").endsWith("\r\n2"));
}

TEST_F(QueueTest, ACrashBetweenDataAndHeaderLeavesNoHeader)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral(PRINTING_TEST_HELPER), {QStringLiteral("queue-crash")});
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitCode(), 42); // died where it was meant to
    // This loop would also pass on an empty folder; the name PC70002 expected below is what shows
    // that the child left a data file behind.
    for (const QString& name : filesIn(folder))
        EXPECT_FALSE(name.endsWith(QLatin1String(".PJD"))) << name.toStdString();

    // The orphan keeps its number; the next job takes another one, whole.
    CPrintQueue queue(host);
    queue.SetComputerName(QStringLiteral("PC7"));
    ASSERT_TRUE(queue.AddRecord(1));
    ASSERT_TRUE(queue.EndJob());
    EXPECT_EQ(queue.JobName(), folder + "/PC70002");
    EXPECT_TRUE(QFileInfo::exists(folder + "/PC70002.PJD"));
}

// A queue job's row names the label as the printer's rows do: its title, else its file's name.
TEST_F(QueueTest, QueueJobsAreLoggedWithTheirRecordCount)
{
    platform::AdminStore store;
    store.setPrintLogMode(1);
    const QString db = makeFolder(QStringLiteral("log")) + "/PrintLog.db";
    store.setPrintLogDatabase(db);
    // Mode and database path must be saved before ReadSettings runs, since each log below takes
    // its settings from the store.
    ASSERT_TRUE(store.sync());
    const QString titled = host.title;
    for (const QString& title : {titled, QString()}) {
        host.title = title;
        CPrintLog log;
        log.ReadSettings();
        CPrintQueue queue(host, &log);
        queue.SetComputerName(QStringLiteral("PC7"));
        ASSERT_TRUE(queue.AddRecord(2));
        ASSERT_TRUE(queue.AddRecord(3));
        ASSERT_TRUE(queue.EndJob());
    }
    host.title = titled;
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "queue-reader");
        reader.setDatabaseName(db);
        ASSERT_TRUE(reader.open());
        QSqlQuery q(reader);
        ASSERT_TRUE(q.exec(
            QStringLiteral("SELECT User, Template, Quantity, Copies, Printer FROM PrintLog")));
        // One row per job, the titled one first. Records of 2 and 3 copies give 2 in both Quantity
        // and Copies, not the sum of 5.
        for (const QString& named : {titled, QStringLiteral("Shelf \u00e9dge.lab")}) {
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), host.user);
            EXPECT_EQ(q.value(1).toString(), named);
            EXPECT_EQ(q.value(2).toInt(), 2);
            EXPECT_EQ(q.value(3).toInt(), 2);
            EXPECT_EQ(q.value(4).toString(), QStringLiteral("Queue"));
        }
        EXPECT_FALSE(q.next());
    }
    // The block above has ended, so the query and the connection object are gone; Qt warns when a
    // connection is removed while still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("queue-reader"));
}

// A queue job whose log settings cannot be read is refused with the reason: nothing is queued
// unlogged.
TEST_F(QueueTest, AJobThatCannotBeLoggedIsNotQueued)
{
    const QString store = platform::Profile::adminFile();
    // The third line is neither a section nor a setting, so reading fails there, although the mode
    // line before it is well formed.
    writeFile(store, "[Print Logging]\nmode=dword:00000000\nthis is no setting\n");
    CPrintLog log;
    log.ReadSettings();
    // The file is gone before AddRecord runs, so the error reported there, with path and line,
    // must come from what ReadSettings found earlier.
    QFile::remove(store);
    MessageCapture messages;
    CPrintQueue queue(host, &log);
    queue.SetComputerName(QStringLiteral("PC7"));
    // The refusal comes with the first record, not at EndJob, so no job is opened that could never
    // be logged.
    EXPECT_FALSE(queue.AddRecord(2));
    EXPECT_EQ(queue.LastError(), CPrintQueue::Error::FileError);
    EXPECT_FALSE(queue.JobOpen());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.contains(store))
        << messages.messages[0].text.toStdString();
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("line 3")));
    EXPECT_TRUE(filesIn(folder).isEmpty());
}
