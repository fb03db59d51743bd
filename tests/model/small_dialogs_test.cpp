// The shared parts of the forms and dialogs, offscreen: the number edit, the
// colour swatch, the list helpers, "Create Folder" and "Edit Text".
#include "../support/message_capture.h"
#include "../support/test_support.h"

#include "model/colour_swatch.h"
#include "model/edit_dialog.h"
#include "model/folder_dlg.h"
#include "model/form_parts.h"
#include "model/list_ctrl_ex.h"
#include "model/unit_edit.h"
#include "support/print_to.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(UnitEdit, LeadingPointBecomesZeroPoint)
{
    CUnitEdit edit(CUnitEdit::Size);
    edit.SetLeadingPointFix(true);
    QSignalSpy edited(&edit, &CUnitEdit::valueEdited);
    edit.setFocus();
    // Typed key by key: the point turns into "0." and the 5 follows, which leaves the cursor
    // behind three characters.
    QTest::keyClicks(&edit, QStringLiteral(".5"));
    EXPECT_EQ(edit.text(), "0.5");
    EXPECT_EQ(edit.cursorPosition(), 3);
    // One signal for each key, the inserted zero adding none. An assertion, since last() needs a
    // non-empty list.
    ASSERT_EQ(edited.size(), 2);
    EXPECT_DOUBLE_EQ(edited.last().at(0).toDouble(), 0.5);
}

TEST(UnitEdit, OnlyTypedTextIsApplied)
{
    CUnitEdit edit(CUnitEdit::Coordinate);
    QSignalSpy edited(&edit, &CUnitEdit::valueEdited);
    // A value set by the program changes the text but sends no signal, so filling a form can't be
    // mistaken for typing.
    edit.SetValue(12.25);
    EXPECT_EQ(edit.text(), "12.3"); // a millimetre length: one decimal
    EXPECT_EQ(edited.size(), 0);
}

TEST(UnitEdit, TenthsKeepDecimalValues)
{
    // 2.3 has no exact binary form, and a bare cut of a product just under 23 would give 22. The
    // cut is still wanted for real fractions: 0.29 is 2.9 tenths and gives 2, and -0.29 gives -2,
    // both towards zero.
    EXPECT_EQ(display_units::MillimetresToTenths(2.3), 23);
    EXPECT_EQ(display_units::MillimetresToTenths(-2.3), -23);
    EXPECT_EQ(display_units::MillimetresToTenths(0.29), 2);
    EXPECT_EQ(display_units::MillimetresToTenths(-0.29), -2);
}

TEST(FormParts, RowsOfADialog)
{
    // The unit source is shared by the whole program; 1 selects inches here.
    display_units::SetSource([] { return 1; });
    // A destructor puts the source back even when a failed assertion returns early, so later tests
    // don't run in inches.
    struct Reset
    {
        ~Reset() { display_units::SetSource(nullptr); }
    } reset;
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    const auto offset = form_parts::AddLengthRow(grid, 0, QStringLiteral("Offset"), CUnitEdit::Size,
                                                 QStringLiteral("offset"));
    const auto angle = form_parts::AddLengthRow(grid, 1, QStringLiteral("Angle"), CUnitEdit::Number,
                                                QStringLiteral("angle"));
    // The swatch works on this variable through its address, so the variable is declared first and
    // outlives it.
    COLORREF colour = RGB(9, 9, 9);
    CColourSwatch swatch;
    int chosen = 0;
    const auto row = form_parts::AddColourRow(grid, 2, QStringLiteral("Colour"), swatch, &dialog,
                                              &colour, QStringLiteral("colour"), [&] { ++chosen; });
    QDialogButtonBox* buttons = form_parts::AddOkCancelRow(&dialog, layout);

    ASSERT_NE(offset.unit, nullptr);
    EXPECT_EQ(offset.unit->text(), "inches");
    EXPECT_EQ(offset.edit->objectName(), "offset");
    // The limit is in the displayed unit, inches. A plain number row, such as the angle, has no
    // unit label and returns null for it.
    EXPECT_DOUBLE_EQ(offset.edit->Maximum(), 60);
    EXPECT_EQ(angle.unit, nullptr);
    EXPECT_EQ(swatch.SwatchWnd(), row.swatch);
    QTest::mouseClick(row.select, Qt::LeftButton);
    QTest::mouseClick(row.swatch, Qt::LeftButton);
    // The button and the swatch itself both lead to the same callback, one call for each click.
    EXPECT_EQ(chosen, 2);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(ColourSwatch, CancelKeepsTheColour)
{
    QWidget owner;
    QWidget control(&owner);
    COLORREF colour = RGB(1, 2, 3);
    CColourSwatch swatch;
    // Must return at once: a dialog opened here would wait for an answer that nobody gives.
    EXPECT_FALSE(swatch.ChooseColour()); // nothing attached
    swatch.Attach(&control, &owner, &colour);
    // ChooseColour blocks in the modal dialog, so the answer is queued beforehand and runs from
    // the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Three different parts, so a swap of red and blue between COLORREF and QColor would show.
        EXPECT_EQ(dialog->currentColor(), QColor(1, 2, 3));
        // A colour is picked before cancelling, so the check below shows that the choice is
        // dropped and not merely absent.
        dialog->setCurrentColor(Qt::green);
        dialog->reject();
    });
    EXPECT_FALSE(swatch.ChooseColour());
    EXPECT_EQ(colour, RGB(1, 2, 3));
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setCurrentColor(QColor(10, 20, 30));
        dialog->accept();
    });
    EXPECT_TRUE(swatch.ChooseColour());
    EXPECT_EQ(colour, RGB(10, 20, 30));
}

