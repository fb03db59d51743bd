// No edit is lost: every change made in the property pane or by a command
// marks the label, survives save and reopen, and is undone to the bytes the
// label had; a click records nothing.
#include "app_fixture.h"

#include "app/preferences.h"
#include "barcode/barcode_preferences.h"
#include "designer/design_view.h"
#include "designer/main_frame.h"
#include "designer/selection.h"
#include "document/open_label.h"
#include "document/sign_data.h"
#include "model/box.h"
#include "model/box_view.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/element_kinds.h"
#include "model/element_list.h"
#include "model/element_record.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/line.h"
#include "model/shape_preferences.h"
#include "model/text_preferences.h"
#include "model/undo.h"
#include "model/variable_service.h"
#include "platform/archive.h"
#include "printing/paper.h"
#include "printing/printer.h"
#include "support/element_records.h"
#include "support/test_support.h"
#include "text/arc_text.h"
#include "text/text.h"
#include "variables/inc_number.h"
#include "variables/price_field.h"
#include "variables/price_preferences.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <QAction>

#include <algorithm>
#include <functional>
#include <set>

using app_testing::AppFixture;
using testing_support::makeFolder;
using testing_support::readFile;

namespace {

// One element of each form the pane shows (boxes and ellipses share one).
const char* const kFormKinds[] = {
    "CLine",       "CBox",    "CEllipse", "CText",       "CPriceField", "CImage",
    "CCode39",     "CEan13",  "CPDF417",  "CDataMatrix", "CUccEan128",  "CGS1DMatrix",
    "CGS1DataBar", "CQRCode", "CSymbol",  "CTable",      "CArcText",
};

class LabelEditsTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(theApp.InitInstance({QStringLiteral("-nosplash")}));
        frame = app_testing::mainFrame();
        ASSERT_NE(frame, nullptr);
        view = frame->GetDesignView();
        folder = makeFolder(QStringLiteral("edits"));
        // Any modal dialog a control or command opens is cancelled, or
        // taken with OK (a file dialog is always cancelled: nothing is
        // written or read outside the test's folder).
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ++dialogsSeen;
                auto* d = qobject_cast<QDialog*>(w);
                // A dialog that refuses its OK is cancelled the next time.
                if (d && acceptDialogs && !qobject_cast<QFileDialog*>(d) && accepted != d) {
                    accepted = d;
                    d->accept();
                } else if (d)
                    d->reject();
                else
                    w->close();
            }
        });
        closer.start(30);
    }
    void TearDown() override
    {
        closer.stop();
        AppFixture::TearDown();
    }

    CSignData* doc() const { return theApp.Document(); }

    // A fresh label, unmodified, with an empty history.
    void newLabel()
    {
        ASSERT_TRUE(doc()->OnNewDocument());
        frame->OnInitialUpdate();
        doc()->SetModifiedFlag(false);
        frame->UpdateTitle();
    }

    // An element of the class as the tools make it, at the label's top left.
    CElement* place(const QByteArray& className)
    {
        CElement* e = theElementList.CreateElement(className);
        if (!e)
            return nullptr;
        const element_kinds::Kind* kind = element_kinds::OfClass(className);
        const bool drawn = kind && kind->tools[0].placement == element_kinds::Draw;
        e->PlaceAt(view, 60, 60);
        if (drawn) {
            e->TrackCreate(view, 300, 180, false);
            e->EndCreate(view, 0);
        }
        e->UpdateBounds(view);
        return e;
    }

    // The bytes a save writes now (the label's own path stays).
    QByteArray saved(const QString& name)
    {
        const QString path = folder + QLatin1Char('/') + name;
        const bool wasModified = doc()->IsModified();
        EXPECT_TRUE(doc()->OnSaveDocument(path));
        doc()->SetModifiedFlag(wasModified);
        return readFile(path);
    }

    // The label file saved, read back and saved again.
    QByteArray reopened(const QString& name)
    {
        EXPECT_TRUE(doc()->OnOpenDocument(folder + QLatin1Char('/') + name));
        frame->OnInitialUpdate();
        return saved(QStringLiteral("reopened.lab"));
    }

    CMainFrame* frame = nullptr;
    CDesignView* view = nullptr;
    QString folder;
    QTimer closer;
    bool acceptDialogs = false;
    int dialogsSeen = 0;
    QPointer<QDialog> accepted;
};

