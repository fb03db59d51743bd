/*
 * Works out which reader serves a database link, and handles the key=value strings that describe a
 * server connection. ChooseConnectionSource decides from the file type, the path and the first
 * bytes it is handed, without opening the file itself. ParseConnectionString and
 * ComposeConnectionString work in opposite directions over the same pairs and share the character
 * and duplicate-key checks, so a list the parser accepted can be composed again. Nothing is kept
 * between calls; a refusal is the return value, with its message in the caller's error.
 */
#include "connection_source.h"

#include "database_link.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

namespace {

QString folderOf(const QString& path)
{
    // QFileInfo::path never ends in a separator except for the root itself.
    return QFileInfo(path).path();
}

// The table a folder-based file gives: the text reader names data.csv
// "data#csv", the others take the name up to its first '.'.
QString tableOf(int fileType, const QString& path)
{
    // Only the first '.' counts: my.data.csv becomes my#data.csv for the text reader and my for
    // the others. A name without a '.' is used whole.
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return name;
    if (fileType == DBFILE_TEXT) {
        name[dot] = QLatin1Char('#');
        return name;
    }
    return name.left(dot);
}

// These characters have a meaning in the string itself: ';' ends a pair, '=' parts key from value
// and braces quote. Values are written without quoting, so one of them inside a value would change
// how the string is split.
bool isForbidden(QChar c)
{
    return c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}') ||
           c == QLatin1Char('=') || c.category() == QChar::Other_Control;
}

} // namespace

ConnectionSource ChooseConnectionSource(int fileType, const QString& path, bool firstRowHasNames,
                                        const QByteArray& head)
{
    ConnectionSource s;
    // Must come before the type indexes theDatabaseFileTypes; a number outside the table comes
    // back with reader None and no path.
    if (fileType < 0 || fileType >= DBFILE_COUNT)
        return s;
    const tagDBFILETYPE& type = theDatabaseFileTypes[fileType];
    s.format = QString::fromLatin1(type.isamName);
    if (fileType != DBFILE_OLEDB)
        s.file = path;
    switch (fileType) {
    case DBFILE_ACCESS:
        s.dataSource = path;
        // sizeof counts the closing zero of the literal, so 16 bytes must match: the 15 characters
        // and the zero byte that follows them in an SQLite file. A shorter head, an empty one
        // included, goes to the Access reader.
        if (head.startsWith(QByteArray(kSqliteHeader, sizeof kSqliteHeader))) {
            s.reader = SourceReaderKind::Sqlite;
            s.format = QStringLiteral("SQLite");
        } else {
            s.reader = SourceReaderKind::Access;
            s.format = QStringLiteral("Access");
        }
        break;
    case DBFILE_DBASE3:
    case DBFILE_DBASE4:
    case DBFILE_DBASE5:
    case DBFILE_PARADOX3:
    case DBFILE_PARADOX4:
    case DBFILE_PARADOX5:
    case DBFILE_TEXT:
        // Text is tested first because the second test only parts dBASE from Paradox; it relies on
        // the dBASE types being numbered below the Paradox ones.
        s.reader = fileType == DBFILE_TEXT     ? SourceReaderKind::Text
                   : fileType <= DBFILE_DBASE5 ? SourceReaderKind::Dbase
                                               : SourceReaderKind::Paradox;
        s.dataSource = folderOf(path);
        s.table = tableOf(fileType, path);
        s.options << s.format;
        break;
    case DBFILE_EXCEL: {
        // The ending decides, letter case ignored: Stock.XLSX is Excel 12.0, while stock.xls or a
        // name with another ending counts as Excel 8.0.
        const bool v12 = path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ||
                         path.endsWith(QLatin1String(".xlsm"), Qt::CaseInsensitive);
        s.reader = v12 ? SourceReaderKind::Excel12 : SourceReaderKind::Excel8;
        s.format = v12 ? QStringLiteral("Excel 12.0") : QStringLiteral("Excel 8.0");
        s.dataSource = path;
        s.options << s.format
                  << (firstRowHasNames ? QStringLiteral("HDR=YES") : QStringLiteral("HDR=NO"))
                  << QStringLiteral("IMEX=1");
        break;
    }
    case DBFILE_OLEDB:
        s.reader = SourceReaderKind::Connection;
        s.dataSource = path;
        s.format.clear();
        break;
    default: // the Lotus formats
        s.dataSource = path;
        break;
    }
    return s;
}

