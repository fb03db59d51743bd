/*
 * Drives the three pages that edit an incrementing number, and the wizard and property sheet built
 * from them. The fixture puts a fake database link, a fake database service and the page editor
 * into global service slots, and pages made in a test find them there. A test sets widgets
 * directly, calls validatePage and reads the CIncNumber the page was given. A modal dialog is
 * answered by a timer that must be queued before the blocking call. The fixture also empties the
 * global serial-number store before and after a test; the last test uses stores of its own
 * instead.
 */
#include "support/message_capture.h"

#include "support/test_support.h"
#include "test_label.h"

#include "model/data_node.h"
#include "model/database_service.h"
#include "model/element_list.h"
#include "model/test_elements.h"
#include "variables/inc_number.h"
#include "variables/inc_number_page.h"
#include "variables/script_page.h"
#include "variables/serial_num_store.h"
#include "variables/variable_database.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWizard>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A database link whose answers the test sets through public members, changing them between two
// choices on the same page if needed.
class FakeLink : public VariableDatabaseLink
{
public:
    bool canConnect = false;
    bool connected = false;
    // Both the return value of the next wizard run and the connection state it leaves, so a
    // refused run also ends disconnected.
    bool wizardAnswer = false;
    int wizardRuns = 0;
    QStringList fields{QStringLiteral("Serial"), QStringLiteral("Top")};
    bool CanConnect() const override { return canConnect; }
    bool IsConnected() const override { return connected; }
    bool RunConnectionWizard(QWidget*) override
    {
        // Counted before the answer is given, so a test can tell a refused run from no run at all.
        ++wizardRuns;
        connected = wizardAnswer;
        return wizardAnswer;
    }
    QStringList FieldNames() const override { return fields; }
};

class FakeDatabase : public DatabaseService
{
public:
    // With 0 the database choice depends on the link alone; a test below sets 1 to take the choice
    // away although the link can connect.
    int linkType = 0;
    int LinkType() const override { return linkType; }
};

class IncPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The global slots keep addresses of fixture members, so TearDown has to clear them before
        // the fixture is destroyed.
        variable_services::setDatabaseLink(&link);
        services::setDatabase(&db);
        theSerialNumStore.RemoveAll();
        InstallIncNumberPages();
    }
    void TearDown() override
    {
        variable_services::setDatabaseLink(nullptr);
        variable_services::setIncNumberEditor(nullptr);
        services::setDatabase(nullptr);
        theSerialNumStore.RemoveAll();
        // Also drops nodes that a test left behind because an ASSERT ended it before its own
        // RemoveAll.
        label.nodes.RemoveAll();
    }
    FakeLink link;
    FakeDatabase db;
    TestLabel label;
};

// Answers the next modal dialog after inspect has worked on it.
void answerModal(bool accept, std::function<void(QDialog*)> inspect = {})
{
    // A zero timer waits for the next event loop, which here is the dialog's own. Call answerModal
    // before RunWizard or EditProperties, or the dialog blocks with nothing to close it. Both
    // arguments are captured by copy because this function has returned by the time the timer
    // fires.
    QTimer::singleShot(0, [accept, inspect] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // A failed ASSERT inside inspect leaves only inspect, so the dialog is still closed below
        // and the test does not hang.
        if (inspect)
            inspect(dialog);
        accept ? dialog->accept() : dialog->reject();
    });
}

} // namespace

