// The GS1 data dialogs offscreen: the part list and its buttons, the source
// type and element controls, the format warning on OK, Cancel, and the AI
// chooser, also as the data variable runs them.
#include "variables/gs1_ai.h"
#include "variables/script_store.h"
#include "variables/ucc_ean_dialog.h"
#include "variables/variable_classes.h"

#include "model/element.h"
#include "model/element_list.h"
#include "model/list_ctrl_ex.h"
#include "support/message_capture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

namespace {

// Drives the data dialog by calling its slots and controls directly, without a modal loop except
// in the last test. The AI chooser is replaced by a queue of answers.
class GS1DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterVariableClasses();
        theScriptStore.RemoveAll();
        // Each call takes the next queued AI. With the queue empty it answers -1, which the dialog
        // treats as a cancelled chooser.
        dialog.ChooseAI = [this](QWidget*) {
            if (choices.empty())
                return -1;
            const int ai = choices.front();
            choices.pop_front();
            return ai;
        };
    }
    void TearDown() override
    {
        // The last test installs the real dialogs as a global service, so it is removed here for
        // the tests that follow.
        gs1_data_services::setDialogs(nullptr);
        variables.DeleteAll();
        theElementList.DeleteAll();
        theScriptStore.RemoveAll();
    }
    // Meant to be called before dialog.show(): the dialog member exists already, and the tests
    // expect its name box to be filled once it is shown.
    void addElement(const char* name, int source, const char* prompt = "")
    {
        auto e = std::make_unique<CElement>();
        e->Name = QString::fromLatin1(name);
        e->DataSource = source;
        e->Prompt = QString::fromLatin1(prompt);
        theElementList.Append(std::move(e));
    }
    void add(std::initializer_list<int> ais)
    {
        for (int ai : ais) {
            // The answer must be queued before OnAdd, which asks the chooser at once.
            choices.push_back(ai);
            dialog.OnAdd();
        }
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < dialog.PartList()->GetItemCount(); ++i)
            out << dialog.PartList()->GetItemText(i, 0) + QLatin1Char(' ') +
                       dialog.PartList()->GetItemText(i, 1);
        return out;
    }
    QList<int> ais() const
    {
        QList<int> out;
        for (int i = 0; i < dialog.Parts.GetSize(); ++i)
            out << dialog.Parts.GetAt(i)->AI;
        return out;
    }
    tagUCCSUBSTRING& part(int i) { return *dialog.Parts.GetAt(i); }
    // The states of Delete, Up, Down and OK.
    std::tuple<bool, bool, bool, bool> buttons() const
    {
        // Compared as one tuple, in the order Delete, Up, Down, OK, so a test checks the four
        // states together after each step.
        return {dialog.DeleteButton()->isEnabled(), dialog.UpButton()->isEnabled(),
                dialog.DownButton()->isEnabled(), dialog.OkButton()->isEnabled()};
    }

    CUccEanDialog dialog{theElementList};
    std::deque<int> choices;
    CVariableList variables;
};

TEST_F(GS1DialogTest, LimitedToOneAIItOpensWithThatPartAlone)
{
    // Set before show(), which is when the dialog creates the one part and selects it.
    dialog.OnlyAI = 1;
    dialog.show();
    ASSERT_EQ(dialog.Parts.GetSize(), 1);
    EXPECT_EQ(part(0).AI, 1);
    EXPECT_EQ(part(0).SourceKind, tagUCCSUBSTRING::kFixed);
    // A new part starts with the sample of its table row, which already has the 14 digits and so
    // passes the check on OK.
    EXPECT_EQ(part(0).FixedData, QStringLiteral("01234567812342"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("01 GTIN")});
    EXPECT_EQ(dialog.PartList()->GetSelectedItem(), 0);
    EXPECT_EQ(dialog.SampleEdit()->text(), QStringLiteral("01234567812342"));
    EXPECT_EQ(dialog.FormatLabel()->text(), QStringLiteral("14 numeric digits"));
    EXPECT_EQ(dialog.TypeCombo()->currentText(), QStringLiteral("Fixed"));
    EXPECT_FALSE(dialog.AddButton()->isEnabled());
    // The single part can be neither removed nor moved, and Add is off as well, so the list keeps
    // to the one AI asked for.
    EXPECT_EQ(buttons(), std::tuple(false, false, false, true));
    // Which controls are open depends on the part: a check digit for AI 1, decimals for an AI with
    // a decimal point, and prefix and suffix for an element part.
    EXPECT_TRUE(dialog.CheckDigitBox()->isEnabled());
    EXPECT_FALSE(dialog.DecimalsEdit()->isEnabled());
    EXPECT_FALSE(dialog.PrefixEdit()->isEnabled());
}

