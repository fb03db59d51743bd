#pragma once

#include <QString>

#include <array>

// One symbology: its id (the code files, templates, printer escapes and
// preferences use), its display name, whether the type dialog offers it, its
// style family and defaults, and what the pages may offer for its check
// characters and human-readable text.
struct tagSYMBOLOGY
{
    qint32 id;
    const char* name;
    qint32 offered;
    qint32 family;            // BarcodeStyleFamily; -1 none (two-dimensional)
    const char* defaultStyle; // null for none
    qint32 defaultHeight;     // tenths of a millimetre; -1 two-dimensional
    qint32 heightAdjustable;
    qint32 checkOptional;
    qint32 checkAlways;
    qint32 checkHidden;
    qint32 humanReadable;
    const char* className; // element class; null for ids without one (1, 13)

    QString Name() const { return QString::fromLatin1(name); }
    QString DefaultStyleName() const
    {
        return defaultStyle ? QString::fromLatin1(defaultStyle) : QString();
    }
};

// Every symbology, indexed by id: the one source of symbology metadata.
constexpr int kSymbologyCount = 33;
extern const std::array<tagSYMBOLOGY, kSymbologyCount> theSymbologyTable;

// The row of an id; null outside 0 to 32.
const tagSYMBOLOGY* FindSymbology(int id);
// The element class of an id; empty for ids without one and unknown ids.
QByteArray SymbologyClass(int id);
