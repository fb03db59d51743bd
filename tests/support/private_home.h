#pragma once

// The private HOME and XDG folders every test run gets, so that no test
// touches a real profile.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace testing_support {

// Points HOME, the XDG folders and the administration store below home,
// making the folders.
inline void UsePrivateFolders(const QByteArray& home)
{
    auto setFolder = [&](const char* var, const char* sub) {
        const QByteArray path = home + sub;
        QDir().mkpath(QString::fromLocal8Bit(path));
        qputenv(var, path);
    };
    qputenv("HOME", home);
    setFolder("XDG_CONFIG_HOME", "/.config");
    setFolder("XDG_DATA_HOME", "/.local/share");
    setFolder("XDG_CACHE_HOME", "/.cache");
    setFolder("XDG_RUNTIME_DIR", "/.runtime");
    QFile::setPermissions(QString::fromLocal8Bit(home + "/.runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("BRENNOCK_ADMIN_FILE", home + "/.config/Brennock/Admin.conf");
    qunsetenv("TAVELLE_DATA_DIR");
}

} // namespace testing_support
