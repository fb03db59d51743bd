/*
 * Carries the layout of a delimited text file between a CDatabaseLink and the SCHEMA.INI in that
 * file's folder. IniFile splits the file into lines, edits them by section and key, and joins them
 * again, so foreign sections and comments survive. Reading looks up the section named after the
 * text file, and parseColumn turns each Col value into a column. ReadSchemaIni assigns the link's
 * fields after everything has parsed, while WriteSchemaIni validates first, edits the old content
 * and replaces the file in one atomic write.
 */
#include "schema_ini.h"

#include "database_link.h"

#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// SCHEMA.INI is a small file beside the data; a larger one is not ours.
constexpr qint64 kMaxSchemaIniBytes = 4 * 1024 * 1024;

// The flag, not the returned name, tells whether the line is a header, since "[]" gives an empty
// name too. A header without its closing bracket still counts, with the rest of the line as its
// name, and text after the bracket is ignored.
QString sectionOf(const QByteArray& line, bool* isSection)
{
    const QString text = platform::CodePage::decode(line).trimmed();
    *isSection = text.startsWith(QLatin1Char('['));
    if (!*isSection)
        return QString();
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    return (close < 0 ? text.mid(1) : text.mid(1, close - 1)).trimmed();
}

// Splits at the first '=', so "Col1=a=b" gives the key "Col1" and the value "a=b". Blank lines,
// ';' comments, lines without '=' and empty keys are no entries. A header containing '=' would
// pass as an entry, so callers must stay between the header and end that find() returns. The value
// may be null when just the key matters.
bool keyOf(const QByteArray& line, QString* key, QString* value)
{
    const QString text = platform::CodePage::decode(line);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
        return false;
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = text.left(eq).trimmed();
    if (value)
        *value = text.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

// The section is the file name with its extension and without the folder: "data/sales.csv" has the
// section "sales.csv".
QString sectionName(const QString& textFile)
{
    return QFileInfo(textFile).fileName();
}

// The file's SCHEMA.INI, read whole; false when missing or too large.
bool readSchemaFile(const QString& textFile, IniFile* ini)
{
    // Only a regular file, read no further than the limit.
    QByteArray bytes;
    if (!platform::ReadRegularFile(SchemaIniPath(textFile), kMaxSchemaIniBytes, &bytes, nullptr))
        return false;
    *ini = IniFile(bytes);
    return true;
}

// One Col key's value: a name (quoted, or up to the first blank), a type
// word and an optional "Width n".
bool parseColumn(const QString& value, tagFIELDSCHEMA* column)
{
    QString rest = value.trimmed();
    QString name;
    if (rest.startsWith(QLatin1Char('"'))) {
        // The search starts at 1 to pass the opening quote. In "Unit price" Currency the closing
        // quote is at 11, so the name is the 10 characters from index 1 and the rest starts at 12.
        const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
        if (close < 0)
            return false;
        name = rest.mid(1, close - 1);
        rest = rest.mid(close + 1);
    } else {
        // An unquoted name with nothing after it has no type word, so it is refused.
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        if (blank < 0)
            return false;
        name = rest.left(blank);
        rest = rest.mid(blank);
    }
    const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A quote inside a name could not be written back as one name.
    if (name.trimmed().isEmpty() || name.contains(QLatin1Char('"')) || words.isEmpty())
        return false;
    const QString type = SchemaTypeWord(words[0]);
    if (type.isEmpty())
        return false;
    int width = 0;
    // Either the type stands alone or exactly three words follow the name, as in "Text Width 50".
    // A lone "Width" or a fourth word refuses the column. Without a width the value stays 0, which
    // WriteSchemaIni takes as none to write.
    if (words.size() == 3 && words[1].compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        width = words[2].toInt(&ok);
        if (!ok || width <= 0 || width > 65535)
            return false;
    } else if (words.size() != 1) {
        return false;
    }
    // The output is filled after the last check, so a refused value leaves the caller's column
    // untouched.
    column->name = name;
    column->type = type;
    column->width = width;
    return true;
}

} // namespace