class ListCtrlEx : public ::testing::Test
{
protected:
    // Gives the tests one column with a header text and no rows.
    void SetUp() override
    {
        list.insertColumn(0);
        list.setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("A long header text")));
    }
    CListCtrlEx list;
};

TEST_F(ListCtrlEx, SelectItemOutOfRangeChangesNothing)
{
    // Writing to column 0 of the row just past the last one adds that row, so the loop fills an
    // empty list.
    for (const char* text : {"one", "two", "three"})
        ASSERT_TRUE(list.SetCellText(list.GetItemCount(), 0, QString::fromLatin1(text)));
    ASSERT_TRUE(list.SelectItem(1));
    // The nearest values outside the rows 0 to 2. Both the selection and the current row must stay
    // at 1.
    for (int index : {-1, 3}) {
        EXPECT_FALSE(list.SelectItem(index));
        EXPECT_EQ(list.GetSelectedItem(), 1);
        EXPECT_EQ(list.currentRow(), 1);
    }
    EXPECT_EQ(list.SelectItemByText(QStringLiteral("three")), 2);
    EXPECT_EQ(list.GetSelectedItem(), 2);
    // A text that isn't found returns -1 and leaves the last selection alone.
    EXPECT_EQ(list.SelectItemByText(QStringLiteral("four")), -1);
    EXPECT_EQ(list.GetSelectedItem(), 2);
}

TEST_F(ListCtrlEx, AutoSizeOfAnEmptyListTakesTheHeader)
{
    const int header = list.horizontalHeader()->fontMetrics().horizontalAdvance(
        QStringLiteral("A long header text"));
    list.AutoSizeColumn(0, true);
    // Without rows the header alone decides the width. The flag adds 16 pixels: 31 with it, 15
    // without.
    EXPECT_EQ(list.columnWidth(0), header + 31);
    list.AutoSizeColumn(0, false);
    EXPECT_EQ(list.columnWidth(0), header + 15);
    // 80 wide letters outgrow the header, so now the cell decides, measured in the list's font and
    // not the header's.
    const QString longer(80, QLatin1Char('W'));
    list.SetCellText(0, 0, longer);
    list.AutoSizeColumn(0, false);
    EXPECT_EQ(list.columnWidth(0), list.fontMetrics().horizontalAdvance(longer) + 15);
}

TEST_F(ListCtrlEx, ItemsColumnsAndData)
{
    // Two icons, even if empty, make image 1 a valid index for the item below.
    list.SetImageList({QIcon(), QIcon()});
    ASSERT_TRUE(list.SetCellText(0, 0, QStringLiteral("b")));
    ASSERT_TRUE(list.InsertImageItem(1, QStringLiteral("a"), 42));
    // The new item takes row 0 and moves "b" to row 1, keeping its own data and image.
    EXPECT_EQ(list.GetItemText(0), "a");
    EXPECT_EQ(list.GetItemData(0), 42);
    EXPECT_EQ(list.GetItemImage(0), 1);
    EXPECT_EQ(list.FindItemByText(QStringLiteral("b")), 1);
    EXPECT_EQ(list.FindItemByText(QStringLiteral("c")), -1);
    EXPECT_FALSE(list.SetCellText(1, 1, QStringLiteral("x"))); // no such column

    // A missing string makes no column.
    EXPECT_EQ(list.InsertColumnFromString(1, 1, CListCtrlEx::FormatLeft, 50, 1), -1);
    EXPECT_EQ(list.columnCount(), 1);
    EXPECT_EQ(list.InsertColumnFromString(1, 63187, CListCtrlEx::FormatRight, 50, 1), 1);
    ASSERT_EQ(list.columnCount(), 2);
    EXPECT_TRUE(list.SetCellText(1, 1, QStringLiteral("x")));
    EXPECT_EQ(list.GetItemText(1, 1), "x");
    // There are two rows, so row 2 is the next free one, but only column 0 can add a row.
    EXPECT_FALSE(list.SetCellText(2, 1, QStringLiteral("y"))); // no such item

    list.DeleteAll();
    EXPECT_EQ(list.GetItemCount(), 0);
    // DeleteAll takes the columns too, which lets the layouts below start from nothing.
    EXPECT_EQ(list.columnCount(), 0);

    QWidget window;
    // 4 pixels are kept free and the rest is halved: (304 - 4) / 2 = 150 for each column.
    window.resize(304, 100);
    list.InsertTwoColumns(&window, 63187, 63061);
    ASSERT_EQ(list.columnCount(), 2);
    EXPECT_EQ(list.columnWidth(0), 150);
    EXPECT_EQ(list.columnWidth(1), 150);
    list.DeleteAll();
    list.InsertFullWidthColumn(&window);
    ASSERT_EQ(list.columnCount(), 1);
    EXPECT_EQ(list.columnWidth(0), window.frameGeometry().width() -
                                       list.style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4);
}

