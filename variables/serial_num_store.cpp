/*
 * Keeps named text values, such as running serial numbers, in a memory map and in a store file
 * that other programs may change too. SetAt and Offer change memory only and mark the name in
 * m_changed; Save and Take later settle such a name against the file's value and drop the mark.
 * Save, Take, GiveBack and Refresh reach the file through platform::UpdateLockedFile, whose
 * callback decodes the current bytes and answers with keep, write, remove or fail. Memory follows
 * the file only after that call has succeeded. With an empty m_path the store lives in memory
 * alone.
 */
#include "variables/serial_num_store.h"

#include "platform/archive.h"
#include "platform/messages.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

CSerialNumStore theSerialNumStore;

namespace {

// Milliseconds to wait for the lock, shared by Save, Take, GiveBack and Refresh; SetLockWait
// changes it for later calls.
int lockWaitMs = 5000;

void report(const QString& path, const QString& why)
{
    platform::ShowMessageText(
        QCoreApplication::translate("CSerialNumStore", "Serial number file %1:\n%2")
            .arg(QDir::toNativeSeparators(path), why),
        platform::MB_OK | platform::MB_ICONERROR);
}

// The store's words for a lock not had.
QString lockFailureText(platform::StoreLock::Failure failure)
{
    using F = platform::StoreLock::Failure;
    switch (failure) {
    case F::CannotCreate:
        return QCoreApplication::translate("CSerialNumStore", "Its lock file cannot be made.");
    case F::CannotLock:
        return QCoreApplication::translate("CSerialNumStore", "It cannot be locked.");
    case F::InUse:
    case F::None:
        break;
    }
    return QCoreApplication::translate("CSerialNumStore", "The file is in use.");
}

// Why an update of the store file failed, with what follows from it after a
// lock not had, a file that could not be read and a file not written.
QString failureText(const platform::StoreUpdateError& e, const QString& afterLock,
                    const QString& afterRead, const QString& afterWrite)
{
    using S = platform::StoreUpdateError;
    switch (e.stage) {
    case S::Lock:
        return lockFailureText(e.lockFailure) + afterLock;
    case S::Read:
    case S::Merge:
        return e.reason + afterRead;
    case S::Remove:
        return QCoreApplication::translate("CSerialNumStore", "The file cannot be deleted.") +
               afterWrite;
    case S::Write:
    case S::None:
        break;
    }
    return e.reason + afterWrite;
}

// The store file's content as a map: none is an empty store.
platform::StoreChange decoded(const std::optional<QByteArray>& current, QMap<QString, QString>& map)
{
    // A missing file leaves map as it was and is no error. The keep returned here only means "not
    // failed": callers test for Fail and then choose their own change.
    QString error;
    if (current && !CSerialNumStore::Decode(*current, map, &error))
        return platform::StoreChange::fail(error);
    return platform::StoreChange::keep();
}

// Writes the map, or deletes the file when the map is empty.
platform::StoreChange written(const QMap<QString, QString>& map)
{
    // Deleting the file loses nothing, since decoded() reads a missing file as an empty store.
    return map.isEmpty() ? platform::StoreChange::remove()
                         : platform::StoreChange::write(CSerialNumStore::Encode(map));
}

} // namespace

CSerialNumStore::Lock::Lock(const QString& storePath)
    : StoreLock(storePath + QStringLiteral(".lock"))
{
}

bool CSerialNumStore::Lock::Acquire(int waitMs, QString* why)
{
    if (StoreLock::Acquire(waitMs))
        return true;
    if (why)
        *why = lockFailureText(failure());
    return false;
}

QByteArray CSerialNumStore::Encode(const QMap<QString, QString>& map)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the archive's life before bytes is returned. The layout is the pair
        // count, then name and value in turn, in the map's key order; Decode must read the same
        // sequence.
        platform::Archive ar(&buffer, platform::Archive::Store);
        ar.WriteCount(quint64(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            ar.WriteString(it.key());
            ar.WriteString(it.value());
        }
        ar.Flush();
    }
    return bytes;
}

