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

#include <QVector>

// Whether bytes are UTF-8 text that only UTF-8 reads right: they hold a
// byte-order mark, or they hold non-ASCII characters and most of their
// non-ASCII bytes form valid UTF-8 sequences (a few damaged bytes do not make
// a UTF-8 file another code page). Overlong forms, encoded surrogates and
// values past U+10FFFF are not valid; pure ASCII reads the same in every set
// and is not called UTF-8. cut: the bytes may end inside a character (a
// file's first part), which then still counts as valid.
bool LooksLikeUtf8(const QByteArray& bytes, bool cut = false);

// Bytes read as UTF-8 (a leading byte-order mark dropped): every byte of an
// invalid sequence becomes U+FFFD. damaged, when given, receives the
// positions in the result of those replacement characters, in order.
QString DecodeUtf8(const QByteArray& bytes, QVector<qsizetype>* damaged = nullptr);