// Every refusal shows its message and keeps the page with what was entered.
TEST_F(IncPagesTest, RefusalsKeepThePage)
{
    struct Case
    {
        const char* what;
        // Builds a page on the given number, spoils one entry and returns the result of
        // validatePage, which must be false.
        std::function<bool(CIncNumber&)> leave;
        int message;
    };
    const Case cases[] = {
        {"empty fixed start",
         [this](CIncNumber& v) {
             CIncPage1 page(&v, label);
             page.Choose(CIncPage1::choiceFixed);
             page.ValueBox()->clear();
             return page.validatePage();
         },
         63099},
        {"serial number without a name",
         [this](CIncNumber& v) {
             CIncPage1 page(&v, label);
             page.Choose(CIncPage1::choiceSerial);
             page.NextNumberBox()->setText(QStringLiteral("7"));
             return page.validatePage();
         },
         63107},
        {"serial number without a next number",
         [this](CIncNumber& v) {
             CIncPage1 page(&v, label);
             page.Choose(CIncPage1::choiceSerial);
             // Setting the name refills the next-number box from the store, so that box is cleared
             // last to make sure the number is what is missing.
             page.CounterBox()->setEditText(QStringLiteral("Batch"));
             page.NextNumberBox()->clear();
             return page.validatePage();
         },
         63107},
        {"custom style without a sequence",
         [this](CIncNumber& v) {
             CIncPage2 page(&v);
             page.StyleList()->setCurrentIndex(CIncNumber::styleCustom);
             page.SequenceBox()->clear();
             return page.validatePage();
         },
         63100},
        {"empty fixed limit",
         [this](CIncNumber& v) {
             CIncPage3 page(&v, label);
             // With No Limit the page disables its choices, so a limit action is set before the
             // source is chosen.
             page.ActionList()->setCurrentIndex(CIncNumber::limitStop);
             page.Choose(CIncPage3::choiceFixed);
             page.ValueBox()->clear();
             return page.validatePage();
         },
         63101},
    };
    for (const Case& c : cases) {
        // A new capture and a new number for each case: ids() then holds this refusal's message
        // alone, and no entry carries over from the case before.
        MessageCapture messages;
        CIncNumber v;
        EXPECT_FALSE(c.leave(v)) << c.what;
        EXPECT_EQ(messages.ids(), QList<int>{c.message}) << c.what;
    }

    // An element that shows the number cannot be its start or its limit.
    MessageCapture messages;
    CIncNumber v;
    v.Name = QStringLiteral("Num");
    label.nodes.AddVariable(&v, false);
    auto shape = std::make_unique<CTestShape>();
    shape->Name = QStringLiteral("Shown");
    // DataSource and SourceName together tie the shape to the variable named Num, which is what
    // makes it an element that shows the number.
    shape->DataSource = CVariable::kindIncNumber - 8;
    shape->SourceName = v.Name;
    // Append takes over the shape, so the pointer it returns is kept for the node and for
    // DeleteElement at the end.
    CElement* element = label.elements.Append(std::move(shape));
    label.nodes.AddElement(element, true);
    // The pages get a copy, as they do in the sheet. The circular use must be found although the
    // address of the copy is not the one registered in the nodes.
    CIncNumber copy(v);
    {
        CIncPage1 page(&copy, label);
        ASSERT_TRUE(page.ChoiceButton(CIncPage1::choiceElement)->isEnabled());
        page.Choose(CIncPage1::choiceElement);
        EXPECT_EQ(page.ElementList()->currentText(), QStringLiteral("Shown"));
        EXPECT_FALSE(page.validatePage());
    }
    {
        CIncPage3 page(&copy, label);
        page.ActionList()->setCurrentIndex(CIncNumber::limitStop);
        page.Choose(CIncPage3::choiceElement);
        EXPECT_FALSE(page.validatePage());
    }
    EXPECT_EQ(messages.ids(), (QList<int>{63087, 63087}));
    // The nodes point at v and at the element, so they are emptied before the element is deleted
    // and before v goes out of scope.
    label.nodes.RemoveAll();
    label.elements.DeleteElement(element);
}

