/*
 * Drives the property pages, sheets and wizards of the date/time and price calculation variables
 * without a user. Tests set a page's widgets directly, call OnKillActive, which validates the
 * input and stores it in the variable, and then compare the variable. PagesTest puts a fixed
 * clock, a US locale and fake database services into process-wide hooks before each test and takes
 * them out afterwards. Modal dialogs block their caller, so answerModal has to be queued before
 * the call that opens one.
 */
#include "support/message_capture.h"

#include "test_label.h"

#include "model/data_node.h"
#include "model/database_service.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/test_elements.h"
#include "platform/message_ids.h"
#include "variables/date_time.h"
#include "variables/date_time_page.h"
#include "variables/price_calc.h"
#include "variables/price_calc_page.h"
#include "variables/script_environment.h"
#include "variables/script_page.h"
#include "variables/variable_database.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimeZone>
#include <QTimer>
#include <QWizard>

#include <gtest/gtest.h>

namespace {

// The label's link as the pages see it: connectable, with a wizard whose
// answer is queued.
class FakeLink : public VariableDatabaseLink
{
public:
    bool canConnect = true;
    bool connected = false;
    bool wizardAnswer = false;
    int wizardRuns = 0;
    // Unsorted, which lets a test tell a list that sorts the names from one that keeps the link's
    // order.
    QStringList fields{QStringLiteral("Price"), QStringLiteral("Days"), QStringLiteral("Old")};
    bool CanConnect() const override { return canConnect; }
    bool IsConnected() const override { return connected; }
    bool RunConnectionWizard(QWidget*) override
    {
        ++wizardRuns;
        // An accepted wizard leaves the link connected, a cancelled one leaves it unconnected, so
        // the next attempt runs the wizard again.
        connected = wizardAnswer;
        return wizardAnswer;
    }
    QStringList FieldNames() const override { return fields; }
};

// Supplies the link type the pages ask for; with 1 the link is the data store, and the pages then
// refuse or disable the database source.
class FakeDatabase : public DatabaseService
{
public:
    int linkType = 0;
    int LinkType() const override { return linkType; }
};

// Fixture that lends its own members to global hooks by address. TearDown must clear those hooks,
// because env, link and db are destroyed with the fixture and the pointers would otherwise dangle
// into the next test.
class PagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The samples expected in the tests, such as 31.12.24 and week 53, come from this instant.
        env.setCurrentTime(
            QDateTime(QDate(2024, 12, 31), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch());
        env.setTimeZone(QTimeZone::utc());
        env.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        CDateTime::SetEnvironment(&env);
        ASSERT_TRUE(SetLocaleSource(QStringLiteral("en_US.UTF-8")));
        variable_services::setDatabaseLink(&link);
        services::setDatabase(&db);
    }
    void TearDown() override
    {
        CDateTime::SetEnvironment(nullptr);
        SetLocaleSource(QString());
        variable_services::setDatabaseLink(nullptr);
        services::setDatabase(nullptr);
        // The label is a member and outlives the variables a test registers, so no node may stay
        // behind.
        label.nodes.RemoveAll();
    }
    ScriptEnvironment env;
    FakeLink link;
    FakeDatabase db;
    TestLabel label;
};

// Answers the next modal dialog: accepted or rejected.
void answerModal(bool accept, std::function<void(QWidget*)> inspect = {})
{
    // The zero timer fires once the dialog's own event loop runs, which is when an active modal
    // widget exists. Both arguments are captured by value because this function has returned by
    // then.
    QTimer::singleShot(0, [accept, inspect] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Leaves just this lambda; the test itself goes on.
        ASSERT_NE(dialog, nullptr);
        if (inspect)
            inspect(dialog);
        accept ? dialog->accept() : dialog->reject();
    });
}

} // namespace

// ---- date/time pages ----------------------------------------------------

