/*
 * Checks the control through its public calls: starting values, minimum size and layout, default
 * font and colour, stored properties, the colour page and the choice of printer. The tests build
 * their own controls, so a control's state does not pass from one test to the next. The printer
 * selection is the exception: it is held by the single CQuilloApp instance, and a test that sets
 * it has to clear it again. Font heights are in twips, 20 to the point, and colours are numbers
 * with red in the lowest byte.
 */
#include "quillo/quillo_ctrl.h"

#include "quillo/quillo_app.h"

#include <QApplication>
#include <QColorDialog>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillo;

namespace {

// The editing area as the right/bottom-exclusive rectangle the control's placement uses.
QRect editRect(const CQuilloCtrl& ctrl)
{
    const QRect r = ctrl.EditingArea()->geometry();
    return QRect(r.topLeft(), QSize(r.width(), r.height()));
}

// QRect counts its second corner as inside the rectangle, so one is taken off each exclusive edge.
// Edges 0, 52, 310, 150 give a rectangle 310 wide and 98 high.
QRect fromEdges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

TEST(QuilloCtrl, ANewControlHasTheStockDefaults)
{
    CQuilloCtrl ctrl;
    EXPECT_EQ(ctrl.FontDefaults().face, QStringLiteral("Arial"));
    EXPECT_EQ(ctrl.FontDefaults().size, 240);
    EXPECT_EQ(ctrl.FontDefaults().charset, 0);
    EXPECT_EQ(ctrl.FontDefaults().bold, 0);
    EXPECT_EQ(ctrl.FontDefaults().italic, 0);
    EXPECT_EQ(ctrl.FontDefaults().underline, 0);
    EXPECT_EQ(ctrl.DefaultColour(), 0u);
    EXPECT_EQ(ctrl.GetText(), QString());
    EXPECT_EQ(ctrl.size(), QSize(310, 150));
    EXPECT_EQ(editRect(ctrl), fromEdges(0, 52, 310, 150));
    // The editing area draws in the default: 12 points, regular, black.
    const QFont font = ctrl.EditingArea()->document()->defaultFont();
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 12.0);
    EXPECT_FALSE(font.bold());
    EXPECT_FALSE(font.italic());
    EXPECT_EQ(ctrl.EditingArea()->currentCharFormat().foreground().color(), QColor(Qt::black));
    EXPECT_EQ(ctrl.GetMiscStatus(), 0x20191u);
    EXPECT_EQ(ctrl.GetClassID(), CLSID_Quillo);
}

TEST(QuilloCtrl, ResizeRefusesLessThanTheMinimumAndMovesTheEditingArea)
{
    // The cases 309x400 and 400x149 each miss a single limit by one pixel, so width and height are
    // tested apart. Exactly 310x150 is still accepted.
    struct Case
    {
        std::int16_t cx, cy;
        bool accepted;
    } const cases[] = {
        {310, 150, true}, {309, 400, false}, {400, 149, false}, {640, 480, true}, {-1, -1, false},
    };
    for (const Case& c : cases) {
        CQuilloCtrl ctrl;
        // The control first leaves its starting size of 310x150. A refused resize that fell back
        // to that size, instead of keeping the current one, would then show.
        ASSERT_TRUE(ctrl.Resize(320, 160));
        const QSize before = ctrl.size();
        const QRect editBefore = editRect(ctrl);
        EXPECT_EQ(ctrl.Resize(c.cx, c.cy), c.accepted) << c.cx << "x" << c.cy;
        if (c.accepted) {
            EXPECT_EQ(ctrl.size(), QSize(c.cx, c.cy));
            EXPECT_EQ(editRect(ctrl), fromEdges(0, 52, c.cx, c.cy));
        } else {
            EXPECT_EQ(ctrl.size(), before);
            EXPECT_EQ(editRect(ctrl), editBefore);
        }
    }
}

TEST(QuilloCtrl, DefaultFontAndColourChangeTheDefaultsAndKeepTheText)
{
    CQuilloCtrl ctrl;
    ctrl.SetText(QStringLiteral("two\nlines"));
    // 280 twips are 14 points, the size the document's default font must report below. The three
    // flags are passed as bool but kept as 1 or 0.
    ctrl.SetDefaultFont(QStringLiteral("Times New Roman"), 280, 238, true, true, false);
    EXPECT_EQ(ctrl.GetText(), QStringLiteral("two\nlines"));
    const QuilloFontDefaults expected{QStringLiteral("Times New Roman"), 280, 238, 1, 1, 0};
    EXPECT_EQ(ctrl.FontDefaults(), expected);
    EXPECT_DOUBLE_EQ(ctrl.EditingArea()->document()->defaultFont().pointSizeF(), 14.0);

    ctrl.SetDefaultColour(0x0000FF); // red in 0x00BBGGRR
    EXPECT_EQ(ctrl.DefaultColour(), 0x0000FFu);
    EXPECT_EQ(ctrl.GetText(), QStringLiteral("two\nlines"));
    QTextCursor cursor(ctrl.EditingArea()->document());
    // A cursor without a selection reports the format of the character before it, so position 1
    // reads the first letter. That letter must be red and still bold: the new colour must not undo
    // the font set before it.
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(cursor.charFormat().font().bold());
}

