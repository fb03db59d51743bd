#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

// The memo texts of a Paradox table, read without pxlib (whose blob calls
// overrun their own stack on some files).
//
// A memo field in a record holds a leader, the memo's first bytes, then a
// 10-byte pointer: the offset of its block in the blob file (.mb) with an
// index in the low byte, the memo's length and a modification number, all
// little-endian. A memo no longer than the leader lives in the record
// alone. Otherwise the blob file holds it, in 4 KB blocks after its header
// block: a block of type 2 holds one memo (its length at byte 3, the text
// from byte 9; the index is 0xFF); a block of type 3 holds up to 64 small
// ones, each named by a 5-byte entry at byte 12 + 5 * index (where its text
// starts and how long it is, in 16-byte units).
class ParadoxBlobFile
{
public:
    // path is the blob file beside the table, empty when there is none.
    explicit ParadoxBlobFile(const QString& path);

    // The whole memo a field holds (field: its bytes in the record, leader
    // and pointer), empty when the pointer gives no length. False with the
    // reason, a sentence naming the blob file, when the blob file is missing
    // or cannot be read, or does not hold the memo where and as the pointer
    // says.
    bool ReadMemo(QByteArrayView field, QByteArray* value, QString* why);

private:
    bool fail(const QString& text, QString* why) const;
    bool read(qint64 offset, qint64 size, QByteArray* bytes);

    QString m_path;
    QFile m_file;
};
