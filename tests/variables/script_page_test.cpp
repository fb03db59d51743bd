/*
 * Drives the script page, the wizard and property sheet around it, and the Combination dialog
 * through their own widgets. Saved scripts go into theScriptStore under their names, and variables
 * come from theElementList. Both are shared by all tests, so the fixture empties them.
 * MessageCapture records the messages shown and supplies the answer to a question, so a test can
 * check both what was asked and what the answer led to.
 */
#include "variables/comb_dialog.h"
#include "variables/macro_script.h"
#include "variables/script_page.h"
#include "variables/script_store.h"

#include "model/element.h"
#include "model/element_list.h"
#include "platform/codepage.h"
#include "support/message_capture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QWizard>

#include <gtest/gtest.h>

namespace {

class ScriptPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::CodePage::setName(QStringLiteral("windows-1252"));
        // Cleared before the test as well as after it, so scripts left behind by other tests of
        // the program cannot cause a name clash.
        theScriptStore.RemoveAll();
    }
    void TearDown() override
    {
        theScriptStore.RemoveAll();
        theElementList.DeleteAll();
    }
    // The source decides whether an element counts as a variable: tests pass SourceFixed for one
    // that must not be offered and SourceFixed + 1 for one that must.
    void addElement(const char* name, int source)
    {
        auto e = std::make_unique<CElement>();
        e->Name = QString::fromLatin1(name);
        e->DataSource = source;
        theElementList.Append(std::move(e));
    }
    static void type(CScriptPage1& page, const QString& name, const QString& text)
    {
        page.ScriptCombo()->setEditText(name);
        page.Editor()->setFocus();
        // setPlainText() replaces the whole text and clears the undo history, so Undo cannot go
        // back to what was there before.
        page.Editor()->setPlainText(text);
    }
};

