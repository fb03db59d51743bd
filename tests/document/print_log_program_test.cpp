// The print log and the system store through the real label programs. Each run gets a mount
// namespace of its own whose /etc/xdg is a folder of the test, so the system store
// (/etc/xdg/Brennock/Admin.conf) is the test's and the machine's is never touched; the runs that
// must be an ordinary user's run as nobody (65534). Those cases need root (mount namespaces,
// other users) and skip without; the printing cases use the private CUPS scheduler's queue.
#include "platform/admin_store.h"
#include "support/cups_scheduler.h"
#include "support/damaged_print_log.h"
#include "support/full_disk.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

struct RunResult
{
    int exitCode = -1;
    QString err;
};

const char* const kPrograms[] = {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM};

// Whether every folder on the way to path lets others (nobody) pass: the test runs as root, so
// only the bits for others count.
bool othersMayEnter(const QString& path)
{
    QString folder = QFileInfo(path).canonicalFilePath();
    for (;;) {
        struct stat st;
        if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &st) != 0 ||
            !S_ISDIR(st.st_mode) || !(st.st_mode & S_IXOTH))
            return false;
        if (folder == QLatin1String("/"))
            return true;
        folder = QFileInfo(folder).path();
    }
}

// Where the cases' folders go: the temporary folder when nobody can reach into it, else the
// system's own (a private TMPDIR, mode 0700, would shut nobody out of the label and its home).
QString scratchParent()
{
    for (const QString& folder :
         {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")})
        if (othersMayEnter(folder))
            return folder;
    return QDir::tempPath();
}

// A folder for one case: the system store's /etc/xdg, a home for each user, the label.
class Setting
{
public:
    Setting() : m_dir(scratchParent() + QStringLiteral("/print-log-XXXXXX"))
    {
        QFile::setPermissions(m_dir.path(), QFile::Permissions(0x7755));
        QDir().mkpath(etc() + QStringLiteral("/Brennock"));
        // The system store's folders are root's alone, whatever the umask, as the programs ask.
        for (const QString& folder : {etc(), etc() + QStringLiteral("/Brennock")})
            QFile::setPermissions(folder, QFile::Permissions(0x7755));
        label = m_dir.path() + QStringLiteral("/Sample.lab");
        QFile::copy(QStringLiteral(TAVELLE_RESOURCES "/Sample.lab"), label);
        QFile::setPermissions(label, QFile::Permissions(0x6644));
        socket = m_dir.path() + QStringLiteral("/cups.sock");
        testing_support::writeFile(socket, "");
    }
    bool valid() const { return m_dir.isValid(); }
    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QString etc() const { return path(QStringLiteral("etc")); }
    QString systemStore() const { return etc() + QStringLiteral("/Brennock/Admin.conf"); }

    // Runs program with args as uid (0: root) with groups (setpriv's list, for nobody), the
    // system store in place and the scheduler's socket reachable.
    RunResult run(const char* program, const QStringList& args, uid_t uid,
                  const QString& groups = {}, const QString& dataHome = {},
                  int deadlineMs = 120000) const
    {
        const QString home = path(QStringLiteral("home-%1").arg(uid));
        for (const char* sub : {"", "/.config", "/.local/share", "/.cache", "/.runtime"})
            QDir().mkpath(home + QString::fromLatin1(sub));
        QProcess::execute(QStringLiteral("chown"),
                          {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(uid), home});
        QFile::setPermissions(home + QStringLiteral("/.runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                 "BRENNOCK_ADMIN_FILE", "XDG_CONFIG_DIRS"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"),
                   dataHome.isEmpty() ? home + QStringLiteral("/.local/share") : dataHome);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.runtime"));
        env.insert(QStringLiteral("TMPDIR"), home);
        env.insert(QStringLiteral("CUPS_SERVER"), socket);
        QStringList command{QStringLiteral("-m"),
                            QStringLiteral("sh"),
                            QStringLiteral("-c"),
                            QStringLiteral("e=$1; s=$2; t=$3; shift 3; mount --bind \"$e\" "
                                           "/etc/xdg && { [ -z \"$s\" ] || mount --bind \"$s\" "
                                           "\"$t\"; } && exec \"$@\""),
                            QStringLiteral("sh"),
                            etc(),
                            QFileInfo::exists(qEnvironmentVariable("CUPS_SERVER"))
                                ? qEnvironmentVariable("CUPS_SERVER")
                                : QString(),
                            socket};
        if (uid != 0) {
            command << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(uid)
                    << QStringLiteral("--regid=%1").arg(uid)
                    << (groups.isEmpty() ? QStringLiteral("--clear-groups")
                                         : QStringLiteral("--groups=") + groups);
        }
        command << QString::fromLatin1(program) << args;
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("unshare"), command);
        RunResult r;
        if (!p.waitForFinished(deadlineMs)) {
            p.kill();
            p.waitForFinished(5000);
            r.err = QStringLiteral("timed out");
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    QString label;
    QString socket;

private:
    QTemporaryDir m_dir;
};

QString rootSkipReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("not root: no mount namespace and no other user for the run");
    for (const char* tool : {"unshare", "setpriv", "mount"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QString::fromLatin1(tool) + QStringLiteral(" is not installed");
    if (QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("-m"), QStringLiteral("true")}) != 0)
        return QStringLiteral("unshare -m is refused here");
    return {};
}

// The rows of the log at path; -1 when it cannot be read.
int logRows(const QString& path)
{
    int rows = -1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("SELECT COUNT(*) FROM \"PrintLog\"")) && q.next())
            rows = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    return rows;
}

