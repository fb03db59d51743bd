#include "globals.h"

int theFileVersion = 0;
int theLoadStatus = 0;
QString theLabelFolder;

QString theLastTemplatePath;
QString theLastImagePath;
QString theLastDatabasePath;
QString theZipPictureFolder;
QString theZipDatabaseFolder;
QString theTextWarningFields;
bool theTextWarningPending = false;

int theDockingMode = 0;
int theShowAllFields = 0;
QVector<qint32> theGridColumnWidths;
int thePrintViewMode = 0;
int thePrintAbortFlag = 0;
