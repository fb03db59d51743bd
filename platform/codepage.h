#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The legacy 8-bit code page of strings in archives and of the text files the
// programs exchange. Windows-1252 unless the setting names another one.
class CodePage
{
public:
    // Name of the code page in force ("windows-1252" by default).
    static QString name();
    // Chooses the code page; false (and nothing changes) when it is not known.
    static bool setName(const QString& name);

    static QString decode(const QByteArray& bytes);
    static QByteArray encode(const QString& text);
    // True when every character of text has a byte in the code page.
    static bool fits(const QString& text);
    // The Windows-1252 bytes of text whatever code page is in force; false
    // (bytes cleared) when a character has none.
    static bool encodeWindows1252(const QString& text, QByteArray* bytes);
};

} // namespace platform
