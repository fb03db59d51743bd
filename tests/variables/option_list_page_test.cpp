/*
 * Drives the option list's pages, both singly and inside the property sheet and the wizard,
 * without a user. A page is built over a list, its controls are filled and its handlers called,
 * and the list takes the result when the page is validated or the wizard finishes. Small fake
 * links stand in for a database connection, and a scoped object answers whether links can connect
 * at all. Modal dialogs are handled by a timer that has to be set before the call that opens them.
 */
#include "support/message_capture.h"

#include "support/print_to.h"
#include "test_label.h"

#include "model/list_ctrl_ex.h"
#include "variables/option_list.h"
#include "variables/option_list_page.h"
#include "variables/variable_database.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QWizard>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Returns one column from top to bottom, so a single comparison checks both the contents and the
// order of the rows.
QStringList column(const CListCtrlEx* list, int c)
{
    QStringList out;
    for (int i = 0; i < list->GetItemCount(); ++i)
        out << list->GetItemText(i, c);
    return out;
}

// A link that is connected, for the form of a database list.
class ConnectedLink : public OptionListLink
{
public:
    bool IsConnected() const override { return true; }
    int LinkType() const override { return 0; }
    QStringList FieldNames() const override
    {
        // The order matters to the database page test, where the selection list falls back to
        // "Code" although "Name" comes first here.
        return {QStringLiteral("Name"), QStringLiteral("Code")};
    }
    std::unique_ptr<OptionListLink> Clone() const override
    {
        return std::make_unique<ConnectedLink>();
    }
};

// Whether links can connect at all, as the database layer answers, for the
// life of the object.
class ScopedEngine : public VariableDatabaseLink
{
public:
    // Installs itself in a global slot, and the destructor sets that slot to null instead of
    // restoring an earlier link. Two of these must therefore not overlap, and the object has to
    // outlive the pages that ask it.
    explicit ScopedEngine(bool can) : m_can(can) { variable_services::setDatabaseLink(this); }
    ~ScopedEngine() override { variable_services::setDatabaseLink(nullptr); }
    bool CanConnect() const override { return m_can; }

private:
    bool m_can;
};

// A link whose connection wizard connects or not, as told.
class WizardLink : public OptionListLink
{
public:
    // Set by the test before Next is pressed: it decides whether the connection wizard succeeds.
    // The run counter then shows whether the wizard was started at all.
    bool answer = false;
    bool connected = false;
    int runs = 0;
    bool IsConnected() const override { return connected; }
    bool RunConnectionWizard(QWidget*) override
    {
        ++runs;
        connected = answer;
        return answer;
    }
};

// Must be called before the modal call, which blocks until the dialog closes. The timer with zero
// delay fires inside the dialog's own event loop, where activeModalWidget finds it. A failed
// ASSERT in inspect leaves only inspect, so the dialog is still closed and the test does not hang.
void answerModal(bool accept, std::function<void(QDialog*)> inspect)
{
    QTimer::singleShot(0, [accept, inspect] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        inspect(dialog);
        accept ? dialog->accept() : dialog->reject();
    });
}

} // namespace