QByteArray loggingStore(const QString& database)
{
    return "[Print Logging]\nmode=dword:00000001\nDatabase=sz:" + database.toUtf8() + "\n";
}

} // namespace

// A system store that says access is on and yields no complete user locks both label programs
// for an ordinary user, as the other damaged states do: one line naming the file and the
// reason, exit 1, nothing printed.
TEST(SystemStore, NoCompleteUserLocksBothLabelPrograms)
{
    const QString skip = rootSkipReason();
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const QByteArray flag = "[Users]\naccess=dword:00000001\n";
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"cut before the first user", flag},
        {"users from User1",
         flag + "[Users/User1]\nname=sz:Ann\npassword=sz:\naccess=dword:00000002\n"},
    };
    for (const auto& c : cases) {
        Setting s;
        ASSERT_TRUE(s.valid());
        testing_support::writeFile(s.systemStore(), c.bytes);
        QFile::setPermissions(s.systemStore(), QFile::Permissions(0x6444));
        for (const char* program : kPrograms) {
            SCOPED_TRACE(std::string(c.what) + ", " + program);
            const RunResult r = s.run(program, {QStringLiteral("/p"), s.label}, kNobody);
            EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("/etc/xdg/Brennock/Admin.conf")))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("no complete user"))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("nobody can log on"))) << r.err.toStdString();
        }
    }
}

class PrintLogProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CUPS_SERVER") ||
            qEnvironmentVariableIsEmpty("TAVELLE_CUPS_CAPTURE"))
            GTEST_SKIP() << "no test scheduler (scripts/cups-test-server start)";
        // A scheduler of the test's own: the sample label's jobs carry the title of other
        // tests' jobs, and the test counts every job its runs sent.
        cups = std::make_unique<testing_support::PrivateCupsScheduler>();
        ASSERT_TRUE(cups->running()) << cups->skipReason();
        cups->exportToProcess();
        queue = cups->value("TAVELLE_CUPS_PRINTER");
        ASSERT_TRUE(setting.valid());
    }
    QStringList printArgs() const { return {QStringLiteral("/pt"), setting.label, queue}; }
    // The jobs in the scheduler's record: a job is there from its start, before the run that
    // sent it ends.
    int jobs() const { return int(cups->jobs().size()); }
    // Whether `count` jobs after the first `before` are captured within a minute.
    bool jobsCaptured(int before, int count) const
    {
        return cups->capturedJobs(before + count).size() >= before + count;
    }

    std::unique_ptr<testing_support::PrivateCupsScheduler> cups;
    Setting setting;
    QString queue;
};