class FolderDlg : public ::testing::Test
{
protected:
    // Runs OK with a current folder and a typed name; true when it ended.
    bool create(const QString& folder, const QString& name)
    {
        dialog = std::make_unique<CFolderDlg>();
        dialog->Folder = folder;
        dialog->OnInitDialog();
        dialog->NameEdit()->setText(name);
        // The result starts as rejected, so an accepted one can only come from OnOK. The dialog
        // stays in its member for the tests to read Name from.
        dialog->setResult(QDialog::Rejected);
        dialog->OnOK();
        return dialog->result() == QDialog::Accepted;
    }
    QTemporaryDir temp;
    std::unique_ptr<CFolderDlg> dialog;
};

TEST_F(FolderDlg, APlainNameLiesInsideTheFolderWithOrWithoutSeparator)
{
    ASSERT_TRUE(temp.isValid());
    // Resolves links in the temporary path, so it can be compared as text with the path the dialog
    // returns.
    const QString root = QDir(temp.path()).canonicalPath();
    MessageCapture messages;
    ASSERT_TRUE(create(root, QStringLiteral("First")));
    EXPECT_EQ(dialog->Name, root + QStringLiteral("/First"));
    // The folder already ends in a separator here; the joined path must not get a second one.
    ASSERT_TRUE(create(root + QLatin1Char('/'), QStringLiteral("Second")));
    EXPECT_EQ(dialog->Name, root + QStringLiteral("/Second"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/First")).isDir());
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Second")).isDir());
    EXPECT_TRUE(messages.empty());
}

TEST_F(FolderDlg, AFullPathIgnoresTheFolder)
{
    ASSERT_TRUE(temp.isValid());
    const QString root = QDir(temp.path()).canonicalPath();
    QDir(root).mkdir(QStringLiteral("elsewhere"));
    const QString path = root + QStringLiteral("/elsewhere/Third");
    // The current folder doesn't exist, so joining it to the typed path would make the creation
    // fail.
    ASSERT_TRUE(create(QStringLiteral("/nonexistent/folder"), path));
    EXPECT_EQ(dialog->Name, path);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(FolderDlg, AFailureSaysSoAndStays)
{
    ASSERT_TRUE(temp.isValid());
    const QString root = QDir(temp.path()).canonicalPath();
    QDir(root).mkdir(QStringLiteral("Taken"));
    struct Case
    {
        QString name;
        QString path;
    };
    // The message names the full path that was tried. For the empty name that is the folder
    // itself, with no separator left at its end.
    const Case cases[] = {
        {QStringLiteral("Taken"), root + QStringLiteral("/Taken")}, // exists
        {QStringLiteral("a/b/c"), root + QStringLiteral("/a/b/c")}, // more than one level
        {QStringLiteral(""), root},                                 // no name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        MessageCapture messages;
        EXPECT_FALSE(create(root, c.name));
        // Stops here when there is no message, because front() needs one.
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages.front().text,
                  QStringLiteral("Unable to create the folder '%1'").arg(c.path));
    }
}

TEST(EditDialog, ReadOnlyShowsTheTextDisabled)
{
    CEditDialog dialog;
    dialog.Text = QStringLiteral("first\nsecond");
    dialog.ReadOnly = 1;
    // Called directly, without showing the dialog; this is the step that carries Text and ReadOnly
    // over to the edit.
    EXPECT_TRUE(dialog.OnInitDialog());
    EXPECT_FALSE(dialog.TextEdit()->isEnabled());
    EXPECT_EQ(dialog.TextEdit()->toPlainText(), "first\nsecond");
    EXPECT_EQ(dialog.windowTitle(), "Edit Text");
}

TEST(EditDialog, EnterIsALineBreak)
{
    CEditDialog dialog;
    dialog.Text = QStringLiteral("one");
    dialog.show();
    dialog.TextEdit()->setFocus();
    // Moves behind "one"; otherwise the typed text could land in front of it.
    dialog.TextEdit()->moveCursor(QTextCursor::End);
    QTest::keyClick(dialog.TextEdit(), Qt::Key_Return);
    QTest::keyClicks(dialog.TextEdit(), QStringLiteral("two"));
    // Enter went to the edit and not to the default button, so the dialog is still open. Only
    // accept() then carries the edited text back to Text.
    EXPECT_TRUE(dialog.isVisible());
    dialog.accept();
    EXPECT_EQ(dialog.Text, "one\ntwo");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
