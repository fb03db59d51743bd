/*
 * Holds the rules and messages around the shared script map, whose file handling comes from the
 * base class. Load reports damage first and then checks the size of every entry it has, while Save
 * turns a failure reason into a warning.
 */
#include "script_store.h"

#include "platform/codepage.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "variables/script_object.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace {

// One arg call fills both places, so a "%2" inside the path stays literal.
void reportNotSaved(const QString& path, const QString& reason)
{
    platform::ShowMessageText(QCoreApplication::translate(
                                  "CScriptStore", "Unable to save your macro scripts to %1.\n\n%2")
                                  .arg(QDir::toNativeSeparators(path), reason),
                              platform::MB_ICONWARNING);
}

} // namespace

CScriptStore theScriptStore;

// "Tax_1" passes; "1Tax" and "_Tax" fail on their first character, and an empty name fails at
// once.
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

bool ReportOversizedScript(const QString& name, const QString& text, const QString& file)
{
    // The limit counts bytes in the code page, and a script of exactly that size passes.
    if (platform::CodePage::encode(text).size() <= CScriptObject::MaxSourceBytes)
        return false;
    platform::ShowMessageText(
        QCoreApplication::translate(
            "CScriptStore", "The macro script \"%1\" in %2 is longer than the limit of %3 bytes "
                            "(1 MiB) and cannot run.")
            .arg(name, QDir::toNativeSeparators(file))
            .arg(CScriptObject::MaxSourceBytes),
        platform::MB_ICONWARNING);
    return true;
}

void CScriptStore::Load(const QString& path)
{
    if (LoadFile(path) == ReadResult::Damaged)
        platform::ShowMessage(msg::kUnexpectedFileFormat, platform::MB_ICONERROR);
    for (auto it = Map().cbegin(); it != Map().cend(); ++it)
        ReportOversizedScript(it.key(), it.value(), path);
}

bool CScriptStore::Save(const QString& path)
{
    QString reason;
    if (SaveFile(path, &reason))
        return true;
    // Without a reason the failure is passed on silently.
    if (!reason.isEmpty())
        reportNotSaved(FilePath(), reason);
    return false;
}

// Tells a missing script from an empty one; text is left untouched when the name is missing.
bool CScriptStore::Lookup(const QString& name, QString& text) const
{
    const auto it = Map().constFind(name);
    if (it == Map().cend())
        return false;
    text = it.value();
    return true;
}

QStringList CScriptStore::Names() const
{
    QStringList names = Map().keys();
    // The map's own order puts "Zeta" before "alpha"; ignoring case reverses them.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}
