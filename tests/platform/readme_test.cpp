// The README's "Where settings and data live" against what the programs read: every path of
// its table, with the test's private XDG folders put in, is the path the code uses, and the
// administration store of its example reads as the example says.
#include "platform/admin_store.h"
#include "platform/data_locations.h"
#include "platform/profile.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using platform::AdminStore;
using platform::DataLocations;
using platform::Profile;

namespace {

// Cuts from the heading up to the next line starting with "## ". The search for that line begins
// one past the heading, and a "### " line does not end the section because the pattern needs a
// space after two hashes. With no later heading, a length of -1 takes the rest of the text. The
// checks are EXPECT because ASSERT only compiles in functions returning void.
QString readmeSection()
{
    QFile f(QStringLiteral(TAVELLE_RESOURCES "/../README.md"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "README.md not found";
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("## Where settings and data live"));
    EXPECT_GE(start, 0);
    const qsizetype end = text.indexOf(QStringLiteral("\n## "), start + 1);
    return text.mid(start, end < 0 ? -1 : end - start);
}

// The "Where" cell of the table row whose "What" cell starts with `what`.
QString where(const QString& section, const QString& what)
{
    // A row "| a | b |" splits into an empty cell, " a ", " b " and an empty cell, so index 1 is
    // "What" and index 2 is "Where". The first matching row wins, and a vertical bar written
    // inside a cell would shift the columns.
    for (const QString& line : section.split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() >= 3 && cells[1].trimmed().startsWith(what))
            return cells[2].trimmed();
    }
    // The failure is recorded but the test goes on. The empty string gives paths() nothing to
    // find, and each caller asserts the size of the list before indexing into it.
    ADD_FAILURE() << "no README row for " << what.toStdString();
    return {};
}

// The backticked paths of a cell, with $XDG_CONFIG_HOME and $XDG_DATA_HOME put in.
QStringList paths(const QString& cell)
{
    QStringList out;
    // Anything between two backticks is taken, in the order written, so names of environment
    // variables come out beside real paths. The tests rely on that order.
    const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    for (auto it = quoted.globalMatch(cell); it.hasNext();) {
        QString p = it.next().captured(1);
        p.replace(QStringLiteral("$XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"));
        p.replace(QStringLiteral("$XDG_DATA_HOME"), qEnvironmentVariable("XDG_DATA_HOME"));
        out << p;
    }
    return out;
}

// Lets folder names be compared whether or not they end in a slash: "/a/b/" and "/a/b" both give
// "/a/b". A bare "/" ends up empty.
QString withoutSlash(QString p)
{
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return QDir::cleanPath(p);
}

} // namespace

