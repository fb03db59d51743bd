#pragma once

#include <QByteArray>

class CElement;

// The element's record as a label file of the version stores it; the
// program's file version is left as it was.
QByteArray StoredRecord(CElement& element, int fileVersion);