TEST_F(PagesTest, FormatPageShowsSamplesAndStoresTheFormat)
{
    CDateTime v;
    CDateTimePage1 page(&v);
    // One row for each built-in format, showing the current time in that format, not the format
    // text.
    ASSERT_EQ(page.FormatList()->count(), CDateTime::DateFormatCount);
    EXPECT_EQ(page.FormatList()->item(0)->text(), QStringLiteral("31.12.24"));
    EXPECT_EQ(page.FormatList()->item(1)->text(), QStringLiteral("31 December 2024"));
    EXPECT_EQ(page.FormatList()->currentRow(), 0);
    EXPECT_FALSE(page.FormatBox()->isEnabled());
    EXPECT_FALSE(page.CustomCheck()->isChecked());
    EXPECT_EQ(page.Sample()->text(), QStringLiteral("31.12.24"));

    page.FormatList()->setCurrentRow(3);
    EXPECT_EQ(page.FormatBox()->text(), QStringLiteral("%d-%m-%y"));
    page.CustomCheck()->setChecked(true);
    EXPECT_TRUE(page.FormatBox()->isEnabled());
    struct Case
    {
        const char* typed;
        const char* sample;
        const char* stored;
    };
    // A single percent sign at the end is dropped from both the sample and the stored format,
    // while a doubled one is kept and shows as one. Plain letters pass through, so W%W shows W53.
    const Case cases[] = {{"%d%", "31", "%d"}, {"%d%%", "31%", "%d%%"}, {"W%W", "W53", "W%W"}};
    for (const Case& c : cases) {
        page.FormatBox()->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(page.Sample()->text(), QString::fromLatin1(c.sample)) << c.typed;
        // The page writes to the variable here, not while the text is being typed.
        EXPECT_TRUE(page.OnKillActive());
        EXPECT_EQ(v.format, QString::fromLatin1(c.stored)) << c.typed;
    }
    // Unticking takes the selected entry's format back.
    page.CustomCheck()->setChecked(false);
    // Row 3 is still selected, so its format replaces the last typed one, W%W.
    EXPECT_EQ(page.FormatBox()->text(), QStringLiteral("%d-%m-%y"));

    // A format no entry shows opens as a custom one.
    CDateTime custom;
    custom.format = QStringLiteral("%Y");
    CDateTimePage1 second(&custom);
    EXPECT_TRUE(second.CustomCheck()->isChecked());
    EXPECT_TRUE(second.FormatBox()->isEnabled());
    EXPECT_EQ(second.FormatBox()->text(), QStringLiteral("%Y"));
}

