// The table form on the real widgets, offscreen: origin and size typed in
// display units, and the layout markup applied with Apply.
#include "text/table_view.h"

#include "model/element_list.h"
#include "model/model_classes.h"
#include "model/unit_edit.h"
#include "support/message_capture.h"
#include "text/table.h"
#include "text/text_classes.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using platform::Rect;

namespace {

// Drives a real CTableView over a CTable and checks what reaches the table. SetUp builds a table
// of two cells, view() fills a form from it, and type() sends keys to one edit, after which the
// tests compare the table's rectangle, cells and layout text. Sizes act while they are typed,
// whereas markup waits for Apply. Rectangles are in tenths of a millimetre, so 100 shows as
// "10.0".
class TableView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterModelElementClasses();
        RegisterTextElementClasses();
        table = static_cast<CTable*>(list.CreateElement("CTable"));
        table->TableRect = {100, 100, 500, 300};
        CTable copy(*table);
        // Parsing goes into a copy, and the assertion ends SetUp before the table takes over a
        // markup that was refused.
        ASSERT_TRUE(copy.ParseLayout(
            QStringLiteral("<table><tr><td type=\"3\"></td><td type=\"8\"></td></tr></table>")));
        copy.Layout = QStringLiteral("<table>\n<tr>\n<td type=\"3\"></td><td type=\"8\"></td>\n"
                                     "</tr>\n</table>");
        table->AssignLayout(copy);
        table->Refresh();
    }
    // The unit source outlives a test; without this reset the inches of one test would carry over
    // to the next.
    void TearDown() override { display_units::SetSource(nullptr); }

    std::unique_ptr<CTableView> view()
    {
        auto v = std::make_unique<CTableView>(nullptr, table);
        v->OnInitialUpdate();
        return v;
    }
    // Replaces the edit's text as typing does.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // With the old text selected, the first key replaces it. Each key is a change of its own,
        // so "60" passes through "6".
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    CElement* cell(size_t row, size_t column) const
    {
        return table->Rows.at(row).Cells.at(column).Child.get();
    }

    CElementList list;
    CTable* table = nullptr;
};

} // namespace

TEST_F(TableView, FillsTheFormAndAppliesSizesAsTyped)
{
    auto v = view();
    EXPECT_EQ(v->OriginXEdit()->text(), QStringLiteral("10.0"));
    EXPECT_EQ(v->WidthEdit()->text(), QStringLiteral("40.0"));
    EXPECT_EQ(v->HeightEdit()->text(), QStringLiteral("20.0"));
    EXPECT_EQ(v->FormatEdit()->toPlainText(),
              QStringLiteral("<table>\n<tr>\n<td type=\"3\"></td><td type=\"8\"></td>\n</tr>\n"
                             "</table>"));
    EXPECT_FALSE(v->ApplyButton()->isEnabled());
    EXPECT_EQ(v->UnitLabels()[0]->text(), QStringLiteral("mm"));

    // ".5" becomes "0.5": half a millimetre wide.
    type(v->WidthEdit(), QStringLiteral(".5"));
    EXPECT_EQ(v->WidthEdit()->text(), QStringLiteral("0.5"));
    // Half a millimetre is 5 units, so the right edge goes to 100 + 5 = 105.
    EXPECT_EQ(table->TableRect, Rect(100, 100, 105, 300));
    type(v->WidthEdit(), QStringLiteral("60"));
    // 60 mm is 600 units, shared equally by two cells without a width: the second runs from 400 to
    // 700.
    EXPECT_EQ(table->Rows[0].Cells[1].CellRect, Rect(400, 100, 700, 300));

    // The origin moves the table with its size.
    type(v->OriginXEdit(), QStringLiteral("20"));
    EXPECT_EQ(table->TableRect, Rect(200, 100, 800, 300));
    // An empty edit changes nothing; a number out of range is refused.
    MessageCapture messages;
    type(v->OriginXEdit(), QString());
    EXPECT_EQ(table->TableRect, Rect(200, 100, 800, 300));
    EXPECT_TRUE(messages.empty());
    // "160" moves the table; "1600" is refused and leaves it there.
    type(v->OriginXEdit(), QStringLiteral("1600"));
    // The keys give 1, 16, 160 and 1600 mm; only the last is out of range, hence one message.
    EXPECT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(table->TableRect, Rect(1600, 100, 2200, 300));
}

TEST_F(TableView, TakesInches)
{
    // Set before view(), which fills the labels and edits in the unit in force.
    display_units::SetSource([] { return 1; });
    auto v = view();
    EXPECT_EQ(v->UnitLabels()[3]->text(), QStringLiteral("inches"));
    type(v->WidthEdit(), QStringLiteral("2"));
    type(v->HeightEdit(), QStringLiteral("1"));
    // 2 inches are 50.8 mm, or 508 units.
    EXPECT_EQ(table->TableRect.width(), 508);
    EXPECT_EQ(table->TableRect.height(), 254);
}

TEST_F(TableView, AppliesTheFormatKeepingTheElementsOfCellsThatStay)
{
    CElement* text = cell(0, 0);
    CElement* symbol = cell(0, 1);
    text->SetSampleData(nullptr, QStringLiteral("Best before"));
    auto v = view();
    MessageCapture messages;

    // Sizes only, then a row more: the cells keep their elements.
    v->FormatEdit()->setPlainText(QStringLiteral(
        "<table>\r\n<tr height=\"50%\">\r\n<td type=\"3\" width=\"30%\"></td><td type=\"8\">"
        "</td>\r\n</tr>\r\n<tr><td type=\"1\"></td></tr></table>"));
    EXPECT_TRUE(v->ApplyButton()->isEnabled());
    QTest::mouseClick(v->ApplyButton(), Qt::LeftButton);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(v->ApplyButton()->isEnabled());
    EXPECT_EQ(cell(0, 0), text);
    EXPECT_EQ(cell(0, 1), symbol);
    EXPECT_EQ(text->GetSampleData(), QStringLiteral("Best before"));
    // 30% of the width 400 is 120 and 50% of the height 200 is 100, which puts the corner at (220,
    // 200).
    EXPECT_EQ(table->Rows[0].Cells[0].CellRect, Rect(100, 100, 220, 200));
    ASSERT_NE(cell(1, 0), nullptr);
    EXPECT_EQ(cell(1, 0)->GetType(), TypeBox);
    EXPECT_FALSE(table->Layout.contains(QLatin1Char('\r')));

    // A markup in error: the message, the table as it was, Apply still on.
    const QString before = table->Layout;
    // The row heights add up to 110%, more than the table has.
    v->FormatEdit()->setPlainText(QStringLiteral("<table><tr height=\"60%\"></tr>"
                                                 "<tr height=\"50%\"></tr></table>"));
    QTest::mouseClick(v->ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(messages.ids(), QList<int>({63208}));
    EXPECT_TRUE(v->ApplyButton()->isEnabled());
    EXPECT_EQ(table->Layout, before);
    EXPECT_EQ(table->Rows.size(), 2u);
    EXPECT_EQ(cell(0, 0), text);
    // The table counts as one and its cells' elements as three; the refused markup has added none.
    EXPECT_EQ(list.GetCount(), 1 + 3);
}