QString SchemaTypeWord(const QString& word)
{
    // Each pair is an accepted word and the word returned for it. The returned words also stand on
    // the left, so that a type once translated and written to the file can be read back.
    static const char* const kSynonyms[][2] = {
        {"Bit", "Bit"},      {"Byte", "Byte"},         {"Short", "Short"},   {"Integer", "Short"},
        {"Long", "Long"},    {"Currency", "Currency"}, {"Single", "Single"}, {"Double", "Double"},
        {"Float", "Double"}, {"DateTime", "DateTime"}, {"Date", "DateTime"}, {"Text", "Text"},
        {"Char", "Text"},    {"Memo", "Memo"},         {"LongChar", "Memo"},
    };
    for (const auto& s : kSynonyms)
        if (word.compare(QLatin1String(s[0]), Qt::CaseInsensitive) == 0)
            return QLatin1String(s[1]);
    return QString();
}

QVector<QPair<QString, QString>> SchemaIniColumns(const QString& textFile)
{
    IniFile ini;
    if (textFile.isEmpty() || !readSchemaFile(textFile, &ini))
        return {};
    const QString section = sectionName(textFile);
    QVector<QPair<QString, QString>> columns;
    // The first missing number ends the list: with Col1, Col2 and Col4, two columns are returned.
    for (int i = 1;; ++i) {
        QString value;
        if (!ini.value(section, QStringLiteral("Col%1").arg(i), &value))
            break;
        tagFIELDSCHEMA column;
        // The cut at 255 characters matches the one in ReadSchemaIni, so both judge a long value
        // alike. One unreadable column empties the whole result, because a partial list would pass
        // for the full layout.
        if (!parseColumn(value.left(255), &column))
            return {};
        columns.push_back({column.name, column.type});
    }
    return columns;
}

// Tests for the key alone; an empty or unknown value still counts as named, although ReadSchemaIni
// would refuse it.
bool SchemaIniNamesCharacterSet(const QString& textFile)
{
    IniFile ini;
    QString value;
    return !textFile.isEmpty() && readSchemaFile(textFile, &ini) &&
           ini.value(sectionName(textFile), QStringLiteral("CharacterSet"), &value);
}

// Each line keeps its own terminator, so bytes() gives back the input exactly until something is
// edited. For "a\r\nb" the first line is "a" with a two-byte end and the second is "b" with an
// empty one. The first terminator met becomes the one for added lines.
IniFile::IniFile(const QByteArray& bytes)
{
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype i = start;
        while (i < n && bytes[i] != '\r' && bytes[i] != '\n')
            ++i;
        Line line;
        line.text = bytes.mid(start, i - start);
        if (i < n) {
            // CR LF must be taken as one terminator; counted apart, it would yield an extra empty
            // line.
            const qsizetype endLength =
                bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n' ? 2 : 1;
            line.end = bytes.mid(i, endLength);
            i += endLength;
            if (m_newline.isEmpty())
                m_newline = line.end;
        }
        m_lines.push_back(line);
        start = i;
    }
    // A new file takes the system's own CR LF.
    if (m_newline.isEmpty())
        m_newline = QByteArrayLiteral("\r\n");
}

QByteArray IniFile::bytes() const
{
    QByteArray out;
    for (const Line& l : m_lines)
        out += l.text + l.end;
    return out;
}

bool IniFile::find(const QString& section, int* header, int* end) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        bool isSection = false;
        const QString name = sectionOf(m_lines[i].text, &isSection);
        if (!isSection || name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        int j = i + 1;
        while (j < m_lines.size()) {
            bool next = false;
            sectionOf(m_lines[j].text, &next);
            if (next)
                break;
            ++j;
        }
        *header = i;
        *end = j;
        return true;
    }
    return false;
}

