/*
 * Checks how an AdminStore reads and writes the access flag, the users and the print logging
 * settings, and when it locks everybody out. Most tests delete the file at the shared path, write
 * it through a Profile, a store or as raw bytes, and read it back with a new AdminStore, so that
 * the values come from the file and not from memory. Writers call sync before the reader is made.
 * The last two tests build folder trees with chosen owners, modes and links, and check whether a
 * system store or the user's own store is in charge.
 */
#include "platform/admin_store.h"

#include "platform/profile.h"
#include "platform/root_only.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using platform::AdminStore;
using platform::AdminUser;
using platform::Profile;

namespace {

// Deletes the file and returns its path. Tests share this one path, so they must not run at the
// same time on it. A folder at the path is not removed; the test that makes one clears it itself.
QString freshAdminFile()
{
    const QString path = Profile::adminFile();
    QFile::remove(path);
    return path;
}

// A file that cannot be opened gives the same empty result as an empty one, so a check that some
// text is absent needs another that something is present.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts the password in the field as it is, without hashing it, unlike setPassword. That lets a
// test hand setUsers a password in plain form.
AdminUser user(const QString& name, const QString& password, int access)
{
    AdminUser u;
    u.name = name;
    u.password = password;
    u.access = access;
    return u;
}

} // namespace

TEST(AdminStore, LivesWhereTheEnvironmentSays)
{
    // The variable has to be set before the tests run; the other tests then write to that file.
    EXPECT_EQ(AdminStore().path(), QString::fromLocal8Bit(qgetenv("BRENNOCK_ADMIN_FILE")));
}

TEST(AdminStore, EmptyStoreReadsTheDefaults)
{
    freshAdminFile();
    AdminStore store;
    // With no file there is nothing to read, so these are the built-in values: access control off,
    // and a print log duration of 7.
    EXPECT_EQ(store.accessFlag(), 0);
    EXPECT_TRUE(store.users().isEmpty());
    EXPECT_EQ(store.printLogMode(), 0);
    EXPECT_EQ(store.printLogDuration(), 7);
    EXPECT_TRUE(store.printLogColumns().isEmpty());
    EXPECT_EQ(store.printLogDatabase(),
              testing_support::homeFolder() + QStringLiteral("/.local/share/Brennock/PrintLog.db"));
}

// User0 and User1 are complete, User2 is absent and User3 has a name. Reading stops at the missing
// number, so two users come back and User3 is not reached.
TEST(AdminStore, UserKeysAreReadUpToTheFirstGap)
{
    const QString path = freshAdminFile();
    {
        // The block ends the Profile before a store opens the same file, and sync has written the
        // values by then.
        Profile p(path);
        p.writeDword(QStringLiteral("Users"), QStringLiteral("access"), 1);
        p.writeString(QStringLiteral("Users/User0"), QStringLiteral("name"),
                      QStringLiteral("Manager"));
        p.writeString(QStringLiteral("Users/User0"), QStringLiteral("password"), QString());
        p.writeDword(QStringLiteral("Users/User0"), QStringLiteral("access"), 0);
        p.writeString(QStringLiteral("Users/User1"), QStringLiteral("name"), QStringLiteral("Ann"));
        p.writeString(QStringLiteral("Users/User1"), QStringLiteral("password"), QString());
        p.writeDword(QStringLiteral("Users/User1"), QStringLiteral("access"), 1);
        p.writeString(QStringLiteral("Users/User3"), QStringLiteral("name"),
                      QStringLiteral("Lost"));
        ASSERT_TRUE(p.sync());
    }
    AdminStore store;
    EXPECT_EQ(store.accessFlag(), 1);
    const QList<AdminUser> users = store.users();
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].name, QStringLiteral("Manager"));
    EXPECT_EQ(users[0].password, QString());
    EXPECT_EQ(users[0].access, 0);
    EXPECT_EQ(users[1].name, QStringLiteral("Ann"));
    EXPECT_EQ(users[1].access, 1);
}