TEST_F(GS1DialogTest, PartListButtonsAddDeleteAndMove)
{
    dialog.show();
    // With no parts there is nothing to accept, so OK is off too.
    EXPECT_EQ(buttons(), std::tuple(false, false, false, false));
    EXPECT_FALSE(dialog.TypeCombo()->isEnabled());
    EXPECT_FALSE(dialog.SampleEdit()->isEnabled());

    // The same AI may be added more than once; the order of the list is the order in the symbol.
    add({10, 10, 310});
    // Cancel in the chooser adds nothing.
    dialog.OnAdd();
    EXPECT_EQ(ais(), (QList<int>{10, 10, 310}));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("10 Batch or Lot Number"),
                                   QStringLiteral("10 Batch or Lot Number"),
                                   QStringLiteral("310 Net Weight (Kg)")}));
    EXPECT_EQ(dialog.PartList()->GetSelectedItem(), 2);
    // The number of places comes from the row's default, 3 for AI 310, and the part and the box
    // must agree.
    EXPECT_EQ(part(2).DecimalPlaces, 3);
    EXPECT_EQ(dialog.DecimalsEdit()->value(), 3);
    EXPECT_EQ(part(2).FixedData, QStringLiteral("123456"));
    EXPECT_EQ(buttons(), std::tuple(true, true, false, true));

    // Moves row 2 to row 1, giving 10, 310, 10, and the selection goes with the part, so a second
    // Up moves the same one on to the top.
    dialog.OnUp();
    EXPECT_EQ(ais(), (QList<int>{10, 310, 10}));
    EXPECT_EQ(rows().at(1), QStringLiteral("310 Net Weight (Kg)"));
    EXPECT_EQ(dialog.PartList()->GetSelectedItem(), 1);
    dialog.OnUp();
    EXPECT_EQ(buttons(), std::tuple(true, false, true, true));
    dialog.OnDown();
    EXPECT_EQ(ais(), (QList<int>{10, 310, 10}));

    // Deleting selects the row at the same place, or the new last one.
    dialog.OnDelete();
    // Deleting 310 at row 1 leaves a row there to select. Deleting that one too leaves row 0
    // alone, so the selection steps back.
    EXPECT_EQ(ais(), (QList<int>{10, 10}));
    EXPECT_EQ(dialog.PartList()->GetSelectedItem(), 1);
    EXPECT_EQ(dialog.FormatLabel()->text(), QStringLiteral("1..20 alphanumeric characters"));
    dialog.OnDelete();
    EXPECT_EQ(dialog.PartList()->GetSelectedItem(), 0);
    EXPECT_EQ(buttons(), std::tuple(true, false, false, true));
    dialog.OnDelete();
    EXPECT_EQ(buttons(), std::tuple(false, false, false, false));
    EXPECT_TRUE(dialog.FormatLabel()->text().isEmpty());
    EXPECT_EQ(dialog.TypeCombo()->currentIndex(), -1);
}

TEST_F(GS1DialogTest, EditsReachTheSelectedPart)
{
    dialog.show();
    add({1, 310});
    // Writes to the part selected at that moment, which is 310 because it was added last.
    dialog.DecimalsEdit()->setValue(2);
    EXPECT_FALSE(dialog.CheckDigitBox()->isEnabled());
    dialog.SampleEdit()->setText(QStringLiteral("001250"));
    EXPECT_EQ(std::tuple(part(1).DecimalPlaces, part(1).FixedData, part(1).CurrentValue),
              std::tuple(2, QStringLiteral("001250"), QStringLiteral("001250")));

    // Changing the row fills the controls from the other part. That must not count as an edit, or
    // the 14-digit sample and the check box would be written into the wrong part; the places of
    // part 1 are checked for this below.
    dialog.PartList()->SelectItem(0);
    EXPECT_EQ(dialog.SampleEdit()->text(), QStringLiteral("01234567812342"));
    EXPECT_FALSE(dialog.DecimalsEdit()->isEnabled());
    dialog.CheckDigitBox()->setChecked(true);
    EXPECT_EQ(part(0).AddCheckDigit, 1);
    EXPECT_EQ(part(1).DecimalPlaces, 2);
    dialog.PartList()->SelectItem(1);
    EXPECT_EQ(dialog.DecimalsEdit()->value(), 2);
    EXPECT_FALSE(dialog.CheckDigitBox()->isChecked());
}

