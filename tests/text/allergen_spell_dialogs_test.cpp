// The allergen dialog and page, and the unknown-word dialog over hunspell.
#include "text/allergen_list.h"
#include "text/allergen_pref_pg.h"
#include "text/manage_allergen_dlg.h"
#include "text/misspell_dlg.h"
#include "text/spell_check.h"

#include "model/spell_preferences.h"
#include "support/message_capture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Rows come back in display order, so comparisons against this list also check how the box sorts
// its entries.
QStringList rows(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Qt promises no particular order for selectedItems(), so the tests compare this result only when
// at most one row is selected.
QStringList selected(const QListWidget* list)
{
    QStringList out;
    for (const QListWidgetItem* item : list->selectedItems())
        out << item->text();
    return out;
}

} // namespace

// All the steps share one dialog and one list, so each expectation depends on the rows left by the
// steps before it. A step inserted in the middle shifts the row numbers used further down.
TEST(ManageAllergenDlg, EditsTheListAtOnce)
{
    CAllergenList list;
    list.AddAllergen(QStringLiteral("milk"));
    list.AddAllergen(QStringLiteral("wheat*"));
    list.AddException(QStringLiteral("buckwheat"));
    ManageAllergenDlg dlg(nullptr, &list);
    // The entries were added in lower case and come back in upper case, so later comparisons use
    // capitals.
    EXPECT_EQ(rows(dlg.AllergenListBox()), (QStringList{"MILK", "WHEAT*"}));
    EXPECT_EQ(rows(dlg.ExceptionListBox()), QStringList{"BUCKWHEAT"});
    EXPECT_FALSE(dlg.RemoveAllergenButton()->isEnabled());
    EXPECT_FALSE(dlg.RemoveExceptionButton()->isEnabled());

    dlg.show();
    // A widget takes keyboard focus only in the active window, so the dialog is shown and
    // activated before setFocus().
    QApplication::setActiveWindow(&dlg);
    dlg.AllergenEdit()->setFocus();

    // Typing an entry in another case selects it and makes Add unavailable.
    QTest::keyClicks(dlg.AllergenEdit(), QStringLiteral("Milk"));
    EXPECT_EQ(selected(dlg.AllergenListBox()), QStringList{"MILK"});
    EXPECT_FALSE(dlg.AddAllergenButton()->isEnabled());
    EXPECT_TRUE(dlg.RemoveAllergenButton()->isEnabled());
    // The extra letter makes the text "Milks", which matches no row. The selection is dropped and
    // the two buttons swap state.
    QTest::keyClicks(dlg.AllergenEdit(), QStringLiteral("s"));
    EXPECT_TRUE(selected(dlg.AllergenListBox()).isEmpty());
    EXPECT_TRUE(dlg.AddAllergenButton()->isEnabled());
    EXPECT_FALSE(dlg.RemoveAllergenButton()->isEnabled());

    dlg.AddAllergenButton()->click();
    // The list and the box keep different orders: the new entry comes first in Entries(), while
    // the box shows it alphabetically between MILK and WHEAT*.
    EXPECT_EQ(list.Entries().first(), QStringLiteral("MILKS"));
    EXPECT_EQ(rows(dlg.AllergenListBox()), (QStringList{"MILK", "MILKS", "WHEAT*"}));
    EXPECT_EQ(selected(dlg.AllergenListBox()), QStringList{"MILKS"});
    EXPECT_TRUE(dlg.AllergenEdit()->text().isEmpty());

    // An exception may not end with '*'.
    QTest::keyClicks(dlg.ExceptionEdit(), QStringLiteral("nut*"));
    EXPECT_EQ(dlg.MessageText()->text(), QStringLiteral("An exception cannot end with '*'"));
    EXPECT_FALSE(dlg.AddExceptionButton()->isEnabled());
    // A disabled button ignores clicks, so the handler is called directly. This shows that it
    // refuses the entry itself and does not rely on the button state.
    dlg.OnAddException();
    EXPECT_FALSE(list.IsException(QStringLiteral("NUT*")));
    // Backspace leaves "nut", which is allowed, so the message clears and Add works again with no
    // further action.
    QTest::keyClick(dlg.ExceptionEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(dlg.MessageText()->text().isEmpty());
    EXPECT_TRUE(dlg.AddExceptionButton()->isEnabled());
    dlg.AddExceptionButton()->click();
    EXPECT_TRUE(list.IsException(QStringLiteral("NUT")));
    // An exception that is an allergen is refused and nothing changes.
    dlg.ExceptionEdit()->setText(QStringLiteral("milk"));
    // "milk" matches the entry MILK despite its case, so the exception rows stay BUCKWHEAT and
    // NUT.
    dlg.AddExceptionButton()->click();
    EXPECT_EQ(rows(dlg.ExceptionListBox()), (QStringList{"BUCKWHEAT", "NUT"}));

    // Removing several rows at once.
    dlg.AllergenListBox()->clearSelection();
    // Rows 0 and 2 are MILK and WHEAT*. MILKS between them must survive, which would fail if
    // removing the first row shifted the index of the second.
    dlg.AllergenListBox()->item(0)->setSelected(true);
    dlg.AllergenListBox()->item(2)->setSelected(true);
    // Selecting rows by hand does not copy their text into the edit.
    EXPECT_TRUE(dlg.AllergenEdit()->text().isEmpty());
    dlg.RemoveAllergenButton()->click();
    EXPECT_EQ(list.Entries(), QStringList{"MILKS"});
    EXPECT_EQ(rows(dlg.AllergenListBox()), QStringList{"MILKS"});
    // Row 0 is BUCKWHEAT, so only NUT is left in the list.
    dlg.ExceptionListBox()->item(0)->setSelected(true);
    dlg.RemoveExceptionButton()->click();
    EXPECT_EQ(list.Exceptions(), std::set<QString>{"NUT"});
}

TEST(ManageAllergenDlg, ThePageShowsTheFileAndOpensTheDialog)
{
    CAllergenPrefPg page;
    EXPECT_EQ(page.PathEdit()->text(), CAllergenList::GetDefinitionFilePath());
    EXPECT_TRUE(page.PathEdit()->text().endsWith(QStringLiteral("/Allergens.def")));
    EXPECT_TRUE(page.PathEdit()->isReadOnly());
    bool opened = false;
    // The click below does not return until the modal dialog closes, so the closing action is
    // queued first and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        if (auto* dlg = qobject_cast<ManageAllergenDlg*>(QApplication::activeModalWidget())) {
            opened = true;
            // Rejecting the dialog ends its loop and lets click() return; without it the test
            // would hang.
            dlg->reject();
        }
    });
    page.ManageButton()->click();
    EXPECT_TRUE(opened);
}