// An entry without its level (a store cut short after "name=") is incomplete: nobody, the
// manager included, logs on as it.
TEST(AdminStore, AnEntryWithoutItsLevelHasNone)
{
    const QString path = freshAdminFile();
    {
        Profile p(path);
        p.writeString(QStringLiteral("Users/User0"), QStringLiteral("name"),
                      QStringLiteral("Boss"));
        p.writeString(QStringLiteral("Users/User1"), QStringLiteral("name"), QStringLiteral("Ann"));
        ASSERT_TRUE(p.sync());
    }
    const QList<AdminUser> users = AdminStore().users();
    // Both entries are listed, so a missing level does not end the numbering the way a missing
    // entry does.
    ASSERT_EQ(users.size(), 2);
    // Level 0 is the one the manager has elsewhere in these tests. Were a missing level read as 0,
    // a cut entry would gain that level instead of none.
    EXPECT_EQ(users[0].access, AdminUser::kNoLevel);
    EXPECT_EQ(users[1].access, AdminUser::kNoLevel);
}

TEST(AdminStore, PasswordsAreStoredOnlyAsHashesAndComparedIgnoringCase)
{
    const QString path = freshAdminFile();
    {
        AdminStore store;
        AdminUser manager = user(QStringLiteral("Manager"), {}, 0);
        // The manager takes the other route from Ann: setPassword is called on the user before the
        // store sees it.
        manager.setPassword(QStringLiteral("Secret-Word"));
        // A password still in plain form (as an old store holds it) is hashed on write.
        store.setUsers({manager, user(QStringLiteral("Ann"), QStringLiteral("ann-pass"), 1)});
        store.setAccessFlag(1);
        ASSERT_TRUE(store.sync());
    }
    // Looks at the raw file, since a store that hashed its passwords when reading would hide plain
    // text on disk. The check for the hash prefix also proves that the file was written and could
    // be opened.
    const QByteArray bytes = fileBytes(path);
    EXPECT_FALSE(bytes.contains("Secret-Word"));
    EXPECT_FALSE(bytes.contains("ann-pass"));
    EXPECT_TRUE(bytes.contains("$argon2id$"));

    const QList<AdminUser> users = AdminStore().users();
    ASSERT_EQ(users.size(), 2);
    EXPECT_TRUE(AdminStore::isPasswordHash(users[0].password));
    EXPECT_TRUE(users[0].checkPassword(QStringLiteral("Secret-Word")));
    // Hashes cannot be compared without regard to case, so the password has to be brought to one
    // case before it is hashed, both when it is set and when it is checked.
    EXPECT_TRUE(users[0].checkPassword(QStringLiteral("secret-word")));
    EXPECT_FALSE(users[0].checkPassword(QStringLiteral("Secret-Wort")));
    EXPECT_FALSE(users[0].checkPassword(QString()));
    EXPECT_TRUE(users[1].checkPassword(QStringLiteral("ann-pass")));
    EXPECT_TRUE(users[1].checkPassword(QStringLiteral("ANN-PASS")));
}

TEST(AdminStore, PlainPasswordOfAnOldStoreIsAcceptedIgnoringCase)
{
    // The stored value comes first, the entered one second. A stored text without the hash prefix
    // is compared as plain text: case is ignored, but a trailing space counts.
    EXPECT_TRUE(AdminStore::verifyPassword(QStringLiteral("Tulip"), QStringLiteral("Tulip")));
    EXPECT_TRUE(AdminStore::verifyPassword(QStringLiteral("Tulip"), QStringLiteral("tulip")));
    EXPECT_FALSE(AdminStore::verifyPassword(QStringLiteral("Tulip"), QStringLiteral("Tulip ")));
    // An empty stored password accepts empty input and nothing else tried here.
    EXPECT_TRUE(AdminStore::verifyPassword(QString(), QString()));
    EXPECT_FALSE(AdminStore::verifyPassword(QString(), QStringLiteral("x")));
    // A damaged hash matches nothing, not even itself.
    EXPECT_FALSE(
        AdminStore::verifyPassword(QStringLiteral("$argon2id$!"), QStringLiteral("$argon2id$!")));
}