// Adds the decoded pairs to map without clearing it, a later duplicate name replacing the earlier
// one. When the data breaks off, the archive's exception becomes a false result, and pairs read up
// to then stay in map.
bool CSerialNumStore::Decode(const QByteArray& bytes, QMap<QString, QString>& map, QString* error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        platform::Archive ar(&buffer, platform::Archive::Load);
        // Each pair holds two strings of at least one length byte each.
        const quint64 count = ar.ReadCount(2);
        for (quint64 i = 0; i < count; ++i) {
            QString name = ar.ReadString();
            QString value = ar.ReadString();
            map.insert(name, value);
        }
    } catch (const platform::ArchiveError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

bool CSerialNumStore::readFile(const QString& path, QMap<QString, QString>& map, bool* exists,
                               QString* error) const
{
    QFile file(path);
    *exists = file.exists();
    // No file counts as an empty store, so the caller gets true and an unchanged map.
    if (!*exists)
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own: after a read error it just returns fewer bytes, so
    // the file's error state has to be asked before decoding.
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return Decode(bytes, map, error);
}

bool CSerialNumStore::Load(const QString& folder)
{
    QString path = m_path;
    // A given folder replaces only the directory, the file name still coming from m_path. m_path
    // itself stays, so a later Save writes to the usual place.
    if (!folder.isEmpty())
        path = QDir(folder).filePath(QFileInfo(m_path).fileName());
    if (path.isEmpty())
        return true;
    QMap<QString, QString> read;
    bool exists = false;
    QString error;
    const bool ok = readFile(path, read, &exists, &error);
    // File values replace those in memory, while names not in the file remain. This runs before ok
    // is tested, so pairs decoded ahead of an error are taken over as well.
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        m_map.insert(it.key(), it.value());
    if (!ok)
        report(path, error);
    return ok;
}

bool CSerialNumStore::Save()
{
    if (m_path.isEmpty())
        return true;
    // The file as the other program may have left it, with this program's
    // own changes merged into it.
    QMap<QString, QString> merged;
    platform::StoreUpdateError failed;
    const bool ok = platform::UpdateLockedFile(
        m_path, lockWaitMs,
        [&](const std::optional<QByteArray>& current) {
            if (platform::StoreChange read = decoded(current, merged);
                read.action == platform::StoreChange::Fail)
                return read;
            // Only names changed here are merged; for the others the file's value stands, so
            // another program's updates survive.
            for (auto it = m_changed.cbegin(); it != m_changed.cend(); ++it)
                if (m_map.contains(it.key()))
                    merged.insert(it.key(), mergedValue(it.key(), merged));
            return written(merged);
        },
        &failed);
    if (!ok) {
        report(m_path, failureText(failed, QString(),
                                   QCoreApplication::translate("CSerialNumStore",
                                                               "\nThe file was left as it is."),
                                   QString()));
        return false;
    }
    // Memory becomes exactly what was written, including names added by others. On failure this is
    // not reached, so m_map and m_changed are kept for another Save.
    m_map = merged;
    m_changed.clear();
    return true;
}

// Settles one name between file and memory. A deliberate value wins, as does one the file lacks
// (null fileValue); otherwise ours wins only if order(ours, fileValue) is true. With an order that
// prefers the higher number, file "120" and ours "100" give "120", but a deliberate "100" gives
// "100". Without an order the file's value stays.
QString CSerialNumStore::Merged(const QString& fileValue, const QString& ours, bool deliberate,
                                const Order& order)
{
    if (deliberate || fileValue.isNull())
        return ours;
    return order && order(ours, fileValue) ? ours : fileValue;
}

QString CSerialNumStore::mergedValue(const QString& name, const QMap<QString, QString>& file) const
{
    const Change change = m_changed.value(name);
    const auto it = file.constFind(name);
    return Merged(it == file.cend() ? QString() : it.value(), m_map.value(name), change.deliberate,
                  change.order);
}

// Hands out the current value and stores its successor in one locked step, so that two programs do
// not get the same number. If the file holds "7" and next turns it into "8", taken is "7" and both
// left and the file become "8". An empty current value is a success with both results empty, and
// next is not called for it.
bool CSerialNumStore::Take(const QString& name, const QString& fallback, const Next& next,
                           QString* taken, QString* left)
{
    taken->clear();
    left->clear();
    if (m_path.isEmpty()) {
        // No store file (a program without data folder): the numbers are
        // this program's alone.
        *taken = m_changed.contains(name) ? m_map.value(name) : fallback;
        *left = taken->isEmpty() ? *taken : next(*taken);
        m_map.insert(name, *left);
        m_changed.remove(name);
        return true;
    }
    platform::StoreUpdateError failed;
    const bool ok = platform::UpdateLockedFile(
        m_path, lockWaitMs,
        [&](const std::optional<QByteArray>& current) {
            QMap<QString, QString> file;
            if (platform::StoreChange read = decoded(current, file);
                read.action == platform::StoreChange::Fail)
                return read;
            const auto found = file.constFind(name);
            // An unsaved change is settled as Save would do it; otherwise the file's value counts,
            // and fallback serves only a name the file lacks.
            if (m_changed.contains(name))
                *taken = mergedValue(name, file);
            else
                *taken = found != file.cend() ? found.value() : fallback;
            if (taken->isEmpty())
                return platform::StoreChange::keep();
            *left = next(*taken);
            // When next yields the value already stored, the file need not be rewritten.
            if (found != file.cend() && found.value() == *left)
                return platform::StoreChange::keep();
            file.insert(name, *left);
            return written(file);
        },
        &failed);
    if (!ok) {
        report(m_path,
               failureText(
                   failed, QCoreApplication::translate("CSerialNumStore", "\nNothing was printed."),
                   QCoreApplication::translate(
                       "CSerialNumStore", "\nThe file was left as it is; nothing was printed."),
                   QCoreApplication::translate("CSerialNumStore", "\nNothing was printed.")));
        // The callback may have filled both before the write failed; clearing them keeps the
        // caller from using a number that was never reserved.
        taken->clear();
        left->clear();
        return false;
    }
    if (taken->isEmpty())
        return true;
    m_map.insert(name, *left);
    // The file now holds a value that already took the pending change into account, so Save must
    // not merge it again.
    m_changed.remove(name);
    return true;
}

// Undoes a Take if nobody has moved the value since. After "7" was taken and "8" left, expected
// "8" and value "7" restore "7"; if the file has reached "9" it stays and the result is false.
// Failures are not reported to the user here.
bool CSerialNumStore::GiveBack(const QString& name, const QString& expected, const QString& value)
{
    if (m_path.isEmpty()) {
        if (m_map.value(name) == expected)
            m_map.insert(name, value);
        return true;
    }
    const bool ok = platform::UpdateLockedFile(
        m_path, lockWaitMs, [&](const std::optional<QByteArray>& current) {
            QMap<QString, QString> file;
            if (platform::StoreChange read = decoded(current, file);
                read.action == platform::StoreChange::Fail)
                return read;
            // Somebody took numbers since: the numbers stay a gap.
            if (file.value(name) != expected)
                return platform::StoreChange::fail(QString());
            file.insert(name, value);
            return written(file);
        });
    if (!ok)
        return false;
    m_map.insert(name, value);
    return true;
}

void CSerialNumStore::SetLockWait(int ms)
{
    lockWaitMs = ms;
}

// Returns the value in memory after bringing it up to date from the file. A name with an unsaved
// change is not read, as the file's older value would overwrite it. If reading fails or the file
// lacks the name, the memory value is returned, null for an unknown name; unreadable is written
// only on failure.
QString CSerialNumStore::Refresh(const QString& name, QString* unreadable)
{
    if (!m_path.isEmpty() && !m_changed.contains(name)) {
        platform::StoreUpdateError failed;
        const bool read = platform::UpdateLockedFile(
            m_path, lockWaitMs,
            [&](const std::optional<QByteArray>& current) {
                QMap<QString, QString> map;
                if (platform::StoreChange r = decoded(current, map);
                    r.action == platform::StoreChange::Fail)
                    return r;
                if (map.contains(name))
                    m_map.insert(name, map.value(name));
                // The locked update serves purely as a read here, so the file is left untouched.
                return platform::StoreChange::keep();
            },
            &failed);
        if (!read && unreadable)
            *unreadable = failureText(failed, QString(), QString(), QString());
    }
    return m_map.value(name);
}

void CSerialNumStore::Merge(const CSerialNumStore& other)
{
    for (auto it = other.m_map.cbegin(); it != other.m_map.cend(); ++it) {
        // Names already known keep their value. New ones are offered without an order, so at Save
        // a value in the file takes precedence over them.
        if (!m_map.contains(it.key()))
            Offer(it.key(), it.value());
    }
}

bool CSerialNumStore::Lookup(const QString& name, QString& value) const
{
    const auto it = m_map.constFind(name);
    if (it == m_map.cend())
        return false;
    value = it.value();
    return true;
}

void CSerialNumStore::SetAt(const QString& name, const QString& value)
{
    m_map.insert(name, value);
    // The deliberate mark makes this value replace the file's at the next Save, even with a lower
    // number.
    m_changed.insert(name, Change{true, {}});
}

void CSerialNumStore::Offer(const QString& name, const QString& value, Order order)
{
    m_map.insert(name, value);
    // Replaces an earlier mark for the name, a deliberate one included; order is kept until Save
    // or Take settles the value.
    m_changed.insert(name, Change{false, std::move(order)});
}

// Empties memory only. With the marks gone too, a following Save merges nothing and brings the
// file's entries back into m_map.
void CSerialNumStore::RemoveAll()
{
    m_map.clear();
    m_changed.clear();
}
