#pragma once

#include "model/element.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

class CElementList;
class LabelWindow;

// True when the list holds an embedded object (table cells included).
bool ContainsEmbeddedObject(const CElementList& list);

// A label whose embedded object cannot be delimited or read safely. The
// document refuses such a label with its own reason; the file stays as it is.
class EmbeddedObjectError : public platform::ArchiveError
{
public:
    explicit EmbeddedObjectError(const std::string& what)
        : platform::ArchiveError(platform::ArchiveError::BadData, what)
    {
    }
};

// An object of another program embedded in or linked from a label (a chart,
// a drawing). No program here can create, activate or draw such an object:
// labels that hold one open, show a placeholder where it is and save every
// stored byte of it unchanged. Nothing creates a new one; it is never printed.
//
// In the label file the record is the common part, the rectangle, then the
// item as the other platform stored it: a short item header, a uint32 length
// N and N bytes of a compound file. Header, length and compound file are kept
// as ItemBytes and written back as they were read.
class COleObject : public CElement
{
public:
    // How the item holds its object (the numbers of the item types).
    enum ItemMethod
    {
        MethodLinked = 1,
        MethodEmbedded = 2,
        MethodStatic = 3,
    };

    COleObject();
    // Copies everything, the item's bytes included; a copy is placed.
    COleObject(const COleObject& other);
    COleObject& operator=(const COleObject& other);
    ~COleObject() override;

    QByteArray className() const override { return QByteArrayLiteral("COleObject"); }
    // Throws EmbeddedObjectError when the item cannot be read safely.
    void Serialize(platform::Archive& ar) override;

    void CalcBounds(LabelWindow* window) override;
    // Nothing while pending; otherwise the prologue of every element.
    void Draw(QPainter& dc, const platform::Rect& clip) override;
    // On screen a grey placeholder naming the object; nothing on paper.
    void DrawBody(QPainter& dc, const platform::Rect& clip) override;
    void ApplyTracking(LabelWindow* window) override;
    bool CanUseHandle(int handle) const override;
    int GetContextMenuId() const override { return 315; }
    int GetType() const override { return TypeOleObject; }
    QString GetTypeName() const override { return QStringLiteral("OleObject"); }
    void WriteTemplate(TemplateWriter& out) const override;
    bool IsPrintable() const override { return false; }

    // The name the placeholder shows: the user type, else the class id, else
    // empty.
    QString DisplayName() const;
    // The placeholder's text.
    QString PlaceholderText() const;

    // Reads what the item says of itself from its compound file: the user
    // type, the class id and the method. The file must be well-formed.
    void DescribeItem(const QByteArray& compoundFile);

    int Pending = 1;
    platform::Rect ObjectRect;
    // The item as stored: header, length and compound file.
    QByteArray ItemBytes;
    QString UserType;
    QUuid ClassId;
    int Method = MethodEmbedded;
};
