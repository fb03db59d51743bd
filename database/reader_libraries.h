#pragma once

// The sonames of the libraries the file readers open when they first read
// such a file (platform::LoadedLibrary), as the installed packages name them.
namespace reader_libraries {

constexpr char kPxlib[] = "libpx.so.0";      // Paradox tables (pxlib1)
constexpr char kMdbtools[] = "libmdb.so.3";  // Access databases (libmdb3)
constexpr char kFreeXl[] = "libfreexl.so.1"; // Excel 97-2003 workbooks (libfreexl1)
constexpr char kShapelib[] = "libshp.so.2";  // dBASE tables (libshp2)
constexpr char kUnixOdbc[] = "libodbc.so.2"; // ODBC data sources and drivers (libodbc2)

} // namespace reader_libraries
