#include "odbc_driver_keys.h"

#include "platform/byte_order.h"
#include "platform/regular_file.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// The most of a library that is read to find its name.
constexpr qint64 kMaxLibraryBytes = qint64(64) << 20;

// ELF64 fields used here.
constexpr quint16 kSharedObject = 3; // ET_DYN
constexpr quint32 kLoad = 1;         // PT_LOAD
constexpr quint32 kDynamic = 2;      // PT_DYNAMIC
constexpr quint64 kDtNull = 0;
constexpr quint64 kDtStrtab = 5;
constexpr quint64 kDtStrsz = 10;
constexpr quint64 kDtSoname = 14;
constexpr qsizetype kHeaderSize = 64;
constexpr qsizetype kProgramHeaderSize = 56;
constexpr qsizetype kDynamicEntrySize = 16;
// More program headers or dynamic entries than any library has is damage.
constexpr quint64 kMaxProgramHeaders = 256;
constexpr quint64 kMaxDynamicEntries = 4096;

// Whether [offset, offset + length) lies within size, without overflow.
bool within(quint64 offset, quint64 length, quint64 size)
{
    return offset <= size && length <= size - offset;
}

struct Segment
{
    quint64 offset = 0;
    quint64 address = 0;
    quint64 fileSize = 0;
};

// The file offset of a loaded address: within the file part of a PT_LOAD.
bool fileOffsetOf(const QVector<Segment>& loads, quint64 address, quint64* offset)
{
    for (const Segment& s : loads)
        if (address >= s.address && address - s.address < s.fileSize) {
            *offset = s.offset + (address - s.address);
            return true;
        }
    return false;
}

// How a key's value is checked.
enum class ValueKind
{
    Text,    // any text without ';', '{', '}', '=' or control characters
    Number,  // a whole number
    SslMode, // one of libpq's sslmode words
    On,      // "1" only: a label may ask for less, never for more
};

struct DriverKey
{
    const char* key;
    ValueKind kind;
};

// Where and as whom to connect, with the aliases drivers document for them:
// every driver takes these, and a driver without a table of its own only these.
constexpr DriverKey kStandardKeys[] = {
    {"Driver", ValueKind::Text},     {"DSN", ValueKind::Text},      {"Server", ValueKind::Text},
    {"Servername", ValueKind::Text}, {"Port", ValueKind::Number},   {"Database", ValueKind::Text},
    {"UID", ValueKind::Text},        {"Username", ValueKind::Text}, {"User", ValueKind::Text},
    {"PWD", ValueKind::Text},        {"Password", ValueKind::Text},
};

// PostgreSQL's driver: the driver's options for how rows are read. Above all
// not those that hand the server text to run at connect (ConnSettings, pqopt
// and their short forms) or write files (Debug, CommLog, Logdir).
constexpr DriverKey kPostgreSqlKeys[] = {
    {"SSLmode", ValueKind::SslMode},
    {"ReadOnly", ValueKind::On},
    {"Fetch", ValueKind::Number},
    {"UseDeclareFetch", ValueKind::Number},
    {"UnknownSizes", ValueKind::Number},
    {"MaxVarcharSize", ValueKind::Number},
    {"MaxLongVarcharSize", ValueKind::Number},
    {"TextAsLongVarchar", ValueKind::Number},
    {"UnknownsAsLongVarchar", ValueKind::Number},
    {"BoolsAsChar", ValueKind::Number},
    {"ByteaAsLongVarBinary", ValueKind::Number},
    {"ShowSystemTables", ValueKind::Number},
    {"ShowOidColumn", ValueKind::Number},
    {"FakeOidIndex", ValueKind::Number},
    {"RowVersioning", ValueKind::Number},
    {"LFConversion", ValueKind::Number},
    {"TrueIsMinus1", ValueKind::Number},
    {"BI", ValueKind::Number},
    {"LowerCaseIdentifier", ValueKind::Number},
    {"UseServerSidePrepare", ValueKind::Number},
    {"Parse", ValueKind::Number},
};

