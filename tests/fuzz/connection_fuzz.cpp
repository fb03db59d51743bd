// Connection strings from label files: whatever the parser accepts holds no
// separator or control character in a key or value, has no repeated key, and
// composes back to a string that parses to the same pairs. Judged against a
// registry of PostgreSQL's driver and a driver of local files: a string that
// would load the file driver never runs in the program, one that runs
// PostgreSQL's passes its key table, and that table never passes a key that
// hands the server text or a value that decodes to a separator.
#include "database/connection_source.h"
#include "database/odbc_sources.h"
#include "database/sql_connection.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QVector<ConnectionPair> pairs;
    QString error;
    if (!ParseConnectionString(text, &pairs, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    QSet<QString> keys;
    for (const ConnectionPair& p : pairs) {
        for (const QString& s : {p.key, p.value})
            for (QChar c : s)
                if (c == QLatin1Char(';') || c == QLatin1Char('=') || c == QLatin1Char('{') ||
                    c == QLatin1Char('}') || c.category() == QChar::Other_Control)
                    std::abort();
        if (keys.contains(p.key.toLower()))
            std::abort();
        keys.insert(p.key.toLower());
    }
    const QString again = ComposeConnectionString(pairs, &error);
    QVector<ConnectionPair> reparsed;
    if (!pairs.isEmpty() && (!ParseConnectionString(again, &reparsed, &error) || reparsed != pairs))
        std::abort();
    static QTemporaryDir drivers;
    static const OdbcRegistry registry = [] {
        OdbcRegistry r;
        r.driverFolder = drivers.path();
        (void)QFile(drivers.filePath(QStringLiteral("psqlodbcw.so"))).open(QIODevice::WriteOnly);
        (void)QFile(drivers.filePath(QStringLiteral("libmdbodbc.so"))).open(QIODevice::WriteOnly);
        r.drivers.insert(QStringLiteral("PostgreSQL Unicode"), QStringLiteral("psqlodbcw.so"));
        r.drivers.insert(QStringLiteral("MDBTools"), QStringLiteral("libmdbodbc.so"));
        r.dataSources.insert(QStringLiteral("Access"), QStringLiteral("MDBTools"));
        r.dataSources.insert(QStringLiteral("Server"), QStringLiteral("PostgreSQL Unicode"));
        return r;
    }();
    QString fileDriver;
    if (CheckOdbcConnection(pairs, registry, &error, nullptr, &fileDriver)) {
        const auto gives = [&pairs](const char* key, const char* value) {
            return ConnectionValue(pairs, QLatin1String(key))
                       .compare(QLatin1String(value), Qt::CaseInsensitive) == 0;
        };
        const bool names = gives("DSN", "Access") || gives("Driver", "MDBTools");
        if (names && fileDriver.isEmpty())
            std::abort();
        if (fileDriver.isEmpty() && !CheckServerOdbcKeys(pairs, nullptr) &&
            (!ConnectionValue(pairs, QStringLiteral("Driver")).isNull() ||
             !ConnectionValue(pairs, QStringLiteral("DSN")).isNull()))
            std::abort();
    } else if (error.isEmpty()) {
        std::abort();
    }
    error.clear();
    if (CheckServerOdbcKeys(pairs, &error)) {
        for (const ConnectionPair& p : pairs) {
            for (const char* handsText : {"ConnSettings", "pqopt", "A6", "CX", "Debug", "CommLog"})
                if (p.key.compare(QLatin1String(handsText), Qt::CaseInsensitive) == 0)
                    std::abort();
            const QByteArray decoded = QByteArray::fromPercentEncoding(p.value.toUtf8());
            for (char c : decoded)
                if (c == ';' || c == '=' || c == '{' || c == '}' || (c >= 0 && c < 0x20))
                    std::abort();
        }
    } else if (error.isEmpty()) {
        std::abort();
    }
    // The source table takes any type, path and first bytes.
    const int type = size ? int(data[0] % 16) - 1 : 0;
    ChooseConnectionSource(type, text, size % 2,
                           QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
