#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit code pages of old data files, independent of the program's own
// legacy code page setting.
enum class DataCodePage
{
    Windows1252,
    Oem437,
    Oem850,
};

QString DecodeDataText(const QByteArray& bytes, DataCodePage page);

// Whether bytes are UTF-8 text that only UTF-8 reads right: they hold a
// byte-order mark, or are valid UTF-8 with at least one non-ASCII
// character. cut: the bytes may end inside a character (a file's first
// part), which then still counts as valid.
bool LooksLikeUtf8(const QByteArray& bytes, bool cut = false);
