#pragma once

// What an ODBC driver is, known from its library's own name (the ELF SONAME
// it was built with, which a copy or a registration under another name or
// folder keeps), and the keys a label's connection string may give it.
#include "connection_source.h"

#include <QByteArrayView>
#include <QString>
#include <QVector>

enum class OdbcDriverKind
{
    Unknown,    // no key table of its own: the standard keys only
    PostgreSql, // PostgreSQL's ODBC driver (psqlodbca.so, psqlodbcw.so)
    Sqlite,     // the SQLite ODBC driver (libsqlite3odbc, libsqliteodbc)
    MdbTools,   // MDBTools' Access driver (libmdbodbc.so, libmdbodbcW.so)
};

struct OdbcDriverIdentity
{
    OdbcDriverKind kind = OdbcDriverKind::Unknown;
    // The library's own name; empty when it gives none.
    QString soname;
};

// The SONAME of a 64-bit little-endian ELF shared library, read from its
// dynamic section as the loader finds it; empty when the bytes are no such
// library or name none. Reads only within bytes.
QString ElfSoname(QByteArrayView bytes);

// The kind of driver a library's own name says it is.
OdbcDriverKind OdbcDriverKindOfSoname(const QString& soname);

// What the library file at path (resolved) is; Unknown when it cannot be
// read or names itself nothing known.
OdbcDriverIdentity IdentifyOdbcLibrary(const QString& path);

// Whether every key of a label's connection string is one the driver's key
// table (or, for a driver without one, the standard table: DSN, Driver,
// Server, Port, Database, UID, PWD and their aliases) lets a label give it,
// each value of its kind as the driver decodes it (percent forms). False
// with the refusal naming the key and the driver (shown as registered).
bool CheckOdbcDriverKeys(const QVector<ConnectionPair>& pairs, OdbcDriverKind kind,
                         const QString& driver, QString* error);