TEST(OptionPages, EntriesAddedOnceAndEnterAdds)
{
    MessageCapture messages;
    COptionList v;
    COptionEntryPage page(&v, false);
    EXPECT_FALSE(page.AddButton()->isEnabled());
    EXPECT_FALSE(page.SortButton()->isEnabled());
    // An empty list is refused and the page stays.
    EXPECT_FALSE(page.validatePage());
    // The empty list is reported under this message id, and the wizard test further down expects
    // the same id when Back is refused.
    EXPECT_EQ(messages.ids(), QList<int>{63094});

    page.OptionBox()->setPlainText(QStringLiteral("Apple"));
    ASSERT_TRUE(page.AddButton()->isEnabled());
    page.OnAdd();
    EXPECT_EQ(column(page.List(), 0), QStringList{QStringLiteral("Apple")});
    // Differs from "Apple" only in letter case, which counts as the same entry, so Add is
    // withdrawn.
    page.OptionBox()->setPlainText(QStringLiteral("apple"));
    EXPECT_FALSE(page.AddButton()->isEnabled());
    // Enter in the box adds what was typed.
    page.OptionBox()->setPlainText(QStringLiteral("Pear\n"));
    EXPECT_EQ(column(page.List(), 0),
              (QStringList{QStringLiteral("Apple"), QStringLiteral("Pear")}));
    EXPECT_EQ(page.OptionBox()->toPlainText(), QStringLiteral("Pear"));
    EXPECT_TRUE(page.SortButton()->isEnabled());
    page.PromptBox()->setText(QStringLiteral("Fruit?"));
    ASSERT_TRUE(page.validatePage());
    EXPECT_EQ(v.Options, (QStringList{QStringLiteral("Apple"), QStringLiteral("Pear")}));
    // A page without a data box gives each entry its own text as data, so both lists come out
    // equal.
    EXPECT_EQ(v.Data, v.Options);
    EXPECT_EQ(v.Prompt, QStringLiteral("Fruit?"));
}

TEST(OptionPages, SortAndMovesCarryTheData)
{
    COptionList v;
    v.Options = {QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a"),
                 QStringLiteral("A")};
    v.Data = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    v.SeparateData = 1;
    COptionEntryPage page(&v, true);
    CListCtrlEx* list = page.List();
    // Sorting goes by character code, with capitals before small letters: A, B, a, b. The data
    // moves with its entry, so 1, 2, 3, 4 becomes 4, 2, 3, 1.
    page.OnSort();
    EXPECT_EQ(column(list, 0), (QStringList{QStringLiteral("A"), QStringLiteral("B"),
                                            QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(column(list, 1), (QStringList{QStringLiteral("4"), QStringLiteral("2"),
                                            QStringLiteral("3"), QStringLiteral("1")}));
    // Moves keep the selection and do nothing at the ends.
    list->SelectItem(0);
    EXPECT_EQ(page.DataBox()->text(), QStringLiteral("4"));
    // The selected entry is already at the top, so neither this move nor the next changes
    // anything.
    page.OnMove(1); // up
    page.OnMove(0); // to top
    EXPECT_EQ(column(list, 0).first(), QStringLiteral("A"));
    // A changes places with B, which turns the data from 4, 2, 3, 1 into 2, 4, 3, 1. The selection
    // goes along to row 1, so that repeated moves act on the same entry.
    page.OnMove(2); // down
    EXPECT_EQ(list->GetSelectedItem(), 1);
    EXPECT_EQ(column(list, 1), (QStringList{QStringLiteral("2"), QStringLiteral("4"),
                                            QStringLiteral("3"), QStringLiteral("1")}));
    page.OnMove(3); // to bottom
    EXPECT_EQ(list->GetSelectedItem(), 3);
    EXPECT_EQ(column(list, 0), (QStringList{QStringLiteral("B"), QStringLiteral("a"),
                                            QStringLiteral("b"), QStringLiteral("A")}));
    // The entry is already last, so moving it down leaves both row and selection as they are.
    page.OnMove(2);
    EXPECT_EQ(list->GetSelectedItem(), 3);
    // The data box changes the selected entry's data through Update.
    page.DataBox()->setText(QStringLiteral("40"));
    ASSERT_TRUE(page.UpdateButton()->isEnabled());
    page.OnUpdate();
    // The page works on the rows of its own list, and the variable receives them only here. The 40
    // belongs to A, which the moves have carried to the end.
    ASSERT_TRUE(page.validatePage());
    EXPECT_EQ(v.Options, (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b"),
                                      QStringLiteral("A")}));
    EXPECT_EQ(v.Data, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1"),
                                   QStringLiteral("40")}));
}

