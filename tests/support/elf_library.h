#pragma once

// The smallest 64-bit ELF shared library that names itself soname: one
// loaded segment, a dynamic section giving the string table and the name.
// Stands in for an ODBC driver's library where only what it is matters.
#include <QByteArray>
#include <QtEndian>

namespace testing_support {

inline QByteArray ElfLibraryNamed(const QByteArray& soname)
{
    const auto put16 = [](QByteArray& b, qsizetype at, quint16 v) {
        qToLittleEndian<quint16>(v, b.data() + at);
    };
    const auto put32 = [](QByteArray& b, qsizetype at, quint32 v) {
        qToLittleEndian<quint32>(v, b.data() + at);
    };
    const auto put64 = [](QByteArray& b, qsizetype at, quint64 v) {
        qToLittleEndian<quint64>(v, b.data() + at);
    };
    constexpr qsizetype phoff = 64;
    constexpr qsizetype dynamic = phoff + 2 * 56;
    constexpr qsizetype dynamicSize = 4 * 16;
    constexpr qsizetype strtab = dynamic + dynamicSize;
    const QByteArray strings = QByteArray(1, '\0') + soname + QByteArray(1, '\0');
    QByteArray b(strtab + strings.size(), '\0');
    b.replace(strtab, strings.size(), strings);
    b.replace(0, 4,
              "\x7f"
              "ELF");
    b[4] = 2; // 64-bit
    b[5] = 1; // little-endian
    b[6] = 1;
    put16(b, 16, 3);  // a shared object
    put16(b, 18, 62); // x86-64
    put32(b, 20, 1);
    put64(b, 32, phoff);
    put16(b, 52, 64);
    put16(b, 54, 56);
    put16(b, 56, 2);
    put16(b, 58, 64);
    // PT_LOAD of the whole file at address 0x1000, PT_DYNAMIC within it.
    put32(b, phoff, 1);
    put64(b, phoff + 8, 0);
    put64(b, phoff + 16, 0x1000);
    put64(b, phoff + 32, quint64(b.size()));
    put64(b, phoff + 40, quint64(b.size()));
    put32(b, phoff + 56, 2);
    put64(b, phoff + 56 + 8, dynamic);
    put64(b, phoff + 56 + 16, 0x1000 + dynamic);
    put64(b, phoff + 56 + 32, dynamicSize);
    put64(b, phoff + 56 + 40, dynamicSize);
    // DT_STRTAB, DT_STRSZ, DT_SONAME, DT_NULL.
    put64(b, dynamic, 5);
    put64(b, dynamic + 8, 0x1000 + strtab);
    put64(b, dynamic + 16, 10);
    put64(b, dynamic + 24, quint64(strings.size()));
    put64(b, dynamic + 32, 14);
    put64(b, dynamic + 40, 1);
    return b;
}

} // namespace testing_support
