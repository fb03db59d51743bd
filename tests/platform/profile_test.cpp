/*
 * Checks what Profile keeps in its INI files: typed values, nested sections, which admin file is
 * chosen, what counts as a readable store, and when the file is really written. Tests typically
 * take a path from freshStore(), write through one Profile, call sync(), and read through a second
 * one so that the values come from the file. In the file a value carries its kind as a prefix,
 * "dword:" or "sz:", while values without a prefix are accepted too. Many tests use the same store
 * path, and some change environment variables of the process, so they must not run side by side in
 * one home folder.
 */
#include "platform/profile.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::Profile;

namespace {
// Each call gives the same path and deletes what an earlier test left there. The result of
// remove() is ignored because a missing file is the normal case.
QString freshStore()
{
    const QString path = Profile::programFile(QStringLiteral("ProfileTest"));
    QFile::remove(path);
    return path;
}
} // namespace

TEST(Profile, ProgramStoreLivesUnderTheConfigFolder)
{
    EXPECT_EQ(Profile::programFile(QStringLiteral("Tavelle")),
              testing_support::homeFolder() + QStringLiteral("/.config/Brennock/Tavelle.conf"));
}

TEST(Profile, MissingValuesReadAsTheirDefaults)
{
    Profile p(freshStore());
    EXPECT_EQ(p.readDword(QStringLiteral("Settings"), QStringLiteral("Missing"), 50u), 50u);
    EXPECT_EQ(p.readString(QStringLiteral("paths"), QStringLiteral("Missing"), QStringLiteral("x")),
              QStringLiteral("x"));
    EXPECT_EQ(p.readBinary(QStringLiteral("s"), QStringLiteral("b"), "def"), QByteArray("def"));
}