// The SQLite driver's read options (its file is opened by Qt's own SQLite
// driver, which takes none of them; LoadExt is refused before any table).
constexpr DriverKey kSqliteKeys[] = {
    {"Timeout", ValueKind::Number},   {"StepAPI", ValueKind::Number},
    {"NoTXN", ValueKind::Number},     {"ShortNames", ValueKind::Number},
    {"LongNames", ValueKind::Number}, {"NoCreat", ValueKind::Number},
    {"NoWCHAR", ValueKind::Number},   {"FKSupport", ValueKind::Number},
    {"OEMCP", ValueKind::Number},     {"BigInt", ValueKind::Number},
    {"JDConv", ValueKind::Number},    {"SyncPragma", ValueKind::Text},
    {"JournalMode", ValueKind::Text},
};

// MDBTools' Access driver: the file it reads.
constexpr DriverKey kMdbToolsKeys[] = {
    {"DBQ", ValueKind::Text},
};

template <size_t N> const DriverKey* findKey(const DriverKey (&table)[N], const QString& key)
{
    for (const DriverKey& k : table)
        if (key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

const DriverKey* keyOf(OdbcDriverKind kind, const QString& key)
{
    if (const DriverKey* k = findKey(kStandardKeys, key))
        return k;
    switch (kind) {
    case OdbcDriverKind::PostgreSql:
        return findKey(kPostgreSqlKeys, key);
    case OdbcDriverKind::Sqlite:
        return findKey(kSqliteKeys, key);
    case OdbcDriverKind::MdbTools:
        return findKey(kMdbToolsKeys, key);
    case OdbcDriverKind::Unknown:
        break;
    }
    return nullptr;
}

bool valueFits(ValueKind kind, const QString& value)
{
    switch (kind) {
    case ValueKind::Text:
        return true;
    case ValueKind::Number: {
        static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,9}$"));
        return number.match(value).hasMatch();
    }
    case ValueKind::SslMode:
        for (const char* mode :
             {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"})
            if (value.compare(QLatin1String(mode), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    case ValueKind::On:
        return value == QLatin1String("1");
    }
    return false;
}

} // namespace

QString ElfSoname(QByteArrayView bytes)
{
    const quint64 size = quint64(bytes.size());
    const char* data = bytes.data();
    if (bytes.size() < kHeaderSize ||
        !bytes.startsWith("\x7f"
                          "ELF") ||
        data[4] != 2 || data[5] != 1)
        return QString();
    if (platform::le16(data + 16) != kSharedObject)
        return QString();
    const quint64 phoff = platform::le64(data + 32);
    const quint64 phentsize = platform::le16(data + 54);
    const quint64 phnum = platform::le16(data + 56);
    if (phentsize != quint64(kProgramHeaderSize) || phnum > kMaxProgramHeaders ||
        !within(phoff, phnum * phentsize, size))
        return QString();
    QVector<Segment> loads;
    Segment dynamic;
    bool haveDynamic = false;
    for (quint64 i = 0; i < phnum; ++i) {
        const char* ph = data + phoff + i * phentsize;
        Segment s;
        s.offset = platform::le64(ph + 8);
        s.address = platform::le64(ph + 16);
        s.fileSize = platform::le64(ph + 32);
        if (!within(s.offset, s.fileSize, size))
            return QString();
        const quint32 type = platform::le32(ph);
        if (type == kLoad) {
            loads.push_back(s);
        } else if (type == kDynamic && !haveDynamic) {
            dynamic = s;
            haveDynamic = true;
        }
    }
    if (!haveDynamic)
        return QString();
    quint64 strtab = 0;
    quint64 strsz = 0;
    quint64 soname = 0;
    bool haveStrtab = false;
    bool haveSoname = false;
    const quint64 entries = qMin(dynamic.fileSize / kDynamicEntrySize, kMaxDynamicEntries);
    for (quint64 i = 0; i < entries; ++i) {
        const char* entry = data + dynamic.offset + i * kDynamicEntrySize;
        const quint64 tag = platform::le64(entry);
        const quint64 value = platform::le64(entry + 8);
        if (tag == kDtNull)
            break;
        if (tag == kDtStrtab) {
            strtab = value;
            haveStrtab = true;
        } else if (tag == kDtStrsz) {
            strsz = value;
        } else if (tag == kDtSoname) {
            soname = value;
            haveSoname = true;
        }
    }
    quint64 table = 0;
    if (!haveStrtab || !haveSoname || soname >= strsz || !fileOffsetOf(loads, strtab, &table) ||
        !within(table, strsz, size))
        return QString();
    // The name ends at its null byte within the table.
    const char* begin = data + table + soname;
    const char* end = data + table + strsz;
    const char* stop = begin;
    while (stop < end && *stop != '\0')
        ++stop;
    if (stop == end)
        return QString();
    return QString::fromLatin1(begin, stop - begin);
}

OdbcDriverKind OdbcDriverKindOfSoname(const QString& soname)
{
    for (const char* name : {"psqlodbca.so", "psqlodbcw.so"})
        if (soname == QLatin1String(name))
            return OdbcDriverKind::PostgreSql;
    for (const char* name : {"libmdbodbc.so", "libmdbodbcW.so"})
        if (soname == QLatin1String(name))
            return OdbcDriverKind::MdbTools;
    // The SQLite driver's name carries its version (libsqlite3odbc-0.9998.so).
    static const QRegularExpression sqlite(
        QStringLiteral("^libsqlite3?odbc(-[0-9.]+)?\\.so(\\.[0-9.]+)?$"));
    if (sqlite.match(soname).hasMatch())
        return OdbcDriverKind::Sqlite;
    return OdbcDriverKind::Unknown;
}

OdbcDriverIdentity IdentifyOdbcLibrary(const QString& path)
{
    OdbcDriverIdentity identity;
    QByteArray bytes;
    if (path.isEmpty() || !platform::ReadRegularFile(path, kMaxLibraryBytes, &bytes, nullptr))
        return identity;
    identity.soname = ElfSoname(bytes);
    identity.kind = OdbcDriverKindOfSoname(identity.soname);
    return identity;
}

bool CheckOdbcDriverKeys(const QVector<ConnectionPair>& pairs, OdbcDriverKind kind,
                         const QString& driver, QString* error)
{
    for (const ConnectionPair& p : pairs) {
        const DriverKey* rule = keyOf(kind, p.key);
        if (!rule) {
            if (error)
                *error =
                    kind == OdbcDriverKind::Unknown
                        ? QCoreApplication::translate(
                              "SqlConnection",
                              "The connection string gives the key %1, which the ODBC driver "
                              "\"%2\" may not be given from a label: a driver without a key "
                              "table of its own takes only DSN, Driver, Server, Port, Database, "
                              "UID and PWD. It is not opened.")
                              .arg(p.key, driver)
                        : QCoreApplication::translate(
                              "SqlConnection", "The connection string gives the key %1, which "
                                               "is not among the keys the ODBC driver \"%2\" may "
                                               "be given from a label: it is not opened.")
                              .arg(p.key, driver);
            return false;
        }
        // Drivers percent-decode values: what they read is checked.
        const QString decoded =
            QString::fromUtf8(QByteArray::fromPercentEncoding(p.value.toUtf8()));
        if (!CheckConnectionValue(p.key, decoded, nullptr) || !valueFits(rule->kind, decoded)) {
            if (error)
                *error = QCoreApplication::translate(
                             "SqlConnection", "The connection string's %1 is not a value that "
                                              "key may have for the ODBC driver \"%2\": it is "
                                              "not opened.")
                             .arg(p.key, driver);
            return false;
        }
    }
    return true;
}
