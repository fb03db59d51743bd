// Edits in the property pane of the running designer, made as a user makes
// them: the element drawn or placed with the mouse in the design view, chosen
// with a click, its form's controls (found by name) typed into; the label
// saved, the edits undone with Edit/Undo and the label saved again. Both
// files are read back.
#include "app_fixture.h"

#include "barcode/barcode.h"
#include "designer/design_view.h"
#include "designer/main_frame.h"
#include "document/sign_data.h"
#include "model/box.h"
#include "model/element_list.h"
#include "model/helpers.h"
#include "model/line.h"
#include "support/barcode_check.h"
#include "support/pane_steps.h"
#include "support/test_support.h"
#include "variables/price_field.h"
#include "variables/price_format.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <functional>

using app_testing::AppFixture;
using testing_support::makeFolder;

namespace {

class PaneEditsTest : public AppFixture
{
protected:
    // The designer started with args, its window at the size the X runs gave it.
    void start(const QStringList& args = {})
    {
        ASSERT_TRUE(theApp.InitInstance(QStringList{QStringLiteral("-nosplash")} + args));
        frame = app_testing::mainFrame();
        ASSERT_NE(frame, nullptr);
        frame->resize(1280, 800);
        frame->show();
        QApplication::processEvents();
        view = frame->GetDesignView();
        ASSERT_NE(view, nullptr);
    }

    QPoint onScreen(QPoint label) const
    {
        return LogicalToDevice(view->mapping(), label.x(), label.y());
    }

    void click(QPoint label, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, onScreen(label));
        QApplication::processEvents();
    }

    // A press at from, a move half-way and on to to, a release.
    void drag(QPoint from, QPoint to)
    {
        QWidget* port = view->viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, onScreen(from));
        for (QPoint at : {(from + to) / 2, to}) {
            QMouseEvent move(QEvent::MouseMove, onScreen(at), port->mapToGlobal(onScreen(at)),
                             Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(port, &move);
        }
        QTest::mouseRelease(port, Qt::LeftButton, {}, onScreen(to));
        QApplication::processEvents();
    }

    static QPoint middle(const CElement* e)
    {
        return {(e->Bounds.left + e->Bounds.right) / 2, (e->Bounds.top + e->Bounds.bottom) / 2};
    }

    // A click on the empty label ends the selection; a click on the element
    // chooses it again: the pane shows its form.
    QWidget* choose(const CElement* e)
    {
        click(kEmpty);
        click(middle(e));
        return frame->PaneWidget(0, 1);
    }

    // The element the Insert command insertId draws from one point to another,
    // chosen: its form, or nullptr when the label holds no such element.
    template <class E> QWidget* drawAndChoose(int insertId, QPoint from, QPoint to)
    {
        if (!frame->OnCommand(insertId))
            return nullptr;
        drag(from, to);
        const E* e = only<E>();
        return e ? choose(e) : nullptr;
    }

    // The only element of the label, of kind E.
    template <class E> E* only()
    {
        EXPECT_EQ(theElementList.GetCount(), 1);
        return theElementList.GetCount() == 1 ? dynamic_cast<E*>(theElementList.GetAt(0)) : nullptr;
    }

    CSignData* doc() const { return theApp.Document(); }

    // The label saved as edited (File/Save, to path when it has no name yet),
    // Edit/Undo once, File/Save again; the first save is kept as
    // NAME.edited.lab. The modified flag follows each step.
    void saveUndoSave(const QString& path, bool untitled = true)
    {
        EXPECT_TRUE(doc()->IsModified());
        if (untitled)
            ASSERT_TRUE(doc()->DoSave(path));
        else
            ASSERT_TRUE(frame->OnCommand(IdFileSave));
        EXPECT_FALSE(doc()->IsModified());
        QFile::remove(edited(path));
        ASSERT_TRUE(QFile::copy(path, edited(path)));
        click(kEmpty);
        ASSERT_TRUE(frame->OnCommand(IdEditUndo));
        EXPECT_TRUE(doc()->IsModified());
        ASSERT_TRUE(frame->OnCommand(IdFileSave));
        EXPECT_FALSE(doc()->IsModified());
    }

    static QString edited(const QString& path)
    {
        return QString(path).replace(QStringLiteral(".lab"), QStringLiteral(".edited.lab"));
    }

    // The designer ended, then each label read back: what read takes from its
    // only element of kind E.
    template <class E, class Saved>
    void readBack(const QStringList& paths, std::function<Saved(const E&)> read,
                  std::vector<Saved>& out)
    {
        theApp.ExitInstance();
        InitialiseLabelModel();
        for (const QString& path : paths) {
            CSignData label;
            ASSERT_TRUE(label.OnOpenDocument(path)) << path.toStdString();
            const E* e = only<E>();
            ASSERT_NE(e, nullptr) << path.toStdString();
            out.push_back(read(*e));
            theElementList.DeleteAll();
        }
    }