TEST(AdminStore, RemovedUsersLeaveNoKeysBehind)
{
    freshAdminFile();
    {
        AdminStore store;
        // Written as User0, User1 and User2. Their empty passwords are hashed on writing too, as
        // the checks at the end show.
        store.setUsers({user(QStringLiteral("Manager"), {}, 0), user(QStringLiteral("B"), {}, 1),
                        user(QStringLiteral("C"), {}, 2)});
        ASSERT_TRUE(store.sync());
    }
    {
        AdminStore store;
        QList<AdminUser> users = store.users();
        users.removeAt(1);
        // The list is written anew from User0, so C moves from User2 to User1. The old User2
        // section has to go, or C would be read a second time.
        store.setUsers(users);
        ASSERT_TRUE(store.sync());
    }
    Profile p(Profile::adminFile());
    EXPECT_EQ(p.sections(QStringLiteral("Users")),
              (QStringList{QStringLiteral("User0"), QStringLiteral("User1")}));
    const QList<AdminUser> users = AdminStore().users();
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[1].name, QStringLiteral("C"));
    EXPECT_EQ(users[1].access, 2);
    // A stored hash is written back unchanged.
    EXPECT_TRUE(AdminStore::isPasswordHash(users[1].password));
    // Had the hash been hashed again on the second write, the empty password would no longer match
    // it.
    EXPECT_TRUE(users[1].checkPassword(QString()));
}

TEST(AdminStore, PrintLoggingRoundTrip)
{
    const QString path = freshAdminFile();
    {
        AdminStore store;
        store.setPrintLogMode(2);
        store.setPrintLogDuration(5000); // raw: the print log clamps
        store.setPrintLogColumns({120, 80, 95});
        store.setPrintLogDatabase(QStringLiteral("/srv/labels/PrintLog.db"));
        store.setUserColumns({100, 60});
        ASSERT_TRUE(store.sync());
    }
    {
        AdminStore store;
        EXPECT_EQ(store.printLogMode(), 2);
        EXPECT_EQ(store.printLogDuration(), 5000);
        EXPECT_EQ(store.printLogColumns(), (QList<int>{120, 80, 95}));
        EXPECT_EQ(store.printLogDatabase(), QStringLiteral("/srv/labels/PrintLog.db"));
        EXPECT_EQ(store.userColumns(), (QList<int>{100, 60}));
        // Shrinks the list from three columns to one. If Col1 and Col2 stayed in the file, the
        // next store would read 10, 80 and 95.
        store.setPrintLogColumns({10});
        ASSERT_TRUE(store.sync());
    }
    EXPECT_EQ(AdminStore().printLogColumns(), QList<int>{10});
    // The same names as the registry values, in their own sections.
    Profile p(path);
    EXPECT_EQ(p.readDword(QStringLiteral("Print Logging"), QStringLiteral("mode"), 0), 2u);
    EXPECT_EQ(p.readDword(QStringLiteral("Print Logging"), QStringLiteral("Col0"), 0), 10u);
    // Both column lists use keys named Col and a number, so the section keeps them apart: 60 is
    // the second user column, not a print log column.
    EXPECT_EQ(p.readDword(QStringLiteral("Users"), QStringLiteral("Col1"), 0), 60u);
}

TEST(AdminStore, OverlongTextsReadAsEmpty)
{
    const QString path = freshAdminFile();
    {
        Profile p(path);
        // The limit lies between the two lengths: 1024 characters read as empty, 1023 come back
        // whole.
        p.writeString(QStringLiteral("Users/User0"), QStringLiteral("name"),
                      QString(1024, QLatin1Char('n')));
        p.writeString(QStringLiteral("Users/User1"), QStringLiteral("name"),
                      QString(1023, QLatin1Char('n')));
        ASSERT_TRUE(p.sync());
    }
    const QList<AdminUser> users = AdminStore().users();
    // The overlong name is empty but its entry still counts; otherwise the numbering would end at
    // User0 and User1 would be lost.
    ASSERT_EQ(users.size(), 2);
    EXPECT_TRUE(users[0].name.isEmpty());
    EXPECT_EQ(users[1].name.size(), 1023);
}

