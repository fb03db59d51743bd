// The main window: toolbars, status panes, the property pane and data entry.
#include "app_fixture.h"

#include "designer/design_view.h"
#include "designer/element_forms.h"
#include "designer/guide_ctrl.h"
#include "designer/layout_guides_dlg.h"
#include "designer/main_frame.h"
#include "designer/ruler.h"
#include "document/sign_data.h"
#include "model/box.h"
#include "model/box_view.h"
#include "model/element_list.h"
#include "model/font_controls.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/line.h"
#include "model/line_view.h"
#include "model/undo.h"
#include "model/unit_edit.h"
#include "printing/paper.h"
#include "printing/printer.h"
#include "text/symbol.h"
#include "text/symbol_select.h"
#include "text/text.h"
#include "variables/price_field.h"
#include "variables/price_format.h"
#include "variables/price_format_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWheelEvent>
#include <QWizard>

#include <functional>

using app_testing::AppFixture;

namespace {

// A stand-in for a form view that is not built yet: counts what the frame
// asks of it.
class ProbeView : public QWidget, public PaneView
{
public:
    explicit ProbeView(QWidget* parent, CElement* e) : QWidget(parent), element(e) { ++made; }
    ~ProbeView() override { ++destroyed; }
    void OnInitialUpdate() override { ++initialUpdates; }
    void RecalcLayout() override { ++layouts; }
    QSize sizeHint() const override { return {300, 200}; }

    CElement* element;
    static inline int made = 0;
    static inline int destroyed = 0;
    static inline int initialUpdates = 0;
    static inline int layouts = 0;
    static void reset() { made = destroyed = initialUpdates = layouts = 0; }
};

CMainFrame::ViewFactory probeFactory()
{
    return [](QWidget* parent, CElement* e) -> QWidget* { return new ProbeView(parent, e); };
}

CMainFrame::ViewFactory failingFactory()
{
    return [](QWidget*, CElement*) -> QWidget* { return nullptr; };
}

class MainFrameTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ProbeView::reset();
        ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
        frame = app_testing::mainFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        if (frame && frame->m_bDataEntryMode)
            frame->SetDataEntryMode(false);
        for (int id : {int(CMainFrame::FormDataEntry), CBoxView::kFormId, CMainFrame::FormSettings})
            CMainFrame::UnregisterFormView(id);
        theDockingMode = 2;
        theGuideCtrl.DisplayUnits = 0;
        CMainFrame::SetUrlOpener(nullptr);
        AppFixture::TearDown();
    }

    CBox* addBox()
    {
        auto box = std::make_unique<CBox>();
        box->SetRect(nullptr, {100, 100, 300, 200});
        box->UpdateBounds(nullptr);
        return static_cast<CBox*>(theElementList.Append(std::move(box)));
    }

    CMainFrame* frame = nullptr;
};

} // namespace

TEST(MainFrameForms, PropertyFormByTypeAndSymbology)
{
    struct Row
    {
        int type, symbology, form;
    };
    const Row rows[] = {
        {6, 24, 385}, {6, 9, 381},  {7, -1, 361}, {10, -1, 389}, {0, -1, 369},
        {1, -1, 370}, {2, -1, 370}, {3, -1, 371}, {4, -1, 375},  {5, -1, 378},
        {6, 27, 384}, {6, 28, 386}, {6, 30, 390}, {6, 31, 396},  {6, 32, 412},
        {6, 0, 381},  {8, -1, 387}, {9, -1, 388}, {11, -1, 361}, {-1, -1, 361},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CMainFrame::FormIdForElement(r.type, r.symbology), r.form)
            << r.type << ',' << r.symbology;
}

TEST_F(MainFrameTest, StatusPanesShowPositionAndZoom)
{
    frame->SetPositionText(123, 456);
    EXPECT_EQ(frame->PositionText(), QStringLiteral("12.3,45.6"));
    theGuideCtrl.DisplayUnits = 1;
    frame->SetPositionText(123, 456);
    EXPECT_EQ(frame->PositionText(), QStringLiteral("0.48,1.80"));
    frame->SetZoomText(150);
    EXPECT_EQ(frame->ZoomText(), QStringLiteral("150%"));
}

// A note of the last label's print (the paper it went on) goes when another label opens.
TEST_F(MainFrameTest, AnotherLabelClearsThePrintNote)
{
    frame->statusBar()->showMessage(QStringLiteral("Queue offers no 100 x 50 mm paper"));
    frame->OnInitialUpdate();
    EXPECT_EQ(frame->statusBar()->currentMessage(), QString());
}

TEST_F(MainFrameTest, FourToolbarsWithTheirButtons)
{
    const QList<int> main{57600, 57601, 57603, 0, 32911, 32912, 0,     32847, 0,
                          57635, 57634, 57637, 0, 57643, 57644, 0,     32783, 32782,
                          32779, 0,     32842, 0, 32877, 0,     32784, 32785, 32795,
                          0,     32801, 32800, 0, 32865, 0,     57670};
    const QList<int> draw{32775, 0, 32776, 32777, 32778, 32789, 32916, 32848, 32799, 32920};
    const QList<int> layout{32817, 0,     32818, 32819, 32820, 32821, 0,     32824,
                            32823, 0,     32813, 32814, 0,     32825, 32826, 32827,
                            0,     32828, 32829, 0,     32854, 32855, 32923};
    const QList<int> data{32924, 32925, 32888};
    EXPECT_EQ(frame->ToolbarCommands(frame->MainBar()), main);
    EXPECT_EQ(frame->ToolbarCommands(frame->DrawBar()), draw);
    EXPECT_EQ(frame->ToolbarCommands(frame->LayoutBar()), layout);
    EXPECT_EQ(frame->ToolbarCommands(frame->DataBar()), data);
    EXPECT_EQ(frame->toolBarArea(frame->MainBar()), Qt::TopToolBarArea);
    EXPECT_EQ(frame->toolBarArea(frame->DrawBar()), Qt::LeftToolBarArea);
    EXPECT_EQ(frame->toolBarArea(frame->LayoutBar()), Qt::RightToolBarArea);
    EXPECT_TRUE(frame->DataBar()->isHidden());
    EXPECT_EQ(frame->MainBar()->iconSize(), QSize(20, 20));
    // Every button has a picture of its own.
    for (QToolBar* bar :
         {frame->MainBar(), frame->DrawBar(), frame->LayoutBar(), frame->DataBar()}) {
        for (QAction* a : bar->actions()) {
            if (!a->isSeparator()) {
                EXPECT_FALSE(a->icon().pixmap(20, 20).isNull()) << a->data().toInt();
            }
        }
    }
}