TEST(QuilloCtrl, ColoursAreBgrWithSystemColoursFromThePalette)
{
    // The lowest byte, 0x11, is red and the third, 0x33, is blue. With the top bit set, as in
    // 0x8000000F, the low byte is instead the index of a system colour, here the button face.
    EXPECT_EQ(TranslateColor(0x00332211), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(ToOleColor(QColor(0x11, 0x22, 0x33)), 0x00332211u);
    EXPECT_EQ(TranslateColor(0x8000000F), QApplication::palette().color(QPalette::Button));
}

TEST(QuilloCtrl, PropertiesAreVersionOneAndBackColor)
{
    CQuilloCtrl ctrl;
    QVariantMap saved;
    // The flag gives the direction: with false the exchange writes into the map, with true it
    // reads from it.
    PropExchange save(&saved, false);
    ctrl.DoPropExchange(save);
    EXPECT_EQ(saved.value(QStringLiteral("_Version")).toUInt(), 0x10000u);
    EXPECT_EQ(saved.value(QStringLiteral("BackColor")).toUInt(), CQuilloCtrl::DefaultBackColor);

    // The host's dialog template stores RGB(192, 192, 192).
    QVariantMap stored{{QStringLiteral("_Version"), 0x10000},
                       {QStringLiteral("BackColor"), 0xC0C0C0}};
    PropExchange load(&stored, true);
    ctrl.DoPropExchange(load);
    EXPECT_EQ(ctrl.GetBackColor(), 0xC0C0C0u);
    EXPECT_EQ(ctrl.palette().color(QPalette::Window), QColor(192, 192, 192));

    // The control still holds 0xC0C0C0 from the load above. Text that is no number must bring back
    // the default colour, not leave that earlier value standing.
    QVariantMap damaged{{QStringLiteral("BackColor"), QStringLiteral("blue")}};
    PropExchange loadDamaged(&damaged, true);
    ctrl.DoPropExchange(loadDamaged);
    EXPECT_EQ(ctrl.GetBackColor(), CQuilloCtrl::DefaultBackColor);

    // A colour other than the default is set first, since otherwise a reset that did nothing would
    // pass.
    ctrl.SetBackColor(0x123456);
    ctrl.OnResetState();
    EXPECT_EQ(ctrl.GetBackColor(), CQuilloCtrl::DefaultBackColor);
}

TEST(QuilloCtrl, ThePropertiesVerbOpensTheColourPageForBackColor)
{
    CQuilloCtrl ctrl;
    EXPECT_EQ(ctrl.GetPropertyPages(), QList<platform::Guid>{CLSID_StockColorPage});
    bool seen = false;
    // The timer has to be started before ShowPropertyPages, which does not return until its dialog
    // is closed. The callback runs in the dialog's own event loop, picks a colour and accepts. If
    // no colour dialog is up, seen stays false.
    QTimer::singleShot(0, [&] {
        auto* page = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!page)
            return;
        seen = true;
        page->setCurrentColor(QColor(10, 20, 30));
        page->accept();
    });
    EXPECT_TRUE(ctrl.ShowPropertyPages(nullptr));
    EXPECT_TRUE(seen);
    // Red 10, green 20 and blue 30 are 0x0A, 0x14 and 0x1E, and blue takes the highest of the
    // three bytes.
    EXPECT_EQ(ctrl.GetBackColor(), 0x001E140Au);
}

TEST(QuilloCtrl, SelectPrinterRefusesAnUnknownPrinterAndKeepsTheOldOne)
{
    CQuilloCtrl ctrl;
    const QString before = ctrl.PrinterName();
    EXPECT_FALSE(ctrl.SelectPrinter(QStringLiteral("no such printer")));
    EXPECT_FALSE(ctrl.SelectPrinter(QString()));
    EXPECT_EQ(ctrl.PrinterName(), before);
}

TEST(QuilloCtrl, SelectPrinterTakesThePrivateCupsQueue)
{
    // Needs a running print scheduler, named by CUPS_SERVER. The queue's name can be changed
    // through the second variable.
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        GTEST_SKIP() << "no test scheduler (scripts/cups-test-server start)";
    const QString queue =
        qEnvironmentVariable("TAVELLE_CUPS_PRINTER", QStringLiteral("tavelle-capture"));
    CQuilloCtrl ctrl;
    ctrl.SetText(QStringLiteral("kept"));
    EXPECT_TRUE(ctrl.SelectPrinter(queue));
    EXPECT_EQ(ctrl.PrinterName(), queue);
    EXPECT_EQ(ctrl.GetText(), QStringLiteral("kept"));
    // The module's selection: a control created afterwards starts on it.
    EXPECT_EQ(CQuilloApp::Instance().PrinterSelection(), queue);
    CQuilloCtrl next;
    EXPECT_EQ(next.PrinterName(), queue);
    EXPECT_FALSE(ctrl.SelectPrinter(QStringLiteral("no such printer")));
    EXPECT_EQ(ctrl.PrinterName(), queue);
    // The selection outlives both controls. Left in place, it would make controls in later tests
    // start on this queue. The checks above are EXPECTs, which carry on after a failure, so this
    // line is reached even then.
    CQuilloApp::Instance().SetPrinterSelection(QString());
}