// --- Spelling through the dialog ------------------------------------------------------

namespace {

class Misspell : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The preferences are global. Resetting them keeps the dictionary path set by one test
        // from reaching the next.
        theSpellPreferences = SpellCheckPreferences();
        CMisspellDlg::Install();
        // The user dictionary lies in the temporary directory, so words added by a test vanish
        // with the fixture.
        userDictionary = dir.filePath(QStringLiteral("Tavelle.dic"));
    }
    // The unknown-word handler is shared by all CSpellCheck objects, so it is cleared here and
    // does not stay installed for tests outside this fixture.
    void TearDown() override { CSpellCheck::SetUnknownWordDialog({}); }

    // Checks text, acting on each unknown word the dialog shows.
    int check(CSpellCheck& host, const QString& text, QString& out,
              std::function<void(CMisspellDlg&)> act)
    {
        // A step still waiting when the check ends goes with the context.
        QObject context;
        // The step captures itself by reference in order to queue itself again. That is valid
        // because CheckText() runs, with its nested event loop, while this function's locals are
        // alive.
        std::function<void()> step = [&] {
            auto* dlg = qobject_cast<CMisspellDlg*>(QApplication::activeModalWidget());
            // With no dialog open there is nothing to act on, and the chain of steps ends here.
            if (!dlg)
                return;
            // The two fields are recorded before act runs, because a button click may move the
            // dialog on to the next word.
            shown << dlg->NotFoundEdit()->text() + "->" + dlg->ChangeToEdit()->text();
            act(*dlg);
            // A dialog still visible after the action is showing another word, so one more step is
            // queued. Once it has closed, none is.
            if (dlg->isVisible())
                QTimer::singleShot(0, &context, step);
        };
        // This must be queued before CheckText(), which blocks while the dialog is open.
        QTimer::singleShot(0, &context, step);
        return host.CheckText(text, out);
    }

    QTemporaryDir dir;
    QString userDictionary;
    QStringList shown;
};

} // namespace

