// The print station's preview pane: what a chosen file leaves in the fields,
// the label window and the Print button, why a file could not be shown, the
// tooltip of Print and where the parts go when the pane is placed.
#include "print_station_fixture.h"

#include "document/sign_data.h"
#include "model/element_list.h"
#include "model/label_window.h"
#include "printing/sign_wnd.h"
#include "printstation/browse_view.h"
#include "printstation/main_frame.h"
#include "printstation/preview_pane.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>
#include <QtEndian>

#include <algorithm>

using printstation_testing::plainLabel;
using printstation_testing::PrintStationFixture;
using testing_support::makeFolder;
using testing_support::readFixture;
using testing_support::writeFile;

namespace {

class PreviewPaneTest : public PrintStationFixture
{
protected:
    // Shows the print station's window with the browser made.
    void showBrowser(CMainFrame& frame)
    {
        frame.resize(1000, 800);
        frame.SetDocument(&document);
        frame.show();
        frame.OnInitialUpdate();
        QApplication::processEvents();
    }
    void SetUp() override
    {
        PrintStationFixture::SetUp();
        InitialiseLabelModel();
        folder = makeFolder(QStringLiteral("preview"));
        document.AddToRecentFiles = [this](const QString& path) { recent << path; };
        pane = std::make_unique<CPreviewPane>();
        pane->SetDocument(&document);
        ASSERT_TRUE(pane->Create());
        QObject::connect(pane.get(), &CPreviewPane::loadFailed,
                         [this](const QString& reason) { reasons << reason; });
    }
    void TearDown() override
    {
        pane.reset();
        theElementList.DeleteAll();
        PrintStationFixture::TearDown();
    }

    void expectEmpty() const
    {
        for (int id : {CPreviewPane::IdFile, CPreviewPane::IdTitle, CPreviewPane::IdAuthor,
                       CPreviewPane::IdDescription})
            EXPECT_TRUE(pane->FieldText(id).isEmpty()) << id;
        EXPECT_FALSE(pane->PrintButton()->isEnabled());
        EXPECT_TRUE(pane->LoadedPath().isEmpty());
        EXPECT_EQ(theElementList.GetCount(), 0);
    }

    QString folder;
    QStringList recent;
    QStringList reasons;
    CSignData document;
    std::unique_ptr<CPreviewPane> pane;
};

} // namespace

TEST_F(PreviewPaneTest, TheLabelWindowIsTheOneElementsRedrawInto)
{
    EXPECT_EQ(theLabelWnd, static_cast<LabelWindow*>(pane->LabelWnd()));
    pane.reset();
    EXPECT_EQ(theLabelWnd, nullptr);
}

TEST_F(PreviewPaneTest, ALoadedLabelFillsTheFieldsAndAFolderEmptiesThem)
{
    // A label with its texts, written by the document itself.
    const QString path = folder + QStringLiteral("/Shelf.lab");
    writeFile(path, plainLabel());
    ASSERT_TRUE(document.OnOpenDocument(path));
    document.Title = QStringLiteral("Shelf edge");
    document.Author = QStringLiteral("Quality team");
    document.Description = QStringLiteral("For the\nchilled aisle");
    ASSERT_TRUE(document.OnSaveDocument(path));
    document.DeleteContents();
    document.SetPathName(QString(), false);
    recent.clear();

    ASSERT_TRUE(pane->Load(path)) << reasons.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(pane->FieldText(CPreviewPane::IdFile), QStringLiteral("Shelf.lab"));
    EXPECT_EQ(pane->FieldText(CPreviewPane::IdTitle), QStringLiteral("Shelf edge"));
    EXPECT_EQ(pane->FieldText(CPreviewPane::IdAuthor), QStringLiteral("Quality team"));
    EXPECT_EQ(pane->FieldText(CPreviewPane::IdDescription),
              QStringLiteral("For the\nchilled aisle"));
    EXPECT_TRUE(pane->PrintButton()->isEnabled());
    EXPECT_EQ(document.GetPathName(), path);
    EXPECT_EQ(theLastTemplatePath, folder + QLatin1Char('/'));
    // Looking at a label does not make it a recent file.
    EXPECT_TRUE(recent.isEmpty());
    EXPECT_GT(theElementList.GetCount(), 0);
    EXPECT_GT(pane->LabelWnd()->Zoom(), 0);

    // A folder (or any item that is no file) chosen in the list.
    EXPECT_FALSE(pane->Load(QString()));
    expectEmpty();
    EXPECT_TRUE(document.GetPathName().isEmpty());
    EXPECT_TRUE(reasons.isEmpty());
}