TEST_F(IncPagesTest, StartPageShowsAndStoresItsSource)
{
    // Two counters whose names differ in letter case only. Their numbers differ as well, so a
    // lookup that ignored case would show a wrong one.
    theSerialNumStore.SetAt(QStringLiteral("batch"), QStringLiteral("0007"));
    theSerialNumStore.SetAt(QStringLiteral("Batch"), QStringLiteral("0042"));
    CIncNumber v;
    v.StartSource = CIncNumber::sourceSerialNumber;
    v.StartName = QStringLiteral("Batch");
    CIncPage1 page(&v, label);
    EXPECT_TRUE(page.ChoiceButton(CIncPage1::choiceSerial)->isChecked());
    EXPECT_TRUE(page.CounterBox()->isEnabled());
    EXPECT_FALSE(page.ValueBox()->isEnabled());
    EXPECT_EQ(page.CounterBox()->count(), 2);
    EXPECT_EQ(page.CounterBox()->currentText(), QStringLiteral("Batch"));
    EXPECT_EQ(page.NextNumberBox()->text(), QStringLiteral("0042"));
    // A typed name shows its own counter, letter case included, or nothing.
    page.CounterBox()->setEditText(QStringLiteral("batch"));
    EXPECT_EQ(page.NextNumberBox()->text(), QStringLiteral("0007"));
    page.CounterBox()->setEditText(QStringLiteral("BATCH"));
    EXPECT_TRUE(page.NextNumberBox()->text().isEmpty());

    // No database engine: no database choice; no element with data: none.
    EXPECT_FALSE(page.ChoiceButton(CIncPage1::choiceDatabase)->isEnabled());
    EXPECT_FALSE(page.ChoiceButton(CIncPage1::choiceElement)->isEnabled());

    page.Choose(CIncPage1::choiceKeyboard);
    page.PromptBox()->setText(QStringLiteral("First number?"));
    ASSERT_TRUE(page.validatePage());
    EXPECT_EQ(v.StartSource, int(CIncNumber::sourceKeyboard));
    // The test enters only the prompt; the page supplies the source name "start" itself.
    EXPECT_EQ(v.StartName, QStringLiteral("start"));
    EXPECT_EQ(v.StartPrompt, QStringLiteral("First number?"));
    // The same page can be left a second time, and the new choice then replaces the keyboard
    // source stored in v.
    page.Choose(CIncPage1::choiceFixed);
    page.ValueBox()->setText(QStringLiteral("A-01"));
    ASSERT_TRUE(page.validatePage());
    EXPECT_EQ(v.StartSource, int(CIncNumber::sourceFixed));
    EXPECT_EQ(v.StartValue, QStringLiteral("A-01"));
}

TEST_F(IncPagesTest, DatabaseChoiceOnlyWhenTheLinkCanConnect)
{
    link.canConnect = true;
    CIncNumber v;
    v.StartSource = CIncNumber::sourceDatabase;
    v.StartName = QStringLiteral("Top");
    {
        // Not connected: the wizard runs; without a connection Fixed At.
        CIncPage1 page(&v, label);
        EXPECT_TRUE(page.ChoiceButton(CIncPage1::choiceDatabase)->isEnabled());
        // The choice is offered because the link can connect, but the field names are not listed
        // until it is connected.
        EXPECT_EQ(page.FieldList()->count(), 0);
        page.Choose(CIncPage1::choiceDatabase);
        EXPECT_EQ(link.wizardRuns, 1);
        EXPECT_TRUE(page.ChoiceButton(CIncPage1::choiceFixed)->isChecked());
        // The refused run left the link disconnected, so choosing the database again asks the
        // wizard once more, and this time it connects.
        link.wizardAnswer = true;
        page.Choose(CIncPage1::choiceDatabase);
        EXPECT_TRUE(page.ChoiceButton(CIncPage1::choiceDatabase)->isChecked());
        // Top is the second of the link's fields, so the selection must come from v.StartName and
        // not from the first row.
        EXPECT_EQ(page.FieldList()->currentText(), QStringLiteral("Top"));
        ASSERT_TRUE(page.validatePage());
        EXPECT_EQ(v.StartSource, int(CIncNumber::sourceDatabase));
        EXPECT_EQ(v.StartName, QStringLiteral("Top"));
    }
    // A data store offers no field choice.
    db.linkType = 1;
    // The link can connect and is connected by now, so the link type alone turns the choice off.
    CIncPage1 store(&v, label);
    EXPECT_FALSE(store.ChoiceButton(CIncPage1::choiceDatabase)->isEnabled());
    CIncPage3 limit(&v, label);
    // A limit action comes first: under No Limit the choice would be disabled anyway and the check
    // below would prove nothing.
    limit.ActionList()->setCurrentIndex(CIncNumber::limitStop);
    limit.Choose(CIncPage3::choiceFixed);
    EXPECT_FALSE(limit.ChoiceButton(CIncPage3::choiceDatabase)->isEnabled());
}