TEST_F(Misspell, ChangesIgnoresAndCancels)
{
    CSpellCheck host({}, userDictionary);
    ASSERT_TRUE(host.Create());

    QString out;
    // Text with no unknown word returns 0 rather than IDOK. No step is queued here, so a dialog
    // would be left waiting.
    EXPECT_EQ(host.CheckText(QStringLiteral("The cat"), out), 0);

    EXPECT_EQ(check(host, QStringLiteral("I recieve it"), out,
                    [](CMisspellDlg& d) { d.Button(1241)->click(); }),
              platform::IDOK);
    EXPECT_EQ(out, QStringLiteral("I receive it"));
    EXPECT_EQ(shown, QStringList{"recieve->receive"});

    shown.clear();
    // Both occurrences change although the dialog appears once: button 1242 settles the second
    // "recieve" without asking.
    EXPECT_EQ(check(host, QStringLiteral("recieve and recieve"), out,
                    [](CMisspellDlg& d) { d.Button(1242)->click(); }),
              platform::IDOK);
    EXPECT_EQ(out, QStringLiteral("receive and receive"));
    EXPECT_EQ(shown.size(), 1);

    // A suggestion chosen from the list goes into Change To.
    shown.clear();
    // "teh" is ignored and stays, then "dgo" becomes "dog", so the result is "teh dog" after two
    // words shown.
    EXPECT_EQ(check(host, QStringLiteral("teh dgo"), out,
                    [](CMisspellDlg& d) {
                        QListWidget* list = d.SuggestionList();
                        if (d.NotFoundEdit()->text() == QLatin1String("dgo")) {
                            const auto dog = list->findItems("dog", Qt::MatchExactly);
                            ASSERT_FALSE(dog.isEmpty());
                            list->setCurrentItem(dog.first());
                            d.Button(1241)->click();
                        } else {
                            d.Button(1239)->click(); // Ignore
                        }
                    }),
              platform::IDOK);
    EXPECT_EQ(out, QStringLiteral("teh dog"));
    EXPECT_EQ(shown.size(), 2);

    // "recieve" is now changed wherever it stands.
    out = QStringLiteral("untouched");
    EXPECT_EQ(check(host, QStringLiteral("I beleive it"), out,
                    [](CMisspellDlg& d) { d.Button(2)->click(); }),
              platform::IDCANCEL);
    // The marker text set beforehand survives, so a cancelled check writes nothing to the output.
    EXPECT_EQ(out, QStringLiteral("untouched"));
}

TEST_F(Misspell, AddToDictionaryKeepsTheWord)
{
    {
        // The inner scope destroys this checker before the second one opens, so the second can
        // know the word only through the dictionary file.
        CSpellCheck host({}, userDictionary);
        ASSERT_TRUE(host.Create());
        QString out;
        EXPECT_EQ(check(host, QStringLiteral("Brennock labels"), out,
                        [](CMisspellDlg& d) { d.Button(1243)->click(); }),
                  platform::IDOK);
        EXPECT_EQ(out, QStringLiteral("Brennock labels"));
        shown.clear();
        // The same checker accepts the word at once: 0 means that no dialog was needed.
        EXPECT_EQ(host.CheckText(QStringLiteral("Brennock"), out), 0);
    }
    CSpellCheck again({}, userDictionary);
    ASSERT_TRUE(again.Create());
    QString out;
    EXPECT_EQ(again.CheckText(QStringLiteral("Brennock"), out), 0);
}

TEST_F(Misspell, AMissingDictionaryIsReported)
{
    MessageCapture messages;
    const QString missing = dir.filePath(QStringLiteral("AMERICAN.VTD"));
    theSpellPreferences.Dictionary = missing;
    CSpellCheck host({}, userDictionary);
    // Create() succeeds even though the dictionary cannot be opened; the failure shows up as a
    // message, and later as a failed check.
    EXPECT_TRUE(host.Create());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, "Unable to open dictionary " + missing);
    // The check then ends with the control's error.
    QString out;
    // The same text returns 0 when the dictionary loads, so the cancel here comes from the missing
    // file and not from a word.
    EXPECT_EQ(host.CheckText(QStringLiteral("The cat"), out), platform::IDCANCEL);
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_EQ(messages.messages[1].text, QStringLiteral("Spell checking error 1"));
}
