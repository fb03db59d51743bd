#pragma once

#include <QByteArray>
#include <QString>

#include <map>

namespace platform {

// The INI text of a settings store, read and written in memory. The layout is the one
// QSettings' INI format writes and reads ("[Print%20Logging]", "[Users/User0]" or
// "[Users]" with "User0\name=", quoted values with backslash escapes), so stores written
// before stay readable. Reading is strict where QSettings is lenient: a NUL byte, text that
// is not UTF-8, a line that is neither a section, a setting nor a comment, or a name given
// twice (letter case ignored, as the registry does) makes the whole file unreadable.
class ProfileIni
{
public:
    // One value: its text, or a value QSettings would read as something else ("@Variant(...)").
    struct Value
    {
        QString key; // the full name as first spelt: "Users/User0/name"
        QString text;
        bool other = false;
        bool commented = false; // an unquoted ';' ended the text: what followed is a comment
        bool operator==(const Value&) const = default;
    };
    // Keyed by the full name in lower case: names differ by more than letter case.
    using Values = std::map<QString, Value>;

    // Parses bytes; false with *error saying why (the values read so far stay in *values).
    static bool parse(const QByteArray& bytes, Values* values, QString* error);
    // The INI text of values: a section for each first part of the names, as QSettings
    // writes it ("[Users]" with "User0\name="), in name order.
    static QByteArray serialise(const Values& values);

    static QString fold(const QString& key) { return key.toLower(); }
};

} // namespace platform