// The log the system store names cannot be written: both programs refuse before the first job,
// naming the log and the reason, with status 1, and nothing reaches the queue.
TEST_F(PrintLogProgram, AnUnwritableSystemLogStopsTheRunBeforeItsFirstJob)
{
    const QString skip = rootSkipReason();
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const struct
    {
        const char* what;
        const char* reason;
    } cases[] = {
        {"a read-only file", "readonly"},
        {"a folder the user cannot write", "ermission denied"},
        {"a full disk", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString what = QString::fromLatin1(c.what);
        std::unique_ptr<testing_support::SmallDisk> disk;
        QString folder = setting.path(QStringLiteral("log-%1").arg(what.size()));
        QDir().mkpath(folder);
        uid_t uid = kNobody;
        if (what == QLatin1String("a full disk")) {
            disk = std::make_unique<testing_support::SmallDisk>(QStringLiteral("256k"));
            if (disk->path().isEmpty()) {
                std::printf("[ SKIPPED ] the full-disk row: %s\n", disk->skipReason());
                continue;
            }
            folder = disk->path();
            uid = 0; // a full disk stops root as well
        }
        const QString log = folder + QStringLiteral("/PrintLog.db");
        testing_support::writeFile(setting.systemStore(), loggingStore(log));
        if (what == QLatin1String("a read-only file")) {
            // Made by root, as an earlier version made it: 0644, one row.
            QFile::setPermissions(folder, QFile::Permissions(0x7777));
            ASSERT_EQ(setting.run(TAVELLE_PROGRAM, printArgs(), 0).exitCode, 0);
            ASSERT_EQ(::chmod(QFile::encodeName(log).constData(), 0644), 0);
        } else if (what == QLatin1String("a full disk")) {
            ASSERT_EQ(setting.run(TAVELLE_PROGRAM, printArgs(), 0).exitCode, 0);
            ASSERT_TRUE(disk->fill());
        }
        const int rowsBefore = logRows(log);
        const int before = jobs();
        for (const char* program : kPrograms) {
            SCOPED_TRACE(program);
            const RunResult r = setting.run(program, printArgs(), uid);
            EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("Nothing was printed: the print log ") + log))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QLatin1String(c.reason))) << r.err.toStdString();
        }
        EXPECT_EQ(jobs(), before);
        EXPECT_EQ(logRows(log), rowsBefore);
    }
}

// A log the user's own settings place (here under a data folder that cannot hold one) keeps
// the print going, with the warning on stderr.
TEST_F(PrintLogProgram, AnUnwritablePerUserLogPrintsWithAWarning)
{
    const QString store = setting.path(QStringLiteral("Admin.conf"));
    testing_support::writeFile(store, "[Print Logging]\nmode=dword:00000001\n");
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        const int before = jobs();
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            e.remove(QString::fromLatin1(name));
        e.insert(QStringLiteral("BRENNOCK_ADMIN_FILE"), store);
        e.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/proc/none"));
        p.setProcessEnvironment(e);
        p.start(QString::fromLatin1(program), printArgs());
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Print log /proc/none/Brennock/PrintLog.db")))
            << err.toStdString();
        EXPECT_TRUE(jobsCaptured(before, 1));
    }
}

