#pragma once

#include <QByteArray>
#include <QtEndian>

#include <array>

// Little-endian fields of outside bytes, read where the caller has checked
// that the bytes are there.
namespace platform {

inline quint16 le16(const void* p)
{
    return qFromLittleEndian<quint16>(p);
}

inline quint32 le32(const void* p)
{
    return qFromLittleEndian<quint32>(p);
}

inline quint64 le64(const void* p)
{
    return qFromLittleEndian<quint64>(p);
}

inline quint16 le16(const QByteArray& b, qsizetype at)
{
    return le16(b.constData() + at);
}

inline quint32 le32(const QByteArray& b, qsizetype at)
{
    return le32(b.constData() + at);
}

inline quint64 le64(const QByteArray& b, qsizetype at)
{
    return le64(b.constData() + at);
}

// A byte with its bits in reverse order: bit 0 becomes bit 7 (rows of pixels
// kept least significant bit first, or turned end for end).
inline quint8 reversedBits(quint8 b)
{
    static constexpr std::array<quint8, 256> table = [] {
        std::array<quint8, 256> t{};
        for (int v = 0; v < 256; ++v)
            for (int i = 0; i < 8; ++i)
                if (v & (1 << i))
                    t[size_t(v)] |= quint8(0x80 >> i);
        return t;
    }();
    return table[b];
}

} // namespace platform