// The sheet shows the one page of the list's form.
TEST(OptionPages, SheetOpensThePageOfTheListsForm)
{
    TestLabel label;
    // Registers the editor that EditProperties and RunWizard go through. It is global, so the end
    // of the test sets it back to null for the tests that follow.
    InstallOptionListPages();
    struct Case
    {
        const char* what;
        int separate;
        bool database;
        const char* page;
    };
    // The form follows from two things: a connected link selects the database page, otherwise
    // SeparateData decides whether the entry page has a data column. The number after the slash
    // tells whether that page has a data box.
    const Case cases[] = {{"plain", 0, false, "COptionEntryPage/0"},
                          {"with data", 1, false, "COptionEntryPage/1"},
                          {"database", 0, true, "COptionPage5"}};
    for (const Case& c : cases) {
        COptionList v;
        v.Name = QStringLiteral("Size");
        v.Options = {QStringLiteral("Small")};
        v.Data = {QStringLiteral("S")};
        v.SeparateData = c.separate;
        if (c.database)
            v.Link = std::make_unique<ConnectedLink>();
        QString shown;
        // The dialog is rejected after the look at its page, so EditProperties must return false.
        // The reference to shown stays valid because EditProperties returns only after the dialog
        // has closed.
        answerModal(false, [&shown](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Option List Properties"));
            auto* tabs = dialog->findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            ASSERT_EQ(tabs->count(), 1);
            if (auto* entries = qobject_cast<COptionEntryPage*>(tabs->widget(0)))
                shown = QStringLiteral("COptionEntryPage/%1").arg(entries->DataBox() ? 1 : 0);
            else if (qobject_cast<COptionPage5*>(tabs->widget(0)))
                shown = QStringLiteral("COptionPage5");
        });
        EXPECT_FALSE(v.EditProperties(nullptr, label));
        EXPECT_EQ(shown, QString::fromLatin1(c.page)) << c.what;
    }

    // The wizard: typed entries, printed as they are.
    COptionList v;
    v.Name = QStringLiteral("Size");
    // Walks from the start page to the entry page, adds one entry with Enter and goes on to the
    // type page. A nextId of -1 is how QWizard marks the last page, so the wizard can end there
    // and be accepted.
    answerModal(true, [](QDialog* dialog) {
        auto* wizard = qobject_cast<QWizard*>(dialog);
        ASSERT_NE(wizard, nullptr);
        EXPECT_TRUE(wizard->windowTitle().isEmpty());
        wizard->next();
        auto* entries = qobject_cast<COptionEntryPage*>(wizard->currentPage());
        ASSERT_NE(entries, nullptr);
        entries->OptionBox()->setPlainText(QStringLiteral("Small\n"));
        wizard->next();
        ASSERT_TRUE(qobject_cast<COptionPage3*>(wizard->currentPage()));
        EXPECT_EQ(wizard->currentPage()->nextId(), -1);
    });
    EXPECT_TRUE(v.RunWizard(nullptr, label));
    EXPECT_EQ(v.Options, QStringList{QStringLiteral("Small")});
    EXPECT_EQ(v.SeparateData, 0);
    EXPECT_EQ(v.Name, QStringLiteral("Size"));
    variable_services::setOptionListEditor(nullptr);
}

namespace {

// The wizard buttons that can be pressed now, in their order, with the rule
// that Back keeps its place and Next and Finish share one.
QString offered(QWizard& wizard)
{
    QStringList out;
    const std::pair<QWizard::WizardButton, const char*> buttons[] = {
        {QWizard::BackButton, "Back"},
        {QWizard::NextButton, "Next"},
        {QWizard::FinishButton, "Finish"},
        {QWizard::CancelButton, "Cancel"}};
    for (const auto& [which, name] : buttons) {
        QAbstractButton* b = wizard.button(which);
        if (b->isVisible() && b->isEnabled())
            out << QString::fromLatin1(name);
    }
    if (!wizard.button(QWizard::BackButton)->isVisible())
        out << QStringLiteral("(no Back)");
    if (wizard.button(QWizard::NextButton)->isVisible() ==
        wizard.button(QWizard::FinishButton)->isVisible())
        out << QStringLiteral("(Next and Finish)");
    return out.join(QLatin1Char(' '));
}

// Needs the entry page to be current. The newline adds the entry at once, so Next has something to
// validate.
void typeEntry(QWizard& wizard)
{
    qobject_cast<COptionEntryPage*>(wizard.currentPage())
        ->OptionBox()
        ->setPlainText(QStringLiteral("Small\n"));
}

} // namespace