TEST_F(MainFrameTest, ButtonsOfCommandsNobodyAnswersAreDisabled)
{
    frame->UpdateCommandUI();
    for (QToolBar* bar : {frame->MainBar(), frame->DrawBar(), frame->LayoutBar()}) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator())
                continue;
            const CommandUiState s = frame->GetCommandState(a->data().toInt());
            EXPECT_EQ(a->isEnabled(), s.handled && s.enabled) << a->data().toInt();
        }
    }
    // Properties of a link, with no link, is grey and does nothing; a
    // command nobody answers reports it.
    EXPECT_FALSE(frame->Action(IdDatabaseProperties)->isEnabled());
    EXPECT_FALSE(frame->GetCommandState(IdFileClose).handled);
    EXPECT_FALSE(frame->OnCommand(IdFileClose));
    // The frame's, the view's and the application's own are available.
    for (int id : {IdFileNew, IdFileOpen, IdFileSave, IdViewWholeLabel, IdViewFullSize, IdHelp})
        EXPECT_TRUE(frame->Action(id)->isEnabled()) << id;
}

TEST_F(MainFrameTest, DatabaseCommandsMakeThePropertyFormAgain)
{
    CMainFrame::RegisterFormView(CMainFrame::FormSettings, probeFactory());
    frame->RefreshPropertyView();
    ASSERT_EQ(ProbeView::made, 1);
    // Without a link Connect runs the wizard (cancelled here) and the others
    // do nothing else.
    int made = 1;
    bool wizardShown = false;
    for (int id : {IdDatabaseConnect, IdDatabaseDisconnect, IdDatabaseProperties}) {
        if (id == IdDatabaseConnect)
            QTimer::singleShot(0, [&] {
                if (auto* wizard = qobject_cast<QWizard*>(QApplication::activeModalWidget())) {
                    wizardShown = true;
                    wizard->reject();
                }
            });
        ASSERT_TRUE(frame->OnCommand(id)) << id;
        EXPECT_EQ(ProbeView::made, ++made) << id;
    }
    EXPECT_TRUE(wizardShown);
    ASSERT_TRUE(frame->OnCommand(IdViewGrid));
    EXPECT_EQ(ProbeView::made, made);
}

TEST_F(MainFrameTest, ToolbarMenuCommandsShowAndHide)
{
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Action(IdViewDrawToolbar)->isChecked());
    EXPECT_TRUE(frame->OnCommand(IdViewDrawToolbar));
    EXPECT_TRUE(frame->DrawBar()->isHidden());
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->Action(IdViewDrawToolbar)->isChecked());
    frame->OnViewDrawToolbar();
    EXPECT_FALSE(frame->DrawBar()->isHidden());
}

TEST_F(MainFrameTest, LineFormEditsAreUndoneAsOne)
{
    auto owned = std::make_unique<CLine>();
    owned->Start = {100, 100};
    owned->End = {600, 100};
    owned->UpdateBounds(nullptr);
    auto* line = static_cast<CLine*>(theElementList.Append(std::move(owned)));
    // Selected in the design view: the frame shows the line's form.
    CDesignView* view = frame->GetDesignView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->Selection().Select(view, line));
    auto* form = dynamic_cast<CLineView*>(frame->PaneWidget(0, 1));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Element, line);
    EXPECT_EQ(frame->m_nFormId, 369);
    EXPECT_FALSE(form->Logo()->pixmap().isNull()); // the program's logo tops every form

    form->ThicknessEdit()->setFocus();
    form->ThicknessEdit()->selectAll();
    QTest::keyClicks(form->ThicknessEdit(), QStringLiteral("2.3"));
    emit form->EndTypeCombo()->activated(LineEndRounded);
    EXPECT_EQ(line->Thickness, 23);
    EXPECT_EQ(line->EndStyle, LineEndRounded);

    ASSERT_TRUE(frame->OnCommand(IdEditUndo));
    ASSERT_EQ(theElementList.GetCount(), 1);
    auto* back = static_cast<CLine*>(theElementList.GetAt(0));
    EXPECT_EQ(back->Thickness, 10);
    EXPECT_EQ(back->EndStyle, LineEndSquare);
    EXPECT_EQ(back->Start, QPoint(100, 100));
    EXPECT_EQ(back->End, QPoint(600, 100));
    // The selection was emptied first: the pane let go of the line.
    EXPECT_EQ(dynamic_cast<CLineView*>(frame->PaneWidget(0, 1)), nullptr);

    // The form shows the frame's display units.
    theGuideCtrl.DisplayUnits = 1;
    ASSERT_TRUE(frame->ShowPropertyView(back));
    form = dynamic_cast<CLineView*>(frame->PaneWidget(0, 1));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->StartXEdit()->text(), "0.39");
    EXPECT_EQ(form->UnitLabels()[0]->text(), "inches");
}

TEST_F(MainFrameTest, ADrawnLineKeepsItsPlaceWhenItsFirstEditIsUndone)
{
    CDesignView* view = frame->GetDesignView();
    ASSERT_NE(view, nullptr);
    QWidget* port = view->viewport();
    const auto dev = [&](int x, int y) { return LogicalToDevice(view->mapping(), x, y); };
    ASSERT_TRUE(view->OnCommand(IdInsertLine));
    QTest::mousePress(port, Qt::LeftButton, {}, dev(100, 100));
    QMouseEvent move(QEvent::MouseMove, dev(300, 100), port->mapToGlobal(dev(300, 100)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, dev(300, 100));
    ASSERT_EQ(theElementList.GetCount(), 1);
    const QPoint drawnEnd = static_cast<CLine*>(theElementList.GetAt(0))->End;

    // Selecting the new line opened its form; its first edit records the
    // line as it stands, and undoing that edit must not take the line away.
    auto* form = dynamic_cast<CLineView*>(frame->PaneWidget(0, 1));
    ASSERT_NE(form, nullptr);
    form->ThicknessEdit()->setFocus();
    form->ThicknessEdit()->selectAll();
    QTest::keyClicks(form->ThicknessEdit(), QStringLiteral("2.3"));
    emit form->EndTypeCombo()->activated(LineEndRounded);
    ASSERT_TRUE(frame->OnCommand(IdEditUndo));
    ASSERT_EQ(theElementList.GetCount(), 1);
    auto* line = static_cast<CLine*>(theElementList.GetAt(0));
    EXPECT_EQ(line->Thickness, 10);
    EXPECT_EQ(line->End, drawnEnd);
    // A second undo takes the drawing back.
    ASSERT_TRUE(frame->OnCommand(IdEditUndo));
    EXPECT_EQ(theElementList.GetCount(), 0);
}

TEST_F(MainFrameTest, PropertyPaneShowsTheElementsForm)
{
    CBox* box = addBox();
    ASSERT_TRUE(frame->ShowPropertyView(box));
    EXPECT_EQ(frame->m_nFormId, 370);
    auto* boxForm = dynamic_cast<CBoxView*>(frame->PaneWidget(0, 1));
    ASSERT_NE(boxForm, nullptr);
    EXPECT_EQ(boxForm->Element, box);
    EXPECT_EQ(boxForm->WidthEdit()->text(), "20.0");
    EXPECT_EQ(frame->m_pCurrentElement, box);
    // Showing the form is no change: nothing to undo.
    EXPECT_FALSE(theUndoCtrl.CanUndo());

    CMainFrame::RegisterFormView(CBoxView::kFormId, probeFactory());
    frame->RefreshPropertyView();
    auto* probe = dynamic_cast<ProbeView*>(frame->PaneWidget(0, 1));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->element, box);
    EXPECT_EQ(ProbeView::initialUpdates, 1);
    // The same element again: the form stays.
    ASSERT_TRUE(frame->ShowPropertyView(box));
    EXPECT_EQ(ProbeView::made, 1);
    // The pane is as wide as the form, with room for a scroll bar.
    EXPECT_EQ(frame->TopRow()->sizes().at(1),
              300 + frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1);

    // A form that cannot be made leaves the pane empty.
    CMainFrame::RegisterFormView(CBoxView::kFormId, failingFactory());
    EXPECT_FALSE(frame->ShowPropertyView(nullptr) && frame->ShowPropertyView(box));
    EXPECT_EQ(frame->PaneWidget(0, 1), nullptr);

    // A deleted element is dropped before the comparison: none shows the
    // paper settings again.
    theElementList.DeleteElement(box);
    ASSERT_TRUE(frame->ShowPropertyView(nullptr));
    EXPECT_EQ(frame->m_nFormId, 361);
    EXPECT_EQ(frame->m_pCurrentElement, nullptr);
    EXPECT_NE(frame->PaneWidget(0, 1), nullptr);
}

