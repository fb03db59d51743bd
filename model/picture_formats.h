#pragma once

#include <QByteArray>
#include <QImage>

// Readers of our own for the picture formats the picture dialogs offer and
// Qt has no reader for: ZSoft PCX (and its multi-page DCX wrapper, of which
// the first page is read), Sun raster and Microsoft Paint (MSP, versions 1
// and 2). Each is recognised by its signature, never by the file's name.
// Every count and offset is checked against the bytes there are; a picture
// whose 32-bit pixels would exceed the limit is refused before anything is
// allocated.
namespace picture_formats {

enum class Format
{
    None,
    Pcx,
    Dcx,
    SunRaster,
    Msp,
};

// The format whose signature the first bytes of a file hold (the first 128
// bytes are enough), or None.
Format Detect(const QByteArray& head);

// Decodes a whole file of one of these formats into an RGB32 picture (a
// two-colour picture is RGB32 too). The picture error code: PictureOk,
// PictureUnsupported for bytes that are not a valid picture, PictureNoMemory
// when the picture would exceed maxBytes.
int Read(const QByteArray& bytes, QImage& out, qint64 maxBytes);

} // namespace picture_formats
