// The symbol's selection dialog and property form on the real widgets,
// offscreen, over the installed test faces.
#include "../model/source_panel_fixture.h"

#include "text/symbol_view.h"

#include "model/element_list.h"
#include "model/font_controls.h"
#include "model/model_classes.h"
#include "model/unit_edit.h"
#include "platform/font_catalogue.h"
#include "support/message_capture.h"
#include "text/symbol.h"
#include "text/symbol_select.h"
#include "text/text_classes.h"

#include "support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The list holds the codes "!" to "|" in code order, each as the face draws
// it, in the face's font.
void expectCharacters(const QComboBox* list, const QString& face)
{
    // The codes "!" (33) to "|" (124) make 124 - 33 + 1 = 92 rows, and row i shows code i + 33. A
    // failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_EQ(list->count(), 92);
    EXPECT_EQ(list->font().family(), platform::FontCatalogue::font(face).family());
    for (int i = 0; i < list->count(); ++i)
        ASSERT_EQ(list->itemText(i),
                  platform::FontCatalogue::drawnText(face, QString(QChar(i + 33))))
            << i;
}

} // namespace

// One dialog is taken through its life: the first face and character it offers, a new character, a
// new face, a lost face selection, and the result after accept(). The steps build on each other,
// so their order matters.
TEST(SymbolSelect, OffersTheCharactersOfTheChosenFace)
{
    CSymbolSelect dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Symbol"));
    EXPECT_EQ(dialog.Font.lfFaceName, QStringLiteral("BKS Symbol 1"));
    EXPECT_EQ(dialog.FaceList()->GetItemText(dialog.FaceList()->GetSelectedItem()),
              QStringLiteral("BKS Symbol 1"));
    expectCharacters(dialog.CharacterList(), QStringLiteral("BKS Symbol 1"));
    // Code 35 ("#") is the biohazard sign a label draws for it.
    EXPECT_EQ(dialog.CharacterList()->itemText(2), QString(QChar(0x2623)));
    // Row 0 is code 33, which is why the two text fields read "!" and 33 before anything is
    // chosen.
    EXPECT_EQ(dialog.CharacterList()->currentIndex(), 0);
    EXPECT_EQ(dialog.AsciiText()->text(), QStringLiteral("!"));
    EXPECT_EQ(dialog.DecimalText()->text(), QStringLiteral("33"));

    // Row 32 is code 32 + 33 = 65, an "A" in plain text whatever sign the face draws for it.
    dialog.CharacterList()->setCurrentIndex(32);
    EXPECT_EQ(dialog.AsciiText()->text(), QStringLiteral("A"));
    EXPECT_EQ(dialog.DecimalText()->text(), QStringLiteral("65"));

    // Another face: still 92 characters, shown in it, "!" selected.
    const int other = dialog.FaceList()->SelectItemByText(QStringLiteral("BKS bullets"));
    // The row found here is compared again after the selection is cleared, so a missing face has
    // to stop the test at once.
    ASSERT_GE(other, 0);
    EXPECT_EQ(dialog.Font.lfFaceName, QStringLiteral("BKS bullets"));
    expectCharacters(dialog.CharacterList(), QStringLiteral("BKS bullets"));
    EXPECT_EQ(dialog.CharacterList()->currentIndex(), 0);
    EXPECT_EQ(dialog.DecimalText()->text(), QStringLiteral("33"));

    // A click on the empty part of the list keeps the face.
    dialog.FaceList()->clearSelection();
    EXPECT_EQ(dialog.FaceList()->GetSelectedItem(), other);
    EXPECT_EQ(dialog.Font.lfFaceName, QStringLiteral("BKS bullets"));

    // The last row, 91 + 33 = 124, is "|". Character is read after accept() and holds the plain
    // code, not the drawn sign.
    dialog.CharacterList()->setCurrentIndex(91);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Character, QChar('|'));
}

// The list owns the symbol, and the views made in the tests work on the same object. A test
// changes the symbol before it calls view() and reads it back directly after using the form.
class SymbolView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The element classes are registered first, because CreateElement finds the class by its
        // name.
        RegisterModelElementClasses();
        RegisterTextElementClasses();
        symbol = static_cast<CSymbol*>(list.CreateElement("CSymbol"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use symbol
        // without a check of their own.
        ASSERT_NE(symbol, nullptr);
        symbol->SetCharacter(QChar('A'));
        symbol->Run.X = 123;
        symbol->Run.Y = 456;
        symbol->Refresh();
    }
    // The unit source is global and would outlast the test that sets it, so it is reset after each
    // test.
    void TearDown() override { display_units::SetSource(nullptr); }

    // OnInitialUpdate has to be called by hand here, as no frame does it. The caller owns the view
    // and must drop it before the fixture's symbol goes.
    std::unique_ptr<CSymbolView> view()
    {
        auto v = std::make_unique<CSymbolView>(nullptr, symbol);
        v->OnInitialUpdate();
        return v;
    }
    // Selecting all lets the first key replace the old text. The keys arrive one by one, so the
    // form sees each text on the way: "90" is first "9", then "90".
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    CElementList list;
    CSymbol* symbol = nullptr;
};

