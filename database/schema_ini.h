#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>

// A Windows profile file edited in place: the lines it does not change keep
// their bytes and line ends. Section and key names compare without regard
// to letter case; text is in the legacy code page. The first of repeated
// sections or keys counts, as with the system's profile functions.
class IniFile
{
public:
    explicit IniFile(const QByteArray& bytes = QByteArray());

    QByteArray bytes() const;
    bool hasSection(const QString& section) const;
    // False when the section or key is missing. The value is the text after
    // the first '=', without surrounding blanks.
    bool value(const QString& section, const QString& key, QString* value) const;
    // Replaces the key's line, or adds it after the section's last entry; a
    // missing section is added at the end of the file.
    void setValue(const QString& section, const QString& key, const QString& value);
    // Removes every key line of the section whose key the test accepts.
    void removeKeys(const QString& section, const std::function<bool(const QString&)>& test);

private:
    struct Line
    {
        QByteArray text;
        QByteArray end; // "\r\n", "\n", "\r" or empty for a last line without one
    };
    // The header line's index and the index after the section's last line;
    // false when there is no such section.
    bool find(const QString& section, int* header, int* end) const;
    int findKey(int header, int end, const QString& key) const;
    Line makeLine(const QString& text) const;

    QVector<Line> m_lines;
    QByteArray m_newline;
};

// Whether a name or type may go into a profile line: no line breaks, NUL or
// other control characters.
bool IsProfileText(const QString& text);

// The SCHEMA.INI of a text file's folder: the existing one whatever its
// letter case, else the folder's "SCHEMA.INI".
QString SchemaIniPath(const QString& textFile);

// The columns the text file's section of SCHEMA.INI declares, as the text
// driver reads them (Col1 onwards without a gap): name and type word each.
// Empty when there is no such file, section or key, or a key the driver
// could not read.
QVector<QPair<QString, QString>> SchemaIniColumns(const QString& textFile);

// Whether the text file's section of SCHEMA.INI names a character set; false
// when there is no such file or section.
bool SchemaIniNamesCharacterSet(const QString& textFile);

// The program's word for a SCHEMA.INI column type word, letter case
// ignored ("Date" is "DateTime", "Integer" "Short", "Char" "Text", ...);
// empty for a word the text driver does not know.
QString SchemaTypeWord(const QString& word);