TEST_F(ScriptPageTest, SaveChecksTheName)
{
    // A message of 0 means that none may appear, and a null stored means that the save must be
    // refused. A name may not be empty, begin with a digit or have a blank inside. Blanks around
    // it are removed before it is stored.
    struct
    {
        const char* name;
        int message;
        const char* stored;
    } cases[] = {
        {"9ABC", 63150, nullptr},
        {"MY SCRIPT", 63150, nullptr},
        {"", 63150, nullptr},
        {" MY_SCRIPT2 ", 0, "MY_SCRIPT2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMacroScript variable;
        CScriptPage1 page(&variable, theElementList);
        // A variable without a script name puts the page into its mode for new scripts.
        EXPECT_TRUE(page.IsNew());
        type(page, QString::fromLatin1(c.name), QStringLiteral("RETURN 1"));
        MessageCapture messages;
        EXPECT_EQ(page.SaveScript(), c.stored != nullptr);
        EXPECT_EQ(messages.ids(), c.message ? QList<int>{c.message} : QList<int>{});
        if (c.stored) {
            EXPECT_EQ(theScriptStore.Text(QLatin1String(c.stored)), QStringLiteral("RETURN 1"));
            // Saving also writes the name into the variable, which is how the variable finds its
            // script afterwards.
            EXPECT_EQ(variable.GetScriptName(), QLatin1String(c.stored));
            EXPECT_TRUE(page.IsSaved());
        }
    }
}

TEST_F(ScriptPageTest, ExistingNameAndCompileErrors)
{
    theScriptStore.SetAt(QStringLiteral("TOTAL"), QStringLiteral("RETURN 1"));
    {
        CMacroScript variable;
        CScriptPage1 page(&variable, theElementList);
        type(page, QStringLiteral("TOTAL"), QStringLiteral("RETURN 2"));
        MessageCapture messages;
        EXPECT_FALSE(page.SaveScript());
        // A new script may not take a name that is already stored. The refusal leaves the stored
        // text alone, as the edit page further down still loads RETURN 1.
        EXPECT_EQ(messages.ids(), QList<int>{63148});
        // A script that does not compile is not stored; the errors come first.
        type(page, QStringLiteral("OTHER"), QStringLiteral("RETURN +"));
        // Drops the message of the first refusal, so that the count below covers the second save
        // alone.
        messages.messages.clear();
        EXPECT_FALSE(page.SaveScript());
        ASSERT_EQ(messages.messages.size(), 1);
        // Compile errors arrive as text without a message number, so their id is 0.
        EXPECT_EQ(messages.messages[0].id, 0);
        EXPECT_FALSE(theScriptStore.Contains(QStringLiteral("OTHER")));
    }
    // Edit mode overwrites the same name.
    CMacroScript variable(QStringLiteral("TOTAL"));
    // The variable already names a script, so the page opens for editing. It loads the stored text
    // and locks the name, and saving under that name is then no clash.
    CScriptPage1 page(&variable, theElementList);
    EXPECT_FALSE(page.IsNew());
    EXPECT_FALSE(page.ScriptCombo()->isEnabled());
    EXPECT_EQ(page.Editor()->toPlainText(), QStringLiteral("RETURN 1"));
    page.Editor()->setPlainText(QStringLiteral("RETURN 3"));
    MessageCapture messages;
    EXPECT_TRUE(page.SaveScript());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(theScriptStore.Text(QStringLiteral("TOTAL")), QStringLiteral("RETURN 3"));
}

TEST_F(ScriptPageTest, TestButtonCompilesOnly)
{
    CMacroScript variable;
    CScriptPage1 page(&variable, theElementList);
    type(page, QStringLiteral("T"), QStringLiteral("RETURN 1"));
    MessageCapture messages;
    page.Test();
    EXPECT_EQ(messages.ids(), QList<int>{63191});
    // The script is valid and its name is free, yet testing it must not store it.
    EXPECT_TRUE(theScriptStore.IsEmpty());
}

TEST_F(ScriptPageTest, InsertAndPlaceholderSnapping)
{
    CMacroScript variable;
    CScriptPage1 page(&variable, theElementList);
    // The rows are chosen from the outside in, because what the item list shows depends on the
    // group and subgroup selected before.
    page.GroupList()->setCurrentRow(1);    // Functions
    page.SubGroupList()->setCurrentRow(0); // integer
    page.ItemList()->setCurrentRow(0);     // ASC
    EXPECT_EQ(page.Description()->text(),
              QStringLiteral("ASC(«string»)  :  ASCII value of first character in «string»"));
    ASSERT_TRUE(page.InsertButton()->isEnabled());
    page.Insert();
    EXPECT_EQ(page.Editor()->toPlainText(), QStringLiteral("ASC(«string»)"));
    EXPECT_TRUE(page.TestButton()->isEnabled());
    // A click inside «string» selects the 8 characters.
    QTextCursor cursor = page.Editor()->textCursor();
    // In ASC(«string») the « is at 4 and the » at 11, so 7 lies inside the placeholder. Moving the
    // cursor from code is enough to trigger the widening; no mouse event is needed.
    cursor.setPosition(7);
    page.Editor()->setTextCursor(cursor);
    EXPECT_EQ(page.Editor()->textCursor().selectedText(), QStringLiteral("«string»"));
    // Typing replaces it; Undo brings it back.
    page.Editor()->insertPlainText(QStringLiteral("\"A\""));
    EXPECT_EQ(page.Editor()->toPlainText(), QStringLiteral("ASC(\"A\")"));
    // A single Undo must bring back the whole placeholder, so replacing the selection has to count
    // as one step.
    page.Undo();
    EXPECT_EQ(page.Editor()->toPlainText(), QStringLiteral("ASC(«string»)"));
}

TEST_F(ScriptPageTest, VariablesGroupListsVariableElements)
{
    addElement("Qty", SourceFixed + 1);
    addElement("Fixed", SourceFixed);
    CMacroScript variable;
    CScriptPage1 page(&variable, theElementList);
    ASSERT_EQ(page.GroupList()->count(), 4);
    page.GroupList()->setCurrentRow(3);
    // The third subgroup holds the string form, hence Qty$. The element with the fixed source is
    // missing from the list, which leaves one entry.
    page.SubGroupList()->setCurrentRow(2);
    ASSERT_EQ(page.ItemList()->count(), 1);
    page.ItemList()->setCurrentRow(0);
    EXPECT_EQ(page.Description()->text(), QStringLiteral("Qty$"));
    EXPECT_TRUE(page.InsertButton()->isEnabled());
}

TEST_F(ScriptPageTest, LeavingWithUnsavedChanges)
{
    CMacroScript variable;
    QWizard wizard;
    // The page is created with new because the wizard takes ownership of it in addPage().
    auto* page = new CScriptPage1(&variable, theElementList);
    wizard.addPage(page);
    // Makes the first page current. Without it validateCurrentPage() would have no page to ask.
    wizard.restart();
    type(*page, QStringLiteral("S"), QStringLiteral("RETURN 1"));
    {
        // Answering No neither saves the script nor lets the user go on; the wizard stays on the
        // page.
        MessageCapture messages(platform::IDNO);
        EXPECT_FALSE(wizard.validateCurrentPage());
        EXPECT_EQ(messages.ids(), QList<int>{63149});
        EXPECT_FALSE(theScriptStore.Contains(QStringLiteral("S")));
    }
    // Answering Yes saves the script and lets the wizard move on. After that the page counts as
    // saved, so the next validation shows no message.
    MessageCapture messages(platform::IDYES);
    EXPECT_TRUE(wizard.validateCurrentPage());
    EXPECT_TRUE(theScriptStore.Contains(QStringLiteral("S")));
    // Saved: leaving asks nothing.
    messages.messages.clear();
    EXPECT_TRUE(wizard.validateCurrentPage());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ScriptPageTest, SheetKeepsThePageOnRefusal)
{
    CMacroScript variable;
    CScriptSheet sheet(QStringLiteral("Macro Script Properties"));
    auto* page = new CScriptPage1(&variable, theElementList);
    sheet.AddPage(page, QStringLiteral("Script"));
    type(*page, QStringLiteral("S"), QStringLiteral("RETURN 1"));
    MessageCapture messages(platform::IDCANCEL);
    sheet.accept();
    // Rejected is also the value a dialog starts with, so this shows that accept() was stopped by
    // the question and did not close the sheet with success.
    EXPECT_EQ(sheet.result(), int(QDialog::Rejected));
    EXPECT_EQ(messages.ids(), QList<int>{63149});
}

// ---- the Combination dialog ---------------------------------------------

TEST_F(ScriptPageTest, CombinationDialog)
{
    addElement("Code", SourceFixed + 1);
    CCombination combination;
    CCombDialog dialog(theElementList);
    dialog.SetCombination(&combination);
    // With no parts yet there is nothing to accept, and with no input chosen there is nothing to
    // add.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.AddButton()->isEnabled());
    ASSERT_EQ(dialog.ElementList()->count(), 1);
    dialog.ElementList()->item(0)->setSelected(true);
    dialog.FreeText()->setText(QStringLiteral("-"));
    dialog.Code()->setText(QStringLiteral("65"));
    ASSERT_TRUE(dialog.AddButton()->isEnabled());
    // One call adds every input that is filled in, in the order element, free text, character
    // code, whatever the order in which they were entered. It then empties the free text for the
    // next part.
    dialog.OnAdd();
    ASSERT_EQ(combination.GetPartCount(), 3);
    EXPECT_EQ(combination.GetPartKind(0), CCombination::partElement);
    EXPECT_EQ(combination.GetPartKind(1), CCombination::partText);
    EXPECT_EQ(combination.GetPartKind(2), CCombination::partCode);
    EXPECT_EQ(dialog.PartList()->item(2)->text(), QStringLiteral("CHR$(65)"));
    EXPECT_TRUE(dialog.FreeText()->text().isEmpty());
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    // Digits only.
    dialog.Code()->setText(QStringLiteral("6a"));
    // Either outcome passes: the field drops the text, or it keeps it but reports it as not
    // acceptable.
    EXPECT_TRUE(dialog.Code()->text().isEmpty() || !dialog.Code()->hasAcceptableInput());

    // Row 1 is the free text "-". Removing it leaves the element and the code, and these two make
    // up the script checked at the end.
    dialog.PartList()->setCurrentRow(1);
    ASSERT_TRUE(dialog.RemoveButton()->isEnabled());
    dialog.OnRemove();
    EXPECT_EQ(combination.GetPartCount(), 2);
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // Accepting builds a script from the parts, joined with +, and stores it under the name the
    // combination now carries. The element appears in its string form Code$ and the code as
    // CHR$(65).
    EXPECT_EQ(theScriptStore.Text(combination.GetScriptName()),
              QStringLiteral("RETURN Code$ + CHR$(65)"));
}

TEST_F(ScriptPageTest, CombinationThatDoesNotCompileKeepsTheDialog)
{
    // The name is chosen to collide: in its string form it becomes Date$, which the lexer reads as
    // the function DATE$. Without arguments that does not compile, so the dialog shows the error,
    // stays open and stores nothing.
    addElement("Date", SourceFixed + 1);
    CCombination combination;
    CCombDialog dialog(theElementList);
    dialog.SetCombination(&combination);
    dialog.ElementList()->item(0)->setSelected(true);
    dialog.OnAdd();
    MessageCapture messages;
    dialog.accept();
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_FALSE(messages.messages[0].text.isEmpty());
    EXPECT_TRUE(theScriptStore.IsEmpty());
}

TEST_F(ScriptPageTest, StoreFillsTheCombo)
{
    QComboBox combo;
    EXPECT_EQ(theScriptStore.FillCombo(&combo, QString()), 0);
    EXPECT_EQ(combo.count(), 0);
    theScriptStore.SetAt(QStringLiteral("beta"), QStringLiteral("RETURN 1"));
    theScriptStore.SetAt(QStringLiteral("ALPHA"), QStringLiteral("RETURN 1"));
    // The return value is the number of scripts listed. ALPHA comes first although it was added
    // last, and BE selects beta because the text is matched against the beginning of a name
    // without regard to case.
    EXPECT_EQ(theScriptStore.FillCombo(&combo, QStringLiteral("BE")), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("ALPHA"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("beta"));
    theScriptStore.FillCombo(&combo, QStringLiteral("zz"));
    // When no name matches, the first entry is selected rather than none.
    EXPECT_EQ(combo.currentIndex(), 0);
}

} // namespace