TEST(Profile, KindsAreKeptApart)
{
    const QString path = freshStore();
    {
        Profile p(path);
        p.writeDword(QStringLiteral("GeneralPreferences"), QStringLiteral("UndoLevels"), 30);
        // The text is all digits on purpose: a lenient conversion would give 42 below, where the
        // default 7 is expected.
        p.writeString(QStringLiteral("paper"), QStringLiteral("Name"), QStringLiteral("42"));
        // The length is given because the data begins with a NUL. Built from the bare literal, the
        // array would be empty.
        p.writeBinary(QStringLiteral("Settings"), QStringLiteral("Blob"),
                      QByteArray("\x00\x01\xFF", 3));
        ASSERT_TRUE(p.sync());
    }
    Profile p(path); // read back from the file
    // The default passed in, 50, differs from the stored 30, so a value that was lost cannot pass
    // as one that was read.
    EXPECT_EQ(p.readDword(QStringLiteral("GeneralPreferences"), QStringLiteral("UndoLevels"), 50),
              30u);
    // A string is not a DWORD, a DWORD not a string: each reads as the default.
    EXPECT_EQ(p.readDword(QStringLiteral("paper"), QStringLiteral("Name"), 7), 7u);
    EXPECT_EQ(p.readString(QStringLiteral("GeneralPreferences"), QStringLiteral("UndoLevels"),
                           QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(p.readString(QStringLiteral("paper"), QStringLiteral("Name")), QStringLiteral("42"));
    EXPECT_EQ(p.readBinary(QStringLiteral("Settings"), QStringLiteral("Blob")),
              QByteArray("\x00\x01\xFF", 3));
    EXPECT_EQ(p.readDword(QStringLiteral("Settings"), QStringLiteral("Blob"), 1), 1u);
}

TEST(Profile, FullRangeDwordsAndAwkwardStrings)
{
    const QString path = freshStore();
    // Holds characters that an INI file gives a meaning of its own, such as the separator, comment
    // sign, quote, backslash, line break and brackets, plus one outside ASCII. All must come back
    // unchanged.
    const QString awkward = QStringLiteral("a, b; \"c\" = d\\e\n\u00E9 %1 [x]");
    {
        Profile p(path);
        // The largest 32-bit value checks that nothing is cut to the signed range. The -5 below is
        // the opposite case: read back as unsigned it would be 4294967291.
        p.writeDword(QStringLiteral("s"), QStringLiteral("max"), 0xFFFFFFFFu);
        p.writeInt(QStringLiteral("s"), QStringLiteral("neg"), -5);
        p.writeString(QStringLiteral("s"), QStringLiteral("awkward"), awkward);
        // The text imitates the stored form of a DWORD. Its own "sz:" prefix in the file is what
        // keeps it a string.
        p.writeString(QStringLiteral("s"), QStringLiteral("typed"),
                      QStringLiteral("dword:00000001"));
        ASSERT_TRUE(p.sync());
    }
    Profile p(path);
    EXPECT_EQ(p.readDword(QStringLiteral("s"), QStringLiteral("max"), 0), 0xFFFFFFFFu);
    EXPECT_EQ(p.readInt(QStringLiteral("s"), QStringLiteral("neg"), 0), -5);
    EXPECT_EQ(p.readString(QStringLiteral("s"), QStringLiteral("awkward")), awkward);
    // A string that looks like a DWORD stays a string.
    EXPECT_EQ(p.readString(QStringLiteral("s"), QStringLiteral("typed")),
              QStringLiteral("dword:00000001"));
    EXPECT_EQ(p.readDword(QStringLiteral("s"), QStringLiteral("typed"), 9), 9u);
}

TEST(Profile, HandWrittenValuesAreRead)
{
    const QString path = freshStore();
    // None of these values has a kind prefix, as when someone edits the file by hand. The kind
    // then comes from the call: 12 reads as a number, the text as a string. "12abc" must give the
    // default 50 and not the 12 that a parse stopping at the first letter would return.
    testing_support::writeFile(path, "[Settings]\nUndoLevels=12\nName=Label stock\nBad=12abc\n");
    Profile p(path);
    EXPECT_EQ(p.readDword(QStringLiteral("Settings"), QStringLiteral("UndoLevels"), 50), 12u);
    EXPECT_EQ(p.readString(QStringLiteral("Settings"), QStringLiteral("Name")),
              QStringLiteral("Label stock"));
    EXPECT_EQ(p.readDword(QStringLiteral("Settings"), QStringLiteral("Bad"), 50), 50u);
}

TEST(Profile, NestedSectionsListAndRemove)
{
    // There is no sync() in this test, so the listings and removals are answered from changes
    // still held in memory.
    Profile p(freshStore());
    p.writeString(QStringLiteral("Users/User0"), QStringLiteral("Name"), QStringLiteral("ann"));
    p.writeString(QStringLiteral("Users/User1"), QStringLiteral("Name"), QStringLiteral("bob"));
    p.writeDword(QStringLiteral("Users"), QStringLiteral("access"), 1);
    p.writeDword(QStringLiteral("Print Logging"), QStringLiteral("Mode"), 2);
    // sections() gives only the direct children, without the parent's name, and leaves out the
    // value "access". valueNames() does the reverse and leaves out the two user sections.
    EXPECT_EQ(p.sections(QStringLiteral("Users")), (QStringList{"User0", "User1"}));
    EXPECT_EQ(p.valueNames(QStringLiteral("Users")), QStringList{"access"});
    EXPECT_EQ(p.readDword(QStringLiteral("Print Logging"), QStringLiteral("Mode"), 0), 2u);
    p.removeSection(QStringLiteral("Users/User0"));
    EXPECT_EQ(p.sections(QStringLiteral("Users")), QStringList{"User1"});
    p.remove(QStringLiteral("Users"), QStringLiteral("access"));
    EXPECT_FALSE(p.contains(QStringLiteral("Users"), QStringLiteral("access")));
}

// The system store binds every user: the environment names a store only when there is none.
TEST(Profile, TheSystemAdminStoreOutranksTheEnvironment)
{
    const QString system =
        testing_support::makeFolder(QStringLiteral("etc_xdg")) + QStringLiteral("/Admin.conf");
    const QByteArray saved = qgetenv("BRENNOCK_ADMIN_FILE");
    qputenv("BRENNOCK_ADMIN_FILE", "/dev/null");
    // The system file does not exist yet, so the variable decides. Once the file is written below,
    // it wins although the variable is still set.
    EXPECT_EQ(Profile::adminFile(system), QStringLiteral("/dev/null"));
    testing_support::writeFile(system, "[Users]\naccess=1\n");
    EXPECT_EQ(Profile::adminFile(system), system);
    // A system store this user may not even look at is still the store (and reads as locked).
    QFile::remove(system);
    // The link points at nothing, so an ordinary existence test, which follows links, would say
    // there is no file. The lookup has to count the link itself, or the variable would take over.
    ASSERT_TRUE(QFile::link(QStringLiteral("/nowhere/Admin.conf"), system));
    EXPECT_EQ(Profile::adminFile(system), system);
    qunsetenv("BRENNOCK_ADMIN_FILE");
    QFile::remove(system);
    // With neither a system file nor the variable, the choice falls to the user's own program
    // store.
    EXPECT_EQ(Profile::adminFile(system), Profile::programFile(QStringLiteral("Admin")));
    qputenv("BRENNOCK_ADMIN_FILE", saved);
    EXPECT_STREQ(Profile::kSystemAdminFile, "/etc/xdg/Brennock/Admin.conf");
}

// Stores written by Qt's own INI writer read the same, and Qt reads what the profile writes.
TEST(Profile, QtIniFilesReadBothWays)
{
    const QString folder = testing_support::makeFolder(QStringLiteral("qt_ini"));
    // The literal is split after \x01 because the hex escape would otherwise take in the "1" that
    // follows. The trailing space is part of the test as well: an INI reader drops it unless the
    // value is quoted.
    const QString awkward = QStringLiteral("sz:a, b; \"c\" = d\\e\n\t\x01"
                                           "1 \u00E9\u4e2d @x %1 [x] ");
    const QString qtFile = folder + QStringLiteral("/qt.conf");
    {
        QSettings qt(qtFile, QSettings::IniFormat);
        // QSettings knows nothing of kinds, so the prefixes are written out by hand here. The part
        // of the key before the last slash becomes the section.
        qt.setValue(QStringLiteral("Users/access"), QStringLiteral("dword:00000001"));
        qt.setValue(QStringLiteral("Users/User0/name"), QStringLiteral("sz:Ann"));
        qt.setValue(QStringLiteral("Print Logging/mode"), QStringLiteral("dword:00000002"));
        qt.setValue(QStringLiteral("top"), QStringLiteral("@at"));
        qt.setValue(QStringLiteral("s/awkward"), awkward);
        qt.sync();
        ASSERT_EQ(qt.status(), QSettings::NoError);
    }
    Profile fromQt(qtFile);
    ASSERT_TRUE(fromQt.isReadable()) << fromQt.readError().toStdString();
    EXPECT_EQ(fromQt.readDword(QStringLiteral("Users"), QStringLiteral("access"), 0), 1u);
    EXPECT_EQ(fromQt.readString(QStringLiteral("Users/User0"), QStringLiteral("name")),
              QStringLiteral("Ann"));
    EXPECT_EQ(fromQt.readDword(QStringLiteral("Print Logging"), QStringLiteral("mode"), 0), 2u);
    // Qt puts a key without a slash in its [General] group, which the profile reads as the section
    // with the empty name. The value has no prefix and still reads as a string, and the "@" that
    // Qt escapes comes back as one.
    EXPECT_EQ(fromQt.readString({}, QStringLiteral("top")), QStringLiteral("@at"));
    // mid(3) drops the "sz:", since readString() returns the text without its kind.
    EXPECT_EQ(fromQt.readString(QStringLiteral("s"), QStringLiteral("awkward"), {}),
              awkward.mid(3));

    const QString ours = folder + QStringLiteral("/ours.conf");
    {
        Profile p(ours);
        p.writeDword(QStringLiteral("Users"), QStringLiteral("access"), 1);
        p.writeString(QStringLiteral("Users/User0"), QStringLiteral("name"), QStringLiteral("Ann"));
        p.writeString({}, QStringLiteral("top"), QStringLiteral("@at"));
        p.writeString(QStringLiteral("s"), QStringLiteral("awkward"), awkward.mid(3));
        // A section really called General must stay apart from the top-level values, which Qt
        // keeps under that same heading. Qt has to find this one as "General/g" and not as "g".
        p.writeDword(QStringLiteral("General"), QStringLiteral("g"), 3);
        ASSERT_TRUE(p.sync());
    }
    QSettings qt(ours, QSettings::IniFormat);
    EXPECT_EQ(qt.status(), QSettings::NoError);
    EXPECT_EQ(qt.value(QStringLiteral("Users/access")).toString(),
              QStringLiteral("dword:00000001"));
    EXPECT_EQ(qt.value(QStringLiteral("Users/User0/name")).toString(), QStringLiteral("sz:Ann"));
    EXPECT_EQ(qt.value(QStringLiteral("top")).toString(), QStringLiteral("sz:@at"));
    EXPECT_EQ(qt.value(QStringLiteral("s/awkward")).toString(), awkward);
    EXPECT_EQ(qt.value(QStringLiteral("General/g")).toString(), QStringLiteral("dword:00000003"));
}

// Strict where QSettings is lenient: a file that is not a store is unreadable as a whole, and
// is never written over.
TEST(Profile, AFileThatIsNotAStoreIsUnreadable)
{
    // One broken file: a label for the trace, its exact bytes, and a piece of text that
    // readError() must contain.
    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    // Positions in the messages count from 1. In the first case "[S]\n" and "v=1\n" take 8 bytes,
    // so the NUL is byte 9, and the length 26 is passed because the literal would otherwise end
    // there. The repeated name is found across [Users] and [users] because letter case is ignored.
    const Case cases[] = {
        {"NUL byte", QByteArray("[S]\nv=1\n\0[Users]\naccess=1\n", 26), "NUL byte at byte 9"},
        {"not UTF-8", QByteArray("[S]\nv=\xff\xfe\n"), "not UTF-8"},
        {"garbage line", QByteArray("[S]\nv=1\nrandom words\n"), "line 3"},
        {"open section", QByteArray("[Users\naccess=1\n"), "line 1"},
        {"name given twice", QByteArray("[Users]\naccess=1\n[users]\nACCESS=0\n"), "second time"},
        {"no name", QByteArray("[S]\n=1\n"), "line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = freshStore();
        testing_support::writeFile(path, c.bytes);
        Profile p(path);
        EXPECT_TRUE(p.exists());
        EXPECT_FALSE(p.isReadable());
        EXPECT_TRUE(p.readError().contains(QLatin1String(c.reason))) << p.readError().toStdString();
        // The pending change gives sync() a reason to write. It has to refuse, and the bytes are
        // compared to show that the broken file was left alone.
        p.writeInt(QStringLiteral("S"), QStringLiteral("v"), 2);
        EXPECT_FALSE(p.sync());
        EXPECT_EQ(testing_support::readFile(path), c.bytes);
    }
    // Comments, blank lines, a byte-order mark and Windows line ends are fine.
    const QString path = freshStore();
    // Spaces around the name and the value are dropped, so "v = 5 " followed by a Windows line end
    // reads as 5.
    testing_support::writeFile(path, "\xEF\xBB\xBF; note\r\n# note\r\n\r\n[S]\r\nv = 5 \r\n");
    Profile p(path);
    EXPECT_TRUE(p.isReadable()) << p.readError().toStdString();
    EXPECT_EQ(p.readInt(QStringLiteral("S"), QStringLiteral("v"), 0), 5);
}

// As in the registry, names ignore letter case.
TEST(Profile, NamesIgnoreLetterCase)
{
    const QString path = freshStore();
    testing_support::writeFile(path, "[users]\nAccess=1\n[USERS/user0]\nname=Ann\n");
    Profile p(path);
    EXPECT_EQ(p.readInt(QStringLiteral("Users"), QStringLiteral("access"), 0), 1);
    // The section is found whatever its case, but the name is listed as the file spells it:
    // "user0", not "User0".
    EXPECT_EQ(p.sections(QStringLiteral("Users")), QStringList{QStringLiteral("user0")});
    EXPECT_EQ(p.readString(QStringLiteral("Users/User0"), QStringLiteral("name")),
              QStringLiteral("Ann"));
}

// Stores are read in memory: nothing goes to the temporary folder, and a full one is no
// obstacle; a store the profile creates is private to its owner.
TEST(Profile, NoCopyIsWrittenAndNewStoresArePrivate)
{
    const QString tmp = testing_support::makeFolder(QStringLiteral("tmpdir"));
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // Qt takes its temporary folder from TMPDIR on Unix, so a copy made there would land in this
    // empty folder.
    qputenv("TMPDIR", tmp.toLocal8Bit());
    const QString path = freshStore();
    {
        Profile p(path);
        p.writeString(QStringLiteral("S"), QStringLiteral("secret"), QStringLiteral("hash"));
        ASSERT_TRUE(p.sync());
        EXPECT_EQ(Profile(path).readString(QStringLiteral("S"), QStringLiteral("secret")),
                  QStringLiteral("hash"));
    }
    // Hidden is asked for separately because AllEntries does not include dot files, and a
    // temporary file could be one.
    EXPECT_TRUE(QDir(tmp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    qputenv("TMPDIR", savedTmp);
    // Qt reports the owner's rights a second time as User rights when the file belongs to the
    // current user. Together the four flags mean mode 0600.
    EXPECT_EQ(QFile::permissions(path),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

// Values written back as the store already holds them leave the file as it is (an atomic
// write would give it a new inode); a changed value is written.
TEST(Profile, UnchangedValuesAreNotWrittenAgain)
{
    const QString path = freshStore();
    // Returns 0 when the file cannot be examined. That is why the first result is checked against
    // 0 before it serves as the reference.
    const auto inode = [&] {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    {
        Profile p(path);
        p.writeString(QStringLiteral("paper"), QStringLiteral("LastPaper"), QStringLiteral("A4"));
        p.writeDword(QStringLiteral("GeneralPreferences"), QStringLiteral("Shadow"), 1);
        ASSERT_TRUE(p.sync());
    }
    const ino_t written = inode();
    ASSERT_NE(written, ino_t(0));
    {
        Profile p(path);
        p.writeString(QStringLiteral("paper"), QStringLiteral("LastPaper"), QStringLiteral("A4"));
        p.writeDword(QStringLiteral("GeneralPreferences"), QStringLiteral("Shadow"), 1);
        ASSERT_TRUE(p.sync());
        EXPECT_EQ(inode(), written);
        p.writeString(QStringLiteral("paper"), QStringLiteral("LastPaper"), QStringLiteral("1up"));
        ASSERT_TRUE(p.sync());
    }
    // The old file still exists while its replacement is made, so the two cannot share an inode
    // number. A different number therefore shows that the file was replaced.
    EXPECT_NE(inode(), written);
    EXPECT_EQ(Profile(path).readString(QStringLiteral("paper"), QStringLiteral("LastPaper")),
              QStringLiteral("1up"));
}

TEST(Profile, AStoreIsParsedOnceAndEveryChangeIsSeen)
{
    const QString path = freshStore();
    {
        Profile p(path);
        p.writeString(QStringLiteral("paper"), QStringLiteral("LastPaper"), QStringLiteral("A4"));
        ASSERT_TRUE(p.sync());
    }
    // Builds a new Profile on every call, so that each read goes through opening the store again
    // and not through an object that already holds the value.
    const auto lastPaper = [&] {
        return Profile(path).readString(QStringLiteral("paper"), QStringLiteral("LastPaper"));
    };
    EXPECT_EQ(lastPaper(), QStringLiteral("A4"));
    // The count belongs to the class and includes earlier parses, so only its growth matters. It
    // is taken after the first read, and five more profiles must not raise it.
    const int parses = Profile::storeParses();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lastPaper(), QStringLiteral("A4"));
    EXPECT_EQ(Profile::storeParses(), parses);

    // Written by this process, then by another writer as text of the same length.
    {
        Profile p(path);
        p.writeString(QStringLiteral("paper"), QStringLiteral("LastPaper"), QStringLiteral("A5"));
        ASSERT_TRUE(p.sync());
    }
    EXPECT_EQ(lastPaper(), QStringLiteral("A5"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    ASSERT_TRUE(text.contains("sz:A5"));
    // The text keeps its length, and the plain rewrite below keeps the inode, unlike the atomic
    // writer. A check of size and inode alone would miss this change and return the old "A5".
    text.replace("sz:A5", "sz:B5");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
    file.close();
    EXPECT_EQ(lastPaper(), QStringLiteral("B5"));
}

// Profiles that read the same text share what was parsed: a change through one stays its own
// until it is written.
TEST(Profile, AChangeStaysWithItsProfileUntilWritten)
{
    const QString path = freshStore();
    testing_support::writeFile(path, "[S]\nv=sz:one\nw=sz:two\n");
    Profile a(path, Profile::Mode::Staged);
    Profile b(path, Profile::Mode::Staged);
    a.writeString(QStringLiteral("S"), QStringLiteral("v"), QStringLiteral("changed"));
    a.remove(QStringLiteral("S"), QStringLiteral("w"));
    EXPECT_EQ(a.readString(QStringLiteral("S"), QStringLiteral("v")), QStringLiteral("changed"));
    EXPECT_FALSE(a.contains(QStringLiteral("S"), QStringLiteral("w")));
    // Opened after the change in a but before its sync(), so it must still find the old value,
    // just as b does.
    const Profile fresh(path);
    for (const Profile* other : std::initializer_list<const Profile*>{&b, &fresh}) {
        EXPECT_EQ(other->readString(QStringLiteral("S"), QStringLiteral("v")),
                  QStringLiteral("one"));
        EXPECT_TRUE(other->contains(QStringLiteral("S"), QStringLiteral("w")));
    }
    ASSERT_TRUE(a.sync());
    EXPECT_EQ(Profile(path).readString(QStringLiteral("S"), QStringLiteral("v")),
              QStringLiteral("changed"));
    // b goes on answering from what it read at the start, even though the file now holds
    // "changed". Seeing the new value takes a new profile.
    EXPECT_EQ(b.readString(QStringLiteral("S"), QStringLiteral("v")), QStringLiteral("one"));
}

// A store is read whole however large it grows up to the limit, and is not a store past it.
TEST(Profile, AStoreIsReadWholeUpToTheLimit)
{
    const QString path = freshStore();
    QByteArray text("[S]\n");
    // Adds about six thousand short lines, some 300 KB in all. The entry appended last can be
    // found only if reading went on to the end.
    for (int i = 0; text.size() < 300 * 1024; ++i)
        text += "v" + QByteArray::number(i) + "=sz:" + QByteArray(40, 'x') + "\n";
    text += "last=sz:end\n";
    testing_support::writeFile(path, text);
    EXPECT_EQ(Profile(path).readString(QStringLiteral("S"), QStringLiteral("last")),
              QStringLiteral("end"));

    // Exactly the limit, in lines each within the line limit.
    text = "[S]\n";
    const qsizetype limit = 16 * 1024 * 1024;
    for (int i = 0; text.size() < limit; ++i) {
        QByteArray line = "v" + QByteArray::number(i) + "=sz:";
        // The 1 taken off is for the line end, so the last line fills the rest exactly. With 100
        // bytes left and the 9-byte start "v4000=sz:", 90 fill characters and the line end make
        // 100.
        line += QByteArray(std::min<qsizetype>(4096, limit - text.size() - line.size() - 1), 'x');
        text += line + "\n";
    }
    ASSERT_EQ(text.size(), limit);
    testing_support::writeFile(path, text);
    const Profile atLimit(path);
    EXPECT_TRUE(atLimit.isReadable()) << atLimit.readError().toStdString();
    // A blank line is harmless in itself, so the one extra byte is the only reason for this file
    // to be refused.
    testing_support::writeFile(path, text + "\n");
    const Profile over(path);
    EXPECT_FALSE(over.isReadable());
    EXPECT_TRUE(over.readError().contains(QLatin1String("larger than")))
        << over.readError().toStdString();
}