// The form of an element that has left the label goes: selecting nothing
// then shows the paper settings, though the pane last showed that element.
TEST_F(MainFrameTest, AFormWhoseElementLeftTheLabelGivesWayToThePaperSettings)
{
    CMainFrame::RegisterFormView(CBoxView::kFormId, probeFactory());
    CBox* box = addBox();
    ASSERT_TRUE(frame->ShowPropertyView(box));
    ASSERT_NE(dynamic_cast<ProbeView*>(frame->PaneWidget(0, 1)), nullptr);
    theElementList.DeleteElement(box);
    ASSERT_TRUE(frame->ShowPropertyView(nullptr));
    EXPECT_EQ(frame->m_nFormId, 361);
    EXPECT_EQ(frame->m_pCurrentElement, nullptr);
    EXPECT_EQ(dynamic_cast<ProbeView*>(frame->PaneWidget(0, 1)), nullptr);
    EXPECT_EQ(ProbeView::destroyed, 1);
}

// At the right the data-entry pane is as wide as its form with room for a
// scroll bar; at the bottom, with no database link, the bottom row is as
// high as the print panel's form.
TEST_F(MainFrameTest, TheDataEntryPaneTakesTheSizeOfItsForms)
{
    CMainFrame::RegisterFormView(CMainFrame::FormDataEntry, probeFactory());
    ASSERT_TRUE(frame->SetDataEntryMode(true));
    const int scrollBar = frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
    EXPECT_EQ(frame->TopRow()->sizes().at(1), 300 + scrollBar);
    ASSERT_TRUE(frame->OnSwitchDocking());
    EXPECT_EQ(frame->RowSplitter()->sizes().at(1),
              CMainFrame::FormSize(CMainFrame::FormPrintPanel).height());
}

TEST_F(MainFrameTest, DataEntryModeSwapsToolbarsAndRestoresThem)
{
    CMainFrame::RegisterFormView(CMainFrame::FormDataEntry, probeFactory());
    frame->OnViewLayoutToolbar(); // the user hid the layout toolbar
    ASSERT_TRUE(frame->LayoutBar()->isHidden());

    ASSERT_TRUE(frame->SetDataEntryMode(true));
    EXPECT_EQ(frame->m_bDataEntryMode, 1);
    EXPECT_EQ(frame->m_nFormId, 364);
    EXPECT_TRUE(frame->MainBar()->isHidden());
    EXPECT_TRUE(frame->DrawBar()->isHidden());
    EXPECT_FALSE(frame->DataBar()->isHidden());
    for (QAction* a : frame->Menus()->actions())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_NE(dynamic_cast<ProbeView*>(frame->PaneWidget(0, 1)), nullptr);
    EXPECT_EQ(ProbeView::initialUpdates, 1);
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Action(IdSwitchDocking)->isEnabled());

    // The data-entry pane goes to the bottom; the label is modified.
    theApp.Document()->SetModifiedFlag(false);
    ASSERT_TRUE(frame->OnCommand(IdSwitchDocking));
    EXPECT_EQ(theDockingMode, 3);
    EXPECT_TRUE(theApp.Document()->IsModified());
    EXPECT_NE(dynamic_cast<ProbeView*>(frame->PaneWidget(1, 0)), nullptr);
    EXPECT_NE(dynamic_cast<CNullView*>(frame->PaneWidget(0, 1)), nullptr);
    EXPECT_EQ(frame->TopRow()->sizes().at(1), 0);
    EXPECT_GT(frame->RowSplitter()->sizes().at(1), 0);

    ASSERT_TRUE(frame->SetDataEntryMode(false));
    EXPECT_EQ(frame->m_bDataEntryMode, 0);
    EXPECT_TRUE(frame->DataBar()->isHidden());
    EXPECT_FALSE(frame->MainBar()->isHidden());
    EXPECT_FALSE(frame->DrawBar()->isHidden());
    EXPECT_TRUE(frame->LayoutBar()->isHidden()); // hidden before, hidden after
    for (QAction* a : frame->Menus()->actions())
        EXPECT_TRUE(a->isEnabled());
    EXPECT_NE(dynamic_cast<CNullView*>(frame->PaneWidget(1, 0)), nullptr);
    // Nothing was selected, yet the paper settings come back in place of the
    // data-entry pane.
    EXPECT_EQ(dynamic_cast<ProbeView*>(frame->PaneWidget(0, 1)), nullptr);
    EXPECT_EQ(frame->m_nFormId, 361);
    EXPECT_EQ(frame->RowSplitter()->sizes().at(1), 0);
}

