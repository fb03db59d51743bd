/*
 * Keeps named statements in a string-to-string map and puts message boxes around its loading and
 * saving. Load and Save hand the file work to LoadFile and SaveFile and turn their outcome into a
 * bool, telling the user about failures on the way. Lookups read the map directly, while changes
 * go through SetAt and RemoveKey. The filter and view lists supply the wording for the save
 * message, and one shared instance of each is handed out by reference.
 */
#include "statement_list.h"

#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace {

void reportNotSaved(const QString& what, const QString& path, const QString& reason)
{
    platform::ShowMessageText(
        QCoreApplication::translate("CStatementList", "Unable to save your %1 to %2.\n\n%3")
            .arg(what, QDir::toNativeSeparators(path), reason),
        platform::MB_ICONWARNING);
}

} // namespace

// A missing file counts as success, so false means the file was unreadable or damaged and the user
// has already been told.
bool CStatementList::Load(const QString& path)
{
    switch (LoadFile(path)) {
    case ReadResult::Missing:
    case ReadResult::Read:
        return true;
    case ReadResult::Unreadable:
        platform::ShowMessageText(
            QCoreApplication::translate("CStatementList", "%1 cannot be read.")
                .arg(QDir::toNativeSeparators(path)),
            platform::MB_ICONERROR);
        return false;
    case ReadResult::Damaged:
        platform::ShowMessage(msg::kUnexpectedFileFormat, platform::MB_ICONERROR);
        return false;
    }
    return false;
}

bool CStatementList::Save(const QString& path)
{
    QString reason;
    if (SaveFile(path, &reason))
        return true;
    // With an empty reason no message appears here; the caller learns of the failure only from the
    // result.
    if (!reason.isEmpty())
        reportNotSaved(contentName(), FilePath(), reason);
    return false;
}

// A null statement just tests whether the name exists; on a miss the output is left untouched.
bool CStatementList::Lookup(const QString& name, QString* statement) const
{
    const auto it = Map().constFind(name);
    if (it == Map().cend())
        return false;
    if (statement)
        *statement = it.value();
    return true;
}

QStringList CStatementList::SortedNames() const
{
    QStringList names = Map().keys();
    // Stable, so names differing only in case keep the map's order: keys "B", "a", "b" come out as
    // "a", "B", "b".
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString CStatementList::FindNameIgnoringCase(const QString& name) const
{
    for (auto it = Map().cbegin(); it != Map().cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return QString();
}

// Touches only what differs: going from {A:1, B:2} to {B:2, C:3} removes A and sets C, leaving B
// alone.
void CStatementList::assign(const QMap<QString, QString>& map)
{
    // A copy of the keys, because RemoveKey changes the map during the loop.
    const QStringList names = Map().keys();
    for (const QString& name : names)
        if (!map.contains(name))
            RemoveKey(name);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const auto own = Map().constFind(it.key());
        if (own == Map().cend() || own.value() != it.value())
            SetAt(it.key(), it.value());
    }
}

QString CFilterList::contentName() const
{
    return QCoreApplication::translate("CFilterList", "named filters");
}

void CViewList::CopyFrom(const CViewList& other)
{
    if (&other != this)
        assign(other.Map());
}

// When several views share the statement, the first name in key order wins; a null string means
// none matched.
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
    return QCoreApplication::translate("CViewList", "custom views");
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