// Each page shows the buttons it offers and gives the focus to its first
// control when it becomes active.
TEST(OptionPages, WizardButtonsAndFocusPerPage)
{
    // Keeps the database choice available, which the last case needs in order to tick its radio
    // button.
    const ScopedEngine engine(true);
    struct Case
    {
        const char* what;
        bool database;
        // Brings a freshly opened wizard to the state to be checked. The remaining fields are the
        // page it must be on, the buttons offered there and the control that must have the focus.
        std::function<void(QWizard&)> go;
        int page;
        const char* buttons;
        std::function<QWidget*(QWizardPage*)> focus;
    };
    // These helpers cast without a check. That holds because they are called only after the ASSERT
    // on the page id below.
    const auto radio1 = [](QWizardPage* p) -> QWidget* {
        return static_cast<COptionPage1*>(p)->TypedRadio();
    };
    const auto option2 = [](QWizardPage* p) -> QWidget* {
        return static_cast<COptionEntryPage*>(p)->OptionBox();
    };
    const auto normal3 = [](QWizardPage* p) -> QWidget* {
        return static_cast<COptionPage3*>(p)->NormalRadio();
    };
    const auto separate3 = [](QWizardPage* p) -> QWidget* {
        return static_cast<COptionPage3*>(p)->SeparateRadio();
    };
    const auto option4 = [](QWizardPage* p) -> QWidget* {
        return static_cast<COptionEntryPage*>(p)->OptionLine();
    };
    const auto selection5 = [](QWizardPage* p) -> QWidget* {
        return static_cast<COptionPage5*>(p)->SelectionList();
    };
    // Leaves the wizard on the type page with one entry, which the steps to the data page build
    // on.
    const auto toPage3 = [](QWizard& w) {
        w.next();
        typeEntry(w);
        w.next();
    };
    const auto toPage4 = [toPage3](QWizard& w) {
        toPage3(w);
        static_cast<COptionPage3*>(w.currentPage())->SeparateRadio()->click();
        w.next();
    };
    // Back is greyed on the start, entry and database pages. On the type page the ticked choice
    // decides between Finish and Next, since separate data needs one more page. Clicking a radio
    // button from code does not move the focus, so it stays on the normal choice, whereas coming
    // back from the data page puts it on the separate one.
    const Case cases[] = {
        {"opened", false, [](QWizard&) {}, optionPageStart, "Next Cancel", radio1},
        {"typed list", false, [](QWizard& w) { w.next(); }, optionPageEntries, "Next Cancel",
         option2},
        {"normal", false, toPage3, optionPageType, "Back Finish Cancel", normal3},
        {"separate ticked", false,
         [toPage3](QWizard& w) {
             toPage3(w);
             static_cast<COptionPage3*>(w.currentPage())->SeparateRadio()->click();
             static_cast<COptionPage3*>(w.currentPage())->NormalRadio()->click();
             static_cast<COptionPage3*>(w.currentPage())->SeparateRadio()->click();
         },
         optionPageType, "Back Next Cancel", normal3},
        {"with data", false, toPage4, optionPageData, "Back Finish Cancel", option4},
        {"back from data", false,
         [toPage4](QWizard& w) {
             toPage4(w);
             w.back();
         },
         optionPageType, "Back Next Cancel", separate3},
        {"back from type", false,
         [toPage3](QWizard& w) {
             toPage3(w);
             w.back();
         },
         optionPageEntries, "Next Cancel", option2},
        {"database", true,
         [](QWizard& w) {
             static_cast<COptionPage1*>(w.currentPage())->DatabaseRadio()->click();
             w.next();
         },
         optionPageDatabase, "Finish Cancel", selection5},
    };
    for (const Case& c : cases) {
        COptionList v;
        if (c.database)
            v.Link = std::make_unique<ConnectedLink>();
        COptionWizard wizard(&v);
        // Shown before the steps run, because both button visibility and focus depend on a visible
        // window.
        wizard.show();
        c.go(wizard);
        // An ASSERT and not an EXPECT, since the focus helper would cast a wrong page to the wrong
        // type.
        ASSERT_EQ(wizard.currentId(), c.page) << c.what;
        EXPECT_EQ(offered(wizard), QString::fromLatin1(c.buttons)) << c.what;
        EXPECT_EQ(wizard.focusWidget(), c.focus(wizard.currentPage())) << c.what;
    }
}