TEST_F(MainFrameTest, ADataEntryPaneThatCannotBeMadeChangesNothing)
{
    CMainFrame::RegisterFormView(CMainFrame::FormDataEntry, failingFactory());
    EXPECT_FALSE(frame->SetDataEntryMode(true));
    EXPECT_EQ(frame->m_bDataEntryMode, 0);
    EXPECT_FALSE(frame->MainBar()->isHidden());
    EXPECT_TRUE(frame->DataBar()->isHidden());
    EXPECT_EQ(capture->ids(), QList<int>{63001});

    // Switching the docking with a pane that cannot be made keeps the mode
    // and leaves the label unmodified.
    CMainFrame::RegisterFormView(CMainFrame::FormDataEntry, probeFactory());
    ASSERT_TRUE(frame->SetDataEntryMode(true));
    CMainFrame::RegisterFormView(CMainFrame::FormDataEntry, failingFactory());
    theApp.Document()->SetModifiedFlag(false);
    EXPECT_FALSE(frame->OnSwitchDocking());
    EXPECT_EQ(theDockingMode, 2);
    EXPECT_FALSE(theApp.Document()->IsModified());
    EXPECT_NE(dynamic_cast<ProbeView*>(frame->PaneWidget(0, 1)), nullptr);
}

TEST_F(MainFrameTest, HelpAndHomePage)
{
    static QList<QUrl> opened;
    opened.clear();
    CMainFrame::SetUrlOpener([](const QUrl& url) {
        opened << url;
        return true;
    });
    ASSERT_TRUE(frame->OnCommand(IdHelp));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().isLocalFile());
    EXPECT_TRUE(opened.first().toLocalFile().endsWith(QStringLiteral("Tavelle.html")));
    ASSERT_TRUE(frame->OnCommand(IdHomePage));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last().scheme(), QStringLiteral("https"));
    frame->SetHomePageUrl(QStringLiteral("https://acme.example/"));
    frame->OnHomePage();
    EXPECT_EQ(opened.last(), QUrl(QStringLiteral("https://acme.example/")));
}

// Nothing could show the help file or the home page: a message says so,
// naming the file or the address, with Qt's own opener (no launcher on the
// PATH, none named by the environment) as with a replaced one.
TEST_F(MainFrameTest, HelpAndHomePageSayWhyWhenNoBrowserOpensThem)
{
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    const QByteArray defaultBrowser = qgetenv("DEFAULT_BROWSER");
    const QTemporaryDir empty;
    qputenv("PATH", QFile::encodeName(empty.path()));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    CMainFrame::SetUrlOpener(nullptr);
    frame->OnCommand(IdHelpTopics);
    frame->SetHomePageUrl(QStringLiteral("https://acme.example/"));
    frame->OnCommand(IdHomePage);
    qputenv("PATH", path);
    if (!browser.isNull())
        qputenv("BROWSER", browser);
    if (!defaultBrowser.isNull())
        qputenv("DEFAULT_BROWSER", defaultBrowser);
    ASSERT_EQ(capture->messages.size(), 2);
    EXPECT_TRUE(capture->messages[0].text.contains(QStringLiteral("/Tavelle.html")))
        << capture->messages[0].text.toStdString();
    EXPECT_TRUE(capture->messages[1].text.contains(QStringLiteral("https://acme.example/")))
        << capture->messages[1].text.toStdString();

    CMainFrame::SetUrlOpener([](const QUrl&) { return false; });
    frame->OnCommand(IdHelp);
    ASSERT_EQ(capture->messages.size(), 3);
    EXPECT_TRUE(capture->messages[2].text.startsWith(QStringLiteral("No web browser")));
    CMainFrame::SetUrlOpener([](const QUrl&) { return true; });
    frame->OnCommand(IdHelp);
    EXPECT_EQ(capture->messages.size(), 3);
}

TEST_F(MainFrameTest, ASecondStartRestoresTheWindow)
{
    frame->showMinimized();
    ASSERT_TRUE(frame->isMinimized());
    frame->ActivateFromOtherInstance();
    EXPECT_FALSE(frame->isMinimized());
}

TEST_F(MainFrameTest, NewAsksToSaveAModifiedLabel)
{
    theApp.Document()->SetModifiedFlag(true);
    capture->answerNext(platform::IDCANCEL);
    frame->OnCommand(IdFileNew);
    EXPECT_TRUE(theApp.Document()->IsModified());
    ASSERT_EQ(capture->messages.size(), 1);
    EXPECT_EQ(capture->messages.first().text, QStringLiteral("Save changes to Untitled?"));
    capture->answerNext(platform::IDNO);
    frame->OnCommand(IdFileNew);
    EXPECT_FALSE(theApp.Document()->IsModified());
}

TEST_F(MainFrameTest, EveryMenuAndToolbarCommandHasARow)
{
    // Actions are made from the rows: each has its text, and a button its icon.
    QList<QAction*> actions;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->isSeparator() && a->data().toInt() != 0)
                actions << a;
        }
    };
    for (QAction* top : frame->Menus()->actions())
        walk(top->menu());
    ASSERT_GT(actions.size(), 60);
    for (QAction* a : actions) {
        const int id = a->data().toInt();
        if (id >= IdFileMruFirst && id <= IdFileMruLast)
            continue;
        const CommandRow* row = frame->GetDesignView()->Commands().Find(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(a->text(), row->text) << id;
        EXPECT_FALSE(a->text().isEmpty()) << id;
        EXPECT_EQ(a->isCheckable(), row->checkable) << id;
    }
    EXPECT_EQ(frame->Action(IdViewWholeLabel)->toolTip(), QStringLiteral("Show Whole Label"));
    EXPECT_EQ(frame->Action(IdFileSaveAs)->toolTip(), QStringLiteral("Save As"));
}

TEST_F(MainFrameTest, ARowAddedLaterIsAnsweredAndItsButtonFollows)
{
    // A part of the program built later takes over a declared command.
    int runs = 0;
    bool can = false;
    ASSERT_TRUE(frame->Commands().SetHandler(
        IdExportZip,
        [&] {
            ++runs;
            return true;
        },
        [&] {
            return CommandUiState{true, can, false};
        }));
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->Action(IdExportZip)->isEnabled());
    can = true;
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Action(IdExportZip)->isEnabled());
    EXPECT_TRUE(frame->OnCommand(IdExportZip));
    EXPECT_EQ(runs, 1);
    frame->Commands().SetHandler(IdExportZip, {});
}

TEST_F(MainFrameTest, LabelMenuOffersOnlyCommandsThatAct)
{
    // Save, Print (the label has no variable data) and Properties act.
    CDesignView* view = frame->GetDesignView();
    ASSERT_TRUE(view->ShowContextMenu(202, QPoint(5, 5)));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    QList<bool> enabled;
    for (const QAction* a : menu->actions()) {
        texts << a->text();
        enabled << a->isEnabled();
    }
    menu->close();
    EXPECT_EQ(texts, QStringList({"&Save", "Save &As...", "&Print...", "Proper&ties..."}));
    EXPECT_EQ(enabled, QList<bool>({true, true, true, true}));
    // The same holds for the barcode menu's Symbology entry: without the type
    // dialog it cannot act.
    EXPECT_FALSE(frame->GetCommandState(IdChangeSymbology).enabled);
}

