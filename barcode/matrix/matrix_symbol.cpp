#include "barcode/matrix/matrix_symbol.h"

#include "model/record_geometry.h"
#include "platform/archive.h"
#include "platform/codepage.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

int quarterOrientation(qint64 degrees)
{
    const int d = int(((degrees % 360) + 360) % 360);
    return d / 90 * 90;
}

// Whether bytes are text as ISO 8859-1 (a symbol's default set) reads it.
bool readsAsLatin1(const QString& text, const QByteArray& bytes)
{
    if (bytes.size() != text.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i).unicode() != static_cast<unsigned char>(bytes.at(i)))
            return false;
    return true;
}

} // namespace

int CMatrixSymbol::ModuleDots(qint64 hundredthsMil, int dpi)
{
    const qint64 size = std::clamp<qint64>(hundredthsMil, 0, kMaxModuleHundredthsMil);
    return int(std::trunc(double(size) / 100000.0 * dpi + 0.5));
}

void CMatrixSymbol::BeginBuild()
{
    SetPlaceholder(false);
    Bitmap.Free();
    for (CTextBase& run : Runs)
        run.SetText(QString());
    TextRect = platform::Rect();
}

bool CMatrixSymbol::TranslatedData(QByteArray& bytes, int* eci)
{
    if (eci)
        *eci = 0;
    // U+FFFD stands where a conversion on the way lost a character: the
    // symbol would carry the stand-in, not the value.
    if (const qsizetype lost = Data.indexOf(QChar(QChar::ReplacementCharacter)); lost >= 0) {
        bytes.clear();
        Refuse(QCoreApplication::translate("CBarcode",
                                           "the character at position %1 was lost (U+FFFD)")
                   .arg(lost + 1));
        return false;
    }
    const bool inCodePage = GetDataBytes(bytes);
    if (!eci)
        return inCodePage ? (TranslateEscapes(bytes), true) : false;
    // Bytes a reader takes for other characters never go in without the
    // designator of their set: Windows-1252 (its own bytes 0x80-0x9F), else
    // UTF-8.
    if (!inCodePage || !readsAsLatin1(Data, bytes)) {
        if (platform::CodePage::encodeWindows1252(Data, &bytes)) {
            *eci = kEciWindows1252;
        } else {
            bytes = Data.toUtf8();
            *eci = kEciUtf8;
        }
    }
    TranslateEscapes(bytes);
    return true;
}

int CMatrixSymbol::RefuseCapacity(const QByteArray& bytes)
{
    return Refuse(QCoreApplication::translate("CBarcode", "the value (%1 bytes) does not fit a %2 "
                                                          "symbol of these settings")
                      .arg(QString::number(bytes.size()), SymbologyName()));
}

void CMatrixSymbol::OutOfMemory()
{
    platform::ShowMessage(msg::kInsufficientMemory, platform::MB_OK);
    RenderInvalid();
}

bool CMatrixSymbol::BitRowsFit(const std::vector<unsigned char>& bits, int columns, int rows, int m,
                               int factor)
{
    const qint64 stride = (qint64(columns) + 7) / 8;
    if (m <= 0 || factor <= 0 || columns <= 0 || rows <= 0 || qint64(bits.size()) < stride * rows) {
        RenderInvalid();
        return false;
    }
    const qint64 width = qint64(m) * columns;
    const qint64 height = qint64(m) * factor * rows;
    if (width > BarBitmap::MaxPixels || height > BarBitmap::MaxPixels ||
        width * height > BarBitmap::MaxPixels) {
        Refuse(QCoreApplication::translate("CBarcode", "the symbol is too large to draw"));
        RenderInvalid();
        return false;
    }
    // The value check refuses a symbol whose modules would run off the label.
    if (BuildingForCheck() && !BarsOnLabel(int(width), int(height))) {
        RenderInvalid();
        return false;
    }
    return true;
}

void CMatrixSymbol::RenderBitRows(const std::vector<unsigned char>& bits, int columns, int rows,
                                  int m, int factor)
{
    if (!BitRowsFit(bits, columns, rows, m, factor))
        return;
    const qint64 stride = (qint64(columns) + 7) / 8;
    const qint64 width = qint64(m) * columns;
    const qint64 height = qint64(m) * factor * rows;
    Bitmap.Free();
    if (!Bitmap.Create(int(width), int(height), BarBitmap::Depth::OneBit)) {
        OutOfMemory();
        return;
    }
    const int h = m * factor;
    // Each run of dark modules into the first pixel row of its module row, which the rest of
    // the module row then copies.
    for (int r = 0; r < rows; ++r) {
        Bitmap.FillModuleRow(r * h, bits.data() + size_t(r) * size_t(stride), columns, m);
        Bitmap.RepeatRow(r * h, h - 1);
    }
    RotateBitmap();
    CalcBarRect();
}

void CMatrixSymbol::RenderInvalid()
{
    SetPlaceholder(true);
    Refuse(DataRefusal());
    if (BuildingForCheck())
        return;
    // 1.5 x 0.75 inch at the resolutions along and across the symbol; at
    // resolutions where that is more than a bitmap holds, less high.
    const int width = std::max(2, GetLengthDpi() * 3 / 2);
    const int height =
        int(std::clamp<qint64>(GetHeightDpi() * 3 / 4, 2, BarBitmap::MaxPixels / width));
    DrawPlaceholder(width, height);
    RotateBitmap();
    CalcBarRect();
}

void CMatrixSymbol::SerializeDataAndPlace(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        ar << Data << Sample << qint32(Origin.x()) << qint32(Origin.y()) << qint32(Orientation);
        return;
    }
    QString data, sample;
    qint32 x = 0, y = 0, orientation = 0;
    ar >> data >> sample;
    ReadRecordGeometry(ar, x);
    ReadRecordGeometry(ar, y);
    ar >> orientation;
    Data = data;
    Sample = sample;
    Origin = QPoint(x, y);
    Orientation = quarterOrientation(orientation);
}