TEST(Readme, TheTableNamesThePathsTheProgramsUse)
{
    // paths() puts these two values into the README text. An unset one would be replaced by
    // nothing and leave a path that begins at the root folder.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"));
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_DATA_HOME"));
    const QString section = readmeSection();

    const QStringList prefs = paths(where(section, QStringLiteral("preferences")));
    ASSERT_EQ(prefs.size(), 1);
    EXPECT_EQ(Profile::programFile(QStringLiteral("Tavelle")),
              QString(prefs[0]).replace(QStringLiteral("<program>"), QStringLiteral("Tavelle")));

    // The system file when it exists, else BRENNOCK_ADMIN_FILE, else the user's.
    const QStringList admin = paths(where(section, QStringLiteral("users, access levels")));
    ASSERT_EQ(admin.size(), 3);
    EXPECT_EQ(admin[0], QString::fromLatin1(Profile::kSystemAdminFile));
    EXPECT_EQ(admin[1], QStringLiteral("BRENNOCK_ADMIN_FILE"));
    // Stands in for the system file, so the test does not depend on the machine's own. Only the
    // folder is made here: the first expectation below needs the file to be absent.
    const QString system =
        testing_support::makeFolder(QStringLiteral("readme_etc")) + QStringLiteral("/Admin.conf");
    const QByteArray saved = qgetenv("BRENNOCK_ADMIN_FILE");
    qputenv("BRENNOCK_ADMIN_FILE", "/somewhere/Admin.conf");
    // The three steps walk down the order of choice. The variable wins while the system file is
    // absent, the system file wins once it exists although the variable is still set, and with
    // both gone the user's path is left. An empty file is enough, since its existence alone
    // decides.
    EXPECT_EQ(Profile::adminFile(system), QStringLiteral("/somewhere/Admin.conf"));
    testing_support::writeFile(system, "");
    EXPECT_EQ(Profile::adminFile(system), system);
    qunsetenv("BRENNOCK_ADMIN_FILE");
    QFile::remove(system);
    EXPECT_EQ(Profile::adminFile(system), admin[2]);
    qputenv("BRENNOCK_ADMIN_FILE", saved);

    const QStringList data =
        paths(where(section, QStringLiteral("files the label programs write")));
    // The cell may name further paths, but only the first is compared.
    ASSERT_GE(data.size(), 1);
    EXPECT_EQ(withoutSlash(DataLocations::userFolder()), withoutSlash(data[0]));

    const QStringList log = paths(where(section, QStringLiteral("print log")));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(AdminStore::defaultPrintLogDatabase(), log[0]);

    const QStringList factory = paths(where(section, QStringLiteral("factory files")));
    ASSERT_EQ(factory.size(), 3);
    // The third entry is the name of a variable, not a path. What it does is checked below by
    // pointing it at a folder of the test's own.
    EXPECT_EQ(factory[2], QStringLiteral("TAVELLE_DATA_DIR"));
    const QByteArray savedData = qgetenv("TAVELLE_DATA_DIR");
    const QString own = testing_support::makeFolder(QStringLiteral("factory"));
    qputenv("TAVELLE_DATA_DIR", own.toLocal8Bit());
    EXPECT_EQ(withoutSlash(DataLocations::factoryFolder()), withoutSlash(own));
    // qgetenv gives an empty array for an unset variable as well as for an empty one, so in both
    // cases the variable is removed again.
    if (savedData.isEmpty())
        qunsetenv("TAVELLE_DATA_DIR");
    else
        qputenv("TAVELLE_DATA_DIR", savedData);
}

TEST(Readme, TheExampleStoreReadsAsItSays)
{
    const QString section = readmeSection();
    const qsizetype start = section.indexOf(QStringLiteral("```ini\n"));
    ASSERT_GE(start, 0);
    // The opening fence with its line break is 7 characters long, so the content starts at start +
    // 7. With the fence at 100 and the closing one at 160, characters 107 to 159 are taken, 53 in
    // all.
    const qsizetype end = section.indexOf(QStringLiteral("```"), start + 7);
    // As start is not negative here, this also rules out the -1 of a missing closing fence.
    ASSERT_GT(end, start);
    const QString path =
        testing_support::makeFolder(QStringLiteral("readme")) + QStringLiteral("/Admin.conf");
    testing_support::writeFile(path, section.mid(start + 7, end - start - 7).toUtf8());

    AdminStore store(path);
    EXPECT_EQ(store.accessFlag(), 1);
    const QList<platform::AdminUser> users = store.users();
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].name, QStringLiteral("Manager"));
    EXPECT_EQ(users[0].access, 0);
    EXPECT_TRUE(users[0].checkPassword(QStringLiteral("Labels 4 all")));
    // The two users show both cases: Manager has a password, so an empty one is refused, while Ann
    // has none and an empty one is accepted.
    EXPECT_FALSE(users[0].checkPassword(QString()));
    EXPECT_EQ(users[1].name, QStringLiteral("Ann"));
    EXPECT_EQ(users[1].access, 2);
    EXPECT_TRUE(users[1].checkPassword(QString()));
    EXPECT_EQ(store.printLogMode(), 1);
    EXPECT_EQ(store.printLogDuration(), 30);
    EXPECT_EQ(store.printLogDatabase(), QStringLiteral("/srv/labels/PrintLog.db"));
}