TEST_F(MainFrameTest, EveryMenuEntryIsAvailableOnlyWhenSomethingAnswersIt)
{
    frame->UpdateCommandUI();
    QList<QAction*> actions;
    for (QMenu* menu : frame->Menus()->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && !a->menu() && a->data().toInt() > 0)
                actions << a;
    ASSERT_GT(actions.size(), 40);
    for (QAction* a : actions) {
        const CommandUiState s = frame->GetCommandState(a->data().toInt());
        EXPECT_EQ(a->isEnabled(), s.handled && s.enabled) << a->data().toInt();
    }
    // A new label has no link, asks nothing at print time and has an empty
    // data graph: the data-store and data-tree commands are answered but
    // grey. The price-format commands are in the Preferences menu.
    for (int id : {IdDatabaseProperties, IdDatabaseCreate, IdDataTree}) {
        EXPECT_TRUE(frame->GetCommandState(id).handled) << id;
        EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;
    }
    QList<int> priceFormats;
    for (QAction* a : actions)
        if (a->data().toInt() >= IdNewPriceFormat && a->data().toInt() <= IdDeletePriceFormat)
            priceFormats << a->data().toInt();
    EXPECT_EQ(priceFormats, QList<int>({IdNewPriceFormat, IdEditPriceFormat, IdDeletePriceFormat}));
    // Nothing selected, no link, no users: the new commands stay grey.
    for (int id : {IdAlignLeft, IdCentreHorizontal, IdSameWidth, IdSpaceVertical,
                   IdDatabaseDisconnect, IdChangeDatabase, IdLogOff})
        EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;
    for (int id :
         {IdPaperRotate, IdHeaderFooter, IdTextExport, IdPrefGeneral, IdPrefLines, IdPrefBoxes,
          IdPrefEllipses, IdPrefText, IdPrefBarcodes, IdPrefPictures, IdPrefSymbols})
        EXPECT_TRUE(frame->Action(id)->isEnabled()) << id;
}

TEST_F(MainFrameTest, PaperRotateTurnsTheLabelWithThePrinter)
{
    CBox* box = addBox();
    ASSERT_EQ(thePrinter.Orientation(), platform::OrientationPortrait);
    const int width = thePaper.GetLabelWidth(), height = thePaper.GetLabelHeight();
    const platform::Rect before = box->Bounds;
    frame->GetDocument()->SetModifiedFlag(false);
    ASSERT_TRUE(frame->OnCommand(IdPaperRotate));
    EXPECT_EQ(thePrinter.Orientation(), platform::OrientationLandscape);
    EXPECT_EQ(thePaper.GetLabelWidth(), height);
    EXPECT_EQ(thePaper.GetLabelHeight(), width);
    EXPECT_NE(theElementList.GetAt(0)->Bounds, before);
    EXPECT_TRUE(frame->GetDocument()->IsModified());
    ASSERT_TRUE(frame->OnCommand(IdPaperRotate));
    EXPECT_EQ(thePrinter.Orientation(), platform::OrientationPortrait);
}

// Paper > Select, Edit and Rotate are each one step of the history with all
// they change: the elements scaled or turned, the stock, the printer's
// orientation. Undo puts the label back as it was, the step before stays,
// and Redo makes the change again.
TEST_F(MainFrameTest, APaperChangeIsOneUndoStepWithWhatItChanges)
{
    const QString started = thePaper.CurrentStock()->Name;
    tagPAPERINFO own = *thePaper.CurrentStock();
    own.Name = QStringLiteral("Own stock");
    own.BuiltIn = 0;
    tagPAPERINFO larger = own;
    larger.Name = QStringLiteral("Twice as large");
    larger.LabelWidth *= 2, larger.LabelHeight *= 2, larger.PageWidth *= 2, larger.PageHeight *= 2;
    ASSERT_TRUE(thePaper.AddStock(larger));
    CDesignView::Services().SelectPaper = [&larger](QWidget*, QString& stock, QString& bin) {
        stock = larger.Name;
        bin.clear();
        return true;
    };
    CDesignView::Services().DesignPaper = [](QWidget*, tagPAPERINFO& s, bool) {
        s.LabelWidth *= 2, s.LabelHeight *= 2, s.PageWidth *= 2, s.PageHeight *= 2;
        return true;
    };
    const auto extent = [] { return theElementList.GetAt(0)->Bounds; };
    for (int command : {IdPaperSelect, IdPaperEdit, IdPaperRotate}) {
        SCOPED_TRACE(command);
        theElementList.DeleteAll();
        theUndoCtrl.Clear();
        ASSERT_TRUE(thePaper.AddStock(own));
        ASSERT_TRUE(thePaper.SelectStock(own.Name));
        ASSERT_TRUE(thePrinter.SetOrientation(platform::OrientationPortrait));
        // The step before the paper's.
        theUndoCtrl.Record(UndoAdded, addBox());
        const platform::Rect start = extent();
        const int startWidth = thePaper.GetLabelWidth();

        ASSERT_TRUE(frame->OnCommand(command));
        const platform::Rect changed = extent();
        const tagPAPERINFO changedStock = *thePaper.CurrentStock();
        const int changedOrientation = thePrinter.Orientation();
        EXPECT_NE(changed, start);
        EXPECT_NE(thePaper.GetLabelWidth(), startWidth);

        ASSERT_TRUE(frame->OnCommand(IdEditUndo));
        EXPECT_EQ(extent(), start);
        EXPECT_EQ(*thePaper.CurrentStock(), own);
        EXPECT_EQ(thePrinter.Orientation(), platform::OrientationPortrait);
        EXPECT_EQ(thePaper.GetLabelWidth(), startWidth);
        EXPECT_EQ(theUndoCtrl.GetCurrent(), 0); // the box's addition stays

        ASSERT_TRUE(frame->OnCommand(IdEditRedo));
        EXPECT_EQ(extent(), changed);
        EXPECT_EQ(*thePaper.CurrentStock(), changedStock);
        EXPECT_EQ(thePrinter.Orientation(), changedOrientation);
    }
    CDesignView::Services().SelectPaper = nullptr;
    CDesignView::Services().DesignPaper = nullptr;
    thePrinter.SetOrientation(platform::OrientationPortrait);
    thePaper.SelectStock(started);
}

TEST_F(MainFrameTest, PaperRotateRefusedByThePrinterChangesNothing)
{
    addBox();
    const platform::Rect before = theElementList.GetAt(0)->Bounds;
    frame->GetDocument()->SetModifiedFlag(false);
    // The printer has gone: its settings cannot be had.
    fake->removePrinter(QStringLiteral("Fake"));
    thePrinter.ResetPrinter();
    frame->OnCommand(IdPaperRotate);
    EXPECT_EQ(theElementList.GetAt(0)->Bounds, before);
    EXPECT_FALSE(frame->GetDocument()->IsModified());
}