    // Insert/Barcode, the type typed into the list of its dialog and Return,
    // then a click where the symbol goes.
    void placeBarcode(const QString& type, QPoint at)
    {
        pane_steps::whenDialogOpens(QStringLiteral("Select Barcode Type"), [type](QDialog* dialog) {
            auto* list = pane_steps::control<QListWidget>(dialog, QStringLiteral("Symbology"));
            if (!list) {
                dialog->reject();
                return;
            }
            list->setFocus();
            QTest::keyClicks(list, type);
            EXPECT_TRUE(list->currentItem() && list->currentItem()->text().startsWith(type));
            pane_steps::pressReturn(dialog, QStringLiteral("Symbology"));
        });
        ASSERT_TRUE(frame->OnCommand(IdInsertBarcode));
        click(at);
    }

    // A point on the label where nothing lies.
    static constexpr QPoint kEmpty{700, 50};

    CMainFrame* frame = nullptr;
    CDesignView* view = nullptr;
};

} // namespace

TEST_F(PaneEditsTest, LineFormEditsAreUndoneInOneStep)
{
    start();
    const QString label = makeFolder(QStringLiteral("line_pane")) + QStringLiteral("/line.lab");
    QWidget* form = drawAndChoose<CLine>(IdInsertLine, {150, 300}, {450, 300});
    ASSERT_TRUE(pane_steps::typeOver(form, QStringLiteral("thickness"), QStringLiteral("2.3")));
    ASSERT_TRUE(pane_steps::pressDown(form, QStringLiteral("endType"))); // "Rounded"
    saveUndoSave(label);

    struct Saved
    {
        QPoint start, end;
        int thickness = 0, endStyle = -1;
    };
    std::vector<Saved> saved;
    readBack<CLine, Saved>(
        {edited(label), label},
        [](const CLine& l) {
            return Saved{l.Start, l.End, l.Thickness, l.EndStyle};
        },
        saved);
    ASSERT_EQ(saved.size(), 2u);
    const Saved &changed = saved[0], &undone = saved[1];
    EXPECT_EQ(changed.thickness, 23);
    EXPECT_EQ(changed.endStyle, LineEndRounded);
    EXPECT_EQ(undone.thickness, 10);
    EXPECT_EQ(undone.endStyle, LineEndSquare);
    EXPECT_EQ(undone.start, changed.start);
    EXPECT_EQ(undone.end, changed.end);
    EXPECT_EQ(changed.start.y(), changed.end.y());
}

TEST_F(PaneEditsTest, BoxFormEditsAreUndoneInOneStep)
{
    start();
    const QString label = makeFolder(QStringLiteral("box_pane")) + QStringLiteral("/box.lab");
    QWidget* form = drawAndChoose<CBox>(IdInsertBox, {150, 200}, {450, 400});
    ASSERT_TRUE(pane_steps::typeOver(form, QStringLiteral("thickness"), QStringLiteral("2.3")));
    ASSERT_TRUE(pane_steps::pressDown(form, QStringLiteral("sourceType"))); // "Keyboard"
    saveUndoSave(label);

    struct Saved
    {
        int thickness = 0, source = -1;
        QPoint corner;
    };
    std::vector<Saved> saved;
    readBack<CBox, Saved>(
        {edited(label), label},
        [](const CBox& b) {
            return Saved{b.Thickness, b.DataSource, b.Corners[0]};
        },
        saved);
    ASSERT_EQ(saved.size(), 2u);
    const Saved &changed = saved[0], &undone = saved[1];
    EXPECT_EQ(changed.thickness, 23);
    EXPECT_EQ(changed.source, SourceKeyboard);
    EXPECT_NE(undone.thickness, 23);
    EXPECT_EQ(undone.source, SourceFixed);
    EXPECT_EQ(undone.corner, changed.corner);
}

