#pragma once

#include <QByteArray>
#include <QtEndian>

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

} // namespace platform
