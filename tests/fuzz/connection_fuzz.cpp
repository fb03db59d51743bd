// Connection strings from label files: whatever the parser accepts holds no
// separator or control character in a key or value, has no repeated key, and
// composes back to a string that parses to the same pairs. Judged against a
// registry of PostgreSQL's driver, a copy of it elsewhere under another name,
// a driver of local files and a driver of no known kind, each known by the
// name its library gives itself: a string that would load anything but
// PostgreSQL's installed driver never runs in the program, a string for either
// PostgreSQL passes its key table, one for the unknown driver gives only the
// standard keys, and the tables never pass a key that hands the server text or
// a value that decodes to a separator. The same bytes are read as a library
// whose own name is looked for: what it finds lies within the bytes.
#include "database/connection_source.h"
#include "database/odbc_driver_keys.h"
#include "database/odbc_sources.h"
#include "database/sql_connection.h"
#include "support/elf_library.h"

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
        r.driverFolder = drivers.path() + QStringLiteral("/odbc");
        QDir().mkpath(r.driverFolder);
        const auto library = [](const QString& path, const QByteArray& soname) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) ||
                f.write(testing_support::ElfLibraryNamed(soname)) < 0)
                std::abort();
        };
        library(r.driverFolder + QStringLiteral("/psqlodbcw.so"), "psqlodbcw.so");
        library(r.driverFolder + QStringLiteral("/libmdbodbc.so"), "libmdbodbc.so");
        library(drivers.filePath(QStringLiteral("libpg-local.so")), "psqlodbcw.so");
        library(drivers.filePath(QStringLiteral("libother.so")), "libotherodbc.so");
        r.drivers.insert(QStringLiteral("PostgreSQL Unicode"), QStringLiteral("psqlodbcw.so"));
        r.drivers.insert(QStringLiteral("MDBTools"), QStringLiteral("libmdbodbc.so"));
        r.drivers.insert(QStringLiteral("PG Local"),
                         drivers.filePath(QStringLiteral("libpg-local.so")));
        r.drivers.insert(QStringLiteral("Other"), drivers.filePath(QStringLiteral("libother.so")));
        r.dataSources.insert(QStringLiteral("Access"), QStringLiteral("MDBTools"));
        r.dataSources.insert(QStringLiteral("Server"), QStringLiteral("PostgreSQL Unicode"));
        r.dataSources.insert(QStringLiteral("Local"), QStringLiteral("PG Local"));
        r.dataSources.insert(QStringLiteral("Elsewhere"), QStringLiteral("Other"));
        return r;
    }();
    QString fileDriver;
    if (CheckOdbcConnection(pairs, registry, &error, nullptr, &fileDriver)) {
        const auto gives = [&pairs](const char* key, const char* value) {
            return ConnectionValue(pairs, QLatin1String(key))
                       .compare(QLatin1String(value), Qt::CaseInsensitive) == 0;
        };
        const bool names = gives("DSN", "Access") || gives("Driver", "MDBTools");
        const bool copy = gives("DSN", "Local") || gives("Driver", "PG Local");
        const bool other = gives("DSN", "Elsewhere") || gives("Driver", "Other");
        if ((names || copy || other) && fileDriver.isEmpty())
            std::abort();
        const bool inProgram =
            fileDriver.isEmpty() && (!ConnectionValue(pairs, QStringLiteral("Driver")).isNull() ||
                                     !ConnectionValue(pairs, QStringLiteral("DSN")).isNull());
        if ((copy || inProgram) && !CheckServerOdbcKeys(pairs, nullptr))
            std::abort();
        if (other)
            for (const ConnectionPair& p : pairs) {
                bool standard = false;
                for (const char* key : {"Driver", "DSN", "Server", "Servername", "Port", "Database",
                                        "UID", "Username", "User", "PWD", "Password"})
                    standard =
                        standard || p.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
                if (!standard)
                    std::abort();
            }
    } else if (error.isEmpty()) {
        std::abort();
    }
    // The bytes as a library: its name, when found, is bytes it holds.
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString soname = ElfSoname(bytes);
    if (!soname.isEmpty() && !bytes.contains(soname.toLatin1()))
        std::abort();
    OdbcDriverKindOfSoname(text);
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
