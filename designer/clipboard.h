#pragma once

#include <QByteArray>
#include <QString>

class CElementList;

// The clipboard of the design view. Copied elements travel in a private
// format, "application/x-brennock-qdx": an element-list stream exactly as the
// label file stores a list of elements (a count, then one archive object per
// element, written at file version 609), with no header. Plain text is read
// on paste but never written.
//
// Any program can fill the clipboard, so a stream is read with the archive's
// hardened reader: only element classes the program creates are accepted,
// every count is checked against the bytes there are, and a stream that
// fails any check gives nothing.
class ElementClipboard
{
public:
    static constexpr const char* kMimeType = "application/x-brennock-qdx";

    // The stream of the list's elements (table cells travel inside their
    // table); empty when it could not be written.
    static QByteArray WriteStream(CElementList& list);
    // Reads a stream into list, which must own its elements and be empty.
    // False, with list left empty and nothing leaked, when the stream is
    // damaged, holds an object that is not an element the program creates,
    // or a cell outside its table. heldObject, when given, tells whether the
    // stream held an embedded object (which is refused).
    static bool ReadStream(const QByteArray& stream, CElementList& list,
                           bool* heldObject = nullptr);

    // Puts the stream on the system clipboard as its only content; false when
    // there is no clipboard.
    static bool Put(const QByteArray& stream);
    // Replaces the stream on the clipboard and keeps the other formats there.
    static bool Replace(const QByteArray& stream);
    // The stream on the clipboard; false when there is none.
    static bool Get(QByteArray& stream);
    static bool HasElements();
    static bool HasText();
    // The clipboard's plain text (empty when there is none).
    static QString Text();
};