TEST_F(IncPagesTest, IncrementAndLimitPagesStoreTheirValues)
{
    MessageCapture messages;
    CIncNumber v;
    // The page splits the sign from the size: -5 shows as 5 with Decrement checked, and
    // validatePage joins them to -5 again.
    v.Amount = -5;
    v.UnitType = CIncNumber::unitPage;
    v.Frequency = 24;
    CIncPage2 page(&v);
    EXPECT_EQ(page.ByBox()->text(), QStringLiteral("5"));
    EXPECT_TRUE(page.DecrementRadio()->isChecked());
    EXPECT_TRUE(page.UnitRadio(CIncNumber::unitPage)->isChecked());
    EXPECT_FALSE(page.EveryBox()->isEnabled());
    EXPECT_FALSE(page.SequenceBox()->isEnabled());
    // A page unit keeps the stored frequency.
    ASSERT_TRUE(page.validatePage());
    EXPECT_EQ(v.Frequency, 24);
    EXPECT_EQ(v.Amount, -5);
    // By and Every take 1 to 2147483647.
    for (const char* bad : {"0", "2147483648", ""}) {
        // 0 lies below the range, 2147483648 is one above the largest 32-bit int, and the empty
        // text is no number. Each is refused with one message, which makes the three counted after
        // the loop.
        page.ByBox()->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(page.validatePage()) << bad;
    }
    EXPECT_EQ(messages.messages.size(), 3);
    page.ByBox()->setText(QStringLiteral("2147483647"));
    page.IncrementRadio()->setChecked(true);
    // click() sends the clicked signal as a user's click does, while setChecked would send toggled
    // only.
    page.UnitRadio(CIncNumber::unitLabel)->click();
    EXPECT_TRUE(page.EveryBox()->isEnabled());
    page.EveryBox()->setText(QStringLiteral("3"));
    page.StyleList()->setCurrentIndex(CIncNumber::styleCustom);
    page.SequenceBox()->setText(QStringLiteral("ABC"));
    ASSERT_TRUE(page.validatePage());
    EXPECT_EQ(v.Amount, 2147483647);
    EXPECT_EQ(v.Frequency, 3);
    EXPECT_EQ(v.UnitType, int(CIncNumber::unitLabel));
    EXPECT_EQ(v.StyleType, int(CIncNumber::styleCustom));
    EXPECT_EQ(v.Sequence, QStringLiteral("ABC"));

    v.Action = CIncNumber::limitRestart;
    v.LimitSource = CIncNumber::sourceKeyboard;
    v.LimitName = QStringLiteral("limit");
    v.LimitPrompt = QStringLiteral("Up to?");
    CIncPage3 limit(&v, label);
    EXPECT_EQ(limit.ActionList()->currentIndex(), int(CIncNumber::limitRestart));
    EXPECT_TRUE(limit.ChoiceButton(CIncPage3::choiceKeyboard)->isChecked());
    EXPECT_EQ(limit.PromptBox()->text(), QStringLiteral("Up to?"));
    // No Limit: every choice unavailable, the defaults stored.
    limit.ActionList()->setCurrentIndex(CIncNumber::limitNone);
    // Qt sends activated for a user's choice but not for setCurrentIndex, so the signal is sent by
    // hand here.
    limit.ActionList()->activated(CIncNumber::limitNone);
    EXPECT_FALSE(limit.ChoiceButton(CIncPage3::choiceFixed)->isEnabled());
    EXPECT_FALSE(limit.PromptBox()->isEnabled());
    ASSERT_TRUE(limit.validatePage());
    EXPECT_EQ(v.Action, int(CIncNumber::limitNone));
    // The keyboard source, name and prompt set above must be gone from v, not merely hidden behind
    // disabled controls.
    EXPECT_EQ(v.LimitSource, int(CIncNumber::sourceFixed));
    EXPECT_TRUE(v.LimitName.isEmpty());
    EXPECT_TRUE(v.LimitPrompt.isEmpty());
    EXPECT_EQ(v.LimitValue, QStringLiteral("999"));
}

