#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit code pages of old data files, independent of the program's own
// legacy code page setting.
enum class DataCodePage
{
    Windows1252,
    Oem437,
    Oem850,
};

QString DecodeDataText(const QByteArray& bytes, DataCodePage page);