TEST_F(PagesTest, OffsetPageShowsWeeksAndDaysAndStoresTheNormalRadioAsNoOffset)
{
    struct Case
    {
        int offset;
        const char* weeks;
        const char* days;
    };
    // Both boxes carry the sign: -10 days is -1 week and -3 days, which add up again as -1 * 7 -
    // 3.
    const Case cases[] = {{10, "1", "3"}, {-10, "-1", "-3"}, {0, "0", "0"}};
    for (const Case& c : cases) {
        CDateTime v;
        v.offsetDays = c.offset;
        CDateTimePage2 page(&v);
        EXPECT_EQ(page.OffsetRadio()->isChecked(), c.offset != 0);
        EXPECT_EQ(page.WeeksBox()->text(), QString::fromLatin1(c.weeks));
        EXPECT_EQ(page.DaysBox()->text(), QString::fromLatin1(c.days));
        EXPECT_EQ(page.DaysBox()->isEnabled(), c.offset != 0);
        EXPECT_TRUE(page.OnKillActive());
        // Opening and leaving the page untouched must not alter the offset.
        EXPECT_EQ(v.offsetDays, c.offset);
    }

    CDateTime v;
    v.offsetDays = 10;
    v.allowAdditional = 1;
    v.Prompt = QStringLiteral("Extra");
    CDateTimePage2 page(&v);
    EXPECT_TRUE(page.AllowCheck()->isChecked());
    EXPECT_EQ(page.PromptBox()->text(), QStringLiteral("Extra"));
    EXPECT_TRUE(page.SourceList()->isEnabled());
    EXPECT_FALSE(page.FieldList()->isEnabled());
    // The normal radio disables the additional-offset controls but does not untick the box, which
    // matters for what is stored below.
    page.NormalRadio()->setChecked(true);
    EXPECT_FALSE(page.AllowCheck()->isEnabled());
    EXPECT_FALSE(page.SourceList()->isEnabled());
    ASSERT_TRUE(page.OnKillActive());
    EXPECT_EQ(v.offsetDays, 0);
    // The ticked box is stored whatever the radio; the page opens on the
    // offset radio the next time.
    EXPECT_EQ(v.allowAdditional, 1);
    {
        CDateTimePage2 again(&v);
        // The offset is 0 by now, so it is the stored allowAdditional that brings the offset radio
        // back.
        EXPECT_TRUE(again.OffsetRadio()->isChecked());
        EXPECT_TRUE(again.AllowCheck()->isChecked());
        EXPECT_EQ(again.PromptBox()->text(), QStringLiteral("Extra"));
    }

    // Days and weeks must be whole numbers.
    MessageCapture messages;
    page.OffsetRadio()->setChecked(true);
    page.DaysBox()->setText(QStringLiteral("2x"));
    // A refused page returns false and reports one message, so the caller keeps it open.
    EXPECT_FALSE(page.OnKillActive());
    EXPECT_EQ(messages.messages.size(), 1);
    page.DaysBox()->setText(QStringLiteral("2"));
    page.WeeksBox()->setText(QStringLiteral("-1"));
    page.AllowCheck()->setChecked(true);
    page.PromptBox()->setText(QStringLiteral("Days?"));
    ASSERT_TRUE(page.OnKillActive());
    // Mixed signs simply add up: -1 week and 2 days is -7 + 2 = -5.
    EXPECT_EQ(v.offsetDays, -5);
    EXPECT_EQ(v.allowAdditional, 1);
    EXPECT_EQ(v.source, CDateTime::sourceKeyboard);
    EXPECT_EQ(v.Prompt, QStringLiteral("Days?"));
}

TEST_F(PagesTest, OffsetPageDatabaseSource)
{
    CDateTime v;
    v.offsetDays = 1;
    v.allowAdditional = 1;
    v.Prompt = QStringLiteral("Typed");
    // Selected once the field list is filled, in preference to the first name.
    v.fieldName = QStringLiteral("Old");
    MessageCapture messages;
    {
        // No connecting in this program: no database entry.
        link.canConnect = false;
        CDateTimePage2 page(&v);
        // A combo box has no enabled flag for single entries, so the test looks at the item in the
        // model behind it.
        auto* model = qobject_cast<QStandardItemModel*>(page.SourceList()->model());
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->item(1)->isEnabled());
        // Restored before the next page is built, which needs the database entry to be available.
        link.canConnect = true;
    }
    CDateTimePage2 page(&v);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the helper sends it
    // itself.
    auto choose = [&page](int index) {
        page.SourceList()->setCurrentIndex(index);
        emit page.SourceList()->activated(index);
    };
    // The link is the data store: refused with 63081.
    db.linkType = 1;
    choose(1);
    EXPECT_EQ(messages.ids(), QList<int>{63081});
    EXPECT_EQ(page.SourceList()->currentIndex(), 0);
    db.linkType = 0;
    // A cancelled connection wizard keeps the keyboard.
    choose(1);
    // One run in all: the refusal before it never got as far as the wizard.
    EXPECT_EQ(link.wizardRuns, 1);
    EXPECT_EQ(page.SourceList()->currentIndex(), 0);
    // A connection fills the sorted fields; the prompt takes the field.
    link.wizardAnswer = true;
    choose(1);
    EXPECT_EQ(page.SourceList()->currentIndex(), 1);
    ASSERT_EQ(page.FieldList()->count(), 3);
    // The link lists Price, Days, Old; the page sorts them to Days, Old, Price.
    EXPECT_EQ(page.FieldList()->itemText(0), QStringLiteral("Days"));
    EXPECT_EQ(page.FieldList()->currentText(), QStringLiteral("Old"));
    EXPECT_EQ(page.PromptBox()->text(), QStringLiteral("Old"));
    EXPECT_TRUE(page.FieldList()->isEnabled());
    page.FieldList()->setCurrentIndex(0);
    emit page.FieldList()->activated(0);
    EXPECT_EQ(page.PromptBox()->text(), QStringLiteral("Days"));
    ASSERT_TRUE(page.OnKillActive());
    EXPECT_EQ(v.source, CDateTime::sourceDatabase);
    EXPECT_EQ(v.fieldName, QStringLiteral("Days"));
    // Back to the keyboard: the page's own prompt returns.
    choose(0);
    EXPECT_EQ(page.FieldList()->count(), 0);
    // Days is the prompt the page last stored, not the Typed it was opened with.
    EXPECT_EQ(page.PromptBox()->text(), QStringLiteral("Days"));
}