// The wizard writes its serial-number counter on Finish only.
TEST_F(IncPagesTest, SerialNumberStoredOnFinishOnly)
{
    theSerialNumStore.SetAt(QStringLiteral("Batch"), QStringLiteral("0042"));
    // Both runs make the same entries, so a difference in the outcome can come only from how the
    // wizard is closed.
    const auto fill = [](QDialog* dialog) {
        auto* wizard = qobject_cast<QWizard*>(dialog);
        ASSERT_NE(wizard, nullptr);
        EXPECT_TRUE(wizard->windowTitle().isEmpty());
        ASSERT_EQ(wizard->pageIds().size(), 3);
        auto* start = qobject_cast<CIncPage1*>(wizard->currentPage());
        ASSERT_NE(start, nullptr);
        start->Choose(CIncPage1::choiceSerial);
        start->CounterBox()->setEditText(QStringLiteral("Batch"));
        start->NextNumberBox()->setText(QStringLiteral("0100"));
        // next() leaves a page only when it validates. Two calls pass the start and increment
        // pages and end on the limit page.
        wizard->next();
        wizard->next();
        ASSERT_TRUE(qobject_cast<CIncPage3*>(wizard->currentPage()));
    };
    CIncNumber v;
    v.Name = QStringLiteral("Num");
    // The cancelled run must leave the store at 0042 and v on its fixed start, even though the
    // start page was already validated with 0100.
    answerModal(false, fill);
    EXPECT_FALSE(v.RunWizard(nullptr, label));
    EXPECT_EQ(theSerialNumStore.Value(QStringLiteral("Batch")), QStringLiteral("0042"));
    EXPECT_EQ(v.StartSource, int(CIncNumber::sourceFixed));
    answerModal(true, fill);
    EXPECT_TRUE(v.RunWizard(nullptr, label));
    EXPECT_EQ(theSerialNumStore.Value(QStringLiteral("Batch")), QStringLiteral("0100"));
    EXPECT_EQ(v.StartSource, int(CIncNumber::sourceSerialNumber));
    EXPECT_EQ(v.StartName, QStringLiteral("Batch"));
    // The name given before the wizard ran must survive the values taken over on Finish.
    EXPECT_EQ(v.Name, QStringLiteral("Num"));
}

