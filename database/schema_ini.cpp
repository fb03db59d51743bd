#include "schema_ini.h"

#include "database_link.h"

#include "platform/atomic_file.h"
#include "platform/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// SCHEMA.INI is a small file beside the data; a larger one is not ours.
constexpr qint64 kMaxSchemaIniBytes = 4 * 1024 * 1024;

QString sectionOf(const QByteArray& line, bool* isSection)
{
    const QString text = platform::CodePage::decode(line).trimmed();
    *isSection = text.startsWith(QLatin1Char('['));
    if (!*isSection)
        return QString();
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    return (close < 0 ? text.mid(1) : text.mid(1, close - 1)).trimmed();
}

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

} // namespace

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
        if (!m_lines.isEmpty() && m_lines.back().end.isEmpty())
            m_lines.back().end = m_newline;
        m_lines.push_back(makeLine(QLatin1Char('[') + section + QLatin1Char(']')));
        m_lines.push_back(makeLine(text));
        return;
    }
    const int at = findKey(header, end, key);
    if (at >= 0) {
        m_lines[at].text = platform::CodePage::encode(text);
        return;
    }
    // After the last entry, so that blank lines and comments before the
    // next section stay where they are.
    int after = header;
    for (int i = header + 1; i < end; ++i) {
        QString k;
        if (keyOf(m_lines[i].text, &k, nullptr))
            after = i;
    }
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
    for (int i = end - 1; i > header; --i) {
        QString k;
        if (keyOf(m_lines[i].text, &k, nullptr) && test(k))
            m_lines.remove(i);
    }
}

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
        if (!IsProfileText(c.name) || !IsProfileText(c.type))
            return false;

    const QString path = SchemaIniPath(Path);
    QByteArray old;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSchemaIniBytes)
            return false;
        old = file.readAll();
        file.close();
    }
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
                 TextCharSet == 1 ? QStringLiteral("OEM") : QStringLiteral("ANSI"));
    for (int i = 0; i < TextColumns.size(); ++i)
        ini.setValue(section, QStringLiteral("Col%1").arg(i + 1),
                     QStringLiteral("\"%1\" %2").arg(TextColumns[i].name, TextColumns[i].type));
    // Columns of an earlier, longer list would still be read by a driver.
    const qsizetype count = TextColumns.size();
    ini.removeKeys(section, [count](const QString& key) {
        if (!key.startsWith(QLatin1String("Col"), Qt::CaseInsensitive) || key.size() < 4)
            return false;
        bool ok = false;
        const qlonglong n = key.mid(3).toLongLong(&ok);
        return ok && key.at(3).isDigit() && n > count;
    });
    const QByteArray bytes = ini.bytes();
    if (bytes == old && file.exists())
        return true;
    return platform::WriteFileAtomically(path, bytes);
}

bool CDatabaseLink::ReadSchemaIni()
{
    if (Path.isEmpty())
        return false;
    QFile file(SchemaIniPath(Path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSchemaIniBytes)
        return false;
    const IniFile ini(file.readAll());
    const QString section = QFileInfo(Path).fileName();
    // The system reads into 256-character buffers.
    auto read = [&](const char* key, QString* value) {
        if (!ini.value(section, QLatin1String(key), value))
            return false;
        value->truncate(255);
        return true;
    };
    QString header;
    QString format;
    QString charset;
    if (!read("ColNameHeader", &header) || !read("Format", &format) ||
        !read("CharacterSet", &charset))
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
        const QByteArray encoded = platform::CodePage::encode(format.mid(10, 1));
        delimiter = encoded.size() == 1 ? encoded.at(0) : char(0);
    } else
        return false;
    if (delimiter == 0)
        return false;
    int newCharSet = 0;
    if (charset == QLatin1String("ANSI"))
        newCharSet = 0;
    else if (charset == QLatin1String("OEM") || charset == QLatin1String("ASCII"))
        newCharSet = 1;
    else
        return false;
    TextCharSet = newCharSet;
    TextDelimiter = delimiter;
    TextHeader = newHeader;
    TextColumns.clear();
    return true;
}