// A password that is there but cannot be read refuses every log-on, the empty password
// included; only a user whose password was never set has none.
TEST(AdminStore, AnUnreadablePasswordLocksTheUserOut)
{
    const QString path = freshAdminFile();
    const QString u = QStringLiteral("Users/User%1");
    const QString pw = QStringLiteral("password");
    {
        Profile p(path);
        // Names for User0 to User5, so that all six are listed whatever becomes of their
        // passwords.
        for (int n = 0; n < 6; ++n)
            p.writeString(u.arg(n), QStringLiteral("name"), QStringLiteral("u%1").arg(n));
        p.writeString(u.arg(0), pw, QString(1024, QLatin1Char('p'))); // over the limit
        p.writeDword(u.arg(1), pw, 0);                                // a number
        p.writeBinary(u.arg(2), pw, QByteArray("\0", 1));             // binary
        p.writeString(u.arg(3), pw, QString());                       // set, empty: none
        // u4 has no password key: none
        ASSERT_TRUE(p.sync());
    }
    {
        // Something QSettings reads as neither text nor a list.
        QFile f(path);
        // Appended as raw bytes after the Profile is gone, so that no later write of the Profile
        // can replace it.
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("\n[Users/"
                "User5]\npassword=@Variant("
                "\\0\\0\\0\\x7f\\0\\0\\0\\x6QPoint\\0\\0\\0\\0\\x1\\0\\0\\0\\x2)\n");
    }
    const QList<AdminUser> users = AdminStore(path).users();
    ASSERT_EQ(users.size(), 6);
    // The four entries whose password is there but cannot be read. Each is tried with the empty
    // password, with the overlong text of User0 and with the number of User1 as text, so none of
    // them opens by falling back to empty or by matching its raw value.
    for (int n : {0, 1, 2, 5}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(users[n].checkPassword(QString()));
        EXPECT_FALSE(users[n].checkPassword(QString(1024, QLatin1Char('p'))));
        EXPECT_FALSE(users[n].checkPassword(QStringLiteral("0")));
    }
    EXPECT_TRUE(users[3].checkPassword(QString()));
    EXPECT_TRUE(users[4].checkPassword(QString()));
}

TEST(AdminStore, AnUnreadableAccessFlagKeepsAccessControlOn)
{
    const QString path = freshAdminFile();
    {
        Profile p(path);
        // A text where a number belongs. Treating it as missing would give the default 0 and
        // switch access control off, so it has to read as 1.
        p.writeString(QStringLiteral("Users"), QStringLiteral("access"), QStringLiteral("no"));
        ASSERT_TRUE(p.sync());
    }
    EXPECT_EQ(AdminStore(path).accessFlag(), 1);
}

