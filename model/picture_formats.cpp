/*
 * Decodes PCX, DCX, Sun raster and Microsoft Paint bytes into 32-bit pictures. Read lets Detect
 * choose the format from the first 128 bytes and passes the whole file to the matching reader. A
 * reader checks the header, holds the size against maxBytes, unpacks the stored rows into a byte
 * buffer and then turns that buffer into pixels. A DCX file is only a wrapper: its first page is
 * cut out and given to the PCX reader. Failures travel back as picture error codes, and Read hands
 * out a null picture with any of them.
 */
#include "model/picture_formats.h"

#include "model/image.h"
#include "platform/byte_order.h"

#include <algorithm>
#include <array>

namespace picture_formats {

namespace {

constexpr quint32 kDcxMagic = 987654321;
constexpr quint32 kSunMagic = 0x59A66A95;
constexpr int kPcxHeader = 128;
constexpr int kSunHeader = 32;
constexpr int kMspHeader = 32;

using platform::le16;
using platform::le32;

// Big-endian fields at an offset the caller has checked.
quint32 be32(const QByteArray& b, qsizetype at)
{
    // The casts to uchar matter where char is signed: a byte such as 0x95 would otherwise spread
    // its sign over the higher bytes. The bytes 59 A6 6A 95 give 0x59A66A95.
    return quint32(uchar(b[at])) << 24 | quint32(uchar(b[at + 1])) << 16 |
           quint32(uchar(b[at + 2])) << 8 | quint32(uchar(b[at + 3]));
}

// Counts four bytes a pixel, the size of the finished picture and not of the stored one: 1000 x
// 500 needs 2,000,000 bytes. Zero sizes pass, so the readers refuse those beforehand.
bool fits(qint64 width, qint64 height, qint64 maxBytes)
{
    return width <= picture_ops::kMaxSide && height <= picture_ops::kMaxSide &&
           width * height * 4 <= maxBytes;
}

// An empty picture of the size, or PictureNoMemory.
int allocate(QImage& out, int width, int height, QImage::Format format)
{
    // The constructor leaves the pixels uninitialised, so a reader has to write every one of them.
    // A null image is how Qt reports that it could not get the memory.
    out = QImage(width, height, format);
    return out.isNull() ? PictureNoMemory : PictureOk;
}

struct PcxHeader
{
    int bits = 0, planes = 0, width = 0, height = 0, bytesPerLine = 0;
    bool compressed = false;
};

// The header's fields when they describe a picture this reader draws.
bool pcxHeader(const QByteArray& b, PcxHeader& h)
{
    // A header shorter than 128 bytes is refused first, which lets the rest of the function read
    // its fixed offsets unchecked.
    if (b.size() < kPcxHeader || uchar(b[0]) != 0x0A)
        return false;
    const int version = uchar(b[1]), encoding = uchar(b[2]);
    if (version != 0 && (version < 2 || version > 5))
        return false;
    if (encoding > 1)
        return false;
    h.compressed = encoding == 1;
    h.bits = uchar(b[3]);
    h.planes = uchar(b[65]);
    // The corners are inclusive: xmin 0 and xmax 639 make a width of 640. With the order checked,
    // width and height are at least 1.
    const int xmin = le16(b, 4), ymin = le16(b, 6), xmax = le16(b, 8), ymax = le16(b, 10);
    if (xmax < xmin || ymax < ymin)
        return false;
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    h.bytesPerLine = le16(b, 66);
    // The three layouts the pixel loop in readPcx can draw: one bit in each of up to four planes,
    // whole indexes packed into one plane, or a byte for each colour in three or four planes.
    // Others, such as 4 bits in 3 planes, are refused here.
    const bool planar = h.bits == 1 && h.planes >= 1 && h.planes <= 4;
    const bool packed = (h.bits == 2 || h.bits == 4 || h.bits == 8) && h.planes == 1;
    const bool rgb = h.bits == 8 && (h.planes == 3 || h.planes == 4);
    if (!planar && !packed && !rgb)
        return false;
    // One plane's row must hold the full width, or readPcx would read past it. Ten pixels at 1 bit
    // need 10 bits, so 2 bytes pass and 1 byte fails; longer, padded rows are fine.
    return h.bytesPerLine > 0 && qint64(h.bytesPerLine) * 8 >= qint64(h.width) * h.bits;
}

// The PCX run-length code: a byte with its two top bits set repeats the
// next byte (its low six bits) times; any other byte stands for itself.
bool pcxDecode(const QByteArray& b, qsizetype at, bool compressed, QByteArray& out)
{
    // The size of out says how much to unpack; the caller sets it beforehand. The rows are decoded
    // as one stream, so a run may cross from one row or plane into the next. Input left over
    // afterwards is ignored.
    char* o = out.data();
    const qsizetype size = out.size();
    if (!compressed) {
        if (b.size() - at < size)
            return false;
        std::copy(b.constData() + at, b.constData() + at + size, o);
        return true;
    }
    qsizetype n = 0;
    while (n < size) {
        if (at >= b.size())
            return false;
        const uchar c = uchar(b[at++]);
        if ((c & 0xC0) == 0xC0) {
            if (at >= b.size())
                return false;
            const char v = b[at++];
            // C5 20 stands for five bytes 0x20. A run longer than the room left is cut, so a wrong
            // count cannot write past the buffer; a count of 0 writes nothing but still uses up
            // its two bytes.
            const qsizetype count = std::min<qsizetype>(c & 0x3F, size - n);
            std::fill(o + n, o + n + count, v);
            n += count;
        } else {
            o[n++] = char(c);
        }
    }
    return true;
}

// Unpacks the whole picture first and converts it afterwards, since the colours of one pixel may
// lie in several planes of its row.
int readPcx(const QByteArray& b, QImage& out, qint64 maxBytes)
{
    PcxHeader h;
    if (!pcxHeader(b, h))
        return PictureUnsupported;
    if (!fits(h.width, h.height, maxBytes))
        return PictureNoMemory;
    // A stored row is its planes one after the other, each bytesPerLine long. The header may pad
    // rows far beyond the width, so the unpacked size needs its own check against the limit
    // besides fits.
    const qint64 line = qint64(h.bytesPerLine) * h.planes;
    if (line * h.height > maxBytes)
        return PictureNoMemory;
    QByteArray data(qsizetype(line * h.height), '\0');
    if (!pcxDecode(b, kPcxHeader, h.compressed, data))
        return PictureUnsupported;

    // The colours of an indexed picture.
    std::array<QRgb, 256> palette{};
    if (h.bits == 8 && h.planes == 1) {
        // The 256-colour palette is the last 769 bytes: a marker byte 0x0C and 256 times three
        // colour bytes. Without the marker, or when it would lie inside the header, the indexes
        // are taken as greys.
        const qsizetype at = b.size() - 769;
        const bool present = at >= kPcxHeader && uchar(b[at]) == 0x0C;
        for (int i = 0; i < 256; ++i)
            palette[size_t(i)] = present ? qRgb(uchar(b[at + 1 + 3 * i]), uchar(b[at + 2 + 3 * i]),
                                                uchar(b[at + 3 + 3 * i]))
                                         : qRgb(i, i, i);
    } else if (h.bits == 1 && h.planes == 1) {
        // Two-colour pictures ignore the header's palette: 0 is black and 1 is white.
        palette[0] = qRgb(0, 0, 0);
        palette[1] = qRgb(255, 255, 255);
    } else {
        // The other indexed kinds use at most 16 colours, which the header holds from byte 16 on.
        // True-colour pictures pass here too but do not use the palette.
        for (int i = 0; i < 16; ++i)
            palette[size_t(i)] =
                qRgb(uchar(b[16 + 3 * i]), uchar(b[17 + 3 * i]), uchar(b[18 + 3 * i]));
    }

    const bool alpha = h.planes == 4 && h.bits == 8;
    if (const int e =
            allocate(out, h.width, h.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        e != PictureOk)
        return e;
    for (int y = 0; y < h.height; ++y) {
        const auto* row = reinterpret_cast<const uchar*>(data.constData()) + y * line;
        auto* px = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < h.width; ++x) {
            if (h.bits == 8 && h.planes >= 3) {
                // Red, green, blue and alpha of a pixel stand at the same place in successive
                // planes, bytesPerLine apart.
                const int bpl = h.bytesPerLine;
                px[x] =
                    qRgba(row[x], row[bpl + x], row[2 * bpl + x], alpha ? row[3 * bpl + x] : 255);
            } else if (h.bits == 1) {
                // One bit of the index in each plane, the first plane lowest.
                int index = 0;
                // Bits 1, 0, 1 in planes 0, 1 and 2 give index 1 + 4 = 5. The highest bit of a
                // byte is the leftmost pixel.
                for (int p = 0; p < h.planes; ++p)
                    index |= ((row[p * h.bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p;
                px[x] = palette[size_t(index)];
            } else {
                // The leftmost pixel sits in the highest bits. At 2 bits a byte holds four pixels;
                // pixel 1 has shift 8 - 2 * 2 = 4, and the mask 3 keeps its two bits.
                const int perByte = 8 / h.bits;
                const int shift = 8 - h.bits * (x % perByte + 1);
                const int index = (row[x / perByte] >> shift) & ((1 << h.bits) - 1);
                px[x] = palette[size_t(index)];
            }
        }
    }
    return PictureOk;
}

int readDcx(const QByteArray& b, QImage& out, qint64 maxBytes)
{
    // The first page runs from its offset to the second page's, or to the end.
    if (b.size() < 8)
        return PictureUnsupported;
    // The page offsets start at byte 4, right after the signature; a first page said to begin
    // before byte 8 would overlap its own offset.
    const quint32 first = le32(b, 4);
    if (first < 8 || first >= quint32(b.size()))
        return PictureUnsupported;
    qsizetype end = b.size();
    if (b.size() >= 12) {
        // A second offset that is 0, not beyond the first or past the end does not bound the page,
        // which then runs to the end of the file. The end matters because readPcx looks for the
        // 256-colour palette counting back from it.
        const quint32 second = le32(b, 8);
        if (second > first && second < quint32(b.size()))
            end = qsizetype(second);
    }
    const QByteArray page = b.mid(qsizetype(first), end - qsizetype(first));
    // A page in another format, a nested DCX included, is refused.
    if (Detect(page) != Format::Pcx)
        return PictureUnsupported;
    return readPcx(page, out, maxBytes);
}

// The Sun raster run-length code: 0x80 then n (not 0) and v stands for n + 1
// bytes v; 0x80 then 0 stands for one byte 0x80; any other byte for itself.
bool sunDecode(const QByteArray& b, qsizetype at, QByteArray& out)
{
    // As in pcxDecode, the size of out sets the amount to unpack, and running out of input first
    // is a failure.
    char* o = out.data();
    const qsizetype size = out.size();
    qsizetype n = 0;
    while (n < size) {
        if (at >= b.size())
            return false;
        const uchar c = uchar(b[at++]);
        if (c != 0x80) {
            o[n++] = char(c);
            continue;
        }
        if (at >= b.size())
            return false;
        const int count = uchar(b[at++]);
        if (count == 0) {
            o[n++] = char(0x80);
            continue;
        }
        if (at >= b.size())
            return false;
        const char v = b[at++];
        // 80 04 FF stands for five bytes FF. As there, a run is cut at the end of the buffer.
        const qsizetype k = std::min<qsizetype>(count + 1, size - n);
        std::fill(o + n, o + n + k, v);
        n += k;
    }
    return true;
}

int readSun(const QByteArray& b, QImage& out, qint64 maxBytes)
{
    if (b.size() < kSunHeader || be32(b, 0) != kSunMagic)
        return PictureUnsupported;
    // Bytes 16 to 19 are skipped: the amount of pixel data is worked out from width, height and
    // depth instead.
    const quint32 width = be32(b, 4), height = be32(b, 8), depth = be32(b, 12);
    const quint32 type = be32(b, 20), mapType = be32(b, 24), mapLength = be32(b, 28);
    if (width == 0 || height == 0 || width > 0xFFFFFF || height > 0xFFFFFF)
        return PictureUnsupported;
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32)
        return PictureUnsupported;
    if (type > 3 || mapType > 1 || (mapType == 0 && mapLength != 0))
        return PictureUnsupported;
    // The map must lie within the file, divide evenly into three colour lists and have no more
    // than the 256 entries the array below holds.
    if (mapLength > quint32(b.size() - kSunHeader) || (mapType == 1 && mapLength % 3 != 0) ||
        mapLength > 3 * 256)
        return PictureUnsupported;
    if (!fits(width, height, maxBytes))
        return PictureNoMemory;

    // The colour map: all reds, then all greens, then all blues.
    const int entries = int(mapLength / 3);
    std::array<QRgb, 256> map{};
    for (int i = 0; i < entries; ++i)
        map[size_t(i)] = qRgb(uchar(b[kSunHeader + i]), uchar(b[kSunHeader + entries + i]),
                              uchar(b[kSunHeader + 2 * entries + i]));

    // Rows are padded to a multiple of 16 bits.
    const qint64 row = (qint64(width) * depth + 15) / 16 * 2;
    // Ten pixels at 1 bit take (10 + 15) / 16 * 2 = 2 bytes a row; three pixels at 24 bits take 87
    // / 16 * 2 = 10, one of them padding.
    if (row * height > maxBytes)
        return PictureNoMemory;
    QByteArray data(qsizetype(row * height), '\0');
    const qsizetype at = kSunHeader + qsizetype(mapLength);
    // Only type 2 is run-length packed; the others hold plain rows, of which the file must have
    // the full number.
    if (type == 2) {
        if (!sunDecode(b, at, data))
            return PictureUnsupported;
    } else {
        if (b.size() - at < data.size())
            return PictureUnsupported;
        std::copy(b.constData() + at, b.constData() + at + data.size(), data.data());
    }

    if (const int e = allocate(out, int(width), int(height), QImage::Format_RGB32); e != PictureOk)
        return e;
    // Type 3 stores red first, the other types blue first. This affects the 24 and 32 bit depths
    // only.
    const bool rgbOrder = type == 3;
    for (int y = 0; y < int(height); ++y) {
        const auto* r = reinterpret_cast<const uchar*>(data.constData()) + y * row;
        auto* px = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < int(width); ++x) {
            switch (depth) {
            case 1: {
                // The highest bit is the leftmost pixel. A map of a single entry counts as none,
                // as it cannot serve both bit values.
                const int bit = (r[x / 8] >> (7 - x % 8)) & 1;
                // Without a map a set bit is black.
                px[x] = entries >= 2 ? map[size_t(bit)] : bit ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                break;
            }
            case 8: {
                // Without a map the byte is a grey level; with one, an index beyond its last entry
                // becomes black.
                const int v = r[x];
                px[x] = entries == 0 ? qRgb(v, v, v) : v < entries ? map[size_t(v)] : qRgb(0, 0, 0);
                break;
            }
            case 24: {
                const uchar* p = r + 3 * x;
                px[x] = rgbOrder ? qRgb(p[0], p[1], p[2]) : qRgb(p[2], p[1], p[0]);
                break;
            }
            default: {
                // A pad byte first, then the colours.
                const uchar* p = r + 4 * x;
                px[x] = rgbOrder ? qRgb(p[1], p[2], p[3]) : qRgb(p[3], p[2], p[1]);
                break;
            }
            }
        }
    }
    return PictureOk;
}

// Both versions end up as the same buffer of one-bit rows, which one loop then turns into pixels.
int readMsp(const QByteArray& b, QImage& out, qint64 maxBytes)
{
    if (b.size() < kMspHeader)
        return PictureUnsupported;
    const bool version2 = b.startsWith("LinS");
    if (!version2 && !b.startsWith("DanM"))
        return PictureUnsupported;
    const int width = le16(b, 4), height = le16(b, 6);
    if (width == 0 || height == 0)
        return PictureUnsupported;
    if (!fits(width, height, maxBytes))
        return PictureNoMemory;
    const int row = (width + 7) / 8;
    // Starting with all bits set makes white the default: a version 2 row that is empty or stops
    // early keeps white in what it does not cover.
    QByteArray data(qsizetype(row) * height, char(0xFF));
    if (!version2) {
        // Version 1: the rows as they are.
        if (b.size() - kMspHeader < data.size())
            return PictureUnsupported;
        std::copy(b.constData() + kMspHeader, b.constData() + kMspHeader + data.size(),
                  data.data());
    } else {
        // Version 2: a map of each row's packed length, then the rows. A row
        // is runs: 0, n, v stands for n bytes v; n (not 0) for the n bytes
        // that follow. A row of length 0 is white.
        const qsizetype mapEnd = kMspHeader + qsizetype(2) * height;
        // The map has two bytes for each row; checking it whole here lets the loop read any row's
        // length.
        if (b.size() < mapEnd)
            return PictureUnsupported;
        qsizetype at = mapEnd;
        for (int y = 0; y < height; ++y) {
            // The row's packed bytes must all be there, so the checks inside the row need only
            // compare with its end.
            const qsizetype length = le16(b, kMspHeader + 2 * y);
            if (b.size() - at < length)
                return PictureUnsupported;
            const qsizetype end = at + length;
            char* o = data.data() + qsizetype(y) * row;
            qsizetype n = 0;
            while (at < end && n < row) {
                // The packed row 00 05 FF 02 12 34 unpacks to five bytes FF, then 12 and 34.
                const int type = uchar(b[at++]);
                if (type == 0) {
                    if (end - at < 2)
                        return PictureUnsupported;
                    const int count = uchar(b[at]);
                    const char v = b[at + 1];
                    at += 2;
                    const qsizetype k = std::min<qsizetype>(count, row - n);
                    std::fill(o + n, o + n + k, v);
                    n += k;
                } else {
                    if (end - at < type)
                        return PictureUnsupported;
                    // Only what fits the row is copied, but the input moves on by the full count.
                    const qsizetype k = std::min<qsizetype>(type, row - n);
                    std::copy(b.constData() + at, b.constData() + at + k, o + n);
                    n += k;
                    at += type;
                }
            }
            // The next row starts where the map puts it, even when this one filled up before its
            // packed bytes were used.
            at = end;
        }
    }

    if (const int e = allocate(out, width, height, QImage::Format_RGB32); e != PictureOk)
        return e;
    for (int y = 0; y < height; ++y) {
        const auto* r = reinterpret_cast<const uchar*>(data.constData()) + qsizetype(y) * row;
        auto* px = reinterpret_cast<QRgb*>(out.scanLine(y));
        // A set bit is white.
        for (int x = 0; x < width; ++x)
            px[x] = (r[x / 8] >> (7 - x % 8)) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return PictureOk;
}

} // namespace

// Three formats are told by their first four bytes. PCX starts with just one fixed byte, so its
// whole header has to make sense, and fewer than 128 bytes are never taken for PCX.
Format Detect(const QByteArray& head)
{
    if (head.size() >= 4 && be32(head, 0) == kSunMagic)
        return Format::SunRaster;
    if (head.size() >= 8 && (head.startsWith("DanM") || head.startsWith("LinS")))
        return Format::Msp;
    if (head.size() >= 8 && le32(head, 0) == kDcxMagic)
        return Format::Dcx;
    PcxHeader h;
    if (pcxHeader(head, h))
        return Format::Pcx;
    return Format::None;
}

int Read(const QByteArray& bytes, QImage& out, qint64 maxBytes)
{
    // Drops whatever picture the caller passed in, so bytes of no known format leave a null one.
    out = QImage();
    int code = PictureUnsupported;
    switch (Detect(bytes.left(kPcxHeader))) {
    case Format::Pcx:
        code = readPcx(bytes, out, maxBytes);
        break;
    case Format::Dcx:
        code = readDcx(bytes, out, maxBytes);
        break;
    case Format::SunRaster:
        code = readSun(bytes, out, maxBytes);
        break;
    case Format::Msp:
        code = readMsp(bytes, out, maxBytes);
        break;
    case Format::None:
        break;
    }
    if (code != PictureOk)
        out = QImage();
    return code;
}

} // namespace picture_formats