// The fields of a form a user can change, in the order the form made them:
// line edits, combo boxes, check boxes, radio buttons, spin boxes and text
// editors, on every page of its tabs.
QList<QWidget*> fieldsOf(QWidget* form)
{
    QList<QWidget*> out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // The editor inside a spin box or an editable combo is driven through it.
        if (qobject_cast<QLineEdit*>(w) && (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
                                            qobject_cast<QComboBox*>(w->parentWidget())))
            continue;
        const auto* button = qobject_cast<QAbstractButton*>(w);
        if ((button && button->isCheckable()) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
            qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
            out << w;
    }
    return out;
}

// Brings the tab page holding the widget to the front, as a click on its tab.
void showPageOf(QWidget* w, QWidget* form)
{
    for (QWidget* p = w; p && p != form; p = p->parentWidget()) {
        auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget()
                                                                 : nullptr);
        if (!tabs)
            continue;
        const int index = tabs->indexOf(p);
        if (index >= 0 && tabs->currentIndex() != index) {
            QTabBar* bar = tabs->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        }
    }
}

QByteArray recordOf(CElement& element);

// What draw prints on a printer-marked picture of the label's top left, one
// pixel to 0.1 mm.
QImage printedBy(int width, int height,
                 const std::function<void(QPainter&, const platform::Rect&)>& draw)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        PrinterDeviceScope printer(&image);
        QPainter p(&image);
        draw(p, platform::Rect(0, 0, width, height));
    }
    return image;
}

// The label as printed: every element.
QImage printedLabel()
{
    return printedBy(1600, 1200, [](QPainter& p, const platform::Rect& clip) {
        theElementList.DrawAll(p, clip);
    });
}

QString describe(QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

// Works the control as a user would: a click, a key, typed text. False when
// the control offers nothing to do.
bool drive(QWidget* w, const QString& text)
{
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->count() < 2)
            return false;
        combo->setFocus();
        const bool last = combo->currentIndex() + 1 >= combo->count();
        QTest::keyClick(combo, last ? Qt::Key_Up : Qt::Key_Down);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (qobject_cast<QRadioButton*>(w) && button->isChecked())
            return false;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
        return true;
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Up);
        QTest::keyClick(spin, Qt::Key_Return);
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (edit->isReadOnly())
            return false;
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        return true;
    }
    auto* rich = qobject_cast<QTextEdit*>(w);
    auto* plain = qobject_cast<QPlainTextEdit*>(w);
    QWidget* page = rich ? rich->viewport() : plain ? plain->viewport() : nullptr;
    if (page && !(rich ? rich->isReadOnly() : plain->isReadOnly())) {
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClicks(page, text);
        return true;
    }
    return false;
}

} // namespace

// Selecting an element is no change: Undo stays grey and the label unmodified.
TEST_F(LabelEditsTest, AClickOnAnElementRecordsNothing)
{
    newLabel();
    CElement* box = place("CBox");
    ASSERT_NE(box, nullptr);
    frame->OnInitialUpdate();
    doc()->SetModifiedFlag(false);
    const QPoint centre = LogicalToDevice(view->mapping(), 180, 120);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QApplication::processEvents();
    ASSERT_EQ(frame->m_pCurrentElement, box);
    EXPECT_EQ(frame->m_nFormId, CBoxView::kFormId);
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->GetCommandState(IdEditUndo).enabled);
    EXPECT_FALSE(theUndoCtrl.CanUndo());
    EXPECT_FALSE(doc()->IsModified());
    EXPECT_FALSE(frame->isWindowModified());
    // Clicking into the form's fields without typing changes nothing either.
    for (QWidget* field : fieldsOf(frame->PaneWidget(0, 1)))
        if (auto* edit = qobject_cast<QLineEdit*>(field); edit && edit->isVisible())
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    QApplication::processEvents();
    frame->CommitPaneEdit();
    EXPECT_FALSE(theUndoCtrl.CanUndo());
    EXPECT_FALSE(doc()->IsModified());
}