TEST_F(PaneEditsTest, BarcodeDataTypedInThePaneIsUndone)
{
    start();
    const QString label =
        makeFolder(QStringLiteral("barcode_pane")) + QStringLiteral("/barcode.lab");
    placeBarcode(QStringLiteral("Code128 - A"), {200, 300});
    const CBarcode* barcode = only<CBarcode>();
    ASSERT_NE(barcode, nullptr);
    QWidget* form = choose(barcode);
    ASSERT_TRUE(pane_steps::typeOver(form, QStringLiteral("data"), QStringLiteral("PANE-42")));
    saveUndoSave(label);

    struct Saved
    {
        int symbology = -1;
        QString sample, data;
        QPoint origin;
    };
    std::vector<Saved> saved;
    readBack<CBarcode, Saved>(
        {edited(label), label},
        [](const CBarcode& b) {
            return Saved{b.SymbologyId(), b.Sample, b.Data, b.Origin};
        },
        saved);
    ASSERT_EQ(saved.size(), 2u);
    const Saved &changed = saved[0], &undone = saved[1];
    EXPECT_EQ(changed.symbology, 7);
    EXPECT_EQ(changed.sample, QStringLiteral("PANE-42"));
    EXPECT_EQ(changed.data, QStringLiteral("PANE-42"));
    EXPECT_EQ(undone.symbology, 7);
    EXPECT_NE(undone.sample, QStringLiteral("PANE-42"));
    EXPECT_FALSE(undone.sample.isEmpty());
    EXPECT_EQ(undone.origin, changed.origin);
}

// The view as drawn: a new QR Code shows its sample, then the data typed in
// the pane, readable at three magnifier clicks' zoom.
TEST_F(PaneEditsTest, QRCodeDataTypedInThePaneIsReadFromTheZoomedView)
{
    start();
    const QByteArray data("QR-PANE-42");
    placeBarcode(QStringLiteral("QR-Code"), {200, 300});
    const CBarcode* symbol = only<CBarcode>();
    ASSERT_NE(symbol, nullptr);
    QWidget* form = choose(symbol);
    ASSERT_NE(form, nullptr);

    // View/Magnifier, then three clicks on the symbol: each doubles the zoom.
    ASSERT_TRUE(frame->OnCommand(IdMagnifier));
    for (int i = 0; i < 3; ++i)
        click(middle(symbol));
    // The selected symbol's outline, in the tracker's grey, runs through its
    // quiet zone: the decoder reads the view without it.
    auto screen = [this] {
        QApplication::processEvents();
        QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) == qRgb(128, 128, 128))
                    shot.setPixel(x, y, qRgb(255, 255, 255));
        return shot;
    };
    using barcode_check::Decode;
    const barcode_check::Decoded placed = Decode(screen(), ZXing::BarcodeFormat::QRCode);
    ASSERT_TRUE(pane_steps::typeOver(form, QStringLiteral("data"), QString::fromLatin1(data)));
    const barcode_check::Decoded typed = Decode(screen(), ZXing::BarcodeFormat::QRCode);
    ASSERT_TRUE(placed.ok) << placed.error;
    ASSERT_TRUE(typed.ok) << typed.error;
    EXPECT_FALSE(placed.bytes.isEmpty());
    EXPECT_NE(placed.bytes, data);
    EXPECT_EQ(typed.bytes, data);

    // At least 3 pixels a module: the symbol's side on the screen over the
    // modules libzint gives the same data (the corners zxing reports lie on
    // or within the symbol, so this errs on the small side).
    const barcode_check::ZintSymbol oracle = barcode_check::ZintEncode(BARCODE_QRCODE, data);
    ASSERT_TRUE(oracle.ok());
    const QPoint top = typed.corners[1] - typed.corners[0];
    const QPoint left = typed.corners[3] - typed.corners[0];
    const double side = std::min(std::hypot(top.x(), top.y()), std::hypot(left.x(), left.y()));
    EXPECT_GE(side / double(oracle.rows.size()), 3.0) << side << " pixels";
}

