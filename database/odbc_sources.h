#pragma once

#include "odbc_driver_keys.h"
#include "source_reader.h"

#include <QHash>
#include <QString>
#include <QStringList>

// unixODBC's configured data sources (user and system odbc.ini), by name in
// the driver manager's order; empty when there are none or no driver manager.
QStringList OdbcDataSources();
// The installed ODBC drivers (odbcinst.ini), by name.
QStringList OdbcDrivers();

// What the driver manager has registered, read as unixODBC reads it when it
// connects (keys in any letter case, Driver64 before Driver): each driver by
// name with the library its odbcinst.ini entry names, each data source by
// name with the driver its odbc.ini entry names (a registered driver's name
// or a library path) and with the Database it gives (absent when none).
struct OdbcRegistry
{
    QHash<QString, QString> drivers;
    QHash<QString, QString> dataSources;
    QHash<QString, QString> dataSourceDatabases;
    // The folder the driver manager loads a library registered by a bare
    // file name from (the "odbc" folder beside libodbc); empty when unknown.
    QString driverFolder;

    // The driver manager's lists as they stand now.
    static OdbcRegistry System();
};

// Loads unixODBC's functions (in the program, before a reading process
// starts); false with the reason when it is not installed.
bool LoadOdbcFunctions(QString* error);

// Reads every table of an ODBC connection string's source (the driver
// manager's own functions, the driver asked for read-only access) into sink:
// columns typed by their ODBC types, values read as text and converted,
// binary values null, Access's MSys tables left out. Meant for the reading
// process, where the driver is loaded. A driver that reports itself, once
// connected, as another known driver than kind (what its library's own name
// said) is not read. False with "<shown> cannot be read:" and the driver's
// diagnostic.
bool ReadOdbcTables(const QString& connection, const QString& shown, OdbcDriverKind kind,
                    StagingSink& sink, QString* error);
