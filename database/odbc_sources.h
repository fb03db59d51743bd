#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// unixODBC's configured data sources (user and system odbc.ini), by name in
// the driver manager's order; empty when there are none or no driver manager.
QStringList OdbcDataSources();
// The installed ODBC drivers (odbcinst.ini), by name.
QStringList OdbcDrivers();

// What the driver manager has registered: each driver by name with the
// library its entry names, each data source by name with its driver and
// with the Database its odbc.ini entry gives (absent when none).
struct OdbcRegistry
{
    QHash<QString, QString> drivers;
    QHash<QString, QString> dataSources;
    QHash<QString, QString> dataSourceDatabases;

    // The driver manager's lists as they stand now.
    static OdbcRegistry System();
};
