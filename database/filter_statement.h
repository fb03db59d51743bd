#pragma once

#include "database/database_link.h"

#include <QString>

// How the Filter page composes a statement one piece at a time.

// Inserts text into statement: before ORDER BY when it stands in the
// statement, else at the end after a blank (an empty statement gets none);
// "WHERE " goes in first when the statement has no WHERE. Keywords count only
// as whole words outside names and literals. The text is followed by a blank.
QString InsertIntoStatement(const QString& statement, const QString& text,
                            const tagSQLFORMAT& format);

// A typed value as the page inserts it after a field of fieldType (an ADO
// code, -1 when no field was chosen): dates in the date delimiters, texts in
// the string delimiters with the closing one doubled inside, a number after a
// number field in the string delimiters too, so that the statement binds it
// as a value (empty for anything else after a number field), anything else
// as typed. A text value already begun with a quote character is taken as
// quoted: it gets its closing quote when that is missing, and one in the
// link's string delimiters that does not read as one literal is quoted again
// from what stood inside, so that it can never end the literal early.
QString QuoteFilterValue(const QString& value, int fieldType, const tagSQLFORMAT& format);