// Fields that change nothing stored when worked on their own, and why.
const std::set<QString> kNoStoredChange = {
    // Makes the parts share the face they already share.
    QStringLiteral("CPriceField singleTypeface"),
    // The next preset is the width the symbol already has.
    QStringLiteral("CPDF417 xDimension"),
    // The layout text is taken by the form's Apply button.
    QStringLiteral("CTable format"),
};

class FormFieldTest : public LabelEditsTest, public testing::WithParamInterface<const char*>
{
protected:
    // A new label with one element of the class, selected: its form in the pane.
    QWidget* formOfNewElement(CElement** element)
    {
        newLabel();
        CElement* e = place(GetParam());
        *element = e;
        if (!e || !view->Selection().Select(view, e))
            return nullptr;
        return frame->PaneWidget(0, 1);
    }
};

// Every field of an element form, worked through its control: the label is
// marked modified, Undo gives the label's bytes from before, and the label
// saved and read back saves the same bytes and prints the same.
TEST_P(FormFieldTest, EveryFieldMarksTheLabelAndIsUndone)
{
    const QByteArray className(GetParam());
    newLabel();
    ASSERT_NE(place(className), nullptr);
    const QByteArray original = saved(QStringLiteral("original.lab"));
    int changedFields = 0;
    for (int index = 0;; ++index) {
        CElement* e = nullptr;
        QWidget* form = formOfNewElement(&e);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(frame->m_pCurrentElement, e);
        ASSERT_FALSE(doc()->IsModified());
        ASSERT_FALSE(theUndoCtrl.CanUndo());
        const QList<QWidget*> fields = fieldsOf(form);
        if (index >= fields.size())
            break;
        QWidget* field = fields.at(index);
        const QString name =
            QStringLiteral("%1 %2").arg(QLatin1String(className), field->objectName());
        SCOPED_TRACE(describe(field).toStdString());
        showPageOf(field, form);
        if (!field->isVisibleTo(form) || !field->isEnabled())
            continue;
        const QByteArray before = recordOf(*e);
        // Names take letters; other fields a number.
        const bool driven =
            drive(field, field->objectName() == QLatin1String("name") ? QStringLiteral("Edited")
                                                                      : QStringLiteral("7"));
        QApplication::processEvents();
        frame->UpdateCommandUI();
        if (!driven)
            continue;
        const bool modified = doc()->IsModified();
        // Only a change can be checked; a field that changed nothing must
        // say why in the list above.
        CElement* now = theElementList.GetCount() == 1 ? theElementList.GetAt(0) : nullptr;
        if (!modified && now && recordOf(*now) == before) {
            EXPECT_TRUE(kNoStoredChange.count(name)) << name.toStdString() << " changed nothing";
            continue;
        }
        const QImage drawn = printedLabel();
        const QByteArray changed = saved(QStringLiteral("changed.lab"));
        ASSERT_NE(changed, original);
        ++changedFields;
        EXPECT_TRUE(modified);
        EXPECT_TRUE(frame->isWindowModified());
        ASSERT_TRUE(frame->OnCommand(IdEditUndo));
        EXPECT_TRUE(sameBytes(saved(QStringLiteral("undone.lab")), original));
        const QByteArray again = reopened(QStringLiteral("changed.lab"));
        EXPECT_TRUE(sameBytes(again, changed));
        EXPECT_TRUE(printedLabel() == drawn);
    }
    EXPECT_GT(changedFields, 2);
}