// ---- price calculation pages --------------------------------------------

TEST_F(PagesTest, TypePageShowsEachDescription)
{
    CPriceCalculation v;
    CPriceCalcPage1 page(&v);
    EXPECT_TRUE(page.TypeButton(0)->isChecked());
    // Button 0 is checked at the start, so counting down makes each click land on a button that is
    // not yet checked.
    for (int t = CPriceCalculation::TypeCount - 1; t >= 0; --t) {
        page.TypeButton(t)->click();
        EXPECT_EQ(v.type, t);
        EXPECT_EQ(page.Description()->text(),
                  platform::StringTable::text(msg::kFirstTypeDescription + t));
        EXPECT_EQ(page.TypeButton(t)->text(), CPriceCalculation::TypeName(t));
    }
}

TEST_F(PagesTest, InputPageStoresItsSourceOrStays)
{
    MessageCapture messages;
    CPriceCalculation v;
    v.Name = QStringLiteral("Calc");
    v.type = CPriceCalculation::typeDiscountedPrice;
    // Both pages edit the same variable; the index picks the source each one describes and stores.
    CPriceCalcPage2 first(&v, 0, label);
    CPriceCalcPage2 second(&v, 1, label);
    EXPECT_EQ(first.Description()->text(), platform::StringTable::text(63140));
    EXPECT_EQ(second.Description()->text(), platform::StringTable::text(63141));
    // No element takes data from anything: no element choice.
    EXPECT_FALSE(first.ChoiceButton(CPriceCalcPage2::choiceElement)->isEnabled());

    // An empty fixed value: 63146, the page stays.
    EXPECT_TRUE(first.ChoiceButton(CPriceCalcPage2::choiceFixed)->isChecked());
    // A fixed source needs a value, and the page cannot be left until it has one.
    EXPECT_FALSE(first.OnKillActive());
    EXPECT_EQ(messages.ids(), QList<int>{63146});
    first.ValueBox()->setText(QStringLiteral("12.50"));
    EXPECT_TRUE(first.OnKillActive());
    EXPECT_EQ(v.sourceData[0], QStringLiteral("12.50"));

    // Keyboard sources are named by their index.
    for (CPriceCalcPage2* page : {&first, &second}) {
        page->Choose(CPriceCalcPage2::choiceKeyboard);
        EXPECT_TRUE(page->PromptBox()->isEnabled());
        EXPECT_FALSE(page->ValueBox()->isEnabled());
        page->PromptBox()->setText(QStringLiteral("Price?"));
        EXPECT_TRUE(page->OnKillActive());
    }
    // The name comes from the page's index, so the two keyboard sources stay distinct although
    // they share the same prompt.
    EXPECT_EQ(v.sourceName[0], QStringLiteral("source0"));
    EXPECT_EQ(v.sourceName[1], QStringLiteral("source1"));
    EXPECT_EQ(v.sourceKind[1], CPriceCalculation::sourceKeyboard);
    EXPECT_EQ(v.sourcePrompt[1], QStringLiteral("Price?"));

    // A cancelled connection falls back to a fixed value.
    first.Choose(CPriceCalcPage2::choiceDatabase);
    EXPECT_EQ(link.wizardRuns, 1);
    // The fake wizard answers no by default; the page must not stay on a database choice that has
    // no connection.
    EXPECT_EQ(first.Chosen(), CPriceCalcPage2::choiceFixed);
    EXPECT_TRUE(first.ValueBox()->isEnabled());
    link.wizardAnswer = true;
    first.Choose(CPriceCalcPage2::choiceDatabase);
    EXPECT_EQ(first.Chosen(), CPriceCalcPage2::choiceDatabase);
    ASSERT_EQ(first.FieldList()->count(), 3);
    // This list keeps the link's order, so index 2 is Old; sorted, as on the date page, it would
    // be Price.
    first.FieldList()->setCurrentIndex(2);
    EXPECT_TRUE(first.OnKillActive());
    EXPECT_EQ(v.sourceKind[0], CPriceCalculation::sourceDatabase);
    EXPECT_EQ(v.sourceName[0], QStringLiteral("Old"));
    // The data store serves no fields.
    db.linkType = 1;
    // A new page is built because the link type has to be in place when it opens. Here the choice
    // is disabled, where the date page refuses it with a message.
    CPriceCalcPage2 store(&v, 0, label);
    EXPECT_FALSE(store.ChoiceButton(CPriceCalcPage2::choiceDatabase)->isEnabled());
}