// The shared log as the README sets it up: a folder of the label users' group with the
// set-group-ID bit, named by the system store. The first user's program creates the log
// writable by the group, and a second user of the group logs into it too.
TEST_F(PrintLogProgram, TwoUsersOfTheGroupBothLogToTheSharedLog)
{
    const QString skip = rootSkipReason();
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const gid_t group = 65534; // the label users' group of this test
    const QString folder = setting.path(QStringLiteral("labels"));
    QDir().mkpath(folder);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    const QString log = folder + QStringLiteral("/PrintLog.db");
    testing_support::writeFile(setting.systemStore(), loggingStore(log));

    const int before = jobs();
    RunResult r = setting.run(TAVELLE_PROGRAM, printArgs(), 0);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(st.st_gid, group);
    r = setting.run(TAVELLE_PRINT_PROGRAM, printArgs(), kNobody, QString::number(group));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Print log"))) << r.err.toStdString();
    EXPECT_TRUE(jobsCaptured(before, 2));
    EXPECT_EQ(logRows(log), 2);
}

namespace {

// The README's example store with the print log named; `change` applied to its text.
QByteArray readmeStore()
{
    QFile f(QStringLiteral(TAVELLE_RESOURCES "/../README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = f.readAll();
    const qsizetype start =
        text.indexOf("```ini\n", text.indexOf("## Where settings and data live"));
    const qsizetype end = text.indexOf("```", start + 7);
    return start < 0 || end < 0 ? QByteArray() : text.mid(start + 7, end - start - 7);
}

QByteArray sha256(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
               : QByteArray();
}

} // namespace

// One damaged byte in a name under [Users], in its header or in the flag's value locks both
// label programs for an ordinary user: none reads as access off, none as an empty password.
TEST(SystemStore, ADamagedNameUnderUsersLocksBothLabelPrograms)
{
    const QString skip = rootSkipReason();
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const QByteArray intact = readmeStore();
    ASSERT_TRUE(intact.contains("access=dword:00000001\n"));
    const struct
    {
        const char* what;
        QByteArray from, to;
    } cases[] = {
        {"acce2ss=", "access=dword:00000001", "acce2ss=dword:00000001"},
        {"[U%ers]", "[Users]\n", "[U%ers]\n"},
        {"acc;ss=", "access=dword:00000001", "acc;ss=dword:00000001"},
        {"access=dword:0;000001", "access=dword:00000001", "access=dword:0;000001"},
        {";ccess=", "access=dword:00000001", ";ccess=dword:00000001"},
        {"the split password", "password=sz:$", "password=sz:\n"},
    };
    for (const auto& c : cases) {
        Setting s;
        ASSERT_TRUE(s.valid());
        QByteArray bytes = intact;
        const qsizetype at = bytes.indexOf(c.from);
        ASSERT_GE(at, 0) << c.what;
        bytes.replace(at, c.from.size(), c.to);
        testing_support::writeFile(s.systemStore(), bytes);
        QFile::setPermissions(s.systemStore(), QFile::Permissions(0x6444));
        for (const char* program : kPrograms) {
            SCOPED_TRACE(std::string(c.what) + ", " + program);
            const RunResult r =
                s.run(program, {QStringLiteral("/pt"), s.label, QStringLiteral("tavelle-capture")},
                      kNobody);
            EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("/etc/xdg/Brennock/Admin.conf")))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("nobody can log on"))) << r.err.toStdString();
        }
    }
}

