/*
 * Turns the notes taken while a link's file was staged into messages for the user. The functions
 * go through SourceNotesOf, and without a staged copy they answer with an empty result, the same
 * as when there is nothing to report.
 */
#include "source_notes.h"

#include "database_link.h"
#include "source_reader.h"
#include "sql_connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString fileName(const CDatabaseLink& link)
{
    return QDir::toNativeSeparators(link.GetDisplayPath());
}

} // namespace

// The result points into the staging area itself, so it must not be kept beyond the life of that
// area.
const SourceNotes* SourceNotesOf(const CDatabaseLink& link)
{
    const SqlConnection* c = SqlConnectionOf(link);
    const StagingArea* staging = c ? c->Staging() : nullptr;
    return staging ? &staging->Notes() : nullptr;
}

QStringList MissingDeclaredColumns(const CDatabaseLink& link)
{
    const SourceNotes* notes = SourceNotesOf(link);
    return notes ? notes->missingColumns : QStringList();
}

QString DelimiterMismatch(const CDatabaseLink& link)
{
    const SourceNotes* notes = SourceNotesOf(link);
    if (!notes)
        return {};
    // A wrong delimiter takes precedence over a record that does not split, so only one reason is
    // given.
    const QString& why =
        notes->delimiterMismatch.isEmpty() ? notes->recordsRefusal : notes->delimiterMismatch;
    return why.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(fileName(link), why);
}

QString DamagedBytesWarning(const CDatabaseLink& link)
{
    const SourceNotes* notes = SourceNotesOf(link);
    // Lines count from 1, so 0 can stand for no damage.
    if (!notes || notes->firstDamagedLine == 0)
        return {};
    return QCoreApplication::translate("SourceNotes",
                                       "%1: line %2 holds bytes that are not text of the file's "
                                       "character set; they read as \u201C\uFFFD\u201D. A label "
                                       "printing such a value is not printed.")
        .arg(fileName(link))
        .arg(notes->firstDamagedLine);
}

QString DamagedFieldRefusal(const CDatabaseLink& link, const QStringList& fields)
{
    const SourceNotes* notes = SourceNotesOf(link);
    if (!notes)
        return {};
    // The order of the notes, not of fields, decides which column is named when several are
    // damaged.
    for (const auto& [column, line] : notes->damagedColumns)
        if (fields.contains(column, Qt::CaseInsensitive))
            return QCoreApplication::translate("SourceNotes",
                                               "line %1 of %2 holds bytes that are not text of "
                                               "the file's character set in the field \"%3\"")
                .arg(line)
                .arg(fileName(link), column);
    return {};
}