// Insert Symbol in the running designer: the "Select Symbol" dialog, a face
// clicked in its list and a character chosen, OK, then a click on the label
// places the symbol.
TEST_F(MainFrameTest, InsertSymbolPlacesWhatTheSelectSymbolDialogChose)
{
    CDesignView* view = frame->GetDesignView();
    ASSERT_NE(view, nullptr);
    bool dialogSeen = false;
    QTimer::singleShot(0, [&dialogSeen] {
        auto* dialog = qobject_cast<CSymbolSelect*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialogSeen = true;
        CFaceList* faces = dialog->FaceList();
        const QList<QListWidgetItem*> bullets =
            faces->findItems(QStringLiteral("BKS bullets"), Qt::MatchExactly);
        if (bullets.size() == 1) {
            faces->scrollToItem(bullets.first());
            QTest::mouseClick(faces->viewport(), Qt::LeftButton, {},
                              faces->visualItemRect(bullets.first()).center());
        }
        dialog->CharacterList()->setCurrentIndex('&' - 33);
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            buttons->button(QDialogButtonBox::Ok)->click();
        if (dialog->isVisible())
            dialog->reject();
    });
    ASSERT_TRUE(frame->OnCommand(IdInsertSymbol));
    ASSERT_TRUE(dialogSeen);
    ASSERT_EQ(view->ToolMode(), CDesignView::ModeSymbolPlace);
    const QPoint at = LogicalToDevice(view->mapping(), 40, 30);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(theElementList.GetCount(), 1);
    auto* placed = dynamic_cast<CSymbol*>(theElementList.GetAt(0));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetData(), QStringLiteral("&"));
    EXPECT_EQ(placed->Run.GetFont()->lfFaceName, QStringLiteral("BKS bullets"));
    EXPECT_EQ(placed->Run.GetFont()->lfHeight, 47);
    // Where the click was, within the tenth of a millimetre a screen pixel
    // spans at this zoom.
    const QSize span = DeviceToLogicalSize(view->mapping(), 1, 1);
    EXPECT_NEAR(placed->Run.X, 40, std::max(1, span.width()));
    EXPECT_NEAR(placed->Run.Y, 30, std::max(1, span.height()));
    EXPECT_EQ(view->Selection().GetPrimary(), placed);
}

namespace {

// Acts on each new modal dialog in turn, one step per dialog; a dialog a step
// leaves open is cancelled. Returns the number of steps taken once the call
// under test is back.
class ModalSteps
{
public:
    explicit ModalSteps(std::vector<std::function<void(QWidget*)>> steps)
        : m_steps(std::move(steps))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w == m_last || m_done >= m_steps.size())
                return;
            m_last = w;
            m_steps[m_done++](w);
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->reject();
        });
        m_timer.start();
    }
    size_t done() const { return m_done; }

private:
    std::vector<std::function<void(QWidget*)>> m_steps;
    QTimer m_timer;
    QWidget* m_last = nullptr;
    size_t m_done = 0;
};

// Chooses name in "Select Price Format" and presses OK.
void choose(QWidget* w, const QString& name)
{
    auto* select = qobject_cast<CFormatSelect*>(w);
    ASSERT_NE(select, nullptr);
    const QList<QListWidgetItem*> found = select->List()->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    select->List()->setCurrentItem(found.first());
    select->accept();
}

// Ticks Suffix on the sheet's first page and ends it with OK or Cancel.
void editSuffix(QWidget* w, bool ok)
{
    auto* tabs = w->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    static_cast<CPriceElmtPage*>(tabs->widget(0))->ShowSecond()->click();
    auto* buttons = w->findChild<QDialogButtonBox*>();
    buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
}

} // namespace

// The Preferences menu's price-format commands through the installed dialogs.
TEST_F(MainFrameTest, PriceFormatCommandsRunTheFormatDialogs)
{
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Action(IdNewPriceFormat)->isEnabled());
    EXPECT_FALSE(frame->Action(IdEditPriceFormat)->isEnabled());
    {
        ModalSteps steps({[](QWidget* w) {
            auto* wizard = qobject_cast<QWizard*>(w);
            ASSERT_NE(wizard, nullptr);
            for (int i = 0; i < 5; ++i)
                wizard->next();
            auto* name = qobject_cast<CFormatNamePage*>(wizard->currentPage());
            ASSERT_NE(name, nullptr);
            name->NameBox()->setText(QStringLiteral("Shelf"));
            wizard->button(QWizard::FinishButton)->click();
        }});
        frame->OnCommand(IdNewPriceFormat);
        EXPECT_EQ(steps.done(), 1u);
    }
    tagPRICEFORMAT* shelf = thePriceFormatList.Find(QStringLiteral("Shelf"));
    ASSERT_NE(shelf, nullptr);
    tagPRICEFORMAT other = *shelf;
    other.name = QStringLiteral("Other");
    ASSERT_NE(thePriceFormatList.Add(other), nullptr);
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Action(IdEditPriceFormat)->isEnabled());
    EXPECT_TRUE(frame->Action(IdDeletePriceFormat)->isEnabled());

    // A price on the label uses Shelf.
    auto price = std::make_unique<CPriceField>();
    price->priceFormat = shelf;
    price->RecalcLayout(nullptr);
    theElementList.Append(std::move(price));
    theApp.Document()->SetModifiedFlag(false);
    const tagPRICEFORMAT before = *shelf;
    {
        ModalSteps steps({[](QWidget* w) { choose(w, QStringLiteral("Shelf")); },
                          [](QWidget* w) { editSuffix(w, false); }});
        frame->OnCommand(IdEditPriceFormat);
        EXPECT_EQ(steps.done(), 2u);
    }
    EXPECT_EQ(*shelf, before);
    EXPECT_FALSE(theApp.Document()->IsModified());
    {
        ModalSteps steps({[](QWidget* w) { choose(w, QStringLiteral("Shelf")); },
                          [](QWidget* w) { editSuffix(w, true); }});
        frame->OnCommand(IdEditPriceFormat);
        EXPECT_EQ(steps.done(), 2u);
    }
    EXPECT_EQ(shelf->symbolSuffix, 1 - before.symbolSuffix);
    EXPECT_TRUE(theApp.Document()->IsModified());

    // Delete: refused for the format in use, asked for the other.
    capture->messages.clear();
    {
        ModalSteps steps({[](QWidget* w) { choose(w, QStringLiteral("Shelf")); }});
        frame->OnCommand(IdDeletePriceFormat);
    }
    EXPECT_EQ(capture->ids(), QList<int>({63048}));
    EXPECT_NE(thePriceFormatList.Find(QStringLiteral("Shelf")), nullptr);
    capture->messages.clear();
    capture->answerNext(platform::IDYES);
    {
        ModalSteps steps({[](QWidget* w) { choose(w, QStringLiteral("Other")); }});
        frame->OnCommand(IdDeletePriceFormat);
    }
    ASSERT_EQ(capture->messages.size(), 1);
    EXPECT_EQ(capture->messages[0].text, QStringLiteral("OK to delete price format Other ?"));
    EXPECT_EQ(thePriceFormatList.Find(QStringLiteral("Other")), nullptr);

    theElementList.DeleteAll();
    thePriceFormatList.RemoveFormat(thePriceFormatList.Find(QStringLiteral("Shelf")));
}