TEST_F(GS1DialogTest, AnotherElementNeedsAnElementFedFromASource)
{
    // An element with fixed data has no source to feed a part, so it does not count as a choice.
    addElement("Title", SourceFixed);
    dialog.show();
    add({10});
    // Set up before the type is changed, since the message comes while setCurrentIndex is still
    // running.
    MessageCapture messages;
    dialog.TypeCombo()->setCurrentIndex(1);
    EXPECT_EQ(messages.ids(), QList<int>{63082});
    // The refused choice is taken back in the box as well as in the part, so the two do not
    // disagree.
    EXPECT_EQ(dialog.TypeCombo()->currentText(), QStringLiteral("Fixed"));
    EXPECT_EQ(part(0).SourceKind, tagUCCSUBSTRING::kFixed);
    EXPECT_FALSE(dialog.NameCombo()->isEnabled());
}

TEST_F(GS1DialogTest, SwitchingTypeKeepsTheChosenElement)
{
    addElement("Lot", SourceKeyboard, "Lot number?");
    addElement("Title", SourceFixed);
    addElement("Serial", SourceDatabase, "Serial?");
    dialog.show();
    // Lot and Serial are listed; Title holds fixed data and is left out.
    EXPECT_EQ(dialog.NameCombo()->count(), 2);
    add({10});
    MessageCapture messages;
    dialog.TypeCombo()->setCurrentIndex(1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(part(0).SourceKind, tagUCCSUBSTRING::kElement);
    // A part that has no element yet gets the first one listed, together with that element's
    // prompt.
    EXPECT_EQ(part(0).ElementName, QStringLiteral("Lot"));
    EXPECT_EQ(part(0).Prompt, QStringLiteral("Lot number?"));
    EXPECT_EQ(dialog.PromptEdit()->text(), QStringLiteral("Lot number?"));
    EXPECT_TRUE(dialog.PrefixEdit()->isEnabled());
    EXPECT_TRUE(dialog.PromptEdit()->isReadOnly());

    dialog.NameCombo()->setCurrentIndex(1);
    EXPECT_EQ(part(0).ElementName, QStringLiteral("Serial"));
    EXPECT_EQ(part(0).Prompt, QStringLiteral("Serial?"));
    dialog.PrefixEdit()->setText(QStringLiteral("L"));
    dialog.SuffixEdit()->setText(QStringLiteral("-"));
    EXPECT_EQ(std::tuple(part(0).Prefix, part(0).Suffix),
              std::tuple(QStringLiteral("L"), QStringLiteral("-")));

    dialog.TypeCombo()->setCurrentIndex(0);
    EXPECT_EQ(part(0).SourceKind, tagUCCSUBSTRING::kFixed);
    // Back on fixed data the box shows no choice but keeps its entries. Prefix and suffix are
    // cleared in the part, while the element name is remembered, so the next switch returns to
    // Serial and not to Lot.
    EXPECT_EQ(dialog.NameCombo()->currentIndex(), -1);
    EXPECT_EQ(dialog.NameCombo()->count(), 2);
    EXPECT_TRUE(part(0).Prefix.isEmpty());
    EXPECT_TRUE(dialog.SuffixEdit()->text().isEmpty());
    // The box is emptied; the part's prompt stays.
    EXPECT_TRUE(dialog.PromptEdit()->text().isEmpty());
    EXPECT_EQ(part(0).Prompt, QStringLiteral("Serial?"));
    dialog.TypeCombo()->setCurrentIndex(1);
    EXPECT_EQ(dialog.NameCombo()->currentText(), QStringLiteral("Serial"));
    EXPECT_EQ(part(0).ElementName, QStringLiteral("Serial"));
}

TEST_F(GS1DialogTest, DataOfAnotherLengthThanItsFixedAIWarnsOnOk)
{
    dialog.show();
    // AI 1 is added last and selected, so the 13 digits go into part 2.
    add({10, 1});
    dialog.SampleEdit()->setText(QStringLiteral("1234567890123"));
    // Selects the other part first, so the check on OK must go through the whole list and not just
    // the part being shown.
    dialog.PartList()->SelectItem(0);
    MessageCapture messages(platform::IDNO);
    dialog.OkButton()->click();
    ASSERT_EQ(messages.messages.size(), 1);
    // The message counts parts from 1, so row 1 of the list is part 2.
    EXPECT_EQ(messages.messages.at(0).text,
              QStringLiteral("The data of part 2 (01 GTIN) does not have the format of its "
                             "application identifier: 14 numeric digits.\nA reader may split the "
                             "symbol into other application identifiers.\n\nKeep the data as it "
                             "is?"));
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    // After No the dialog stays open on the part that caused the question, ready to be corrected.
    EXPECT_EQ(dialog.PartList()->GetSelectedItem(), 1);

    // With the check digit the length is right.
    dialog.CheckDigitBox()->setChecked(true);
    dialog.OkButton()->click();
    // 13 digits and the computed one make 14, so the count stays at the one message from before.
    EXPECT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.Parts.GetSize(), 2);
}

