#pragma once

#include <QString>

namespace reader_error {

// How the file readers give up: the reason goes to the caller when it asks
// for one (error not null); always false.
inline bool fail(const QString& text, QString* error)
{
    if (error)
        *error = text;
    return false;
}

} // namespace reader_error