// An element that takes its data from the variable cannot be its source.
TEST_F(PagesTest, InputPageRefusesACircularPath)
{
    MessageCapture messages;
    CPriceCalculation v;
    v.Name = QStringLiteral("Calc");
    // The variable and the element that shows it are both registered, which gives the page a path
    // to follow from the element back to Calc.
    label.nodes.AddVariable(&v, false);
    auto shape = std::make_unique<CTestShape>();
    shape->Name = QStringLiteral("Shown");
    shape->DataSource = CVariable::kindPriceCalculation - 8;
    shape->SourceName = v.Name;
    // Append takes ownership and returns the plain pointer; shape is empty after the move.
    CElement* element = label.elements.Append(std::move(shape));
    label.nodes.AddElement(element, true);

    // The page edits a copy, as the property sheets do. The copy is not the registered object, yet
    // the loop through Shown still has to be found.
    CPriceCalculation copy(v);
    CPriceCalcPage2 page(&copy, 1, label);
    ASSERT_TRUE(page.ChoiceButton(CPriceCalcPage2::choiceElement)->isEnabled());
    page.Choose(CPriceCalcPage2::choiceElement);
    EXPECT_EQ(page.ElementList()->currentText(), QStringLiteral("Shown"));
    // The element can be chosen; the loop is detected when the page is left.
    EXPECT_FALSE(page.OnKillActive());
    EXPECT_EQ(messages.ids(), QList<int>{63087});

    // The nodes go first, while the element and the local variable they were built from still
    // exist.
    label.nodes.RemoveAll();
    label.elements.DeleteElement(element);
}