// The system store as a remote-login server treats its own files: a folder above it that the
// group may write (as the log's shared folder is) locks both programs for root and for an
// ordinary user, whatever the store says; so does a named pipe in its place, at once and with
// one message (it used to hold every program at start), and so does its absence where such a
// folder would have let a member of the group take it away.
TEST(SystemStore, AStoreOthersCouldChangeOrAPipeLocksBothLabelPrograms)
{
    const QString skip = rootSkipReason();
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const struct
    {
        const char* what;
        const char* reason;
    } cases[] = {
        {"a group-writable folder", "/etc/xdg/Brennock can be changed by users other than root"},
        {"a named pipe", "it is not a file"},
        // Missing where others could have taken it away: its absence is not trusted.
        {"missing from a group-writable folder",
         "it is missing, and /etc/xdg/Brennock can be changed by users other than root"},
        {"its folder missing from a group-writable /etc/xdg",
         "it is missing, and /etc/xdg can be changed by users other than root"},
        // Its folder a link whose target was renamed away: an absence nobody can vouch for.
        {"its folder a dangling link",
         "it is missing, and /etc/xdg/Brennock is a symbolic link to "},
    };
    for (const auto& c : cases) {
        Setting s;
        ASSERT_TRUE(s.valid());
        const QString what = QString::fromLatin1(c.what);
        if (what == QLatin1String("a named pipe")) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(s.systemStore()).constData(), 0644), 0);
        } else if (what == QLatin1String("missing from a group-writable folder")) {
            ASSERT_EQ(
                ::chmod(QFile::encodeName(s.etc() + QStringLiteral("/Brennock")).constData(), 0775),
                0);
        } else if (what == QLatin1String("its folder a dangling link")) {
            ASSERT_TRUE(QDir(s.etc() + QStringLiteral("/Brennock")).removeRecursively());
            ASSERT_TRUE(QFile::link(s.path(QStringLiteral("renamed")),
                                    s.etc() + QStringLiteral("/Brennock")));
        } else if (what == QLatin1String("its folder missing from a group-writable /etc/xdg")) {
            ASSERT_TRUE(QDir(s.etc() + QStringLiteral("/Brennock")).removeRecursively());
            ASSERT_EQ(::chmod(QFile::encodeName(s.etc()).constData(), 0775), 0);
        } else {
            // A store with access off, as an intruder through the folder would write it.
            testing_support::writeFile(s.systemStore(), "[Users]\naccess=dword:00000000\n");
            QFile::setPermissions(s.systemStore(), QFile::Permissions(0x6444));
            ASSERT_EQ(
                ::chmod(QFile::encodeName(s.etc() + QStringLiteral("/Brennock")).constData(), 0775),
                0);
        }
        for (const uid_t uid : {uid_t(0), kNobody}) {
            for (const char* program : kPrograms) {
                SCOPED_TRACE(std::string(c.what) + ", " + program + ", uid " + std::to_string(uid));
                const RunResult r =
                    s.run(program,
                          {QStringLiteral("/pt"), s.label, QStringLiteral("tavelle-capture")}, uid);
                EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
                EXPECT_TRUE(r.err.contains(QLatin1String(c.reason))) << r.err.toStdString();
                const QString once = QStringLiteral("nobody can log on");
                EXPECT_TRUE(r.err.contains(once) && r.err.indexOf(once) == r.err.lastIndexOf(once))
                    << r.err.toStdString();
            }
        }
    }
}

