/*
 * Converts the printer settings block between its bytes, the values of CDevMode and a backend's
 * DeviceSettings. Read checks the block's two size fields against its real length before it takes
 * a field, and Write produces a block whose sizes agree in the same way. Assign and ToSettings
 * carry over just the fields that DeviceSettings shares with the block. The small helpers above
 * them fix the byte order and do no bounds checks, so their callers must know that the field lies
 * inside the block.
 */
#include "printing/devmode.h"

#include "platform/codepage.h"

#include <QtEndian>

#include <algorithm>
#include <limits>

namespace {

// Offsets of the public fields.
enum Offset
{
    // Each number is two bytes wide, except dmFields, whose 32 bits account for the step from 40
    // to 44.
    OffDeviceName = 0,
    OffSpecVersion = 32,
    OffDriverVersion = 34,
    OffSize = 36,
    OffDriverExtra = 38,
    OffFields = 40,
    OffOrientation = 44,
    OffPaperSize = 46,
    OffPaperLength = 48,
    OffPaperWidth = 50,
    OffScale = 52,
    OffCopies = 54,
    OffDefaultSource = 56,
    OffPrintQuality = 58,
    OffColor = 60,
    OffDuplex = 62,
    OffYResolution = 64,
    OffTTOption = 66,
    OffCollate = 68,
    OffFormName = 70,
};

quint16 word(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

qint16 shortAt(const QByteArray& b, int at)
{
    return qFromLittleEndian<qint16>(b.constData() + at);
}

// A NUL-terminated name of at most NameBytes bytes.
QString nameAt(const QByteArray& b, int at)
{
    // A name that fills all 32 bytes has no NUL and is taken whole.
    const QByteArray raw = b.mid(at, CDevMode::NameBytes);
    const qsizetype nul = raw.indexOf('\0');
    return platform::CodePage::decode(nul < 0 ? raw : raw.left(nul));
}

void putWord(QByteArray& b, int at, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + at);
}

void putShort(QByteArray& b, int at, qint16 v)
{
    qToLittleEndian<qint16>(v, b.data() + at);
}

// At most 31 bytes and a terminator; a character cut in two is dropped
// whole, which the single-byte code page never needs.
void putName(QByteArray& b, int at, const QString& name)
{
    // Only the name's bytes are copied; the terminator and padding are the zeros that Write filled
    // the block with.
    const QByteArray bytes = platform::CodePage::encode(name).left(CDevMode::NameBytes - 1);
    std::copy(bytes.begin(), bytes.end(), b.begin() + at);
}

// Clamping keeps the sign: 40000 becomes 32767, where a plain cast would give -25536.
qint16 saturate(int v)
{
    return qint16(
        std::clamp<int>(v, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

} // namespace

std::optional<CDevMode> CDevMode::Read(const QByteArray& block)
{
    // The two size fields must be inside the block before they are read.
    if (block.size() < OffDriverExtra + 2)
        return std::nullopt;
    const int size = word(block, OffSize);
    const int extra = word(block, OffDriverExtra);
    // The sum must match exactly: a public part of 156 and a private part of 100 need a block of
    // 256 bytes. After this test every offset below size is inside the block.
    if (size < MinimumSize || qsizetype(size) + extra != block.size())
        return std::nullopt;

    CDevMode d;
    d.dmDeviceName = nameAt(block, OffDeviceName);
    d.dmSpecVersion = word(block, OffSpecVersion);
    d.dmDriverVersion = word(block, OffDriverVersion);
    d.dmSize = quint16(size);
    d.dmFields = qFromLittleEndian<quint32>(block.constData() + OffFields);
    d.dmOrientation = shortAt(block, OffOrientation);
    d.dmPaperSize = shortAt(block, OffPaperSize);
    d.dmPaperLength = shortAt(block, OffPaperLength);
    d.dmPaperWidth = shortAt(block, OffPaperWidth);
    d.dmScale = shortAt(block, OffScale);
    d.dmCopies = shortAt(block, OffCopies);
    d.dmDefaultSource = shortAt(block, OffDefaultSource);
    // The rest of the public part only as far as this block's part reaches.
    auto optionalShort = [&](int at, qint16 def) {
        // With a size of 60, dmPrintQuality at 58 is still read, while dmColor at 60 gets its
        // default.
        return at + 2 <= size ? shortAt(block, at) : def;
    };
    d.dmPrintQuality = optionalShort(OffPrintQuality, 0);
    d.dmColor = optionalShort(OffColor, 1);
    d.dmDuplex = optionalShort(OffDuplex, 1);
    d.dmYResolution = optionalShort(OffYResolution, 0);
    d.dmTTOption = optionalShort(OffTTOption, 0);
    d.dmCollate = optionalShort(OffCollate, 0);
    // The form name is read whole or not at all; a shorter public part leaves it empty.
    if (size >= FormNameEnd)
        d.dmFormName = nameAt(block, OffFormName);
    // DriverExtra is still empty here, although its length was counted in the check above.
    return d;
}

QByteArray CDevMode::Write() const
{
    // Bytes that no field below fills, such as those from offset 102 on, stay zero.
    QByteArray b(PublicSize, '\0');
    putName(b, OffDeviceName, dmDeviceName);
    putWord(b, OffSpecVersion, dmSpecVersion);
    putWord(b, OffDriverVersion, dmDriverVersion);
    // The buffer is PublicSize long, so that is written even when dmSize holds another size from
    // Read.
    putWord(b, OffSize, PublicSize);
    // The length field has 16 bits. The same capped count cuts the bytes appended below, so the
    // block still passes Read's length check.
    const qsizetype extra = std::min<qsizetype>(DriverExtra.size(), 0xFFFF);
    putWord(b, OffDriverExtra, quint16(extra));
    qToLittleEndian<quint32>(dmFields, b.data() + OffFields);
    putShort(b, OffOrientation, dmOrientation);
    putShort(b, OffPaperSize, dmPaperSize);
    putShort(b, OffPaperLength, dmPaperLength);
    putShort(b, OffPaperWidth, dmPaperWidth);
    putShort(b, OffScale, dmScale);
    putShort(b, OffCopies, dmCopies);
    putShort(b, OffDefaultSource, dmDefaultSource);
    putShort(b, OffPrintQuality, dmPrintQuality);
    putShort(b, OffColor, dmColor);
    putShort(b, OffDuplex, dmDuplex);
    putShort(b, OffYResolution, dmYResolution);
    putShort(b, OffTTOption, dmTTOption);
    putShort(b, OffCollate, dmCollate);
    putName(b, OffFormName, dmFormName);
    b.append(DriverExtra.left(extra));
    return b;
}

// Fields that the settings do not have, such as dmScale and dmDuplex, keep the defaults of a new
// CDevMode.
CDevMode CDevMode::FromSettings(const platform::DeviceSettings& settings)
{
    CDevMode d;
    d.Assign(settings);
    return d;
}

void CDevMode::Assign(const platform::DeviceSettings& s)
{
    dmDeviceName = s.printerName;
    dmFields = s.fields;
    dmOrientation = saturate(s.orientation);
    dmPaperSize = saturate(s.paperSize);
    dmPaperLength = saturate(s.paperLength);
    dmPaperWidth = saturate(s.paperWidth);
    dmFormName = s.formName;
    dmDefaultSource = saturate(s.defaultSource);
    dmCopies = saturate(s.copies);
}

platform::DeviceSettings CDevMode::ToSettings() const
{
    platform::DeviceSettings s;
    s.printerName = dmDeviceName;
    s.fields = dmFields;
    // Any value but landscape, zero included, becomes portrait.
    s.orientation = dmOrientation == platform::OrientationLandscape ? platform::OrientationLandscape
                                                                    : platform::OrientationPortrait;
    s.paperSize = dmPaperSize;
    s.paperLength = dmPaperLength;
    s.paperWidth = dmPaperWidth;
    s.formName = dmFormName;
    s.defaultSource = dmDefaultSource;
    // A block may hold zero or a negative count; the settings get at least one copy.
    s.copies = std::max<int>(1, dmCopies);
    return s;
}
