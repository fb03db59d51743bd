#pragma once

#include <QString>
#include <QVector>

// Label-wide state shared by the parts of the label programs. Objects with a
// class of their own live beside their class; these are the plain values.

// Version of the label file being read or written.
extern int theFileVersion;
// Outcome of the last load: 0 ok, 3 a file was relocated by the user.
extern int theLoadStatus;
// Native folder of the label file being read or written, with a trailing "/".
extern QString theLabelFolder;

extern QString theLastTemplatePath;
extern QString theLastImagePath;
extern QString theLastDatabasePath;

// The folder a file dialog starts in: that of lastPath (a folder with its
// trailing "/", or a file) when it exists outside the program's read-only data
// folder; else that of the label last opened or saved; else the user's
// documents folder, or home when there is none.
QString DialogStartFolder(const QString& lastPath = {});
extern QString theZipPictureFolder;
extern QString theZipDatabaseFolder;
extern QString theTextWarningFields;
// Values read from a spreadsheet may have been cut; theTextWarningFields names them.
extern bool theTextWarningPending;

extern int theDockingMode;
extern int theShowAllFields;
// Column widths of the data-entry grid, stored in the label file.
extern QVector<qint32> theGridColumnWidths;
extern int thePrintViewMode;
extern int thePrintAbortFlag;
