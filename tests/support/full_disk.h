#pragma once

// Ways to make a save fail: the atomic-write seam failing one step, and a tiny tmpfs that
// runs out of space for real.
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

namespace testing_support {

// Fails the `ordinal`-th AtomicFile step named `step` ("write", "flush", "sync", "rename")
// while it lives.
class FailingStep
{
public:
    FailingStep(const char* step, int ordinal) : m_step(step), m_ordinal(ordinal)
    {
        platform::AtomicFile::SetFailureHookForTesting([this](const char* s, int n) {
            return !(std::strcmp(s, m_step.c_str()) == 0 && n == m_ordinal);
        });
    }
    ~FailingStep() { platform::AtomicFile::SetFailureHookForTesting({}); }
    FailingStep(const FailingStep&) = delete;
    FailingStep& operator=(const FailingStep&) = delete;

private:
    std::string m_step;
    int m_ordinal;
};

// A 64 KB tmpfs mounted for the test (root only); path() is empty when it could not be
// mounted, and skipReason() says why.
class SmallDisk
{
public:
    explicit SmallDisk(const QString& size = QStringLiteral("64k"))
    {
        if (::geteuid() != 0) {
            m_reason = "not running as root: no tmpfs can be mounted for the full-disk case";
            return;
        }
        if (!m_dir.isValid()) {
            m_reason = "no temporary folder";
            return;
        }
        const int rc = QProcess::execute(QStringLiteral("mount"),
                                         {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                          QStringLiteral("-o"), QStringLiteral("size=") + size,
                                          QStringLiteral("tmpfs"), m_dir.path()});
        if (rc != 0) {
            m_reason = "mount -t tmpfs failed (no CAP_SYS_ADMIN?)";
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    QString path() const { return m_mounted ? m_dir.path() : QString(); }
    const char* skipReason() const { return m_reason; }

    // Fills the disk up to `leave` free bytes with a ballast file.
    bool fill(qint64 leave = 0) const
    {
        QFile ballast(m_dir.path() + QStringLiteral("/ballast"));
        if (!ballast.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(1024, 'b');
        while (ballast.write(block) == block.size() && ballast.flush()) {
        }
        ballast.close();
        if (leave > 0)
            return ballast.resize(std::max<qint64>(0, ballast.size() - leave));
        return true;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    const char* m_reason = "";
};

} // namespace testing_support
