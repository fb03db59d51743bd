// The real administration program under a virtual X server, driven by
// xdotool: a user added through the dialogs reaches the store.
#include "admin_fixture.h"
#include "platform/admin_store.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

using platform::AdminStore;

class Program : public AdminTest
{
};

TEST_F(Program, UserAddedWithTheMouseAndKeyboardReachesTheStore)
{
    for (const char* tool : {"xvfb-run", "xdotool", "import", "bash"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    const QString folder = testing_support::makeFolder(QStringLiteral("gatrix_program"));
    const QString store = folder + QStringLiteral("/Admin.conf");
    const QString picture = QStringLiteral(GATRIX_TEST_OUTPUT "/gatrix_users.png");
    QFile::remove(picture);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("BRENNOCK_ADMIN_FILE"), store);
    QProcess run;
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(folder);
    const int server = 700 + int(QCoreApplication::applicationPid() % 500);
    run.start(QStringLiteral("xvfb-run"),
              {QStringLiteral("-a"), QStringLiteral("-n"), QString::number(server),
               QStringLiteral("-f"), folder + QStringLiteral("/Xauthority"), QStringLiteral("-s"),
               QStringLiteral("-screen 0 1024x768x24"), QStringLiteral("bash"),
               QStringLiteral(GATRIX_ADD_USER_SCRIPT), QStringLiteral(GATRIX_PROGRAM),
               QStringLiteral("Box9"), picture});
    ASSERT_TRUE(run.waitForStarted(10000));
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString()
                                 << run.readAllStandardOutput().toStdString();
    EXPECT_FALSE(QImage(picture).isNull());

    const QList<platform::AdminUser> users = AdminStore(store).users();
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].name, QStringLiteral("Manager"));
    EXPECT_EQ(users[1].name, QStringLiteral("Packer"));
    EXPECT_EQ(users[1].access, 2);
    EXPECT_TRUE(AdminStore::isPasswordHash(users[1].password));
    EXPECT_TRUE(AdminStore::verifyPassword(users[1].password, QStringLiteral("Box9")));
}
