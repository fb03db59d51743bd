#pragma once

#include <QByteArray>
#include <QPoint>

#include <array>
#include <optional>

class CBarcode;

// The input of the native barcode escape (NATIVE_ESC_BARCODE): a 44-byte
// little-endian header, then the data without check and the check
// characters. Positions and the bar height are in tenths of a millimetre,
// widths and the symbol length in printer dots; values wider than their
// field keep their low bits.
struct tagNATIVEBARCODE
{
    static constexpr int HeaderSize = 44;
    // No count of the record may exceed what its int16 field holds.
    static constexpr int MaxBytes = 32767;

    qint16 x = 0;                          // offset 0
    qint16 y = 0;                          // offset 2
    qint16 symbology = 0;                  // offset 4
    std::array<quint16, 8> moduleWidths{}; // offset 6
    qint16 barHeight = 0;                  // offset 22
    qint16 orientationBit = 0;             // offset 28: 1, 2, 4 or 8
    qint16 length = 0;                     // offset 30
    quint8 humanReadable = 0;              // offset 36
    quint8 generateCheck = 0;              // offset 37
    QByteArray data;                       // n bytes at 44 (count at 40)
    QByteArray check;                      // c bytes after the data (count at 38)

    // The whole block of 44 + n + c bytes.
    QByteArray toBytes() const;
};

// The record of a barcode printed with its label at labelOrigin on the
// page; none when the data or the check characters are too long for the
// record's counts.
std::optional<tagNATIVEBARCODE> MakeNativeBarcode(const CBarcode& barcode, QPoint labelOrigin);
