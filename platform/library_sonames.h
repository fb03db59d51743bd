#pragma once

// The sonames of the libraries the programs open when they first need them
// (platform::LoadedLibrary) rather than linking them, as the installed
// packages name them. Headers only at build time; scripts/setup installs the
// runtime packages.
namespace library_sonames {

// The file readers', opened when such a file is first read.
constexpr char kPxlib[] = "libpx.so.0";      // Paradox tables (pxlib1)
constexpr char kMdbtools[] = "libmdb.so.3";  // Access databases (libmdb3)
constexpr char kFreeXl[] = "libfreexl.so.1"; // Excel 97-2003 workbooks (libfreexl1)
constexpr char kShapelib[] = "libshp.so.2";  // dBASE tables (libshp2)
constexpr char kUnixOdbc[] = "libodbc.so.2"; // ODBC data sources and drivers (libodbc2)
// PostgreSQL's client library, already loaded by Qt's driver: its cancel
// request (libpq5).
constexpr char kLibpq[] = "libpq.so.5";
// A data source's settings in odbc.ini (libodbcinst2).
constexpr char kUnixOdbcInst[] = "libodbcinst.so.2";

// Spell checking, opened with the first main dictionary.
constexpr char kHunspell[] = "libhunspell-1.7.so.0"; // (libhunspell-1.7-0)
// Password hashes of the administration store, opened at the first hash or check.
constexpr char kSodium[] = "libsodium.so.23"; // (libsodium23)

} // namespace library_sonames