// Paper > Select: the label pane shows the stock just selected, not the one before.
TEST_F(MainFrameTest, TheLabelPaneShowsTheStockSelected)
{
    tagPAPERINFO larger = *thePaper.CurrentStock();
    larger.Name = QStringLiteral("Twice as large");
    larger.LabelWidth *= 2, larger.LabelHeight *= 2, larger.PageWidth *= 2, larger.PageHeight *= 2;
    ASSERT_TRUE(thePaper.AddStock(larger));
    CDesignView::Services().SelectPaper = [&larger](QWidget*, QString& stock, QString& bin) {
        stock = larger.Name;
        bin.clear();
        return true;
    };
    ASSERT_TRUE(frame->ShowPropertyView(nullptr));
    ASSERT_TRUE(frame->OnCommand(IdPaperSelect));
    ASSERT_EQ(thePaper.CurrentStock()->Name, larger.Name);
    QWidget* pane = frame->PaneWidget(0, 1);
    ASSERT_NE(pane, nullptr);
    const auto* stock = pane->findChild<QLineEdit*>(QStringLiteral("field1528"));
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->text(), larger.Name);
    const auto* width = pane->findChild<QLineEdit*>(QStringLiteral("field1144"));
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->text(), thePaper.FormatLabelWidth(0));
    CDesignView::Services().SelectPaper = nullptr;
}

// A change of the display units, by the corner box or by Layout > Ruler, lets
// go of the selection, so that no form left open reads its numbers in the
// other units; the element's form shown again reads the new units.
TEST_F(MainFrameTest, AUnitsChangeLetsGoOfTheFormFromEitherPath)
{
    CBox* box = addBox();
    CDesignView* view = frame->GetDesignView();
    ASSERT_NE(view, nullptr);
    const auto byCorner = [view] {
        QTest::mouseClick(view->RulerWidget(RulerCorner), Qt::LeftButton, {}, QPoint(2, 2));
    };
    const auto bySheet = [this] {
        QTimer::singleShot(0, [] {
            auto* sheet = qobject_cast<CLayoutGuidesSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            sheet->RulerPage()->m_units->setCurrentIndex(1 - theGuideCtrl.DisplayUnits);
            sheet->accept();
        });
        EXPECT_TRUE(frame->OnCommand(IdLayoutRuler));
    };
    const std::pair<const char*, std::function<void()>> paths[] = {{"corner box", byCorner},
                                                                   {"ruler sheet", bySheet}};
    for (const auto& [path, change] : paths) {
        SCOPED_TRACE(path);
        theGuideCtrl.DisplayUnits = 0;
        view->Selection().Select(view, box);
        ASSERT_TRUE(frame->ShowPropertyView(box));
        ASSERT_NE(dynamic_cast<CBoxView*>(frame->PaneWidget(0, 1)), nullptr);
        change();
        QApplication::processEvents();
        EXPECT_EQ(theGuideCtrl.DisplayUnits, 1);
        EXPECT_EQ(view->Selection().GetCount(), 0);
        EXPECT_EQ(frame->m_pCurrentElement, nullptr);
        EXPECT_EQ(dynamic_cast<CBoxView*>(frame->PaneWidget(0, 1)), nullptr);
        ASSERT_TRUE(frame->ShowPropertyView(box));
        auto* form = dynamic_cast<CBoxView*>(frame->PaneWidget(0, 1));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->WidthEdit()->text(), "0.79"); // 20 mm
        EXPECT_EQ(form->UnitLabels()[0]->text(), "inches");
        ASSERT_TRUE(frame->ShowPropertyView(nullptr));
    }
}

// Selecting elements whose forms differ in width leaves the label where it
// is: the side column keeps one width and the view its zoom; only a change of
// the window fits the label again.
TEST_F(MainFrameTest, TheViewKeepsItsZoomWhileTheSelectionChanges)
{
    RegisterDataEntryForm(); // as the designer's main does
    frame->showNormal();
    frame->resize(1366, 768);
    ASSERT_TRUE(app_testing::waitFor([&] { return frame->size() == QSize(1366, 768); }));
    CBox* box = addBox();
    auto line = std::make_unique<CLine>();
    CLine* drawn = static_cast<CLine*>(theElementList.Append(std::move(line)));
    CDesignView* view = frame->GetDesignView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(frame->ShowPropertyView(nullptr));
    QApplication::processEvents();
    view->OnViewWholeLabel();
    const int zoom = view->Zoom();
    const QList<int> sizes = frame->TopRow()->sizes();
    for (CElement* e : std::initializer_list<CElement*>{box, drawn, nullptr, box}) {
        ASSERT_TRUE(frame->ShowPropertyView(e));
        QApplication::processEvents();
        EXPECT_EQ(view->Zoom(), zoom);
        EXPECT_EQ(frame->TopRow()->sizes(), sizes);
    }
    // The pane alone made much wider: the label no longer fits and is fitted
    // again; made narrow again, the label fits at that zoom, which stays.
    frame->TopRow()->setSizes({300, sizes.at(0) + sizes.at(1) - 300});
    QApplication::processEvents();
    const int narrow = view->Zoom();
    EXPECT_LT(narrow, zoom);
    frame->TopRow()->setSizes(sizes);
    QApplication::processEvents();
    EXPECT_EQ(view->Zoom(), narrow);
    // A change of the window fits the label again.
    frame->resize(900, 600);
    ASSERT_TRUE(app_testing::waitFor([&] { return frame->size() == QSize(900, 600); }));
    QApplication::processEvents();
    EXPECT_NE(view->Zoom(), narrow);
}

