#include "script_store.h"

#include "platform/archive.h"
#include "platform/atomic_file.h"
#include "platform/codepage.h"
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

void reportNotSaved(const QString& path, const QString& reason)
{
    platform::ShowMessageText(QStringLiteral("Unable to save your macro scripts to %1.\n\n%2")
                                  .arg(QDir::toNativeSeparators(path), reason),
                              platform::MB_ICONWARNING);
}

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
    return CScriptStore::ReadMap(file.readAll(), map) ? ReadResult::Read : ReadResult::Damaged;
}

} // namespace

CScriptStore theScriptStore;

bool IsValidScriptName(const QString& name)
{
    if (name.isEmpty() || !platform::CodePage::fits(name))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool ok = i == 0 ? c.isLetter() : (c.isLetterOrNumber() || c == QLatin1Char('_'));
        if (!ok)
            return false;
    }
    return true;
}

bool CScriptStore::ReadMap(const QByteArray& bytes, QMap<QString, QString>& map)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    try {
        platform::Archive ar(&buffer, platform::Archive::Load);
        platform::SerializeStringMap(ar, map);
        // Bytes after the map are damage too: the file is not ours to rewrite.
        return ar.atEnd();
    } catch (const platform::ArchiveError&) {
        return false;
    }
}

QByteArray CScriptStore::WriteMap(const QMap<QString, QString>& map)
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

void CScriptStore::Load(const QString& path)
{
    m_path = path;
    m_loadFailed = false;
    m_map.clear();
    m_changed.clear();
    m_removed.clear();
    switch (readFile(path, m_map)) {
    case ReadResult::Missing:
    case ReadResult::Read:
        break;
    case ReadResult::Unreadable:
        m_loadFailed = true;
        break;
    case ReadResult::Damaged:
        m_loadFailed = true;
        platform::ShowMessage(kUnexpectedFileFormat, platform::MB_ICONERROR);
        break;
    }
}

bool CScriptStore::Save(const QString& path)
{
    if (!path.isEmpty())
        m_path = path;
    if (m_path.isEmpty())
        return false;
    if (m_loadFailed) {
        reportNotSaved(m_path, QStringLiteral("The file could not be read when the program "
                                              "started; it is left as it is."));
        return false;
    }
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(kLockTimeoutMs)) {
        reportNotSaved(m_path, QStringLiteral("Another program holds the file."));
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
        reportNotSaved(m_path, QStringLiteral("The file is damaged or cannot be read; it is "
                                              "left as it is."));
        return false;
    }
    for (const QString& name : m_removed)
        merged.remove(name);
    for (const QString& name : m_changed) {
        const auto it = m_map.constFind(name);
        if (it != m_map.cend())
            merged.insert(name, it.value());
    }

    if (merged.isEmpty()) {
        if (QFileInfo::exists(m_path) && !QFile::remove(m_path)) {
            reportNotSaved(m_path, QStringLiteral("The empty file could not be deleted."));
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
            reportNotSaved(m_path, file.ErrorString());
            return false;
        }
    }
    m_map = merged;
    m_changed.clear();
    m_removed.clear();
    return true;
}

bool CScriptStore::Lookup(const QString& name, QString& text) const
{
    const auto it = m_map.constFind(name);
    if (it == m_map.cend())
        return false;
    text = it.value();
    return true;
}

void CScriptStore::SetAt(const QString& name, const QString& text)
{
    m_map.insert(name, text);
    m_changed.insert(name);
    m_removed.remove(name);
}

bool CScriptStore::RemoveKey(const QString& name)
{
    if (!m_map.remove(name))
        return false;
    m_changed.remove(name);
    m_removed.insert(name);
    return true;
}

void CScriptStore::RemoveAll()
{
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it)
        m_removed.insert(it.key());
    m_changed.clear();
    m_map.clear();
}

QStringList CScriptStore::Names() const
{
    QStringList names = m_map.keys();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}