// The log the system store names is never opened through a link: a member of the group who puts
// one in its place in the shared folder gets nothing printed by the next user (root here), and
// the link's target is left as it was; a file that belongs neither to the folder's owner nor to
// its group is refused alike. A user whose data folder holds the log (XDG_DATA_HOME) is refused
// the same: the system store's log binds whatever the environment says.
TEST_F(PrintLogProgram, ALinkOrAStrangersFileAsTheSharedLogIsRefused)
{
    const QString skip = rootSkipReason();
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const gid_t group = 65534;
    const QString data = setting.path(QStringLiteral("data"));
    const QString folder = data + QStringLiteral("/Brennock");
    QDir().mkpath(folder);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    const QString log = folder + QStringLiteral("/PrintLog.db");
    testing_support::writeFile(setting.systemStore(), loggingStore(log));
    // A root-only file elsewhere: an empty one (SQLite would make it a database).
    const QString target = setting.path(QStringLiteral("private.db"));
    testing_support::writeFile(target, "");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);

    // The shared folder named through a link to it: the log is not reached through it.
    const QString linked = data + QStringLiteral("/Linked");
    ASSERT_TRUE(QFile::link(folder, linked));
    const QString throughLink =
        QStringLiteral("the folder %1 on its path is a symbolic link").arg(linked);

    const struct
    {
        const char* what;
        const char* reason;
    } cases[] = {
        {"a link", "it is a symbolic link"},
        {"a stranger's file", "it belongs neither to the owner nor to the group of its folder"},
        {"a linked folder", ""},
    };
    for (const auto& c : cases) {
        QFile::remove(log);
        const QString what = QString::fromLatin1(c.what);
        const bool throughFolder = what == QLatin1String("a linked folder");
        const QString named = throughFolder ? linked + QStringLiteral("/PrintLog.db") : log;
        testing_support::writeFile(setting.systemStore(), loggingStore(named));
        if (what == QLatin1String("a link")) {
            ASSERT_TRUE(QFile::link(target, log));
        } else if (throughFolder) {
            // Nothing: the log would be made in the shared folder through the link.
        } else {
            testing_support::writeFile(log, "");
            ASSERT_EQ(::chown(QFile::encodeName(log).constData(), 1, 1), 0);
        }
        const QByteArray digest = sha256(target);
        const int before = jobs();
        for (const QString& dataHome : {QString(), data}) {
            for (const char* program : kPrograms) {
                SCOPED_TRACE(std::string(c.what) + ", " + program +
                             (dataHome.isEmpty() ? "" : ", XDG_DATA_HOME at the log"));
                const RunResult r = setting.run(program, printArgs(), 0, {}, dataHome);
                EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
                EXPECT_TRUE(
                    r.err.contains(QStringLiteral("Nothing was printed: the print log ") + named +
                                   QStringLiteral(" cannot be written: ") +
                                   (throughFolder ? throughLink : QString::fromLatin1(c.reason))))
                    << r.err.toStdString();
            }
        }
        if (throughFolder) {
            EXPECT_FALSE(QFileInfo::exists(log)); // nothing made through the link
        }
        EXPECT_EQ(jobs(), before);
        EXPECT_EQ(sha256(target), digest);
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("-wal")));
    }
}

// What SQLite would wait on or what a job's row does not meet stops the run before its first
// job, for root too: a named pipe as the log's journal or WAL (put there by a member of the
// group, it used to hold every print for good), a damaged page of the log's table (it used to
// let the print out unlogged), and a trigger or a view in place of its table (an endless query
// in a trigger used to hang every print; a view or a trigger that drops the row let it out
// unlogged). Each run ends within its own deadline, names the reason, and nothing reaches the
// queue.
TEST_F(PrintLogProgram, APipeBesideTheSystemLogOrADamagedTableStopsTheRunBeforeItsFirstJob)
{
    const QString skip = rootSkipReason();
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    constexpr int kRefusedWithinMs = 30000;
    const struct
    {
        const char* what;
        const char* side; // the side file made a named pipe, or null
        const char* reason;
    } cases[] = {
        {"a named pipe as its journal", "-journal", "PrintLog.db-journal is not a file"},
        {"a named pipe as its WAL", "-wal", "PrintLog.db-wal is not a file"},
        {"a damaged page of its table", nullptr, "its table is damaged"},
        // Its table not the log's own: found before the first row, so nothing it holds runs.
        {"a trigger with an endless query", nullptr,
         "the trigger \"endless\" is on its table \"PrintLog\""},
        {"a view with an INSTEAD OF trigger in its place", nullptr,
         "its table \"PrintLog\" is a view"},
    };
    const QString table = QStringLiteral(
        "CREATE TABLE \"%1\" (\"User\" VARCHAR(255), \"Time\" DATETIME, \"Template\" "
        "VARCHAR(255), \"Quantity\" INTEGER, \"Copies\" INTEGER, \"Printer\" VARCHAR(255))");
    const QMap<QString, QStringList> schemas = {
        {QStringLiteral("a trigger with an endless query"),
         {table.arg(QStringLiteral("PrintLog")),
          QStringLiteral("CREATE TRIGGER endless BEFORE INSERT ON PrintLog BEGIN SELECT count(*) "
                         "FROM (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                         "SELECT n FROM r); END")}},
        {QStringLiteral("a view with an INSTEAD OF trigger in its place"),
         {table.arg(QStringLiteral("Hidden")),
          QStringLiteral("CREATE VIEW PrintLog AS SELECT * FROM Hidden"),
          QStringLiteral("CREATE TRIGGER instead INSTEAD OF INSERT ON PrintLog BEGIN SELECT 1; "
                         "END")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = setting.path(QStringLiteral("pipe-log-%1").arg(&c - cases));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString log = folder + QStringLiteral("/PrintLog.db");
        testing_support::writeFile(setting.systemStore(), loggingStore(log));
        if (c.side) {
            // A log that holds rows: SQLite opens a journal beside it to roll it back.
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                            QStringLiteral("piped-log"));
                db.setDatabaseName(log);
                ASSERT_TRUE(db.open());
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE \"PrintLog\" (\"User\" TEXT)")));
                ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO \"PrintLog\" VALUES ('ann')")));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("piped-log"));
            ASSERT_EQ(::mkfifo(QFile::encodeName(log + QLatin1String(c.side)).constData(), 0666),
                      0);
        } else if (schemas.contains(QString::fromLatin1(c.what))) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                            QStringLiteral("foreign-log"));
                db.setDatabaseName(log);
                ASSERT_TRUE(db.open());
                QSqlQuery q(db);
                for (const QString& statement : schemas.value(QString::fromLatin1(c.what)))
                    ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("foreign-log"));
        } else {
            ASSERT_NO_FATAL_FAILURE(testing_support::makeDamagedPrintLog(log));
        }
        const int before = jobs();
        for (const char* program : kPrograms) {
            SCOPED_TRACE(program);
            const RunResult r = setting.run(program, printArgs(), 0, {}, {}, kRefusedWithinMs);
            EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("Nothing was printed: the print log ") + log +
                                       QStringLiteral(" cannot be written: ")))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QLatin1String(c.reason))) << r.err.toStdString();
        }
        EXPECT_EQ(jobs(), before);
    }
}