namespace {

// What a field shows, to tell whether a key changed it.
QString valueOf(QWidget* w)
{
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return QString::number(combo->currentIndex()) + QLatin1Char(' ') + combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
        return spin->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    if (auto* rich = qobject_cast<QTextEdit*>(w))
        return rich->toPlainText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->toPlainText();
    return {};
}

// The letters a shown control of the window answers with Alt: buttons,
// captions with a buddy, tabs, group boxes and the menu bar's titles.
QString mnemonicsShownIn(QWidget* window)
{
    QString letters;
    const auto add = [&letters](const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            letters += QKeySequence(key[0].key()).toString().toLower();
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(button->text());
        else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            add(label->text());
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            add(group->title());
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
        else if (auto* bar = qobject_cast<QMenuBar*>(w))
            for (QAction* a : bar->actions())
                add(a->text());
    }
    return letters;
}

} // namespace

// A user looking for a mnemonic the window does not have types Alt with a
// letter: no field takes it as a value (a combo box's search would choose the
// entry starting with it), and the label stays as it was.
TEST_P(FormFieldTest, AltWithALetterThatIsNoMnemonicChangesNoField)
{
    CElement* e = nullptr;
    QWidget* form = formOfNewElement(&e);
    ASSERT_NE(form, nullptr);
    int tried = 0;
    for (QWidget* field : fieldsOf(form)) {
        showPageOf(field, form);
        if (!field->isVisible() || !field->isEnabled())
            continue;
        SCOPED_TRACE(describe(field).toStdString());
        field->setFocus();
        QApplication::processEvents();
        QWidget* target = QApplication::focusWidget();
        if (!target || (target != field && !field->isAncestorOf(target)))
            target = field;
        const QString taken = mnemonicsShownIn(frame);
        const QString shown = valueOf(field);
        const QByteArray before = recordOf(*e);
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            if (taken.contains(QLatin1Char(letter)))
                continue;
            QTest::keyClick(target, letter, Qt::AltModifier);
            ++tried;
        }
        QApplication::processEvents();
        EXPECT_EQ(valueOf(field), shown);
        EXPECT_EQ(recordOf(*e), before);
    }
    EXPECT_GT(tried, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryForm, FormFieldTest, testing::ValuesIn(kFormKinds));

// --- Stored records (element copies: tests/document/element_copy_test.cpp) ------------

namespace {

QByteArray recordOf(CElement& element)
{
    return StoredRecord(element, CSignData::kNumericFormatVersion);
}

} // namespace

