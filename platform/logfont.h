#pragma once

#include "platform/colorref.h"

#include <QString>
#include <QtGlobal>

// A font description with the fields and meanings of the Windows LOGFONT the
// label files and the profile store carry. Heights are in the label's units
// (tenths of a millimetre). The face name holds at most kFaceNameMax characters.
struct LOGFONT
{
    static constexpr int kFaceNameMax = 31;

    qint32 lfHeight = 0;
    qint32 lfWidth = 0;
    qint32 lfEscapement = 0;
    qint32 lfOrientation = 0;
    qint32 lfWeight = 0;
    quint8 lfItalic = 0;
    quint8 lfUnderline = 0;
    quint8 lfStrikeOut = 0;
    quint8 lfCharSet = 0;
    quint8 lfOutPrecision = 0;
    quint8 lfClipPrecision = 0;
    quint8 lfQuality = 0;
    quint8 lfPitchAndFamily = 0;
    QString lfFaceName;

    friend bool operator==(const LOGFONT&, const LOGFONT&) = default;
};