namespace {

// Whether text holds none of the characters a key or value may not hold;
// else false with the message made from how the first of them is shown.
template <typename Message>
bool checkCharacters(const QString& text, QString* error, Message message)
{
    // Stops at the first forbidden character. The message is built only when the caller gave an
    // error to fill, and a control character is described in words since it has no visible form to
    // quote.
    for (QChar c : text) {
        if (!isForbidden(c))
            continue;
        if (error)
            *error =
                message(c.category() == QChar::Other_Control
                            ? QCoreApplication::translate("ConnectionSource", "a control character")
                            : QStringLiteral("'%1'").arg(c));
        return false;
    }
    return true;
}

// Whether a key name may go into a connection string; the error names it as a key.
bool checkConnectionKey(const QString& key, QString* error)
{
    return checkCharacters(key, error, [&key](const QString& shown) {
        return QCoreApplication::translate("ConnectionSource",
                                           "The key name %1 may not hold %2 (nor ';', '{', '}', "
                                           "'=' or control characters).")
            .arg(key.left(40), shown);
    });
}

} // namespace

bool CheckConnectionValue(const QString& field, const QString& value, QString* error)
{
    return checkCharacters(value, error, [&field](const QString& shown) {
        return QCoreApplication::translate("ConnectionSource",
                                           "The value of %1 may not hold %2 (nor ';', '{', '}', "
                                           "'=' or control characters).")
            .arg(field, shown);
    });
}

// Hands out nothing until the whole string has passed, so on false *pairs is as the caller left
// it. For example, "DSN=Stock; UID={ann};" gives DSN with Stock and UID with ann.
bool ParseConnectionString(const QString& text, QVector<ConnectionPair>* pairs, QString* error)
{
    QVector<ConnectionPair> out;
    QSet<QString> seen;
    // The split comes before braces are looked at, so they do not shield a ';': Name={a;b} falls
    // into Name={a and b}, and the first is refused for its '{'.
    const QStringList parts = text.split(QLatin1Char(';'));
    for (const QString& part : parts) {
        // Blank parts are passed over, so a closing ';' or a doubled one is accepted.
        if (part.trimmed().isEmpty())
            continue;
        // The first '=' divides the part; a further one stays in the value, where the character
        // check refuses it.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        ConnectionPair p;
        p.key = (eq < 0 ? part : part.left(eq)).trimmed();
        p.value = eq < 0 ? QString() : part.mid(eq + 1).trimmed();
        if (eq < 0 || p.key.isEmpty()) {
            if (error)
                *error = QCoreApplication::translate(
                             "ConnectionSource", "The connection string holds \"%1\", which is no "
                                                 "key=value pair.")
                             .arg(part.trimmed());
            return false;
        }
        // ODBC's own quoting: a value wholly in braces is the text inside.
        if (p.value.size() >= 2 && p.value.front() == QLatin1Char('{') &&
            p.value.back() == QLatin1Char('}'))
            p.value = p.value.mid(1, p.value.size() - 2).trimmed();
        // Checked once the outer braces are gone: {abc} passes as abc, but {{abc}} leaves {abc}
        // and is refused.
        if (!checkConnectionKey(p.key, error) || !CheckConnectionValue(p.key, p.value, error))
            return false;
        const QString folded = p.key.toLower();
        if (seen.contains(folded)) {
            if (error)
                *error = QCoreApplication::translate(
                             "ConnectionSource", "The connection string gives %1 more than once.")
                             .arg(p.key);
            return false;
        }
        seen.insert(folded);
        out.push_back(p);
    }
    // pairs may be null when the caller wants just the check.
    if (pairs)
        *pairs = out;
    return true;
}

// An empty result has several causes: a refused pair or a repeated key sets the error, while an
// empty key or an empty list leaves it untouched. A caller has to look at the error as well to
// tell them apart.
QString ComposeConnectionString(const QVector<ConnectionPair>& pairs, QString* error)
{
    QStringList parts;
    QSet<QString> seen;
    for (const ConnectionPair& p : pairs) {
        if (p.key.isEmpty() || !checkConnectionKey(p.key, error) ||
            !CheckConnectionValue(p.key, p.value, error))
            return QString();
        if (seen.contains(p.key.toLower())) {
            if (error)
                *error = QCoreApplication::translate(
                             "ConnectionSource", "The connection string gives %1 more than once.")
                             .arg(p.key);
            return QString();
        }
        seen.insert(p.key.toLower());
        // Nothing is escaped or put in braces here; that works because the checks above have
        // refused the characters that would need it.
        parts << p.key + QLatin1Char('=') + p.value;
    }
    return parts.join(QLatin1Char(';'));
}

QString ConnectionValue(const QVector<ConnectionPair>& pairs, const QString& key)
{
    // A stored null value is swapped for a non-null empty one, so that a null answer means the key
    // is absent.
    for (const ConnectionPair& p : pairs)
        if (p.key.compare(key, Qt::CaseInsensitive) == 0)
            return p.value.isNull() ? QString(QLatin1String("")) : p.value;
    return QString();
}