// Returns -1 when no entry between the header and end has this key.
int IniFile::findKey(int header, int end, const QString& key) const
{
    for (int i = header + 1; i < end; ++i) {
        QString k;
        if (keyOf(m_lines[i].text, &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

IniFile::Line IniFile::makeLine(const QString& text) const
{
    return Line{platform::CodePage::encode(text), m_newline};
}

bool IniFile::hasSection(const QString& section) const
{
    int header = 0;
    int end = 0;
    return find(section, &header, &end);
}

bool IniFile::value(const QString& section, const QString& key, QString* value) const
{
    int header = 0;
    int end = 0;
    if (!find(section, &header, &end))
        return false;
    const int at = findKey(header, end, key);
    if (at < 0)
        return false;
    QString k;
    return keyOf(m_lines[at].text, &k, value);
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString text = key + QLatin1Char('=') + value;
    int header = 0;
    int end = 0;
    if (!find(section, &header, &end)) {
        // An unterminated last line gets its end first; otherwise the new header would be glued
        // onto it and not be recognised.
        if (!m_lines.isEmpty() && m_lines.back().end.isEmpty())
            m_lines.back().end = m_newline;
        m_lines.push_back(makeLine(QLatin1Char('[') + section + QLatin1Char(']')));
        m_lines.push_back(makeLine(text));
        return;
    }
    const int at = findKey(header, end, key);
    if (at >= 0) {
        // Just the text changes, so the line keeps its own terminator, or its lack of one at the
        // end of the file.
        m_lines[at].text = platform::CodePage::encode(text);
        return;
    }
    // After the last entry, so that blank lines and comments before the
    // next section stay where they are.
    int after = header;
    // A section without entries leaves this at the header, and the key goes directly below it.
    for (int i = header + 1; i < end; ++i) {
        QString k;
        if (keyOf(m_lines[i].text, &k, nullptr))
            after = i;
    }
    // The line before the new one may be the file's unterminated last line, and the two would
    // otherwise run together.
    if (m_lines[after].end.isEmpty())
        m_lines[after].end = m_newline;
    Line line = makeLine(text);
    if (after + 1 == m_lines.size())
        line.end = m_newline;
    m_lines.insert(after + 1, line);
}

void IniFile::removeKeys(const QString& section, const std::function<bool(const QString&)>& test)
{
    int header = 0;
    int end = 0;
    if (!find(section, &header, &end))
        return;
    // Runs backwards so that a removal does not shift the lines still to be visited.
    for (int i = end - 1; i > header; --i) {
        QString k;
        if (keyOf(m_lines[i].text, &k, nullptr) && test(k))
            m_lines.remove(i);
    }
}

// Tab counts as a control character here, so WriteSchemaIni has to let a tab delimiter through
// separately. Empty text passes, and callers that need a name must check for that themselves.
bool IsProfileText(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

QString SchemaIniPath(const QString& textFile)
{
    const QDir folder = QFileInfo(textFile).absoluteDir();
    // Hidden and system files are listed too; leaving them out would miss an existing SCHEMA.INI
    // that carries those attributes.
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& f : files)
        if (f.compare(QLatin1String("SCHEMA.INI"), Qt::CaseInsensitive) == 0)
            return folder.filePath(f);
    return folder.filePath(QStringLiteral("SCHEMA.INI"));
}

bool CDatabaseLink::WriteSchemaIni() const
{
    if (Path.isEmpty())
        return false;
    const QString section = QFileInfo(Path).fileName();
    // The delimiter is a byte of the legacy code page, as the file is.
    const QString delimiter = platform::CodePage::decode(QByteArray(1, TextDelimiter));
    // The profile is line based: a line break in a name would start keys or
    // sections of its own.
    if (section.isEmpty() || !IsProfileText(section) ||
        (TextDelimiter != '\t' && !IsProfileText(delimiter)))
        return false;
    for (const tagFIELDSCHEMA& c : TextColumns)
        if (!IsProfileText(c.name) || !IsProfileText(c.type) || c.name.contains(QLatin1Char('"')))
            return false;

    const QString path = SchemaIniPath(Path);
    QByteArray old;
    const bool existed = QFileInfo::exists(path);
    // An existing file that cannot be read, or is over the limit, stops the write. Going on with
    // empty content would replace it and lose the sections of other text files.
    if (existed && !platform::ReadRegularFile(path, kMaxSchemaIniBytes, &old, nullptr))
        return false;
    IniFile ini(old);
    ini.setValue(section, QStringLiteral("ColNameHeader"),
                 TextHeader ? QStringLiteral("True") : QStringLiteral("False"));
    QString format;
    if (TextDelimiter == '\t')
        format = QStringLiteral("TabDelimited");
    else if (TextDelimiter == ',')
        format = QStringLiteral("CSVDelimited");
    else
        format = QStringLiteral("Delimited(%1)").arg(delimiter);
    ini.setValue(section, QStringLiteral("Format"), format);
    ini.setValue(section, QStringLiteral("MaxScanRows"), QStringLiteral("25"));
    ini.setValue(section, QStringLiteral("CharacterSet"),
                 TextCharSet == TEXT_CHARSET_OEM    ? QStringLiteral("OEM")
                 : TextCharSet == TEXT_CHARSET_UTF8 ? QStringLiteral("65001")
                                                    : QStringLiteral("ANSI"));
    // Columns are numbered from 1: a first column Price of type Double without a width becomes
    // Col1="Price" Double. The quotes let names contain blanks.
    for (int i = 0; i < TextColumns.size(); ++i) {
        const tagFIELDSCHEMA& c = TextColumns[i];
        QString text = QStringLiteral("\"%1\" %2").arg(c.name, c.type);
        if (c.width > 0)
            text += QStringLiteral(" Width %1").arg(c.width);
        ini.setValue(section, QStringLiteral("Col%1").arg(i + 1), text);
    }
    // Columns of an earlier, longer list would still be read by a driver.
    const qsizetype count = TextColumns.size();
    // With three columns, Col4 and Col10 go while Col3 stays. ColNameHeader also starts with "Col"
    // but survives because the rest is no number. The length check makes key.at(3) valid, and the
    // digit check keeps out signed forms such as "Col+4", which toLongLong would accept.
    ini.removeKeys(section, [count](const QString& key) {
        if (!key.startsWith(QLatin1String("Col"), Qt::CaseInsensitive) || key.size() < 4)
            return false;
        bool ok = false;
        const qlonglong n = key.mid(3).toLongLong(&ok);
        return ok && key.at(3).isDigit() && n > count;
    });
    const QByteArray bytes = ini.bytes();
    // When the edits change nothing, the file is left alone and the call succeeds without writing.
    if (bytes == old && existed)
        return true;
    return platform::WriteFileAtomically(path, bytes);
}

// ColNameHeader and Format are required, CharacterSet and the columns are optional. Their values
// must match in letter case, unlike key names. A false return leaves the link's fields as they
// were, and charSetNamed is then false.
bool CDatabaseLink::ReadSchemaIni(bool* charSetNamed)
{
    if (charSetNamed)
        *charSetNamed = false;
    IniFile ini;
    if (Path.isEmpty() || !readSchemaFile(Path, &ini))
        return false;
    const QString section = sectionName(Path);
    // The system reads into 256-character buffers.
    auto read = [&](const QString& key, QString* value) {
        if (!ini.value(section, key, value))
            return false;
        value->truncate(255);
        return true;
    };
    QString header;
    QString format;
    if (!read(QStringLiteral("ColNameHeader"), &header) || !read(QStringLiteral("Format"), &format))
        return false;
    int newHeader = 0;
    if (header == QLatin1String("True"))
        newHeader = 1;
    else if (header != QLatin1String("False"))
        return false;
    char delimiter = 0;
    if (format == QLatin1String("TabDelimited"))
        delimiter = '\t';
    else if (format == QLatin1String("CSVDelimited"))
        delimiter = ',';
    else if (format.size() == 12 && format.startsWith(QLatin1String("Delimited("))) {
        // "Delimited(" takes 10 characters, so in "Delimited(;)" the delimiter is at index 10. It
        // has to encode to a single byte, because the link stores one char; anything else becomes
        // 0 and is refused below.
        const QByteArray encoded = platform::CodePage::encode(format.mid(10, 1));
        delimiter = encoded.size() == 1 ? encoded.at(0) : char(0);
    } else
        return false;
    if (delimiter == 0)
        return false;
    // Without a CharacterSet key the link keeps its present setting, and charSetNamed lets the
    // caller tell this from a declared one.
    int newCharSet = TextCharSet;
    QString charset;
    const bool named = read(QStringLiteral("CharacterSet"), &charset);
    if (named) {
        if (charset == QLatin1String("ANSI"))
            newCharSet = TEXT_CHARSET_ANSI;
        else if (charset == QLatin1String("OEM") || charset == QLatin1String("ASCII"))
            newCharSet = TEXT_CHARSET_OEM;
        else if (charset == QLatin1String("65001"))
            newCharSet = TEXT_CHARSET_UTF8;
        else
            return false;
    }
    // The declared columns, Col1 onwards without a gap.
    QVector<tagFIELDSCHEMA> columns;
    for (int i = 1;; ++i) {
        QString value;
        if (!read(QStringLiteral("Col%1").arg(i), &value))
            break;
        tagFIELDSCHEMA column;
        // A column that cannot be parsed fails the whole read, whereas a missing number merely
        // ends the list.
        if (!parseColumn(value, &column))
            return false;
        columns.push_back(column);
    }
    // Nothing below can fail, so the four fields change together.
    TextCharSet = newCharSet;
    TextDelimiter = delimiter;
    TextHeader = newHeader;
    TextColumns = columns;
    if (charSetNamed)
        *charSetNamed = named;
    return true;
}