// The database choice needs links that can connect; then Next runs the
// list's own connection wizard and moves on only with a connection.
TEST(OptionPages, DatabaseChoiceOnlyWhenLinksCanConnect)
{
    for (bool can : {false, true}) {
        const ScopedEngine engine(can);
        COptionList v;
        auto owned = std::make_unique<WizardLink>();
        // The list takes over the link, and this pointer is kept to steer it and read its counter.
        // It stays valid while v holds the link.
        WizardLink* link = owned.get();
        v.Link = std::move(owned);
        COptionWizard wizard(&v);
        wizard.show();
        auto* first = static_cast<COptionPage1*>(wizard.currentPage());
        EXPECT_EQ(first->DatabaseRadio()->isEnabled(), can);
        // Without an engine the button is disabled and click() does nothing, so the typed list
        // remains the choice. Next then leads to the entry page and no connection wizard is run.
        first->DatabaseRadio()->click();
        wizard.next();
        if (!can) {
            EXPECT_EQ(wizard.currentId(), optionPageEntries);
            EXPECT_EQ(link->runs, 0);
            continue;
        }
        // The first run is answered with false, so the start page stays. After the answer changes,
        // pressing Next runs the wizard a second time and moves on.
        EXPECT_EQ(wizard.currentId(), optionPageStart);
        EXPECT_EQ(link->runs, 1);
        link->answer = true;
        wizard.next();
        EXPECT_EQ(wizard.currentId(), optionPageDatabase);
        EXPECT_EQ(link->runs, 2);
    }
}