TEST_F(PagesTest, RoundingPageKeepsTheStepWithinItsLimits)
{
    CPriceCalculation v;
    // Below the smallest step of 0.01 for a price, so the page opens with the limit, and leaving
    // it stores that.
    v.roundingStep = 0.005;
    {
        CPriceCalcPage3 page(&v);
        EXPECT_EQ(page.StepBox()->text(), QStringLiteral("0.01"));
        EXPECT_TRUE(page.RoundDownCheck()->isChecked());
        EXPECT_FALSE(page.CurrencyLabel()->isHidden());
        EXPECT_TRUE(page.PercentLabel()->isHidden());
        EXPECT_EQ(page.CurrencyLabel()->text(), QStringLiteral("$"));
        EXPECT_TRUE(page.OnKillActive());
        EXPECT_EQ(v.roundingStep, 0.01);
        page.RoundDownCheck()->setChecked(false);
        page.StepBox()->setText(QStringLiteral("0.05"));
        EXPECT_TRUE(page.OnKillActive());
        EXPECT_EQ(v.roundingStep, 0.05);
        // The box asks for rounding down, so unticking it is stored as roundUp.
        EXPECT_EQ(v.roundUp, 1);
    }
    // This type gives a percentage, so the percent label shows and the step is a whole number from
    // 1 to 100.
    v.type = CPriceCalculation::typePriceDiscount;
    v.roundingStep = 0;
    CPriceCalcPage3 page(&v);
    EXPECT_EQ(page.StepBox()->text(), QStringLiteral("1"));
    // Still unticked, because roundUp was stored by the page above.
    EXPECT_FALSE(page.RoundDownCheck()->isChecked());
    EXPECT_FALSE(page.PercentLabel()->isHidden());
    // Wrong input is corrected, not refused: 37.6 and 4.5 round to 38 and 5, 250 is cut to 100,
    // and text that is no number becomes 1.
    const char* cases[][2] = {{"37.6", "38"}, {"250", "100"}, {"abc", "1"}, {"4.5", "5"}};
    for (const auto& c : cases) {
        page.StepBox()->setText(QString::fromLatin1(c[0]));
        EXPECT_TRUE(page.OnKillActive());
        EXPECT_EQ(v.roundingStep, QString::fromLatin1(c[1]).toDouble()) << c[0];
    }
}

TEST_F(PagesTest, SheetsEditACopyAndWizardsStartAfresh)
{
    // Registers the editors that EditProperties and RunWizard open; the end of the test removes
    // them again.
    InstallScriptDialogs();
    CPriceCalculation v;
    v.Name = QStringLiteral("Calc");
    // Both fixed values are filled in, since an empty one would keep its page from being left.
    v.sourceData[0] = QStringLiteral("1");
    v.sourceData[1] = QStringLiteral("2");
    // Queued first, because EditProperties does not return before the dialog is closed.
    answerModal(true, [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Price Calculation Properties"));
        auto* tabs = dialog->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->count(), 3);
        auto* rounding = qobject_cast<CPriceCalcPage3*>(tabs->widget(2));
        ASSERT_NE(rounding, nullptr);
        tabs->setCurrentIndex(2);
        rounding->StepBox()->setText(QStringLiteral("0.10"));
    });
    EXPECT_TRUE(v.EditProperties(nullptr, label));
    // Accepting the sheet carries the edited step into the variable, and the untouched source data
    // comes through unchanged.
    EXPECT_EQ(v.roundingStep, 0.1);
    EXPECT_EQ(v.sourceData[1], QStringLiteral("2"));
    answerModal(false);
    EXPECT_FALSE(v.RunWizard(nullptr, label));
    // A cancelled wizard leaves the variable as it was, including the step set through the sheet.
    EXPECT_EQ(v.roundingStep, 0.1);

    CDateTime d;
    d.Name = QStringLiteral("Stamp");
    // A value other than the default, so that keeping it in the sheet and losing it in the wizard
    // can both be seen.
    d.offsetDays = 3;
    answerModal(true, [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Date/Time Stamp Properties"));
    });
    EXPECT_TRUE(d.EditProperties(nullptr, label));
    EXPECT_EQ(d.offsetDays, 3);
    answerModal(true, [](QWidget* dialog) {
        auto* wizard = qobject_cast<QWizard*>(dialog);
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->pageIds().size(), 2);
    });
    EXPECT_TRUE(d.RunWizard(nullptr, label));
    // The wizard worked on a fresh variable that kept only the name.
    EXPECT_EQ(d.offsetDays, 0);
    EXPECT_EQ(d.Name, QStringLiteral("Stamp"));
    // The editors are global and not among the hooks TearDown clears, so they are taken out here.
    variable_services::setDateTimeEditor(nullptr);
    variable_services::setPriceCalculationEditor(nullptr);
}
