#pragma once

// Small element classes and fakes for the element base and element list
// tests, until the real line, box and table classes exist.

#include "model/database_service.h"
#include "model/element.h"
#include "model/element_hooks.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/label_window.h"
#include "model/paper_service.h"
#include "model/printer_service.h"
#include "model/progress_sink.h"
#include "model/undo_service.h"
#include "platform/archive.h"
#include "platform/messages.h"
#include "support/print_to.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

// A rectangle element: its own extent is Area. Its type and type name are
// settable so that one class can stand for several kinds in the tests.
class CTestShape : public CElement
{
public:
    platform::Rect Area;
    int type = TypeBox;
    QString typeName = QStringLiteral("Box");
    bool keepAspect = false;
    QString data;
    QString sample;
    mutable int draws = 0;

    QByteArray className() const override { return QByteArrayLiteral("CTestShape"); }
    void Serialize(platform::Archive& ar) override
    {
        CElement::Serialize(ar);
        ar.io(Area);
    }
    int GetType() const override { return type; }
    QString GetTypeName() const override { return typeName; }
    void CalcBounds(LabelWindow*) override { Bounds = Area; }
    void ApplyTracking(LabelWindow*) override { Area = TrackRect; }
    bool KeepsAspectRatio() const override { return keepAspect; }
    void Draw(QPainter&, const platform::Rect&) override { ++draws; }
    // A quarter turn about the top-left corner.
    void Rotate(LabelWindow* window) override
    {
        Area = {Area.left, Area.top, Area.left + Area.height(), Area.top + Area.width()};
        UpdateBounds(window);
    }
    QString GetData() const override { return data; }
    QString GetSampleData() const override { return sample; }
};

// A table whose cells are test shapes: listed beside it, owned by it, stored
// inside its record.
class CTestTable : public CTestShape, public TableElementServices
{
public:
    std::vector<std::unique_ptr<CTestShape>> cells;

    CTestTable() { type = TypeTable, typeName = QStringLiteral("Table"); }
    CTestTable(const CTestTable& other) : CTestShape(other), TableElementServices(other)
    {
        for (const auto& c : other.cells)
            addCell(std::make_unique<CTestShape>(*c));
    }
    QByteArray className() const override { return QByteArrayLiteral("CTestTable"); }
    CTestShape* addCell(std::unique_ptr<CTestShape> cell)
    {
        cell->IsChild = 1;
        cell->Owner = this;
        cells.push_back(std::move(cell));
        return cells.back().get();
    }
    void Serialize(platform::Archive& ar) override
    {
        CTestShape::Serialize(ar);
        if (ar.IsStoring()) {
            ar.WriteCount(cells.size());
            for (const auto& c : cells)
                ar.WriteObject(c.get());
        } else {
            const quint64 n = ar.ReadCount(2);
            for (quint64 i = 0; i < n; ++i)
                addCell(ar.ReadObjectAs<CTestShape>("CTestShape"));
        }
    }
    void AddChildrenToList(CElementList& list) override
    {
        for (const auto& c : cells) {
            if (!list.Contains(c.get())) {
                list.AddTail(c.get());
                c->MakeUniqueName(list);
            }
        }
    }
    void RemoveChildrenFromList(CElementList& list) override
    {
        for (const auto& c : cells)
            list.RemoveElement(c.get());
    }
};

// A barcode of a given symbology.
class CTestBarcode : public CTestShape, public BarcodeElementServices
{
public:
    int symbology = 0;
    CTestBarcode() { type = TypeBarcode, typeName = QStringLiteral("Barcode"); }
    QByteArray className() const override { return QByteArrayLiteral("CTestBarcode"); }
    int SymbologyId() const override { return symbology; }
    const tagBARCODESTYLE* Style() const override { return nullptr; }
    void RebuildAndRedraw(LabelWindow*) override {}
};

// A serialisable class that is no element.
class CTestNotElement : public platform::Serializable
{
public:
    qint32 value = 0;
    QByteArray className() const override { return QByteArrayLiteral("CTestNotElement"); }
    void Serialize(platform::Archive& ar) override { ar.io(value); }
};

inline const bool testElementClassesRegistered = [] {
    registerElementClass<CTestShape>("CTestShape");
    registerElementClass<CTestTable>("CTestTable", "CTestShape");
    registerElementClass<CTestBarcode>("CTestBarcode", "CTestShape");
    platform::registerClass<CTestNotElement>("CTestNotElement", "");
    return true;
}();

// A label window that records what it is asked to repaint.
class RecordingWindow : public LabelWindow
{
public:
    explicit RecordingWindow(QTransform m = QTransform()) : m_mapping(m) {}
    QTransform mapping() const override { return m_mapping; }
    void invalidateRect(const QRect& r, bool erase) override { rects.push_back({r, erase}); }
    std::vector<std::pair<QRect, bool>> rects;

private:
    QTransform m_mapping;
};

// Installs a service for the lifetime of a test.
template <class S, void (*Set)(S*)> class ServiceScope
{
public:
    explicit ServiceScope(S* s) { Set(s); }
    ~ServiceScope() { Set(nullptr); }
    ServiceScope(const ServiceScope&) = delete;
    ServiceScope& operator=(const ServiceScope&) = delete;
};

class FakePaper : public PaperService
{
public:
    int width = 1000, height = 600;
    int LabelWidth() const override { return width; }
    int LabelHeight() const override { return height; }
};

class FakePrinter : public PrinterService
{
public:
    int orientation = 1;
    int position = 0;
    int Orientation() const override { return orientation; }
    int LabelPosition() const override { return position; }
};

// The current label's extent and the printer's orientation a stock change scales from,
// installed for the scope.
struct StockServices
{
    FakePaper paper;
    FakePrinter printer;
    ServiceScope<PaperService, services::setPaper> paperScope{&paper};
    ServiceScope<PrinterService, services::setPrinter> printerScope{&printer};
};

class FakeUndo : public UndoService
{
public:
    std::vector<std::pair<UndoEvent, CElement*>> records;
    void Record(UndoEvent kind, CElement* e) override { records.push_back({kind, e}); }
};

class FakeDatabase : public DatabaseService
{
public:
    int linkType = -1;
    int records = 0;
    QHash<QString, QString> fields;
    int LinkType() const override { return linkType; }
    int GetRecordCount() const override { return records; }
    QString GetFieldValue(const QString& name) const override { return fields.value(name); }
    bool HasColumn(const QString& name) const override { return fields.contains(name); }
};

inline QByteArray readFixture(const QString& name)
{
    QFile f(QStringLiteral(TAVELLE_FIXTURES "/elements/") + name);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return {};
    }
    return f.readAll();
}

// Runs fn with a storing archive and returns the bytes written.
template <class Fn> QByteArray storeWith(Fn fn)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        platform::Archive ar(&buffer, platform::Archive::Store);
        fn(ar);
        ar.Flush();
    }
    return bytes;
}

// Runs fn with a loading archive over bytes; returns the bytes left unread.
template <class Fn> qint64 loadWith(const QByteArray& bytes, Fn fn)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    platform::Archive ar(&buffer, platform::Archive::Load);
    fn(ar);
    return ar.bytesLeft();
}

// Every test starts from an empty label at the current file version.
class ElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theElementList.DeleteAll();
        theFileVersion = 609;
        theLabelWnd = nullptr;
        theProgressDialog = nullptr;
    }
    void TearDown() override
    {
        theElementList.DeleteAll();
        theLabelWnd = nullptr;
        theProgressDialog = nullptr;
    }
};