// Focus in an entry box withdraws Remove; in the prompt box every entry
// action. Add on the multi-line page hands the box back, text selected.
TEST(OptionPages, FocusRulesOfTheEntryPages)
{
    // Sends the event directly to the widget, because the page is not shown in this loop and could
    // not receive real focus.
    const auto focusIn = [](QWidget* w) {
        QFocusEvent event(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(w, &event);
    };
    for (const bool withData : {false, true}) {
        COptionList v;
        v.Options = {QStringLiteral("Small"), QStringLiteral("Large")};
        v.Data = v.Options;
        COptionEntryPage page(&v, withData);
        // The entry box is a single line on the page with data and a multi-line box on the other
        // one. The cast gives both arms of the choice a common type.
        QWidget* option = withData ? static_cast<QWidget*>(page.OptionLine()) : page.OptionBox();
        page.List()->SelectItem(0);
        ASSERT_TRUE(page.RemoveButton()->isEnabled());
        focusIn(option);
        EXPECT_FALSE(page.RemoveButton()->isEnabled()) << withData;
        if (withData) {
            // Picking a row makes Remove available again, so the next check shows that the data
            // box withdraws it by itself.
            page.List()->SelectItem(1);
            ASSERT_TRUE(page.RemoveButton()->isEnabled());
            focusIn(page.DataBox());
            EXPECT_FALSE(page.RemoveButton()->isEnabled());
        }
        // "Medium" is neither entry's text, so with a row selected it can be added as new or used
        // to rename that row. All three buttons must then go when the prompt box gets the focus.
        page.List()->SelectItem(1);
        if (withData)
            page.OptionLine()->setText(QStringLiteral("Medium"));
        else
            page.OptionBox()->setPlainText(QStringLiteral("Medium"));
        ASSERT_TRUE(page.AddButton()->isEnabled());
        ASSERT_TRUE(page.UpdateButton()->isEnabled());
        focusIn(page.PromptBox());
        EXPECT_FALSE(page.AddButton()->isEnabled()) << withData;
        EXPECT_FALSE(page.UpdateButton()->isEnabled()) << withData;
        EXPECT_FALSE(page.RemoveButton()->isEnabled()) << withData;
    }

    COptionList v;
    COptionEntryPage page(&v, false);
    page.show();
    // Starts the focus away from the entry box, so finding it there afterwards is the work of
    // OnAdd.
    page.PromptBox()->setFocus();
    page.OptionBox()->setPlainText(QStringLiteral("Apple"));
    page.OnAdd();
    EXPECT_EQ(page.focusWidget(), page.OptionBox());
    EXPECT_EQ(page.OptionBox()->textCursor().selectedText(), QStringLiteral("Apple"));
}

// Back from the data page keeps what was typed there (with no entries the
// page stays), an entry page reached by Back shows the entries as they are,
// and a list finished as printed prints its entries.
TEST(OptionPages, BackLeavesTheDataPageAsNextDoes)
{
    MessageCapture messages;
    COptionList v;
    COptionWizard wizard(&v);
    wizard.show();
    QAbstractButton* back = wizard.button(QWizard::BackButton);
    // Must be called on the type page. It ticks separate data first, as Next leads to the data
    // page only with that choice.
    const auto toDataPage = [&wizard] {
        static_cast<COptionPage3*>(wizard.currentPage())->SeparateRadio()->click();
        wizard.next();
        return static_cast<COptionEntryPage*>(wizard.currentPage());
    };
    wizard.next();
    typeEntry(wizard);
    wizard.next();
    COptionEntryPage* data = toDataPage();
    // Gives the existing entry the data "S" through Update and then adds "Large" with "L", so both
    // kinds of change have to survive Back.
    data->List()->SelectItem(0);
    data->DataBox()->setText(QStringLiteral("S"));
    data->OnUpdate();
    data->OptionLine()->setText(QStringLiteral("Large"));
    data->DataBox()->setText(QStringLiteral("L"));
    data->OnAdd();
    back->click();
    ASSERT_EQ(wizard.currentId(), optionPageType);
    // Separate data is still ticked, so Next returns to the same data page. The wizard owns its
    // pages, which is why the pointer can be used again.
    wizard.next();
    EXPECT_EQ(column(data->List(), 0), (QStringList{"Small", "Large"}));
    EXPECT_EQ(column(data->List(), 1), (QStringList{"S", "L"}));

    // Two steps lead from the data page over the type page to the entry page. "Large" was typed on
    // the data page only, so seeing it here shows that the entry page is filled anew when reached
    // by Back.
    back->click();
    back->click();
    ASSERT_EQ(wizard.currentId(), optionPageEntries);
    const auto* entries = static_cast<COptionEntryPage*>(wizard.currentPage());
    EXPECT_EQ(column(entries->List(), 0), (QStringList{"Small", "Large"}));

    wizard.next();
    data = toDataPage();
    for (int i = 0; i < 2; ++i) {
        // Row 0 both times, because the second entry moves up once the first is gone.
        data->List()->SelectItem(0);
        data->OnRemove();
    }
    // Leaving by Back is validated like Next, so the empty list is reported and the data page
    // stays.
    back->click();
    EXPECT_EQ(wizard.currentId(), optionPageData);
    EXPECT_EQ(messages.ids(), QList<int>{63094});

    data->OptionLine()->setText(QStringLiteral("Medium"));
    data->DataBox()->setText(QStringLiteral("M"));
    data->OnAdd();
    back->click();
    // Choosing the normal form drops the separate data: the entry was given "M", but Finish stores
    // "Medium" as its data too.
    static_cast<COptionPage3*>(wizard.currentPage())->NormalRadio()->click();
    wizard.button(QWizard::FinishButton)->click();
    EXPECT_EQ(wizard.result(), int(QDialog::Accepted));
    EXPECT_EQ(v.Options, QStringList{"Medium"});
    EXPECT_EQ(v.Data, QStringList{"Medium"});
    EXPECT_EQ(v.SeparateData, 0);
}

// The database page's field lists select the stored field without regard to
// letter case, else their first field; the data list only with the box ticked.
TEST(OptionPages, DatabasePageSelectsTheStoredFieldsElseTheFirst)
{
    struct Case
    {
        const char* selection;
        const char* data;
        int separate;
        const char* shownSelection;
        const char* shownData; // empty: no selection, unavailable
        const char* storedData;
    };
    // Stored names match in any letter case: "name" finds "Name" and "CODE" finds "Code". "Gone"
    // matches nothing and falls back to the first field of the list, "Code". In the last row the
    // box is not ticked, so the data list shows nothing, yet the data field is still stored, equal
    // to the selection field.
    const Case cases[] = {
        {"name", "CODE", 1, "Name", "Code", "Code"},
        {"Gone", "Gone", 1, "Code", "Code", "Code"},
        {"", "", 0, "Code", "", "Code"},
    };
    for (const Case& c : cases) {
        COptionList v;
        v.Link = std::make_unique<ConnectedLink>();
        v.SelectionField = QString::fromLatin1(c.selection);
        v.DataField = QString::fromLatin1(c.data);
        v.SeparateData = c.separate;
        COptionPage5 page(&v);
        // The key list shows "Name" in every case, whatever fields are stored for selection and
        // data.
        EXPECT_EQ(page.KeyList()->currentText(), QStringLiteral("Name")) << c.selection;
        EXPECT_EQ(page.SelectionList()->currentText(), QString::fromLatin1(c.shownSelection))
            << c.selection;
        EXPECT_EQ(page.DataList()->currentText(), QString::fromLatin1(c.shownData)) << c.selection;
        EXPECT_EQ(page.DataList()->isEnabled(), c.separate != 0) << c.selection;
        // Copies the shown fields into the variable, so a field name that no longer exists is
        // replaced by the one the page displays.
        ASSERT_TRUE(page.validatePage());
        EXPECT_EQ(v.SelectionField, QString::fromLatin1(c.shownSelection)) << c.selection;
        EXPECT_EQ(v.DataField, QString::fromLatin1(c.storedData)) << c.selection;
    }
}

// New data makes Update available, but never for a rename of the selected
// entry to nothing or to another entry's text.
TEST(OptionPages, NewDataUpdatesOnlyToAnOptionTextOfItsOwn)
{
    // The entry being changed is "Small", so "small" clashes only with itself and is allowed.
    // "large" equals the other entry when letter case is ignored, and an empty text is no entry at
    // all, so both are refused although the data is new.
    const struct
    {
        const char* option;
        bool update;
    } cases[] = {{"Small", true}, {"small", true}, {"Medium", true}, {"large", false}, {"", false}};
    for (const auto& c : cases) {
        COptionList v;
        v.Options = {QStringLiteral("Small"), QStringLiteral("Large")};
        v.Data = {QStringLiteral("S"), QStringLiteral("L")};
        v.SeparateData = 1;
        COptionEntryPage page(&v, true);
        page.List()->SelectItem(0);
        page.OptionLine()->setText(QString::fromLatin1(c.option));
        // Differs from the stored "S", so the data alone is reason enough to offer Update, even in
        // the first case, where the option text is unchanged.
        page.DataBox()->setText(QStringLiteral("X"));
        EXPECT_EQ(page.UpdateButton()->isEnabled(), c.update) << c.option;
    }
}