TEST_F(SymbolView, ShowsTheDataCharacterOrNothingOutsideTheList)
{
    // Only the first character of the data counts: "|x" selects row 124 - 33 = 91. The space (32)
    // lies just before the list and "}" (125) just after it; like empty data, they select no row
    // and the fields show a space and 32.
    const struct
    {
        QString data;
        int index;
        QString ascii, decimal;
    } cases[] = {
        {QStringLiteral("A"), 32, QStringLiteral("A"), QStringLiteral("65")},
        {QStringLiteral("!"), 0, QStringLiteral("!"), QStringLiteral("33")},
        {QStringLiteral("|x"), 91, QStringLiteral("|"), QStringLiteral("124")},
        {QString(), -1, QStringLiteral(" "), QStringLiteral("32")},
        {QStringLiteral("}"), -1, QStringLiteral(" "), QStringLiteral("32")},
        {QStringLiteral(" "), -1, QStringLiteral(" "), QStringLiteral("32")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        symbol->Data = c.data;
        auto v = view();
        // The list is filled in full even when the data selects no row in it.
        expectCharacters(v->CharacterList(), symbol->Run.GetFont()->GetLogFont().lfFaceName);
        EXPECT_EQ(v->CharacterList()->currentIndex(), c.index);
        EXPECT_EQ(v->AsciiText()->text(), c.ascii);
        EXPECT_EQ(v->DecimalText()->text(), c.decimal);
    }
}

TEST_F(SymbolView, FillsTheFormAndWritesChangesAtOnce)
{
    auto v = view();
    EXPECT_FALSE(v->NativeRadio()->isEnabled());
    EXPECT_FALSE(v->NativeRadio()->isChecked());
    EXPECT_TRUE(v->StandardRadio()->isChecked());
    // The origin is kept in tenths of a millimetre, so 123 reads 12.3 and 456 reads 45.6.
    EXPECT_EQ(v->XEdit()->text(), QStringLiteral("12.3"));
    EXPECT_EQ(v->YEdit()->text(), QStringLiteral("45.6"));
    EXPECT_EQ(v->XUnit()->text(), QStringLiteral("mm"));

    v->DoNotPrintRadio()->click();
    EXPECT_EQ(symbol->NotPrinted, 1);
    EXPECT_EQ(symbol->NativePrint, 0);

    // A chosen character becomes the data; the code follows the index.
    v->CharacterList()->setCurrentIndex(1);
    // Qt does not emit activated for an index set by code, so the handler is called directly. Row
    // 1 is code 34, the double quote.
    v->OnCharacter();
    EXPECT_EQ(symbol->Data, QStringLiteral("\""));
    EXPECT_EQ(symbol->Run.GetText(), QStringLiteral("\""));
    EXPECT_EQ(v->DecimalText()->text(), QStringLiteral("34"));

    // The field completes ".5" to "0.5", and 0.5 mm is stored as 5 tenths.
    type(v->XEdit(), QStringLiteral(".5"));
    EXPECT_EQ(v->XEdit()->text(), QStringLiteral("0.5"));
    EXPECT_EQ(symbol->Run.X, 5);
    type(v->AngleEdit(), QStringLiteral("90"));
    EXPECT_EQ(symbol->GetAngle(), 90);
    // Out of range: the range message, and the value typed before stays.
    MessageCapture messages;
    // The keys give 1, 16, 160 and 1600 mm. 160 mm is stored as 1600 tenths; the last key goes out
    // of range, brings the one message and leaves that value.
    type(v->YEdit(), QStringLiteral("1600"));
    EXPECT_EQ(symbol->Run.Y, 1600);
    EXPECT_EQ(messages.messages.size(), 1);
    // 3 and 36 are taken, 361 is refused, so the angle stays 36 and the message count goes from 1
    // to 2.
    type(v->AngleEdit(), QStringLiteral("361"));
    EXPECT_EQ(symbol->GetAngle(), 36);
    EXPECT_EQ(messages.messages.size(), 2);

    // The coloured background shows its colour controls only while checked.
    EXPECT_FALSE(v->BackgroundSwatchControl()->isVisibleTo(v.get()));
    v->ColouredBackgroundBox()->click();
    EXPECT_EQ(symbol->ColouredBackground, 1);
    // The view itself is never shown, so isVisible() would be false in both states. isVisibleTo
    // asks whether the control would show along with the view.
    EXPECT_TRUE(v->BackgroundSwatchControl()->isVisibleTo(v.get()));
}

TEST_F(SymbolView, PointSizeOnlyClampsOnAnOutlineFace)
{
    // A point is 25.4 / 72 mm, about 3.53 tenths. The heights are those of 1 point (3.53 cut to 3)
    // and of 1000 points (3527.8 cut to 3527), not of the sizes typed.
    const struct
    {
        QString typed;
        int height;
    } cases[] = {{QStringLiteral("0.5"), 3}, {QStringLiteral("2000"), 3527}};
    auto v = view();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The text is set in one change, unlike type(), so no half-typed size reaches the font.
        v->PointSizeCombo()->setEditText(c.typed);
        EXPECT_EQ(symbol->Run.GetFont()->lfHeight, c.height);
    }
}

