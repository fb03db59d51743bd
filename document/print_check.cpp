/*
 * Checks before printing whether a label's elements can be printed and its database fields can be
 * read. UnprintableElementsText and MissingDatabaseFields return the reasons as text, and an empty
 * text means that nothing was found. The two Confirm functions turn such a result into a yes or no
 * for the caller: one lets the user decide, the other shows the error and refuses.
 * ConfirmDatabaseFields works on the open label's global objects, the rest on what they are
 * handed.
 */
#include "document/print_check.h"

#include "database/database_link.h"
#include "database/source_notes.h"
#include "document/open_label.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/image.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "variables/inc_number.h"
#include "variables/variable.h"

#include <QCoreApplication>
#include <QDir>

bool AllElementsPrintable(const CElementList& list)
{
    // Elements marked NotPrinted cannot hold up the print, and an empty list counts as printable.
    for (const CElement* e : list)
        if (!e->NotPrinted && !e->IsPrintable())
            return false;
    return true;
}

// Applies the same test as AllElementsPrintable, so the text is empty exactly when that returns
// true.
QString UnprintableElementsText(const CElementList& list)
{
    QStringList reasons;
    for (const CElement* e : list) {
        if (e->NotPrinted || e->IsPrintable())
            continue;
        // A picture is named by its file and its reason, any other element by its name.
        if (const auto* picture = dynamic_cast<const CImage*>(e)) {
            const QString file = QDir::toNativeSeparators(picture->CurrentFile);
            reasons << (picture->PlaceholderReason == QLatin1String("too large")
                            ? QCoreApplication::translate("PrintCheck",
                                                          "the picture %1 is too large to print")
                                  .arg(file)
                            : QCoreApplication::translate("PrintCheck",
                                                          "the picture %1 cannot be printed here")
                                  .arg(file));
        } else {
            reasons << QCoreApplication::translate(
                           "PrintCheck", "the element %1 (an embedded object) cannot be printed "
                                         "here")
                           .arg(e->Name);
        }
    }
    return reasons.join(QStringLiteral("; "));
}

bool ConfirmPrintingUnprintable(const CElementList& list)
{
    if (AllElementsPrintable(list))
        return true;
    // Any answer but Yes counts as a refusal.
    return platform::ShowMessage(msg::kPrintAnyway,
                                 platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
}

// Problems that make a field check pointless return at once, in the order tested; missing fields
// are collected and reported together. The link is not const because its key field is changed for
// a moment below.
QString MissingDatabaseFields(CDatabaseLink& link, const CElementList& elements,
                              const CVariableList& variables, const CDataNodeMap& nodes)
{
    // A serial number the store lacks would print blank.
    if (const QString counter = MissingSerialCounter(variables, nodes); !counter.isEmpty())
        return counter;
    if (link.LinkType != LINK_DATA_SOURCE)
        return {};
    // (field, what reads it)
    QVector<std::pair<QString, QString>> used;
    for (const CElement* e : elements)
        if (e->DataSource == SourceDatabase)
            used.push_back({e->SourceName, e->Name});
    for (int i = 0; i < variables.GetCount(); ++i) {
        const CVariable* v = variables.GetAt(i);
        // A variable the label does not use may name a missing field without stopping the print.
        if (!nodes.IsVariableUsed(v))
            continue;
        QList<int> codes;
        QStringList names;
        v->GetSources(codes, names);
        // The two lists run in parallel, names[k] belonging to codes[k]; the shorter one ends the
        // loop.
        for (int k = 0; k < codes.size() && k < names.size(); ++k)
            if (codes[k] == SourceDatabase)
                used.push_back({names[k], v->Name});
    }
    // What the label prints; the key field only orders the records.
    QStringList printed;
    // Filled before the key field joins the list, so that DamagedFieldRefusal below is asked only
    // about fields that are printed.
    for (const auto& [field, reader] : used)
        printed << field;
    if (!link.KeyField.isEmpty())
        used.push_back({link.KeyField, QCoreApplication::translate("PrintCheck", "the key field")});
    // With no field read and no key field, the database need not even be connected.
    if (used.isEmpty())
        return {};
    if (!link.IsConnected())
        return QCoreApplication::translate(
                   "PrintCheck",
                   "The label's data cannot be read: the database %1 is not connected.")
            .arg(link.GetDisplayPath());
    // A file read with the wrong delimiter lacks every field but the first.
    if (const QString delimiter = DelimiterMismatch(link); !delimiter.isEmpty())
        return QCoreApplication::translate("PrintCheck", "The label's data cannot be read: %1.")
            .arg(delimiter);
    // Listed without the key field's order: a key field the data lacks
    // would fail the statement and be reported on its own.
    const QString key = link.KeyField;
    // Put back right after the listing and before the next return, so the caller's link keeps its
    // key field.
    link.KeyField.clear();
    const QStringList fields = link.FieldListEntries();
    link.KeyField = key;
    // No fields at all: the statement failed (its reason was shown), which
    // says nothing of the fields the label uses.
    if (fields.isEmpty())
        return QCoreApplication::translate("PrintCheck",
                                           "The label's data cannot be read: the statement of "
                                           "the label's link on %1 failed.")
            .arg(link.GetDisplayPath());
    QStringList missing;
    for (const auto& [field, reader] : used) {
        // Case does not matter: "CITY" is found as "City". An empty name is always reported, with
        // a text of its own.
        const bool found = !field.isEmpty() && fields.contains(field, Qt::CaseInsensitive);
        if (found)
            continue;
        const QString entry =
            field.isEmpty()
                ? QCoreApplication::translate("PrintCheck", "%1 names no database field")
                      .arg(reader)
                : QCoreApplication::translate("PrintCheck",
                                              "the database has no field \"%1\" (used by %2)")
                      .arg(field, reader);
        // An element reading the same missing field twice gives one entry; two elements with
        // different names give two.
        if (!missing.contains(entry))
            missing << entry;
    }
    // A text file whose header row ends before the declared columns: the
    // columns cannot be told apart.
    for (const QString& column : MissingDeclaredColumns(link))
        missing << QCoreApplication::translate("PrintCheck",
                                               "the file has no column \"%1\" (declared by the "
                                               "label's link)")
                       .arg(column);
    if (const QString damaged = DamagedFieldRefusal(link, printed); !damaged.isEmpty())
        missing << damaged;
    if (missing.isEmpty())
        return {};
    // Two missing fields give one sentence with both entries, separated by a semicolon.
    return QCoreApplication::translate("PrintCheck", "The label's data cannot be read: %1.")
        .arg(missing.join(QStringLiteral("; ")));
}

bool ConfirmDatabaseFields()
{
    const QString missing =
        MissingDatabaseFields(theDatabaseLink, theElementList, theVariableList, theDataNodeMap);
    // No message is shown when there is nothing to report.
    if (missing.isEmpty())
        return true;
    platform::ShowMessageText(missing, platform::MB_OK | platform::MB_ICONERROR);
    return false;
}