// Files that cannot be shown: empty fields, Print greyed, no message box,
// the reason sent to the status bar.
TEST_F(PreviewPaneTest, AnUnreadableFileLeavesEmptyFieldsAndTellsWhy)
{
    writeFile(folder + QStringLiteral("/cut.lab"),
              readFixture(QStringLiteral("labels/full_v609_cut_elements.lab")));
    ASSERT_TRUE(
        QFile::link(folder + QStringLiteral("/nowhere.lab"), folder + QStringLiteral("/gone.lab")));
    const QString good = folder + QStringLiteral("/good.lab");
    writeFile(good, plainLabel());
    for (const char* name : {"cut.lab", "gone.lab"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(pane->Load(good));
        reasons.clear();
        capture->messages.clear();
        EXPECT_FALSE(pane->Load(folder + QLatin1Char('/') + QLatin1String(name)));
        expectEmpty();
        EXPECT_TRUE(capture->messages.isEmpty());
        ASSERT_EQ(reasons.size(), 1);
        EXPECT_FALSE(reasons.first().isEmpty());
    }
    EXPECT_TRUE(reasons.first().contains(QStringLiteral("gone.lab")));
}

// A label whose data-source link cannot be re-created (the user goes on)
// shows its fed elements as keyboard elements, so Print means data entry.
TEST_F(PreviewPaneTest, PrintTooltipSaysDataEntryForVariableData)
{
    const QString plain = folder + QStringLiteral("/plain.lab");
    const QString fed = folder + QStringLiteral("/fed.lab");
    writeFile(plain, plainLabel());
    writeFile(fed, readFixture(QStringLiteral("labels/database_v609.lab")));

    ASSERT_TRUE(pane->Load(plain));
    EXPECT_EQ(pane->OnToolTipText(CPreviewPane::IdPrint), QStringLiteral("Print"));

    capture->answerNext(platform::IDYES);
    ASSERT_TRUE(pane->Load(fed));
    ASSERT_EQ(theElementList.GetCount(), 1);
    EXPECT_EQ(theElementList.GetAt(0)->DataSource, SourceKeyboard);
    EXPECT_EQ(pane->OnToolTipText(CPreviewPane::IdPrint), QStringLiteral("Data Entry"));
    // A control whose string has no line feed has no tooltip.
    EXPECT_TRUE(pane->OnToolTipText(CPreviewPane::IdTitle).isEmpty());
}

TEST_F(PreviewPaneTest, PlacementKeepsTheButtonInTheCornerAndTheLabelBetween)
{
    pane->SetPlacement(QRect(0, 0, 601, 180));
    const QRect button = pane->PrintButton()->geometry();
    EXPECT_EQ(button.x() + button.width(), 596);
    EXPECT_EQ(button.y() + button.height(), 175);
    EXPECT_EQ(button.size(), QSize(50, 49));
    for (int id : {CPreviewPane::IdFolder, CPreviewPane::IdFile, CPreviewPane::IdTitle,
                   CPreviewPane::IdAuthor, CPreviewPane::IdDescription}) {
        const QRect field = pane->Control(id)->geometry();
        EXPECT_EQ(field.x() + field.width(), 295) << id;
    }
    const QRect description = pane->Control(CPreviewPane::IdDescription)->geometry();
    EXPECT_EQ(description.y() + description.height(), 175);
    const QRect label = pane->LabelWnd()->geometry();
    EXPECT_EQ(label.x(), 305);
    EXPECT_EQ(label.x() + label.width(), button.x() - 5);
    EXPECT_EQ(label.y(), pane->Control(CPreviewPane::IdFolder)->y());
    EXPECT_EQ(label.y() + label.height(), 175);

    // An odd width halves to the integer below.
    pane->SetPlacement(QRect(0, 400, 900, 201));
    EXPECT_EQ(pane->geometry(), QRect(0, 400, 900, 201));
    const QRect folderField = pane->Control(CPreviewPane::IdFolder)->geometry();
    EXPECT_EQ(folderField.x() + folderField.width(), 445);
    EXPECT_EQ(pane->LabelWnd()->x(), 455);
    EXPECT_EQ(pane->PrintButton()->geometry().bottomRight(), QPoint(894, 195));
}

// Each caption is as wide as its text in the pane's font ("Description:" was
// cut to "Descriptio"), as high as a line of it, and ends before its field.
TEST_F(PreviewPaneTest, CaptionsShowTheirWholeText)
{
    pane->SetPlacement(QRect(0, 0, 601, 180));
    const std::pair<int, const char*> rows[] = {
        {CPreviewPane::IdFolder, "Folder:"},
        {CPreviewPane::IdFile, "File:"},
        {CPreviewPane::IdTitle, "Title:"},
        {CPreviewPane::IdAuthor, "Author:"},
        {CPreviewPane::IdDescription, "Description:"},
    };
    for (const auto& [id, text] : rows) {
        const QLabel* caption = nullptr;
        for (const QLabel* l : pane->findChildren<QLabel*>())
            if (l->text() == QLatin1String(text))
                caption = l;
        ASSERT_NE(caption, nullptr) << text;
        const QRect field = pane->Control(id)->geometry();
        const QFontMetrics metrics(caption->font());
        EXPECT_GE(caption->contentsRect().width(), metrics.horizontalAdvance(caption->text()))
            << text;
        EXPECT_GE(caption->height(), metrics.height()) << text;
        EXPECT_LE(caption->geometry().right(), field.left()) << text;
    }
}

namespace {

// How much of the status bar's message is painted: the pixels left of its
// panes that differ from the bar painted without the message.
int paintedMessage(QStatusBar* bar)
{
    QApplication::processEvents();
    const QString message = bar->currentMessage();
    const QImage with = bar->grab().toImage();
    bar->clearMessage();
    QApplication::processEvents();
    const QImage without = bar->grab().toImage();
    bar->showMessage(message);
    int left = bar->width();
    for (const QLabel* pane : bar->findChildren<QLabel*>())
        if (pane->isVisible())
            left = std::min(left, pane->x());
    int ink = 0;
    for (int y = 0; y < std::min(with.height(), without.height()); ++y)
        for (int x = 0; x < std::min({left, with.width(), without.width()}); ++x)
            ink += with.pixel(x, y) != without.pixel(x, y);
    return ink;
}

} // namespace

// In the browser, the reason goes to the status bar's message pane: a label
// cut short (at 300 bytes) is damaged or incomplete, one of a later version
// of an unexpected format.
TEST_F(PreviewPaneTest, TheBrowserShowsTheReasonInTheMessagePane)
{
    writeFile(folder + QStringLiteral("/cut.lab"),
              readFixture(QStringLiteral("labels/full_v609_cut_elements.lab")));
    writeFile(folder + QStringLiteral("/good.lab"), plainLabel());
    ASSERT_GT(plainLabel().size(), 300);
    writeFile(folder + QStringLiteral("/cut300.lab"), plainLabel().left(300));
    writeFile(folder + QStringLiteral("/v610.lab"), readFixture(QStringLiteral("labels/v610.lab")));
    theLastTemplatePath = folder;
    CMainFrame frame;
    showBrowser(frame);
    CBrowseView* view = frame.GetBrowseView();
    ASSERT_TRUE(view->Navigate(folder + QStringLiteral("/cut.lab")));
    EXPECT_TRUE(view->Preview()->LoadedPath().isEmpty());
    EXPECT_FALSE(frame.statusBar()->currentMessage().isEmpty());
    // Shown, not only set: the message area has the room the panes leave.
    EXPECT_GT(paintedMessage(frame.statusBar()), 50);
    EXPECT_TRUE(capture->messages.isEmpty());
    const std::pair<const char*, const char*> reasons[] = {
        {"/cut300.lab", "The file is damaged or incomplete"},
        {"/v610.lab", "Unexpected file format"}};
    for (const auto& [name, reason] : reasons) {
        ASSERT_TRUE(view->Navigate(folder + QLatin1String(name)));
        EXPECT_TRUE(frame.statusBar()->currentMessage().contains(QLatin1String(reason)))
            << name << ": " << frame.statusBar()->currentMessage().toStdString();
    }
    EXPECT_TRUE(capture->messages.isEmpty());
    ASSERT_TRUE(view->Navigate(folder + QStringLiteral("/good.lab")));
    EXPECT_TRUE(frame.statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(theLabelWnd, static_cast<LabelWindow*>(view->Preview()->LabelWnd()));
}

// A label that loads although its stored printer settings cannot be put back
// on its printer: the warning the loading path gives goes to the message
// pane, not a box, and the label is shown.
TEST_F(PreviewPaneTest, TheBrowserShowsANoteAboutALabelThatLoaded)
{
    // Saved here, the label names this printer and carries its settings;
    // the settings block is then emptied (no title, author or description:
    // its length follows the version, the count and three empty strings).
    const QString path = folder + QStringLiteral("/settings.lab");
    writeFile(path, plainLabel());
    ASSERT_TRUE(document.OnOpenDocument(path));
    document.Title.clear();
    document.Author.clear();
    document.Description.clear();
    ASSERT_TRUE(document.OnSaveDocument(path));
    document.DeleteContents();
    document.SetPathName(QString(), false);
    QByteArray bytes = testing_support::readFile(path);
    constexpr int kLengthAt = 4 + 4 + 3;
    ASSERT_GT(bytes.size(), kLengthAt + 4);
    const qint32 length = qFromLittleEndian<qint32>(bytes.constData() + kLengthAt);
    ASSERT_GT(length, 0);
    bytes.remove(kLengthAt, 4 + length);
    bytes.insert(kLengthAt, QByteArray(4, '\0'));
    writeFile(path, bytes);

    theLastTemplatePath = folder;
    CMainFrame frame;
    showBrowser(frame);
    capture->messages.clear();
    CBrowseView* view = frame.GetBrowseView();
    ASSERT_TRUE(view->Navigate(path));
    EXPECT_EQ(view->Preview()->LoadedPath(), path);
    EXPECT_TRUE(view->Preview()->PrintButton()->isEnabled());
    EXPECT_TRUE(frame.statusBar()->currentMessage().contains(QStringLiteral("Fake")))
        << frame.statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(capture->messages.isEmpty());
}

// View > Shadow shows or hides the shadow of the label shown at once; the
// four list styles each have a picture of their own.
TEST_F(PreviewPaneTest, ShadowChangesTheLabelShownAndEachListStyleHasItsPicture)
{
    writeFile(folder + QStringLiteral("/good.lab"), plainLabel());
    theLastTemplatePath = folder;
    CMainFrame frame;
    showBrowser(frame);
    CBrowseView* view = frame.GetBrowseView();
    ASSERT_TRUE(view->Navigate(folder + QStringLiteral("/good.lab")));
    CSignWnd* label = view->Preview()->LabelWnd();
    ASSERT_NE(label, nullptr);
    const bool before = label->HasShadow();
    const QImage first = label->grab().toImage();
    ASSERT_TRUE(frame.OnCommand(IdViewShadow));
    EXPECT_NE(label->HasShadow(), before);
    EXPECT_NE(label->grab().toImage(), first);
    ASSERT_TRUE(frame.OnCommand(IdViewShadow));
    EXPECT_EQ(label->HasShadow(), before);
    EXPECT_EQ(label->grab().toImage(), first);

    QList<QImage> pictures;
    for (int id : {IdViewLargeIcons, IdViewSmallIcons, IdViewList, IdViewDetails}) {
        const QImage picture = frame.Action(id)->icon().pixmap(20, 20).toImage();
        EXPECT_FALSE(picture.isNull()) << id;
        EXPECT_FALSE(pictures.contains(picture)) << id;
        pictures << picture;
    }
}