TEST_F(GS1DialogTest, KeepingDataOfAnotherLengthAccepts)
{
    dialog.show();
    add({17});
    // AI 17 wants 6 digits and gets 4. The warning asks and does not forbid, so Yes keeps the data
    // as typed.
    dialog.SampleEdit()->setText(QStringLiteral("2410"));
    MessageCapture messages(platform::IDYES);
    dialog.OkButton()->click();
    EXPECT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(part(0).FixedData, QStringLiteral("2410"));
}

TEST(GS1ChooserTest, ListsEveryAIAndADoubleClickChooses)
{
    CUccAppIDDlg chooser;
    ASSERT_EQ(chooser.List()->GetItemCount(), 131);
    EXPECT_EQ(chooser.List()->GetItemText(0, 0), QStringLiteral("00"));
    EXPECT_EQ(chooser.List()->GetItemText(0, 1),
              QStringLiteral("Serial Shipping Container Code (SSCC)"));
    EXPECT_EQ(chooser.List()->GetItemText(130, 0), QStringLiteral("99"));
    // Nothing is selected at the start, so OK cannot return an AI that nobody picked.
    EXPECT_FALSE(chooser.OkButton()->isEnabled());
    chooser.List()->SelectItem(20);
    EXPECT_TRUE(chooser.OkButton()->isEnabled());
    // Row 20 of the table follows AI 30 in row 19. The choice is set as soon as the row is
    // selected, before OK.
    EXPECT_EQ(chooser.ChosenAI, 310);

    chooser.show();
    // The signal is sent directly with row and column; the row alone decides the AI, and the
    // dialog closes as accepted.
    emit chooser.List()->cellDoubleClicked(121, 1);
    EXPECT_EQ(chooser.result(), int(QDialog::Accepted));
    EXPECT_EQ(chooser.ChosenAI, theAIDefTable[121].AI);
}

// The dialogs as the variable runs them: the chooser behind "Add...", OK
// and Cancel on the variable's parts.
TEST_F(GS1DialogTest, TheVariableTakesThePartsOnOkOnly)
{
    InstallGS1DataDialogs();
    auto* v = dynamic_cast<CUccEanData*>(
        variables.CreateVariable(CVariable::kindUccEanData, QStringLiteral("Code")));
    ASSERT_TRUE(v);
    // Queued before NewSource, which blocks in the dialog's modal loop until this function has
    // closed it.
    QTimer::singleShot(0, [] {
        auto* data = qobject_cast<CUccEanDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(data);
        // OnAdd blocks in the same way while the chooser is open, so the click on the chooser is
        // queued before it is called. When OnAdd returns, the part is in the list and the dialog
        // can be accepted.
        QTimer::singleShot(0, [] {
            auto* chooser = qobject_cast<CUccAppIDDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(chooser);
            emit chooser->List()->cellDoubleClicked(8, 0); // 17
        });
        data->OnAdd();
        data->accept();
    });
    ASSERT_TRUE(v->NewSource(nullptr, -1, theElementList));
    // Row 8 is AI 17, whose sample is 051024.
    EXPECT_EQ(v->GetBarcodeData(), QStringLiteral("17051024"));

    QTimer::singleShot(0, [] {
        auto* data = qobject_cast<CUccEanDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(data);
        data->SampleEdit()->setText(QStringLiteral("991231"));
        data->OnDelete();
        data->reject();
        // The dialog's own list is empty at this point, yet the data string below is unchanged:
        // the edits went to a copy, which the variable drops when the dialog is rejected.
        EXPECT_TRUE(data->Parts.IsEmpty());
    });
    EXPECT_FALSE(v->EditSource(nullptr, -1, theElementList, theDataNodeMap));
    EXPECT_EQ(v->GetBarcodeData(), QStringLiteral("17051024"));
}

} // namespace