TEST_F(PaneEditsTest, PriceAmountsAndFormatChosenInThePaneAreUndone)
{
    const QString label = makeFolder(QStringLiteral("price_pane")) + QStringLiteral("/price.lab");
    // The user's formats: the standard one and one more for the program to
    // offer; the label names it, so the test's list keeps it while reading.
    thePriceFormatList.Load();
    tagPRICEFORMAT zloty = CPriceFormatList::MakeStandardFormat();
    zloty.name = QStringLiteral("Zloty");
    zloty.partText[0] = QStringLiteral("Z");
    ASSERT_NE(thePriceFormatList.Add(zloty), nullptr);
    ASSERT_TRUE(thePriceFormatList.Save());
    struct Cleanup
    {
        ~Cleanup()
        {
            thePriceFormatList.RemoveFormat(thePriceFormatList.Find(QStringLiteral("Zloty")));
            thePriceFormatList.Save();
        }
    } cleanup;
    // A label with one large price at (20 mm, 40 mm).
    InitialiseLabelModel();
    {
        auto owned = std::make_unique<CPriceField>();
        CPriceField* price = owned.get();
        price->Name = QStringLiteral("Price1");
        price->origin = QPoint(200, 400);
        price->parts[CPriceField::partPrimaryAmount].SetPointSize(72);
        price->Refresh();
        theElementList.Append(std::move(owned));
        CSignData doc;
        ASSERT_TRUE(doc.OnSaveDocument(label));
        theElementList.DeleteAll();
    }

    start({label});
    const CPriceField* price = only<CPriceField>();
    ASSERT_NE(price, nullptr);
    QWidget* form = choose(price);
    ASSERT_TRUE(pane_steps::typeOver(form, QStringLiteral("primaryAmount"), QStringLiteral("12")));
    ASSERT_TRUE(
        pane_steps::typeOver(form, QStringLiteral("secondaryAmount"), QStringLiteral("99")));
    ASSERT_TRUE(pane_steps::typeInList(form, QStringLiteral("format"), QStringLiteral("Z")));
    saveUndoSave(label, false);

    struct Saved
    {
        QString primary, secondary, format;
        QPoint origin;
    };
    std::vector<Saved> saved;
    readBack<CPriceField, Saved>(
        {edited(label), label},
        [](const CPriceField& p) {
            return Saved{p.samplePrimary, p.sampleSecondary, p.PriceFormatName(), p.origin};
        },
        saved);
    ASSERT_EQ(saved.size(), 2u);
    const Saved &changed = saved[0], &undone = saved[1];
    EXPECT_EQ(changed.primary, QStringLiteral("12"));
    EXPECT_EQ(changed.secondary, QStringLiteral("99"));
    EXPECT_EQ(changed.format, QStringLiteral("Zloty"));
    EXPECT_EQ(undone.secondary, QStringLiteral("34"));
    EXPECT_NE(undone.format, QStringLiteral("Zloty"));
    EXPECT_EQ(undone.origin, changed.origin);
}

// Three boxes drawn, chosen with a click and two Ctrl+clicks, aligned left
// and spaced; one Undo takes the spacing back and keeps the alignment, the
// next takes the alignment back.
TEST_F(PaneEditsTest, AlignAndSpaceAreUndoneOneAtATime)
{
    start();
    const QString label = makeFolder(QStringLiteral("align_undo")) + QStringLiteral("/boxes.lab");
    const QString aligned =
        QString(label).replace(QStringLiteral(".lab"), QStringLiteral(".aligned.lab"));
    const std::vector<std::pair<QPoint, QPoint>> drawn{
        {{250, 150}, {400, 250}}, {{350, 350}, {500, 550}}, {{150, 600}, {300, 650}}};
    for (const auto& [from, to] : drawn) {
        ASSERT_TRUE(frame->OnCommand(IdInsertBox));
        drag(from, to);
    }
    ASSERT_EQ(theElementList.GetCount(), 3);
    click(kEmpty);
    for (int i = 0; i < 3; ++i)
        click(middle(theElementList.GetAt(i)), i ? Qt::ControlModifier : Qt::NoModifier);
    ASSERT_TRUE(frame->OnCommand(IdAlignLeft));
    ASSERT_TRUE(frame->OnCommand(IdSpaceVertical));
    ASSERT_TRUE(frame->OnCommand(IdEditUndo));
    ASSERT_TRUE(doc()->DoSave(aligned));
    ASSERT_TRUE(frame->OnCommand(IdEditUndo));
    ASSERT_TRUE(doc()->DoSave(label));

    theApp.ExitInstance();
    InitialiseLabelModel();
    auto read = [](const QString& path, std::vector<platform::Rect>& out) {
        CSignData doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        ASSERT_EQ(theElementList.GetCount(), 3);
        for (const CElement* e : theElementList) {
            const auto* box = dynamic_cast<const CBox*>(e);
            ASSERT_NE(box, nullptr);
            out.push_back(platform::Rect(box->Corners[0].x(), box->Corners[0].y(),
                                         box->Corners[2].x(), box->Corners[2].y())
                              .normalized());
        }
        theElementList.DeleteAll();
    };
    std::vector<platform::Rect> afterAlign, asDrawn;
    read(aligned, afterAlign);
    read(label, asDrawn);
    ASSERT_EQ(afterAlign.size(), 3u);
    ASSERT_EQ(asDrawn.size(), 3u);
    // As drawn: three left edges, the last box's the smallest.
    EXPECT_LT(asDrawn[2].left, asDrawn[0].left);
    EXPECT_LT(asDrawn[0].left, asDrawn[1].left);
    for (size_t i = 0; i < 3; ++i) {
        // One Undo took the spacing back: Align Left's work stays.
        EXPECT_EQ(afterAlign[i].left, asDrawn[2].left) << i;
        EXPECT_EQ(afterAlign[i].top, asDrawn[i].top) << i;
        EXPECT_EQ(afterAlign[i].width(), asDrawn[i].width()) << i;
        EXPECT_EQ(afterAlign[i].height(), asDrawn[i].height()) << i;
    }
}
