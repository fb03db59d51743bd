#pragma once

#include <QStringList>

// unixODBC's configured data sources (user and system odbc.ini), by name in
// the driver manager's order; empty when there are none or no driver manager.
QStringList OdbcDataSources();
// The installed ODBC drivers (odbcinst.ini), by name.
QStringList OdbcDrivers();
