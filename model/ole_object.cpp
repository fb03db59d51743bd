/*
 * Carries an embedded object through loading, display and saving without interpreting its content.
 * Loading finds where the compound file starts, checks that it opens, keeps the raw item and only
 * then derives the user type, class id and method from it. Saving writes the raw item back, so the
 * derived fields affect only the placeholder and the template export. The rectangle is stored
 * apart from the item, which is why an object can be moved or resized while its bytes stay the
 * same.
 */
#include "model/ole_object.h"

#include "model/element_list.h"
#include "model/helpers.h"
#include "model/label_window.h"
#include "model/record_geometry.h"
#include "model/template_writer.h"
#include "platform/codepage.h"
#include "platform/compound_file.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QtEndian>

namespace {

const QByteArray& signature()
{
    static const QByteArray s("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return s;
}

// The compound file starts within this many bytes after the rectangle.
constexpr int kMaxHeaderBytes = 64;

// Class ids of static pictures (a metafile or a bitmap kept without a server).
const QUuid kStaticMetafile(0x00000315, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x46);
const QUuid kStaticBitmap(0x00000316, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x46);

} // namespace

bool ContainsEmbeddedObject(const CElementList& list)
{
    for (const CElement* e : list)
        if (e->GetType() == TypeOleObject)
            return true;
    return false;
}

COleObject::COleObject() = default;

// Pending is set to 0 instead of copied, so a copy of a pending object draws at once.
COleObject::COleObject(const COleObject& other)
    : CElement(other), Pending(0), ObjectRect(other.ObjectRect), ItemBytes(other.ItemBytes),
      UserType(other.UserType), ClassId(other.ClassId), Method(other.Method)
{
}

COleObject& COleObject::operator=(const COleObject& other)
{
    if (this == &other)
        return *this;
    CElement::operator=(other);
    Pending = 0;
    ObjectRect = other.ObjectRect;
    ItemBytes = other.ItemBytes;
    UserType = other.UserType;
    ClassId = other.ClassId;
    Method = other.Method;
    return *this;
}

COleObject::~COleObject() = default;

void COleObject::Serialize(platform::Archive& ar)
{
    CElement::Serialize(ar);
    // Storing writes the rectangle and the untouched item; the length needs no separate write
    // because it is already inside ItemBytes.
    if (ar.IsStoring()) {
        // Only an object read from a file has an item to write.
        if (ItemBytes.isEmpty())
            throw EmbeddedObjectError("an embedded object without its data");
        ar << ObjectRect;
        ar.writeBytes(ItemBytes);
        return;
    }
    ReadRecordGeometry(ar, ObjectRect);
    QByteArray item;
    qsizetype at = -1;
    try {
        // The item header, then the length and the compound file's signature.
        while (at < 0) {
            // The header's length is not known beforehand, so bytes are taken one at a time until
            // the signature ends the buffer. Testing before each read stops at 72 bytes, which
            // lets the signature start at offset 64 at the latest.
            if (item.size() >= kMaxHeaderBytes + signature().size())
                throw EmbeddedObjectError("no embedded object data");
            quint8 byte = 0;
            ar >> byte;
            item.append(char(byte));
            // At least 12 bytes are required so that four length bytes precede the signature;
            // otherwise the read at at - 4 would start before the buffer.
            if (item.size() >= 4 + signature().size() && item.endsWith(signature()))
                at = item.size() - signature().size();
        }
        // The length counts the signature, whose 8 bytes are already consumed: a length of 1536
        // leaves 1528 to read.
        const quint32 length = qFromLittleEndian<quint32>(item.constData() + at - 4);
        const qint64 left = ar.bytesLeft();
        // The first test keeps the subtraction from going negative. A negative bytesLeft skips the
        // second, and a short read is then left to readBytes.
        if (length < quint32(signature().size()) ||
            (left >= 0 && qint64(length) - signature().size() > left))
            throw EmbeddedObjectError("embedded object data past the end of the file");
        item += ar.readBytes(qint64(length) - signature().size());
    } catch (const EmbeddedObjectError&) {
        // This handler must come first: EmbeddedObjectError is itself an ArchiveError, and the
        // next one would wrap it again.
        throw;
    } catch (const platform::ArchiveError& e) {
        throw EmbeddedObjectError(e.what());
    }
    QString why;
    const QByteArray file = item.mid(at);
    // Checked before the item's members change, so a failure here leaves the old ItemBytes and
    // description, although the common part and ObjectRect are already replaced.
    if (!platform::CompoundFile::open(file, &why))
        throw EmbeddedObjectError("embedded object: " + why.toStdString());
    ItemBytes = item;
    DescribeItem(file);
    Pending = 0;
}

void COleObject::DescribeItem(const QByteArray& compoundFile)
{
    // Reset first, so that nothing from an earlier item survives when a stream is absent or too
    // short.
    UserType.clear();
    ClassId = QUuid();
    Method = MethodEmbedded;
    const std::optional<platform::CompoundFile> file = platform::CompoundFile::open(compoundFile);
    if (!file)
        return;
    ClassId = file->rootClassId();
    // The object's description: a 28-byte header, then the user type as a
    // counted text in the code page, the count including its NUL.
    if (const std::optional<QByteArray> compObj = file->rootStream(QStringLiteral("\1CompObj"));
        compObj && compObj->size() >= 32) {
        // For "Chart" the count is 6 with its NUL: five bytes are taken from offset 32, and the
        // stream must hold at least 38.
        const quint32 length = qFromLittleEndian<quint32>(compObj->constData() + 28);
        if (length > 0 && length <= quint32(compObj->size() - 32)) {
            QByteArray text = compObj->mid(32, qsizetype(length) - 1);
            const qsizetype nul = text.indexOf('\0');
            if (nul >= 0)
                text.truncate(nul);
            UserType = platform::CodePage::decode(text);
        }
    }
    // Stays 0 without a usable stream, so the object then counts as static or embedded by its
    // class id alone.
    quint32 flags = 0;
    if (const std::optional<QByteArray> ole = file->rootStream(QStringLiteral("\1Ole"));
        ole && ole->size() >= 8)
        flags = qFromLittleEndian<quint32>(ole->constData() + 4);
    // The link bit is tested first and wins over a static picture's class id.
    if (flags & 1)
        Method = MethodLinked;
    else if (ClassId == kStaticMetafile || ClassId == kStaticBitmap)
        Method = MethodStatic;
}

QString COleObject::DisplayName() const
{
    if (!UserType.isEmpty())
        return UserType;
    if (!ClassId.isNull())
        return ClassId.toString(QUuid::WithBraces).toUpper();
    return QString();
}

QString COleObject::PlaceholderText() const
{
    return platform::FormatString(platform::StringTable::text(msg::kPlaceholderText),
                                  {DisplayName()});
}

void COleObject::CalcBounds(LabelWindow*)
{
    Bounds = ObjectRect;
}

void COleObject::Draw(QPainter& dc, const platform::Rect& clip)
{
    if (Pending)
        return;
    CElement::Draw(dc, clip);
}

void COleObject::DrawBody(QPainter& dc, const platform::Rect&)
{
    if (IsPrinterDC(dc))
        return;
    // Normalized for drawing only; ObjectRect keeps its edges as stored.
    const QRect r = ObjectRect.normalized().toQRect();
    DrawNamedPlaceholder(dc, r, QColor(64, 64, 64), PlaceholderText(), Qt::TextWordWrap);
    DrawTracker(dc);
}

void COleObject::ApplyTracking(LabelWindow*)
{
    ObjectRect = TrackRect;
}

bool COleObject::CanUseHandle(int handle) const
{
    // Only the corners resize; any other handle is refused.
    return handle == HandleTopLeft || handle == HandleTopRight || handle == HandleBottomRight ||
           handle == HandleBottomLeft;
}

void COleObject::WriteTemplate(TemplateWriter& out) const
{
    out << "  <object>\n\n";
    CElement::WriteTemplate(out);
    // Takes UserType itself, not DisplayName, so an object without a user type exports an empty
    // type even when its class id is known.
    out << QStringLiteral("    <type=%1>\n").arg(EscapeXmlText(UserType));
    switch (Method) {
    case MethodLinked:
        out << "    <method=linked>\n";
        break;
    case MethodStatic:
        out << "    <method=static>\n";
        break;
    default:
        out << "    <method=embedded>\n";
        break;
    }
    out << QStringLiteral("    <position units=\"TMM\" x=\"%1\" y=\"%2\"/>\n")
               .arg(ObjectRect.left)
               .arg(ObjectRect.top);
    out << QStringLiteral("    <size units=\"TMM\" width=\"%1\" height=\"%2\"/>\n")
               .arg(ObjectRect.width())
               .arg(ObjectRect.height());
    out << "\n  </object>\n\n";
}