// A log that takes the check before the first job but refuses the job's own row (here a check
// of the log's table refuses every row of a job that printed something) ends the run once that job
// is sent: both programs say so with the count of what was sent, exit 1, and print nothing more.
TEST_F(PrintLogProgram, ALogThatRefusesAJobsRowEndsTheRunSayingWhatWasSent)
{
    const QString skip = rootSkipReason();
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const QString folder = setting.path(QStringLiteral("refusing-log"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString log = folder + QStringLiteral("/PrintLog.db");
    testing_support::writeFile(setting.systemStore(), loggingStore(log));
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refusing-log"));
        db.setDatabaseName(log);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(
            QStringLiteral("CREATE TABLE \"PrintLog\" (\"User\" VARCHAR(255), \"Time\" DATETIME, "
                           "\"Template\" VARCHAR(255), \"Quantity\" INTEGER, \"Copies\" INTEGER, "
                           "\"Printer\" VARCHAR(255))")));
        // A check, not a trigger: a trigger on the log is damage the check before the first
        // job finds.
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE \"PrintLog\"")));
        ASSERT_TRUE(q.exec(QStringLiteral(
            "CREATE TABLE \"PrintLog\" (\"User\" VARCHAR(255), \"Time\" DATETIME, \"Template\" "
            "VARCHAR(255), \"Quantity\" INTEGER CONSTRAINT \"the row is refused\" CHECK "
            "(\"Quantity\" <= 0), \"Copies\" INTEGER, \"Printer\" VARCHAR(255))")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("refusing-log"));
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        const int before = jobs();
        const RunResult r = setting.run(program, printArgs(), 0);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Printing stopped: the print log ") + log +
                                   QStringLiteral(" cannot take the job's row: ")))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("the row is refused"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("1 label(s) were sent to ") + queue))
            << r.err.toStdString();
        EXPECT_TRUE(jobsCaptured(before, 1));
        EXPECT_EQ(logRows(log), 0);
    }
}