// Redo answers Ctrl+Y and the desktop's own key.
TEST_F(MainFrameTest, RedoAnswersBothKeys)
{
    QAction* redo = frame->Action(IdEditRedo);
    ASSERT_NE(redo, nullptr);
    EXPECT_TRUE(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
    EXPECT_TRUE(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
}

// The wheel over the face list of a text's form scrolls the pane, as over
// the rest of the form; once the list has the keyboard, the list.
TEST_F(MainFrameTest, TheWheelOverAListScrollsThePaneUnlessTheListHasTheKeyboard)
{
    frame->showNormal();
    frame->resize(1000, 300);
    ASSERT_TRUE(app_testing::waitFor([&] { return frame->size() == QSize(1000, 300); }));
    auto* text = static_cast<CText*>(theElementList.Append(std::make_unique<CText>()));
    ASSERT_TRUE(frame->ShowPropertyView(text));
    QApplication::processEvents();
    QWidget* form = frame->PaneWidget(0, 1);
    ASSERT_NE(form, nullptr);
    QScrollArea* area = nullptr;
    for (QWidget* w = form->parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea*>(w);
    CFaceList* list = nullptr; // the face list of the page shown
    for (CFaceList* l : form->findChildren<CFaceList*>())
        if (l->isVisible() && l->isEnabled())
            list = l;
    ASSERT_NE(area, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0) << "the form fits: nothing to scroll";
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
    const auto wheel = [&] {
        const QPointF at(5, 5);
        QWheelEvent event(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &event);
    };
    area->verticalScrollBar()->setValue(0);
    list->verticalScrollBar()->setValue(0);
    wheel();
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);

    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    list->setFocus();
    ASSERT_TRUE(list->hasFocus());
    area->verticalScrollBar()->setValue(0);
    wheel();
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
}

// Every caption of a field in the property pane has a mnemonic of its own
// page, none the menu bar takes: the selected element's fields are each one
// Alt+letter away (a caption whose every letter is taken, through its group).
TEST_F(MainFrameTest, EveryFieldOfThePropertyPaneIsOneAltLetterAway)
{
    // The letter Alt takes for a caption, upper case; empty for none.
    const auto mnemonic = [](const QString& text) {
        return QKeySequence::mnemonic(text).toString().section(QLatin1Char('+'), -1);
    };
    QString menuLetters;
    for (const QAction* menu : frame->menuBar()->actions())
        menuLetters += mnemonic(menu->text());
    ASSERT_FALSE(menuLetters.isEmpty());
    int forms = 0;
    for (const element_kinds::Kind& kind : element_kinds::All()) {
        const QByteArray name(kind.className);
        if (!kind.designerCreates || !ElementFactory::creatable(name))
            continue;
        SCOPED_TRACE(name.constData());
        CElement* e = theElementList.Append(ElementFactory::create(name));
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(frame->ShowPropertyView(e));
        QWidget* form = frame->PaneWidget(0, 1);
        ASSERT_NE(form, nullptr);
        // Each tab page is a page of its own; the rest of the form is one.
        QList<QWidget*> pages{form};
        for (QTabWidget* tabs : form->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                pages << tabs->widget(i);
        for (QWidget* page : pages) {
            const auto onPage = [&](QWidget* w) {
                return page != form || std::none_of(pages.begin() + 1, pages.end(),
                                                    [w](QWidget* p) { return p->isAncestorOf(w); });
            };
            QMap<QString, QString> letters; // letter -> caption
            QList<QWidget*> without;
            for (QWidget* w : page->findChildren<QWidget*>()) {
                if (!onPage(w))
                    continue;
                // The captions of fields must have a letter; the other
                // captions' letters must differ from theirs.
                QString caption;
                bool field = false;
                if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
                    caption = label->text(), field = true;
                else if (auto* button = qobject_cast<QAbstractButton*>(w))
                    caption = button->text();
                else if (auto* group = qobject_cast<QGroupBox*>(w))
                    caption = group->title();
                else
                    continue;
                const QString letter = mnemonic(caption);
                if (letter.isEmpty()) {
                    if (field)
                        without << w;
                    continue;
                }
                EXPECT_FALSE(menuLetters.contains(letter)) << caption.toStdString();
                EXPECT_FALSE(letters.contains(letter))
                    << caption.toStdString() << " and " << letters.value(letter).toStdString();
                letters.insert(letter, caption);
            }
            // A caption left without one is one whose every letter the page's
            // other captions or the menu bar took.
            for (QWidget* w : without) {
                const QString caption = static_cast<QLabel*>(w)->text();
                for (const QChar c : caption) {
                    if (c.isLetterOrNumber()) {
                        EXPECT_TRUE(letters.contains(QString(c.toUpper())) ||
                                    menuLetters.contains(QString(c.toUpper())))
                            << caption.toStdString() << " could have " << QString(c).toStdString();
                    }
                }
            }
            if (name == "CText" && page != form && page == pages.value(1)) {
                EXPECT_TRUE(without.isEmpty()) << "the Text page";
            }
        }
        ++forms;
        ASSERT_TRUE(frame->ShowPropertyView(nullptr));
        theElementList.DeleteElement(e);
    }
    EXPECT_GE(forms, 10);

    // The rows of the line's and the box's forms a user reaches first.
    struct Row
    {
        std::function<std::unique_ptr<CElement>()> make;
        QStringList rows;
    };
    const Row rows[] = {
        {[] { return std::make_unique<CLine>(); },
         {"Element Name", "Length", "Thickness", "End Type"}},
        {[] { return std::make_unique<CBox>(); }, {"Element Name", "X", "Y", "Thickness"}},
    };
    for (const Row& r : rows) {
        CElement* e = theElementList.Append(r.make());
        ASSERT_TRUE(frame->ShowPropertyView(e));
        QStringList captions;
        for (QLabel* label : frame->PaneWidget(0, 1)->findChildren<QLabel*>())
            if (label->buddy())
                captions << label->text();
        for (const QString& row : r.rows) {
            const auto it =
                std::find_if(captions.begin(), captions.end(), [&row](const QString& c) {
                    return QString(c).remove(QLatin1Char('&')) == row;
                });
            ASSERT_NE(it, captions.end()) << row.toStdString();
            EXPECT_TRUE(it->contains(QLatin1Char('&'))) << row.toStdString();
        }
    }
}

// A menu of the menu bar closed with Escape gives the keyboard back to the
// field that had it, whether the menu was opened from the keyboard or with
// the mouse.
TEST_F(MainFrameTest, EscapeFromAMenuGivesTheKeyboardBackToTheFieldThatHadIt)
{
    CBox* box = addBox();
    ASSERT_TRUE(frame->ShowPropertyView(box));
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    auto* form = dynamic_cast<CBoxView*>(frame->PaneWidget(0, 1));
    ASSERT_NE(form, nullptr);
    QWidget* field = form->WidthEdit();
    QMenuBar* bar = frame->menuBar();
    for (const bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "opened with the mouse" : "opened with Alt+F");
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), field);
        if (mouse) {
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              bar->actionGeometry(bar->actions().value(1)).center());
        } else {
            QTest::keyClick(frame, Qt::Key_F, Qt::AltModifier);
        }
        QApplication::processEvents();
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), field)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "nothing");
    }
}
