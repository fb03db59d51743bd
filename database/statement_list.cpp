#include "statement_list.h"

#include "platform/archive.h"
#include "platform/atomic_file.h"
#include "platform/messages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>

namespace {

constexpr int kUnexpectedFileFormat = 63055;
// How long a save waits for the other program to finish its own.
constexpr int kLockTimeoutMs = 5000;

enum class ReadResult
{
    Missing,
    Read,
    Damaged,
    Unreadable
};

ReadResult readFile(const QString& path, QMap<QString, QString>& map)
{
    QFile file(path);
    if (!file.exists())
        return ReadResult::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::Unreadable;
    return CStatementList::ReadMap(file.readAll(), map) ? ReadResult::Read : ReadResult::Damaged;
}

void reportNotSaved(const QString& what, const QString& path, const QString& reason)
{
    platform::ShowMessageText(QStringLiteral("Unable to save your %1 to %2.\n\n%3")
                                  .arg(what, QDir::toNativeSeparators(path), reason),
                              platform::MB_ICONWARNING);
}

} // namespace

bool CStatementList::ReadMap(const QByteArray& bytes, QMap<QString, QString>& map)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    try {
        platform::Archive ar(&buffer, platform::Archive::Load);
        platform::SerializeStringMap(ar, map);
        return ar.atEnd();
    } catch (const platform::ArchiveError&) {
        return false;
    }
}

QByteArray CStatementList::WriteMap(const QMap<QString, QString>& map)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    platform::Archive ar(&buffer, platform::Archive::Store);
    QMap<QString, QString> copy = map;
    platform::SerializeStringMap(ar, copy);
    ar.Flush();
    return bytes;
}

bool CStatementList::Load(const QString& path)
{
    m_path = path;
    m_loadFailed = false;
    m_map.clear();
    m_changed.clear();
    m_removed.clear();
    switch (readFile(path, m_map)) {
    case ReadResult::Missing:
    case ReadResult::Read:
        return true;
    case ReadResult::Unreadable:
        m_loadFailed = true;
        platform::ShowMessageText(
            QStringLiteral("%1 cannot be read.").arg(QDir::toNativeSeparators(path)),
            platform::MB_ICONERROR);
        return false;
    case ReadResult::Damaged:
        m_loadFailed = true;
        platform::ShowMessage(kUnexpectedFileFormat, platform::MB_ICONERROR);
        return false;
    }
    return false;
}

bool CStatementList::Save(const QString& path)
{
    if (!path.isEmpty())
        m_path = path;
    if (m_path.isEmpty())
        return false;
    if (m_loadFailed) {
        reportNotSaved(contentName(), m_path,
                       QStringLiteral("The file could not be read when the program started; it "
                                      "is left as it is."));
        return false;
    }
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(kLockTimeoutMs)) {
        reportNotSaved(contentName(), m_path, QStringLiteral("Another program holds the file."));
        return false;
    }
    // What the other program saved meanwhile, then this program's changes.
    QMap<QString, QString> merged;
    switch (readFile(m_path, merged)) {
    case ReadResult::Missing:
    case ReadResult::Read:
        break;
    case ReadResult::Unreadable:
    case ReadResult::Damaged:
        reportNotSaved(contentName(), m_path,
                       QStringLiteral("The file is damaged or cannot be read; it is left as it "
                                      "is."));
        return false;
    }
    for (const QString& name : std::as_const(m_removed))
        merged.remove(name);
    for (const QString& name : std::as_const(m_changed)) {
        const auto it = m_map.constFind(name);
        if (it != m_map.cend())
            merged.insert(name, it.value());
    }

    if (merged.isEmpty()) {
        if (QFileInfo::exists(m_path) && !QFile::remove(m_path)) {
            reportNotSaved(contentName(), m_path,
                           QStringLiteral("The empty file could not be deleted."));
            return false;
        }
    } else {
        platform::AtomicFile file(m_path);
        bool ok = file.Open();
        if (ok) {
            try {
                platform::Archive ar(&file, platform::Archive::Store);
                platform::SerializeStringMap(ar, merged);
                ar.Flush();
            } catch (const platform::ArchiveError&) {
                ok = false;
            }
        }
        if (!ok || !file.Commit()) {
            file.Cancel();
            reportNotSaved(contentName(), m_path, file.ErrorString());
            return false;
        }
    }
    m_map = merged;
    m_changed.clear();
    m_removed.clear();
    return true;
}

bool CStatementList::Lookup(const QString& name, QString* statement) const
{
    const auto it = m_map.constFind(name);
    if (it == m_map.cend())
        return false;
    if (statement)
        *statement = it.value();
    return true;
}

void CStatementList::SetAt(const QString& name, const QString& statement)
{
    m_map.insert(name, statement);
    m_changed.insert(name);
    m_removed.remove(name);
}

bool CStatementList::RemoveKey(const QString& name)
{
    if (!m_map.remove(name))
        return false;
    m_changed.remove(name);
    m_removed.insert(name);
    return true;
}

void CStatementList::RemoveAll()
{
    assign({});
}

QStringList CStatementList::SortedNames() const
{
    QStringList names = m_map.keys();
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString CStatementList::FindNameIgnoringCase(const QString& name) const
{
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return QString();
}

void CStatementList::assign(const QMap<QString, QString>& map)
{
    const QStringList names = m_map.keys();
    for (const QString& name : names)
        if (!map.contains(name))
            RemoveKey(name);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const auto own = m_map.constFind(it.key());
        if (own == m_map.cend() || own.value() != it.value())
            SetAt(it.key(), it.value());
    }
}

QString CFilterList::contentName() const
{
    return QStringLiteral("named filters");
}

void CViewList::CopyFrom(const CViewList& other)
{
    if (&other != this)
        assign(other.Map());
}

QString CViewList::FindViewName(const QString& statement) const
{
    const QMap<QString, QString>& map = Map();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.value().compare(statement, Qt::CaseInsensitive) == 0)
            return it.key();
    return QString();
}

bool CViewList::Lookup(const QString& name, QString* statement) const
{
    return CStatementList::Lookup(name, statement);
}

void CViewList::SetView(const QString& name, const QString& statement)
{
    SetAt(name, statement);
}

QString CViewList::contentName() const
{
    return QStringLiteral("custom views");
}

namespace database_services {

CFilterList& filterList()
{
    static CFilterList list;
    return list;
}

CViewList& viewList()
{
    static CViewList list;
    return list;
}

} // namespace database_services