// A variable is stored with the label, not in its element: OK in the source
// panel's Edit... dialog that changes only the variable marks the label, and
// the label saved and read back keeps the change.
TEST_F(LabelEditsTest, EditingOnlyTheVariableMarksTheLabel)
{
    newLabel();
    CVariable* counter =
        theVariableList.CreateVariable(CVariable::kindIncNumber, QStringLiteral("Count"));
    ASSERT_NE(counter, nullptr);
    CElement* text = place("CText");
    ASSERT_NE(text, nullptr);
    text->DataSource = SourceIncrementingNumber;
    text->SourceName = counter->GetName();
    // The prompt the element takes from its variable.
    text->Prompt = services::variables().GetPrompt(counter);
    ASSERT_TRUE(theDataNodeMap.Rebuild());
    const QByteArray original = saved(QStringLiteral("original.lab"));
    doc()->SetModifiedFlag(false);
    frame->UpdateTitle();
    theUndoCtrl.Clear();
    ASSERT_TRUE(view->Selection().Select(view, text));
    QWidget* form = frame->PaneWidget(0, 1);
    ASSERT_NE(form, nullptr);
    auto* edit = form->findChild<QPushButton*>(QStringLiteral("editVariable"));
    ASSERT_NE(edit, nullptr);
    showPageOf(edit, form);
    ASSERT_TRUE(edit->isVisible() && edit->isEnabled());
    const QByteArray record = recordOf(*text);

    // In the property sheet the start value (its first field, "1") is typed
    // over and the sheet taken with OK.
    closer.stop();
    QString typedOver;
    QTimer typer;
    QObject::connect(&typer, &QTimer::timeout, [&typedOver] {
        auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!sheet)
            return;
        for (QLineEdit* field : sheet->findChildren<QLineEdit*>()) {
            if (!typedOver.isNull() || !field->isVisible() || !field->isEnabled())
                continue;
            typedOver = field->text();
            QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, QStringLiteral("42"));
        }
        sheet->accept();
    });
    typer.start(30);
    QTest::mouseClick(edit, Qt::LeftButton);
    QApplication::processEvents();
    typer.stop();
    frame->UpdateCommandUI();
    EXPECT_EQ(typedOver, QStringLiteral("1"));
    EXPECT_EQ(static_cast<CIncNumber*>(counter)->StartValue, QStringLiteral("42"));
    EXPECT_EQ(recordOf(*text), record); // the element itself is unchanged
    EXPECT_TRUE(doc()->IsModified());
    EXPECT_TRUE(frame->isWindowModified());
    const QByteArray changed = saved(QStringLiteral("changed.lab"));
    EXPECT_NE(changed, original);
    EXPECT_TRUE(sameBytes(reopened(QStringLiteral("changed.lab")), changed));
    auto* back = static_cast<CIncNumber*>(
        theVariableList.Find(CVariable::kindIncNumber, QStringLiteral("Count")));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->StartValue, QStringLiteral("42"));
}

