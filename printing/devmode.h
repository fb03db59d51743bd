#pragma once

#include "platform/print_backend.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The printer settings block that label files carry: the ANSI DEVMODE of the
// label programs' original platform, its public part followed by the driver's
// private part. In memory only the public fields are kept as values; the
// private part is kept as bytes (it is where a native-printing driver
// announces itself) but never taken from a label file.
//
// Layout of the public part (offsets in bytes, little-endian):
//    0 dmDeviceName[32] (code page, NUL-terminated)   32 dmSpecVersion
//   34 dmDriverVersion   36 dmSize   38 dmDriverExtra   40 dmFields (32 bits)
//   44 dmOrientation   46 dmPaperSize   48 dmPaperLength   50 dmPaperWidth
//   52 dmScale   54 dmCopies   56 dmDefaultSource   58 dmPrintQuality
//   60 dmColor   62 dmDuplex   64 dmYResolution   66 dmTTOption   68 dmCollate
//   70 dmFormName[32]   102 dmLogPixels   104..155 display and colour fields
class CDevMode
{
public:
    // dmSize of the blocks this program writes (the full public part).
    static constexpr int PublicSize = 156;
    // The smallest public part that still holds every field read here
    // (through dmDefaultSource).
    static constexpr int MinimumSize = 58;
    // dmFormName is read only from a public part that reaches its end.
    static constexpr int FormNameEnd = 102;
    static constexpr int NameBytes = 32;
    static constexpr quint16 SpecVersion = 0x0401;

    // The printer's name; the block holds at most its first 31 bytes.
    QString dmDeviceName;
    quint16 dmSpecVersion = SpecVersion;
    quint16 dmDriverVersion = 0;
    // Size of the public part as read; blocks are always written with
    // PublicSize.
    quint16 dmSize = PublicSize;
    quint32 dmFields = 0;
    qint16 dmOrientation = platform::OrientationPortrait;
    qint16 dmPaperSize = 0;
    qint16 dmPaperLength = 0;
    qint16 dmPaperWidth = 0;
    qint16 dmScale = 100;
    qint16 dmCopies = 1;
    qint16 dmDefaultSource = 0;
    qint16 dmPrintQuality = 0;
    qint16 dmColor = 1;  // monochrome
    qint16 dmDuplex = 1; // simplex
    qint16 dmYResolution = 0;
    qint16 dmTTOption = 0;
    qint16 dmCollate = 0;
    QString dmFormName;
    // The driver's private part (dmDriverExtra bytes).
    QByteArray DriverExtra;

    int dmDriverExtra() const { return int(DriverExtra.size()); }

    // The public fields of a block. Nothing when the block is shorter than its
    // size fields, its length is not exactly dmSize + dmDriverExtra, or its
    // public part is too small to hold the fields; no byte outside the block
    // is read. The private part is not taken over.
    static std::optional<CDevMode> Read(const QByteArray& block);
    // The block: the public part with dmSize PublicSize, then the private
    // part. Texts that do not fit are cut; numbers beyond 16 bits saturate.
    QByteArray Write() const;

    // The block of a backend's settings and back. The printer's name travels
    // whole in memory; dmFields keeps the fields the printer honours.
    static CDevMode FromSettings(const platform::DeviceSettings& settings);
    platform::DeviceSettings ToSettings() const;
    // Takes over what a merge of the settings changed; the private part stays.
    void Assign(const platform::DeviceSettings& settings);

    bool operator==(const CDevMode&) const = default;
};
