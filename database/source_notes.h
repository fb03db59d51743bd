#pragma once

#include <QString>
#include <QStringList>

class CDatabaseLink;
struct SourceNotes;

// What reading a link's file noted beside its data: declared columns the
// file lacks and values whose bytes are no text of the file's character
// set. Asked when the link connects and before a print starts.

// The notes of the link's staged copy; null when it has none (not
// connected, or a database opened directly).
const SourceNotes* SourceNotesOf(const CDatabaseLink& link);

// The declared columns the text file's header row does not give, as the
// link declares them; empty when it gives all (or is not read).
QStringList MissingDeclaredColumns(const CDatabaseLink& link);

// Why the link's file does not split into its fields: it is separated by
// another delimiter than the link's (both named), or its records are not
// as the header has them (a quote never closed, a record wider than the
// header; the line named); empty when it does.
QString DelimiterMismatch(const CDatabaseLink& link);

// The warning that the link's file holds damaged bytes, naming its first
// such line; empty when it holds none.
QString DamagedBytesWarning(const CDatabaseLink& link);

// Why a label reading these fields cannot be printed: the first of them
// (letter case ignored) whose value holds damaged bytes, with the line; empty
// when none does.
QString DamagedFieldRefusal(const CDatabaseLink& link, const QStringList& fields);