// Paper > Edit to a smaller and to a larger label keeps every rule's direction:
// both ends move by the same factor and the thickness stays, so a level rule
// stays level and an upright one upright. Undo gives the label's bytes back.
TEST_F(LabelEditsTest, PaperEditKeepsRulesStraightAndIsUndoneToTheBytes)
{
    const QString started = thePaper.CurrentStock()->Name;
    tagPAPERINFO own = *thePaper.CurrentStock();
    own.Name = QStringLiteral("100 x 50");
    own.BuiltIn = 0;
    own.LabelWidth = own.PageWidth = 1000;
    own.LabelHeight = own.PageHeight = 500;
    own.Columns = own.Rows = 1;
    own.TopMargin = own.LeftMargin = own.HorzPitch = own.VertPitch = 0;
    ASSERT_TRUE(thePrinter.SetOrientation(platform::OrientationPortrait));
    struct Rule
    {
        QPoint start, end;
    };
    const Rule rules[] = {
        {{77, 230}, {712, 230}}, {{300, 77}, {300, 412}}, {{100, 100}, {600, 350}}};
    struct Case
    {
        int width, height;
        Rule scaled[3];
    };
    const Case cases[] = {
        {700, 350, {{{54, 161}, {498, 161}}, {{210, 54}, {210, 288}}, {{70, 70}, {420, 245}}}},
        {1400, 700, {{{108, 322}, {997, 322}}, {{420, 108}, {420, 577}}, {{140, 140}, {840, 490}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_TRUE(thePaper.AddStock(own));
        ASSERT_TRUE(thePaper.SelectStock(own.Name));
        newLabel();
        for (const Rule& r : rules) {
            auto* line = static_cast<CLine*>(theElementList.CreateElement("CLine"));
            ASSERT_NE(line, nullptr);
            line->Start = r.start;
            line->End = r.end;
            line->Thickness = 10;
            line->UpdateBounds(view);
        }
        frame->OnInitialUpdate();
        doc()->SetModifiedFlag(false);
        theUndoCtrl.Clear();
        const QByteArray original = saved(QStringLiteral("original.lab"));
        CDesignView::Services().DesignPaper = [&c](QWidget*, tagPAPERINFO& stock, bool) {
            stock.LabelWidth = stock.PageWidth = c.width;
            stock.LabelHeight = stock.PageHeight = c.height;
            return true;
        };
        ASSERT_TRUE(frame->OnCommand(IdPaperEdit));
        ASSERT_EQ(theElementList.GetCount(), 3);
        for (int n = 0; n < 3; ++n) {
            const auto* line = static_cast<const CLine*>(theElementList.GetAt(n));
            EXPECT_EQ(line->Start, c.scaled[n].start) << n;
            EXPECT_EQ(line->End, c.scaled[n].end) << n;
            EXPECT_EQ(line->Thickness, 10) << n;
        }
        EXPECT_TRUE(static_cast<const CLine*>(theElementList.GetAt(0))->IsHorizontal());
        EXPECT_TRUE(static_cast<const CLine*>(theElementList.GetAt(1))->IsVertical());
        EXPECT_TRUE(doc()->IsModified());
        ASSERT_TRUE(frame->OnCommand(IdEditUndo));
        EXPECT_TRUE(sameBytes(saved(QStringLiteral("undone.lab")), original));
    }
    CDesignView::Services().DesignPaper = nullptr;
    thePaper.RemoveStock(own.Name);
    thePaper.SelectStock(started);
}

// --- Commands ---------------------------------------------------------------------------

namespace {

// Commands that end or replace the session, write files, print, show help,
// arm a tool or change only what the window shows: not label changes.
const std::set<int> kNotLabelCommands = {
    IdFileNew,     IdFileOpen, IdFileClose,  IdFileSave,       IdFileSaveAs,
    IdAppExit,     IdAppAbout, IdHelpTopics, IdHelp,           IdHelpContext,
    IdHelpDefault, IdHomePage, IdFilePrint,  IdFilePrintSetup, IdExportZip,
    IdImportZip,   IdEditCopy, IdEditUndo,   IdEditRedo,
};

// The database wizards need a data source to finish; their OK is tested
// with the database suites.
const std::set<int> kCancelOnly = {IdDatabaseConnect, IdChangeDatabase, IdDatabaseCreate,
                                   IdDatabaseProperties};

} // namespace

// Every command of the command tables that changes the label, run on a
// selection of several kinds: the label is marked modified, a save reads
// back to the same bytes and prints the same, and Undo gives the label's
// bytes from before when the change is one the history holds.
TEST_F(LabelEditsTest, EveryLabelCommandMarksTheLabel)
{
    QList<int> ids = view->Commands().Ids() + frame->Commands().Ids();
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const auto setUp = [this] {
        newLabel();
        std::vector<CElement*> placed;
        for (const char* c : {"CText", "CBox", "CLine", "CArcText", "CPriceField"})
            placed.push_back(place(c));
        // Spread out, the text last placed primary.
        int dx = 0;
        for (CElement* e : placed) {
            e->BeginMove(view);
            e->TrackMove(view, dx, dx / 2);
            e->EndMove(view);
            dx += 37;
        }
        for (auto it = placed.rbegin(); it != placed.rend(); ++it)
            view->Selection().Select(view, *it);
        doc()->SetModifiedFlag(false);
        theUndoCtrl.Clear();
    };
    // What the commands' dialogs may change for the program is put back.
    const auto preferences = thePreferences;
    const auto shapes = theShapePreferences;
    const auto texts = theTextPreferences;
    const auto barcodes = theBarcodePreferences;
    const auto prices = thePricePreferences;
    const int orientation = thePrinter.Orientation();
    const QString stock = thePaper.CurrentStock() ? thePaper.CurrentStock()->Name : QString();
    QStringList changing;
    for (int id : ids) {
        if (kNotLabelCommands.count(id) || (id >= IdFileMruFirst && id <= IdFileMruLast) ||
            !element_kinds::OfCommand(id).isEmpty())
            continue;
        // Once with its dialogs cancelled, and again with OK when it had one.
        for (const bool accept : {false, true}) {
            setUp();
            // Page labels, printer and print view mode outlive a new label.
            const QByteArray original = saved(QStringLiteral("original.lab"));
            frame->UpdateCommandUI();
            if (!frame->GetCommandState(id).enabled)
                break;
            const QString name =
                frame->Action(id) ? frame->Action(id)->text() : QString::number(id);
            SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                             .arg(id)
                             .arg(name, accept ? QStringLiteral("OK") : QStringLiteral("Cancel"))
                             .toStdString());
            const bool couldUndo = theUndoCtrl.CanUndo();
            acceptDialogs = accept;
            dialogsSeen = 0;
            frame->OnCommand(id);
            QApplication::processEvents();
            frame->UpdateCommandUI();
            acceptDialogs = false;
            const bool hadDialog = dialogsSeen > 0;
            if (frame->m_bDataEntryMode)
                frame->SetDataEntryMode(false);
            const bool modified = doc()->IsModified();
            const QImage drawn = printedLabel();
            const QByteArray changed = saved(QStringLiteral("changed.lab"));
            if (changed != original) {
                changing << name;
                EXPECT_TRUE(modified);
                EXPECT_TRUE(frame->isWindowModified());
                if (theUndoCtrl.CanUndo() && !couldUndo) {
                    ASSERT_TRUE(frame->OnCommand(IdEditUndo));
                    EXPECT_TRUE(sameBytes(saved(QStringLiteral("undone.lab")), original));
                }
                const QByteArray again = reopened(QStringLiteral("changed.lab"));
                EXPECT_TRUE(sameBytes(again, changed));
                EXPECT_TRUE(printedLabel() == drawn);
            }
            if (!hadDialog || kCancelOnly.count(id))
                break;
        }
    }
    thePreferences = preferences;
    theShapePreferences = shapes;
    theTextPreferences = texts;
    theBarcodePreferences = barcodes;
    thePricePreferences = prices;
    thePrinter.SetOrientation(orientation);
    thePaper.SelectStock(stock);
    EXPECT_GE(changing.size(), 10) << changing.join(QStringLiteral(", ")).toStdString();
}

// --- Layout font commands ---------------------------------------------------------------

namespace {

// The element as printed.
QImage printed(CElement& e)
{
    return printedBy(1200, 900, [&e](QPainter& p, const platform::Rect& clip) { e.Draw(p, clip); });
}

CElement* elementNamed(const QString& name)
{
    return theElementList.FindElement(name);
}

} // namespace

// Same Typeface and Same Size on real text, symbol, arc text, table and price
// elements: the label is modified, the change survives a save and reopen, and
// the element prints as one made in the new face does.
TEST_F(LabelEditsTest, LayoutFontCommandsSurviveSaveAndPrintInTheNewFace)
{
    const TextElementPreferences textDefaults = theTextPreferences;
    const PriceElementPreferences priceDefaults = thePricePreferences;
    int typefaced = 0;
    for (const char* kind : {"CText", "CSymbol", "CArcText", "CTable", "CPriceField"}) {
        for (const int command : {int(IdSameTypeface), int(IdSameSize)}) {
            SCOPED_TRACE(
                QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(command).toStdString());
            newLabel();
            CElement* target = place(kind);
            ASSERT_NE(target, nullptr);
            auto* source = static_cast<CText*>(theElementList.CreateElement("CText"));
            source->SetFont(nullptr, otherFont(100));
            source->PlaceAt(view, 400, 400);
            source->UpdateBounds(view);
            view->Selection().Select(view, target);
            view->Selection().Select(view, source); // the primary
            doc()->SetModifiedFlag(false);
            const QString name = target->Name;
            const QByteArray before = recordOf(*target);
            ASSERT_TRUE(frame->OnCommand(command) || command == IdSameTypeface);
            target = elementNamed(name);
            ASSERT_NE(target, nullptr);
            if (recordOf(*target) == before) {
                // Kinds without a font of their own take no typeface.
                CLogFont none;
                EXPECT_FALSE(target->GetFont(none));
                continue;
            }
            EXPECT_TRUE(doc()->IsModified());
            const QImage inMemory = printed(*target);
            QImage blank(inMemory.size(), inMemory.format());
            blank.fill(Qt::white);
            CLogFont own;
            if (target->GetFont(own)) {
                ASSERT_FALSE(inMemory == blank);
            }
            const QByteArray stored = saved(QStringLiteral("fonts.lab"));
            EXPECT_TRUE(sameBytes(reopened(QStringLiteral("fonts.lab")), stored));
            CElement* back = elementNamed(name);
            ASSERT_NE(back, nullptr);
            EXPECT_TRUE(printed(*back) == inMemory);
            if (command != IdSameTypeface)
                continue;
            CLogFont font;
            ASSERT_TRUE(back->GetFont(font));
            EXPECT_EQ(font.lfFaceName, QStringLiteral("Times New Roman"));
            // A label whose element was made in the face from the start.
            if (auto* text = dynamic_cast<CText*>(back)) {
                theTextPreferences.TextPreferences.Font = text->BaseFont;
            } else if (auto* arc = dynamic_cast<CArcText*>(back)) {
                theTextPreferences.TextPreferences.Font = arc->Font;
            } else if (auto* price = dynamic_cast<CPriceField*>(back)) {
                for (size_t i = 0; i < price->parts.size(); ++i)
                    if (const CLogFont* f = price->parts[i].GetFont())
                        thePricePreferences.PriceFont[i] = *f;
            }
            newLabel();
            CElement* made = place(kind);
            theTextPreferences = textDefaults;
            thePricePreferences = priceDefaults;
            ASSERT_NE(made, nullptr);
            EXPECT_TRUE(printed(*made) == inMemory);
            ++typefaced;
        }
    }
    theTextPreferences = textDefaults;
    thePricePreferences = priceDefaults;
    EXPECT_EQ(typefaced, 3); // text, arc text and price take a typeface
}

// --- Unsaved pane edits --------------------------------------------------------------

// A change typed into the pane, and at once (before any idle time) Exit,
// New, Open, closing the window: each asks to save; Cancel keeps the label
// with its change. Import From Zip opens its label through Open.
TEST_F(LabelEditsTest, UnsavedPaneEditsAskToSave)
{
    const QString other = folder + QStringLiteral("/other.lab");
    newLabel();
    ASSERT_TRUE(doc()->OnSaveDocument(other));
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"Exit", [this] { frame->OnCommand(IdAppExit); }},
        {"New", [this] { frame->OnCommand(IdFileNew); }},
        {"Open", [&other] { theApp.OpenDocumentFile(other); }},
        {"Close", [this] { frame->close(); }},
    };
    for (const auto& [what, act] : actions) {
        SCOPED_TRACE(what);
        newLabel();
        CElement* box = place("CBox");
        ASSERT_TRUE(view->Selection().Select(view, box));
        auto* form = frame->PaneWidget(0, 1);
        QLineEdit* thickness = form->findChild<QLineEdit*>(QStringLiteral("thickness"));
        ASSERT_NE(thickness, nullptr);
        QTest::mouseClick(thickness, Qt::LeftButton, {}, QPoint(4, thickness->height() / 2));
        QTest::keyClick(thickness, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(thickness, QStringLiteral("2"));
        capture->messages.clear();
        capture->answerNext(platform::IDCANCEL);
        act();
        ASSERT_EQ(capture->messages.size(), 1);
        EXPECT_TRUE(capture->messages.first().text.startsWith(QStringLiteral("Save changes to")))
            << capture->messages.first().text.toStdString();
        EXPECT_TRUE(frame->isVisible());
        ASSERT_EQ(theElementList.GetCount(), 1);
        EXPECT_EQ(static_cast<CBox*>(theElementList.GetAt(0))->Thickness, 20);
        EXPECT_TRUE(doc()->IsModified());
    }
}
