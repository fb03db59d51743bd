#pragma once

#include "database_link.h"

#include <QString>

// Whether a link's seven SQL format characters can be used: each a printable
// ASCII character; no delimiter a letter, digit or '_' (it would swallow the
// statement's words) nor a character that ends or comments a statement
// (';', '-', '/', '*'); the name delimiters apart from the string delimiters
// (a text would read as a name); the wildcard neither ';' nor the closing
// string delimiter (it stands inside the text). False with the reason.
bool CheckSqlFormat(const tagSQLFORMAT& format, QString* error);

// A number as statements take it (the C locale): an optional '-', digits, and
// an optional '.' with digits.
bool IsPlainSqlNumber(const QString& text);