// The cost travels in the hash: beyond 256 MiB or 10 passes it is refused, not computed.
TEST(AdminStore, HashesCostingMoreThanTheCeilingAreRefused)
{
    struct Case
    {
        const char* hash; // each of the password "x"
        bool accepted;
    };
    // The parameter t is the number of passes, so 11 is one above the ceiling. The parameter m
    // counts KiB: 256 MiB is 262144, and 300000 lies above it. In the last row four lanes with m=8
    // fall short of Argon2's minimum of 8 KiB for each lane.
    const Case cases[] = {
        {"$argon2id$v=19$m=8,t=2,p=1$oqR5eB0T650cF+pBC0jqow$placeholder", false}, // damaged
        {"$argon2id$v=19$m=8,t=11,p=1$oqR5eB0T650cF+pBC0jqow$jAbqBbsZvq/"
         "OVtL6bsgn4ATkFKVoe7JpnaLJMTPAaQ0",
         false},
        {"$argon2id$v=19$m=300000,t=1,p=1$ZMfazF0f3Fi7ZdDPM81zag$eevYTjIyCh+"
         "9iH9zqZGtDMefoNxMOjyuPvUFUrQ77g8",
         false},
        {"$argon2id$v=19$m=8,t=2,p=4$oqR5eB0T650cF+pBC0jqow$jAbqBbsZvq/"
         "OVtL6bsgn4ATkFKVoe7JpnaLJMTPAaQ0",
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdminStore::verifyPassword(QString::fromLatin1(c.hash), QStringLiteral("x")),
                  c.accepted)
            << c.hash;
    // Within the ceiling a hash still checks.
    const QString hash = AdminStore::hashPassword(QStringLiteral("x"));
    EXPECT_TRUE(AdminStore::verifyPassword(hash, QStringLiteral("x")));
}

// What the store says about log-ons for each state the file can be in. A store that exists
// but cannot be read, or whose access flag or a user's level is not a number, is unreadable:
// access control on, nobody may log on. (Permission: tests/designer, run as another user.)
TEST(AdminStore, StatesOfTheFile)
{
    // The base text that many rows alter. The flag and the level of User1 have the same line, so a
    // replacement includes the neighbouring line to hit just one of them: the [Users/User0] header
    // for the flag, the password line for the level.
    const QByteArray valid = "[Users]\naccess=dword:00000001\n[Users/User0]\nname=sz:Boss\n"
                             "password=sz:\naccess=dword:00000000\n[Users/User1]\nname=sz:Ann\n"
                             "password=sz:\naccess=dword:00000001\n";
    struct Case
    {
        const char* what;
        QByteArray bytes; // "<missing>" and "<folder>" stand for themselves
        bool readable;
        // Expected access flag. The rows that cannot be read expect 1, whatever the file says.
        int access;
        // Entries that are listed, which is not the same as users who may log on: several rows
        // that cannot be read still list two.
        int users;
        // A part of the text that readError must contain, not the whole of it.
        const char* reason;
    };
    // With access control on, at least one complete user is needed: a cut third entry is
    // tolerated, while a store whose entries are all cut is not readable. Cut to 32 bits,
    // 4294967296 and its negative would become 0 and switch the flag off, and 4294967297 would
    // become level 1. The value 4294967295 fits and reads as -1 in a signed int. The row with
    // users from User1 renames User1 first, since the other order would turn both into User2.
    const Case cases[] = {
        {"missing", "<missing>", true, 0, 0, ""},
        {"empty", "", true, 0, 0, ""},
        {"valid, on", valid, true, 1, 2, ""},
        {"valid, off",
         QByteArray(valid).replace("dword:00000001\n[Users/User0]", "0\n[Users/User0]"), true, 0, 2,
         ""},
        {"lower-case sections", QByteArray(valid).toLower(), true, 1, 2, ""},
        {"a folder", "<folder>", false, 1, 0, "folder"},
        {"binary garbage", QByteArray("\x8f\x13\xe2\x00\xff\x7f[Users]\x93", 14), false, 1, 0,
         "NUL"},
        {"random text", "\x8f\x13\xe2\xff\x7f", false, 1, 0, "UTF-8"},
        {"NUL before [Users]", QByteArray("; x\0\n", 5) + valid, false, 1, 0, "NUL"},
        {"cut after a name", valid + "[Users/User2]\nname=sz:Bob", true, 1, 3, ""},
        {"flag of the wrong kind",
         QByteArray(valid).replace("access=dword:00000001\n[Users/User0]",
                                   "access=sz:yes\n[Users/User0]"),
         false, 1, 2, "\"access\" under [Users]"},
        {"level of the wrong kind",
         QByteArray(valid).replace("password=sz:\naccess=dword:00000001",
                                   "password=sz:\naccess=hex:01"),
         false, 1, 2, "Users/User1"},
        {"[Users] and [users]", valid + "[users]\nACCESS=0\n", false, 1, 2, "second time"},
        {"on, cut before the first user", valid.left(valid.indexOf("[Users/User0]")), false, 1, 0,
         "no complete user"},
        {"on, users from User1",
         QByteArray(valid).replace("User1]", "User2]").replace("User0]", "User1]"), false, 1, 0,
         "no complete user"},
        {"on, every entry cut",
         QByteArray(valid).replace("access=dword:00000000\n", "").replace("password=sz:\n", ""),
         false, 1, 2, "no complete user"},
        {"off, no user", "[Users]\naccess=dword:00000000\n", true, 0, 0, ""},
        // A bare number is the 32-bit value it must be: one past it is no value, never cut.
        {"flag past 32 bits",
         QByteArray(valid).replace("access=dword:00000001\n[Users/User0]",
                                   "access=4294967296\n[Users/User0]"),
         false, 1, 2, "\"access\" under [Users]"},
        {"flag below 32 bits",
         QByteArray(valid).replace("access=dword:00000001\n[Users/User0]",
                                   "access=-4294967296\n[Users/User0]"),
         false, 1, 2, "\"access\" under [Users]"},
        {"level past 32 bits",
         QByteArray(valid).replace("password=sz:\naccess=dword:00000001",
                                   "password=sz:\naccess=4294967297"),
         false, 1, 2, "Users/User1"},
        // A dword of eight characters that are not all hexadecimal digits is no number either.
        {"flag a space and seven digits",
         QByteArray(valid).replace("access=dword:00000001\n[Users/User0]",
                                   "access=dword: 0000000\n[Users/User0]"),
         false, 1, 2, "\"access\" under [Users]"},
        {"flag a sign and seven digits",
         QByteArray(valid).replace("access=dword:00000001\n[Users/User0]",
                                   "access=dword:+0000000\n[Users/User0]"),
         false, 1, 2, "\"access\" under [Users]"},
        {"flag 0x and six digits",
         QByteArray(valid).replace("access=dword:00000001\n[Users/User0]",
                                   "access=dword:0x000000\n[Users/User0]"),
         false, 1, 2, "\"access\" under [Users]"},
        {"level a space and seven digits",
         QByteArray(valid).replace("password=sz:\naccess=dword:00000001",
                                   "password=sz:\naccess=dword: 0000001"),
         false, 1, 2, "Users/User1"},
        {"flag at the top of 32 bits",
         QByteArray(valid).replace("access=dword:00000001\n[Users/User0]",
                                   "access=4294967295\n[Users/User0]"),
         true, -1, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = freshAdminFile();
        // Clears a folder at the path, which freshAdminFile cannot do; without one this changes
        // nothing.
        QDir(path).removeRecursively();
        if (c.bytes == "<folder>")
            QDir().mkpath(path);
        else if (c.bytes != "<missing>")
            testing_support::writeFile(path, c.bytes);
        const AdminStore store(path);
        EXPECT_EQ(store.isReadable(), c.readable) << store.readError().toStdString();
        EXPECT_EQ(store.accessFlag(), c.access);
        EXPECT_EQ(store.users().size(), c.users);
        EXPECT_TRUE(store.readError().contains(QString::fromUtf8(c.reason)))
            << store.readError().toStdString();
        // A locked store has to tell the user which file is at fault and why, so the message must
        // hold both the path and the reason.
        if (!c.readable) {
            EXPECT_TRUE(store.unreadableMessage().contains(path));
            EXPECT_TRUE(store.unreadableMessage().contains(store.readError()));
        }
        // The added entry ends right after its name, so it is the third user and has no level.
        if (QByteArray(c.what) == "cut after a name") {
            EXPECT_EQ(store.users().at(2).access, AdminUser::kNoLevel);
        }
        // Cleans up after either kind of row, so that no folder is left where later tests expect
        // to write a file.
        QDir(path).removeRecursively();
        QFile::remove(path);
    }
}

// The label programs' store when the system store is missing: a folder on its path that a user
// other than root could change (its own folder or one above it, nearest first) means anyone
// could have taken it away, so it locks as a damaged store there would, naming the folder;
// folders only root can change leave the user's own store in charge.
TEST(AdminStore, AMissingSystemStoreLocksWhenOthersCouldHaveTakenItAway)
{
    const struct
    {
        const char* what;
        // The one folder each row alters, and the one the error has to name.
        const char* folder; // below the case's root; chmod'ed or chown'ed
        // 0775 lets the group write and 0757 all others. 0755 lets just the owner write, which
        // matters when that owner is not root.
        unsigned mode;
        bool otherOwner;
        // When false, etc is the nearest folder that exists, so the judgement has to start there.
        bool makeStoreFolder;
    } rows[] = {
        {"its folder writable by the group", "etc/Brennock", 0775, false, true},
        {"its folder missing, the one above writable by others", "etc", 0757, false, false},
        {"its folder another user's", "etc/Brennock", 0755, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Giving a folder to another user needs root. Just this row is passed over; the other two
        // also work without root, because the altered folder is the nearest one and is then named
        // as well.
        if (row.otherOwner && ::geteuid() != 0) {
            std::printf("[ SKIPPED ] %s: not root\n", row.what);
            continue;
        }
        const QString root = testing_support::makeFolder(QStringLiteral("absent-store"));
        ASSERT_TRUE(QDir().mkpath(root + (row.makeStoreFolder ? QStringLiteral("/etc/Brennock")
                                                              : QStringLiteral("/etc"))));
        // Sets the modes outright, since those made by mkpath depend on the umask: with 002 the
        // folders would be writable by the group and another one might be named. The result is not
        // checked, as etc/Brennock is missing in one row.
        for (const QString& folder :
             {root, root + QStringLiteral("/etc"), root + QStringLiteral("/etc/Brennock")})
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        const QString changed = root + QLatin1Char('/') + QLatin1String(row.folder);
        ASSERT_EQ(::chmod(QFile::encodeName(changed).constData(), row.mode), 0);
        if (row.otherOwner) {
            // An owner can write to its folder even with mode 0755, so ownership alone has to be
            // enough to lock the store.
            ASSERT_EQ(::chown(QFile::encodeName(changed).constData(), 65534, 65534), 0);
        }
        const QString system = root + QStringLiteral("/etc/Brennock/Admin.conf");
        const AdminStore store(AdminStore::ForLabelPrograms, system);
        // The path stays that of the system store; there is no move to the user's own store when
        // the absence is in doubt.
        EXPECT_EQ(store.path(), system);
        EXPECT_FALSE(store.isReadable());
        EXPECT_NE(store.accessFlag(), 0);
        EXPECT_EQ(store.readError(),
                  QStringLiteral("it is missing, and %1 can be changed by users other than root")
                      .arg(changed));
        EXPECT_TRUE(store.unreadableMessage().contains(QLatin1String("nobody can log on")));
        EXPECT_FALSE(QFile::exists(system)); // reading never creates it
    }
    // Folders only root can change: the user's own store decides.
    const QString trusted = QStringLiteral("/etc/xdg/no-such-folder-of-the-tests/Admin.conf");
    // UntrustedAbsence returns the reason for doubt, or an empty text if there is none. It depends
    // on the real folders of the machine, so with a reason the rest of the test is passed over,
    // not failed.
    if (const QString why = platform::UntrustedAbsence(trusted); !why.isEmpty()) {
        std::printf("[ SKIPPED ] the trusted row: %s\n", qPrintable(why));
        return;
    }
    // The user's own store is put in place with the flag off, so the path, the readability and the
    // flag all show that it was the one chosen.
    const QString own = freshAdminFile();
    testing_support::writeFile(own, "[Users]\naccess=dword:00000000\n");
    const AdminStore store(AdminStore::ForLabelPrograms, trusted);
    EXPECT_EQ(store.path(), own);
    EXPECT_TRUE(store.isReadable()) << store.readError().toStdString();
    EXPECT_EQ(store.accessFlag(), 0);
}

// The system store is judged on the path it really has: every symbolic link on the way is
// followed, and the folders of each target and all above them count as the store's own. A link
// into a folder others may write, or one that leads nowhere (its target renamed away), locks
// whether the store is there or not; links that stay among root's own folders change nothing.
// Each row builds a tree below a root of its own (the folders above it are not judged).
TEST(AdminStore, TheSystemStoreIsJudgedOnItsRealPath)
{
    // The folders made below belong to the user who runs the test. For any user but root they
    // would all count as open to change, and the rows that expect no lock could not pass.
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: the tree's folders must be root's";
    const struct
    {
        const char* what;
        // Made in this order. A link may be made before its target exists, as in the row where
        // Brennock points to a hop that comes second.
        std::vector<std::pair<const char*, const char*>> links; // below the root: link, target
        bool store;                                             // a store at the link's target
        // The exact error text. In the row with the dangling link %1 stands twice, and one call of
        // arg fills both places.
        const char* reason;                                     // %1 the root; empty: trusted
    } rows[] = {
        {"Brennock a link into a folder others may write, the store missing",
         {{"etc/xdg/Brennock", "/srv/open/brennock"}},
         false,
         "it is missing, and %1/srv/open can be changed by users other than root"},
        {"Brennock a link into a folder others may write, the store there",
         {{"etc/xdg/Brennock", "/srv/open/brennock"}},
         true,
         "%1/srv/open can be changed by users other than root"},
        {"a relative link into a folder others may write",
         {{"etc/xdg/Brennock", "../../srv/open/brennock"}},
         false,
         "it is missing, and %1/srv/open can be changed by users other than root"},
        {"/etc/xdg a link into a folder others may write",
         {{"etc/xdg", "/srv/open"}},
         false,
         "it is missing, and %1/srv/open can be changed by users other than root"},
        {"the link dangling after its target was renamed",
         {{"etc/xdg/Brennock", "/srv/safe/renamed"}},
         false,
         "it is missing, and %1/etc/xdg/Brennock is a symbolic link to %1/srv/safe/renamed, "
         "which is missing"},
        {"a link to a link held in a folder others may write",
         {{"etc/xdg/Brennock", "/srv/open/hop"}, {"srv/open/hop", "/srv/safe/brennock"}},
         false,
         "it is missing, and %1/srv/open can be changed by users other than root"},
        {"a link among root's folders, the store missing",
         {{"etc/xdg/Brennock", "/srv/safe/brennock"}},
         false,
         ""},
        {"a link among root's folders, the store there",
         {{"etc/xdg/Brennock", "/srv/safe/brennock"}},
         true,
         ""},
    };
    const QByteArray stored = "[Users]\naccess=dword:00000000\n";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString root = testing_support::makeFolder(QStringLiteral("real-path"));
        // The same tree for each row. The folder srv/safe/renamed is not made, which leaves the
        // link to it dangling.
        for (const char* folder : {"etc/xdg", "srv/open/brennock", "srv/safe/brennock"})
            ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder)));
        // Fixed modes, so that the umask has no influence. The folder srv/open is left out here
        // and opened to others below, which makes it the one folder in the tree that gives cause
        // to lock.
        for (const char* folder : {"", "/etc", "/etc/xdg", "/srv", "/srv/open/brennock",
                                   "/srv/safe", "/srv/safe/brennock"})
            ASSERT_EQ(::chmod(QFile::encodeName(root + QLatin1String(folder)).constData(), 0755),
                      0);
        ASSERT_EQ(::chmod(QFile::encodeName(root + QStringLiteral("/srv/open")).constData(), 0757),
                  0);
        for (const auto& [link, target] : row.links) {
            const QString at = root + QLatin1Char('/') + QLatin1String(link);
            // symlink fails if the name is taken. This matters for the row that replaces etc/xdg,
            // which was made as a folder above; for the other links nothing is there yet.
            QDir(at).removeRecursively();
            // An absolute target is one in the tree.
            const QByteArray to =
                *target == '/' ? QFile::encodeName(root) + target : QByteArray(target);
            // A relative target is used as it stands and counts from the folder that holds the
            // link: from etc/xdg, two steps up lead to the root of the tree and then down to
            // srv/open/brennock.
            ASSERT_EQ(::symlink(to.constData(), QFile::encodeName(at).constData()), 0) << link;
        }
        const QString system = root + QStringLiteral("/etc/xdg/Brennock/Admin.conf");
        if (row.store) {
            // Written through the links, so the file lands in the folder they lead to.
            testing_support::writeFile(system, stored);
            // Only the owner, root, may write to the file itself, so the folders alone decide the
            // outcome.
            ASSERT_EQ(::chmod(QFile::encodeName(system).constData(), 0644), 0);
        }
        // A readable store of the user's own is there in each row, so a locked result shows that
        // it was not used in place of the system store.
        const QString own = freshAdminFile();
        testing_support::writeFile(own, "[Users]\naccess=dword:00000000\n");
        const AdminStore store(AdminStore::ForLabelPrograms, system, root);
        // A reason means a lock on the system path, also in the row where a readable store is
        // there: an open folder on the way is enough.
        if (*row.reason) {
            EXPECT_EQ(store.path(), system);
            EXPECT_FALSE(store.isReadable());
            EXPECT_NE(store.accessFlag(), 0);
            EXPECT_EQ(store.readError(), QString::fromLatin1(row.reason).arg(root));
        } else {
            // Without a reason to lock, a system store that exists is used, and the user's own one
            // takes over when it is missing. Both hold the flag 0, so the path is what tells them
            // apart.
            EXPECT_EQ(store.path(), row.store ? system : own);
            EXPECT_TRUE(store.isReadable()) << store.readError().toStdString();
            EXPECT_EQ(store.accessFlag(), 0);
        }
    }
}