// The sheet edits a copy: Cancel changes nothing, OK takes the copy; a
// refused tab change switches back.
TEST_F(IncPagesTest, SheetEditsACopy)
{
    theSerialNumStore.SetAt(QStringLiteral("Batch"), QStringLiteral("0042"));
    CIncNumber v;
    v.Name = QStringLiteral("Num");
    v.StartValue = QStringLiteral("5");
    label.nodes.AddVariable(&v, false);
    MessageCapture messages;
    answerModal(false, [](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Incrementing Number Properties"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        // Changes are taken on OK alone, so the sheet must not offer Apply.
        EXPECT_EQ(buttons->button(QDialogButtonBox::Apply), nullptr);
        auto* tabs = dialog->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 3);
        auto* start = qobject_cast<CIncPage1*>(tabs->widget(0));
        ASSERT_NE(start, nullptr);
        // An empty fixed start cannot be left: the switch to tab 1 ends at tab 0 again and gives
        // message 63099, which is checked once the sheet is closed.
        start->ValueBox()->clear();
        tabs->setCurrentIndex(1);
        EXPECT_EQ(tabs->currentIndex(), 0);
        start->Choose(CIncPage1::choiceSerial);
        start->CounterBox()->setEditText(QStringLiteral("Batch"));
        start->NextNumberBox()->setText(QStringLiteral("0100"));
        // The same switch succeeds now that the start page holds a counter with a name and a
        // number.
        tabs->setCurrentIndex(1);
        EXPECT_EQ(tabs->currentIndex(), 1);
    });
    EXPECT_FALSE(v.EditProperties(nullptr, label));
    EXPECT_EQ(messages.ids(), QList<int>{63099});
    EXPECT_EQ(v.StartSource, int(CIncNumber::sourceFixed));
    EXPECT_EQ(theSerialNumStore.Value(QStringLiteral("Batch")), QStringLiteral("0042"));

    // The cancelled sheet left v as it was, so this one opens with the fixed start again and all
    // three entries are repeated.
    answerModal(true, [](QDialog* dialog) {
        auto* tabs = dialog->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        auto* start = qobject_cast<CIncPage1*>(tabs->widget(0));
        ASSERT_NE(start, nullptr);
        start->Choose(CIncPage1::choiceSerial);
        start->CounterBox()->setEditText(QStringLiteral("Batch"));
        start->NextNumberBox()->setText(QStringLiteral("0100"));
    });
    EXPECT_TRUE(v.EditProperties(nullptr, label));
    EXPECT_EQ(v.StartSource, int(CIncNumber::sourceSerialNumber));
    EXPECT_EQ(theSerialNumStore.Value(QStringLiteral("Batch")), QStringLiteral("0100"));
    // The nodes hold the address of the local v, so it is taken out before v is destroyed.
    label.nodes.RemoveAll();
}

// The store, with the combo box it fills.
TEST(SerialNumStore, ReadsMergesAndKeepsCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tavelle.sns"));
    // The store works on a copy in a temporary folder, so the fixture file cannot be changed by
    // the test.
    QFile::copy(testing_support::fixture(QStringLiteral("incnum/two.sns")), path);
    CSerialNumStore s;
    s.SetFilePath(path);
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.GetCount(), 2);
    EXPECT_EQ(s.Value(QStringLiteral("Batch")), QStringLiteral("7"));
    EXPECT_EQ(s.Value(QStringLiteral("batch")), QStringLiteral("A-9"));

    CSerialNumStore other;
    other.SetAt(QStringLiteral("Batch"), QStringLiteral("100"));
    other.SetAt(QStringLiteral("Lot"), QStringLiteral("5"));
    // Merge keeps a value the store already has: Batch stays 7 against 100, and only the unknown
    // Lot is added.
    s.Merge(other);
    EXPECT_EQ(s.Value(QStringLiteral("Batch")), QStringLiteral("7"));
    EXPECT_EQ(s.Value(QStringLiteral("Lot")), QStringLiteral("5"));

    QComboBox combo;
    combo.addItem(QStringLiteral("old"));
    // The old row is replaced by the three counter names. LO selects Lot, so the text to find may
    // be cut short and in another letter case.
    EXPECT_EQ(s.FillCombo(&combo, QStringLiteral("LO")), 3);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Lot"));
    // An empty store still clears the combo box, so no row of the store shown before remains
    // selectable.
    CSerialNumStore empty;
    EXPECT_EQ(empty.FillCombo(&combo, QString()), 0);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);
}
