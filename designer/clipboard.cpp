/*
 * Serializes element lists to and from bytes, and carries those bytes on the system clipboard
 * under kMimeType. Copying calls WriteStream and then Put or Replace; pasting calls Get and then
 * ReadStream. Both stream functions hold a ClipboardVersion while the archive works, because
 * serialization depends on global state. Exceptions from the archive are caught here and become an
 * empty result or false.
 */
#include "designer/clipboard.h"

#include "model/element_list.h"
#include "model/globals.h"
#include "model/ole_object.h"
#include "model/progress_sink.h"
#include "platform/archive.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <exception>
#include <memory>

namespace {

// The version the elements' records are written and read at, with no
// progress display; both are put back afterwards.
class ClipboardVersion
{
public:
    // Both globals are saved before the body changes them. The destructor restores them on an
    // exception too, so a failed copy or paste cannot leave them changed.
    ClipboardVersion() : m_version(theFileVersion), m_progress(theProgressDialog)
    {
        theFileVersion = 609;
        theProgressDialog = nullptr;
    }
    ~ClipboardVersion()
    {
        theFileVersion = m_version;
        theProgressDialog = m_progress;
    }
    // A copy would put the saved values back a second time, perhaps over a later change.
    ClipboardVersion(const ClipboardVersion&) = delete;
    ClipboardVersion& operator=(const ClipboardVersion&) = delete;

private:
    int m_version;
    ProgressSink* m_progress;
};

QClipboard* systemClipboard()
{
    // With a plain QCoreApplication, or none at all, there is no GUI clipboard to ask for, so
    // callers must expect null.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

const QMimeData* clipboardData()
{
    QClipboard* c = systemClipboard();
    return c ? c->mimeData(QClipboard::Clipboard) : nullptr;
}

} // namespace

QByteArray ElementClipboard::WriteStream(CElementList& list)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    try {
        ClipboardVersion version;
        // Declared after version, so the archive is destroyed first, while the globals still hold
        // the values it was used with.
        platform::Archive ar(&buffer, platform::Archive::Store);
        list.Serialize(ar);
        ar.Flush();
    } catch (const std::exception&) {
        return {};
    }
    return bytes;
}

bool ElementClipboard::ReadStream(const QByteArray& stream, CElementList& list, bool* heldObject)
{
    if (heldObject)
        *heldObject = false;
    // The failure paths below call DeleteAll, which must not meet elements that the caller had put
    // in the list before.
    if (!list.ownsElements() || !list.IsEmpty())
        return false;
    QByteArray copy = stream; // the buffer needs a byte array of its own
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    try {
        ClipboardVersion version;
        platform::Archive ar(&buffer, platform::Archive::Load);
        list.Serialize(ar);
    } catch (const std::exception&) {
        // The elements read so far go with the list's content.
        list.DeleteAll();
        return false;
    }
    // Set before the class check, so the caller learns of the object even when the loop refuses
    // the list.
    if (heldObject)
        *heldObject = ContainsEmbeddedObject(list);
    // Only classes the program creates by name, and no cell without its
    // table (cells come inside their table's record).
    for (const CElement* e : list) {
        if (!ElementFactory::creatable(e->className()) || (e->IsChild && !e->Owner)) {
            // One bad element rejects the whole list. The loop must be left at once, as its
            // iterators no longer hold.
            list.DeleteAll();
            return false;
        }
    }
    return true;
}

bool ElementClipboard::Put(const QByteArray& stream)
{
    QClipboard* c = systemClipboard();
    if (!c)
        return false;
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(kMimeType), stream);
    // The clipboard takes ownership of the data, hence release().
    c->setMimeData(data.release(), QClipboard::Clipboard);
    return true;
}

bool ElementClipboard::Replace(const QByteArray& stream)
{
    QClipboard* c = systemClipboard();
    if (!c)
        return false;
    auto data = std::make_unique<QMimeData>();
    // The old formats are copied out first, because setMimeData discards the object that old
    // points to.
    if (const QMimeData* old = c->mimeData(QClipboard::Clipboard))
        for (const QString& format : old->formats())
            data->setData(format, old->data(format));
    // Set after the copying, so the new stream replaces an old one of the same format.
    data->setData(QString::fromLatin1(kMimeType), stream);
    c->setMimeData(data.release(), QClipboard::Clipboard);
    return true;
}

bool ElementClipboard::Get(QByteArray& stream)
{
    const QMimeData* data = clipboardData();
    if (!data || !data->hasFormat(QString::fromLatin1(kMimeType)))
        return false;
    stream = data->data(QString::fromLatin1(kMimeType));
    return true;
}

bool ElementClipboard::HasElements()
{
    const QMimeData* data = clipboardData();
    return data && data->hasFormat(QString::fromLatin1(kMimeType));
}

bool ElementClipboard::HasText()
{
    const QMimeData* data = clipboardData();
    return data && data->hasText();
}

QString ElementClipboard::Text()
{
    const QMimeData* data = clipboardData();
    return data ? data->text() : QString();
}