TEST_F(SymbolView, APointSizeIsTheNumberTheTextStartsWith)
{
    auto v = view();
    v->PointSizeCombo()->setEditText(QStringLiteral("24pt"));
    EXPECT_EQ(symbol->Run.GetFont()->lfHeight, symbol->Run.GetFont()->PointsToHeight(24));
}

TEST_F(SymbolView, InchesConvertTheOrigin)
{
    // The source is set before the view is made, so the form opens in inches. One inch is 25.4 mm,
    // stored as 254.
    display_units::SetSource([] { return 1; });
    auto v = view();
    EXPECT_EQ(v->XUnit()->text(), QStringLiteral("inches"));
    type(v->XEdit(), QStringLiteral("1"));
    EXPECT_EQ(symbol->Run.X, 254);
}

// A fixed symbol on a label linked to its data store: an option list made
// for it from the form's source panel gets its column in the store file.
class SymbolInDataStore : public SourcePanelTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the call below has to replace the services it puts in
        // place.
        SourcePanelTest::SetUp();
        // The store's own connecting code, not the panel tests' stand-in.
        InstallDatabaseServices();
        symbol = addElement<CSymbol>(QStringLiteral("Symbol1"));
        symbol->SetCharacter(QChar('A'));
        symbol->Refresh();
        // This element is what gives the new store its only column, "Code"; the fixed symbol gets
        // none.
        addElement(QStringLiteral("Code"), SourceKeyboard);
        const QString folder = testing_support::makeFolder(QStringLiteral("symbol-store"));
        theLabelFolder = folder + QLatin1Char('/');
        theDatabaseLink.JetPresent = true;
        store = folder + QStringLiteral("/Stock.sqlite");
        // The store is made after the elements are in place, because its first columns come from
        // them.
        ASSERT_TRUE(theDatabaseLink.CreateStore(folder + QStringLiteral("/Stock.lab"), QString()));
    }
    void TearDown() override
    {
        // The link is closed while its folder and the base fixture's elements are still there.
        theDatabaseLink.Close();
        theLabelFolder.clear();
        SourcePanelTest::TearDown();
    }

    QStringList storeColumns() const
    {
        QStringList names;
        {
            // A second connection reads the file itself, so the columns seen are those on disk and
            // not what theDatabaseLink believes. The inner block destroys the database and query
            // objects before removeDatabase, which Qt requires for a connection no longer in use.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peer"));
            db.setDatabaseName(store);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT name FROM pragma_table_info('Stock')")));
            while (q.next())
                names << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("peer"));
        return names;
    }

    CSymbol* symbol = nullptr;
    QString store;
};

TEST_F(SymbolInDataStore, ANewOptionListAddsAStoreColumn)
{
    // The starting state is checked first, so the column found later can only come from the new
    // option list.
    ASSERT_EQ(storeColumns(), QStringList{QStringLiteral("Code")});
    auto v = std::make_unique<CSymbolView>(nullptr, symbol);
    v->OnInitialUpdate();
    choose(v->SourcePanel()->TypeCombo(), 63121);
    EXPECT_EQ(CPanelVariable::wizards, 1);
    EXPECT_EQ(symbol->DataSource, SourceOptionList);
    ASSERT_EQ(variables.GetCount(), 1);
    // The new variable takes the element's name, and the store column added after "Code" has the
    // same name.
    EXPECT_EQ(variables.GetAt(0)->GetName(), QStringLiteral("Symbol1"));
    EXPECT_EQ(storeColumns(), (QStringList{QStringLiteral("Code"), QStringLiteral("Symbol1")}));
    EXPECT_TRUE(messages.empty());
}
