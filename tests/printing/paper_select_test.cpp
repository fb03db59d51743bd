// The paper selection dialog offscreen: Edit and Delete follow the shown
// stock, the details, deleting, and New/Edit through the design dialog.
#include "printing/paper_select.h"

#include "model/unit_edit.h"
#include "support/message_capture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two columns by three rows make the 6 labels per page the dialog is expected to show. Sizes are
// tenths of a millimetre and pitches hundredths, so the pitch of 7000 is 700 tenths and leaves a
// gap of 100 beside a label 600 wide.
tagPAPERINFO stock(const char* category, const char* name)
{
    tagPAPERINFO s;
    s.Category = QLatin1String(category);
    s.Name = QLatin1String(name);
    s.PageWidth = 2100, s.PageHeight = 2970;
    s.LabelWidth = 600, s.LabelHeight = 300;
    s.Columns = 2, s.Rows = 3;
    s.HorzPitch = 7000, s.VertPitch = 3500;
    return s;
}

// The dialog works on the global thePaper, which outlives each test, so SetUp fills it and
// TearDown empties it again. The dialog member is constructed before SetUp runs, so each test has
// to call OnInitDialog itself to get filled lists.
class PaperSelect : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        files = {folder.filePath(QStringLiteral("Stock.qdx")),
                 folder.filePath(QStringLiteral("Stock2.qdx")), QString()};
        QFile factory(files.factory);
        ASSERT_TRUE(factory.open(QIODevice::WriteOnly));
        // Reading skips the first line of a stock file, so without this header the A4 line would
        // be lost.
        factory.write(QByteArray(CPaper::kStockFileHeader) + "\r\n");
        for (const tagPAPERINFO& s : {stock("Standard", "A4"), stock("Standard", "Letter")})
            factory.write(CPaper::FormatStockLine(s).toUtf8() + "\r\n");
        // QFile buffers what is written, so the file must be closed before Initialize reads it
        // back.
        factory.close();
        // The paths go in before Initialize, which reads the stocks from them and then selects A4.
        thePaper.SetStockFiles(files);
        thePaper.Initialize(QStringLiteral("A4"));
        // Stocks added here do not come from the factory file, so they count as the user's own and
        // can be edited and deleted, unlike A4 and Letter.
        for (const tagPAPERINFO& s :
             {stock("Mine", "Jars"), stock("Mine", "Tins"), stock("Rolls", "Tape")})
            ASSERT_TRUE(thePaper.AddStock(s));
        // Stands in for the design dialog. It notes whether it was opened for Edit or New, then
        // either cancels, leaving the stock untouched, or hands back designAnswer as the user's
        // design.
        dialog.DesignStock = [this](QWidget*, tagPAPERINFO& s, bool edit) {
            designed << edit;
            if (!designAnswer)
                return false;
            s = *designAnswer;
            return true;
        };
    }
    void TearDown() override
    {
        // A test may have installed a source that refers to its own local variable, which is gone
        // by now, so the source is dropped first.
        display_units::SetSource(nullptr);
        thePaper.SetStockFiles(CPaper::StockFiles::standard());
        // Removing a stock changes the list in memory only; nothing is written until a save, so
        // the standard files set just above stay as they are.
        for (const QString& name : thePaper.StockNames())
            thePaper.RemoveStock(name);
    }

    template <class T> T* child(const char* name)
    {
        return dialog.findChild<T*>(QLatin1String(name));
    }
    QStringList listed()
    {
        QStringList out;
        auto* list = child<QListWidget>("stocks");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    QStringList categories()
    {
        QStringList out;
        auto* combo = child<QComboBox>("category");
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    // OnCategoryChanged takes no argument, so the combo box must hold the new text before it is
    // called. pickStock follows the same order with the list.
    void pickCategory(const char* category)
    {
        child<QComboBox>("category")->setCurrentText(QLatin1String(category));
        dialog.OnCategoryChanged();
    }
    void pickStock(const char* name)
    {
        auto* list = child<QListWidget>("stocks");
        // An unlisted name gives a null item through value(0) instead of an access past the end of
        // the list.
        list->setCurrentItem(list->findItems(QLatin1String(name), Qt::MatchExactly).value(0));
        dialog.OnStockChanged();
    }
    bool editable() { return child<QPushButton>("edit")->isEnabled(); }
    bool deletable() { return child<QPushButton>("delete")->isEnabled(); }

    QTemporaryDir folder;
    CPaper::StockFiles files;
    // Questions are answered Yes unless a test sets the next answer, so OnDelete goes through by
    // default.
    MessageCapture messages{platform::IDYES};
    CPaperSelect dialog;
    // Empty means that the design dialog is cancelled.
    std::optional<tagPAPERINFO> designAnswer;
    // One entry for each opening of the design dialog: true for Edit, false for New.
    QList<bool> designed;
};

} // namespace

TEST_F(PaperSelect, OpensAtTheCurrentStockWithItsCategory)
{
    dialog.OnInitDialog();
    EXPECT_EQ(categories(), (QStringList{"Mine", "Rolls", "Standard"}));
    EXPECT_EQ(child<QComboBox>("category")->currentText(), QLatin1String("Standard"));
    EXPECT_EQ(listed(), (QStringList{"A4", "Letter"}));
    EXPECT_EQ(dialog.StockName, QLatin1String("A4"));
    EXPECT_EQ(child<QLabel>("perPage")->text(), QLatin1String("6"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.StockName, QLatin1String("A4"));
}

TEST_F(PaperSelect, EditAndDeleteAreGreyedForBuiltInStocksHoweverReached)
{
    dialog.OnInitDialog(); // opened at the built-in A4
    EXPECT_FALSE(editable());
    EXPECT_FALSE(deletable());
    pickCategory("Mine");
    EXPECT_EQ(dialog.Stock.Name, QLatin1String("Jars"));
    EXPECT_TRUE(editable() && deletable());
    pickCategory("Standard");
    EXPECT_FALSE(editable() || deletable());
    pickStock("Letter");
    EXPECT_EQ(dialog.Stock.Name, QLatin1String("Letter"));
    EXPECT_FALSE(editable() || deletable());
    // Deleting the last stock of a category shows the built-in current one.
    pickCategory("Rolls");
    EXPECT_TRUE(deletable());
    // The buttons must be worked out again after a deletion, because the stock now shown is a
    // built-in one although no pick led to it.
    dialog.OnDelete();
    EXPECT_EQ(dialog.Stock.Name, QLatin1String("A4"));
    EXPECT_FALSE(editable() || deletable());
}

TEST_F(PaperSelect, StockNamesAreSortedWithoutRegardToCase)
{
    for (const char* name : {"b roll", "C roll", "a roll"})
        ASSERT_TRUE(thePaper.AddStock(stock("Rolls", name)));
    dialog.OnInitDialog();
    pickCategory("Rolls");
    // Plain character order would put the capitals first: "C roll", "Tape", "a roll", "b roll".
    EXPECT_EQ(listed(), (QStringList{"a roll", "b roll", "C roll", "Tape"}));
    // A category change shows its first entry.
    EXPECT_EQ(dialog.Stock.Name, QLatin1String("a roll"));
}

TEST_F(PaperSelect, DetailsInMillimetresAndInches)
{
    tagPAPERINFO roll = stock("Rolls", "Tape");
    roll.Continuous = 1;
    roll.PageWidth = 1100, roll.LeftMargin = 50;
    roll.PageHeight = 300, roll.LabelWidth = 1000, roll.LabelHeight = 300;
    roll.Columns = 1, roll.Rows = 1;
    // Takes the place of the Tape stock from SetUp, so Rolls still has one entry and picking the
    // category shows this one.
    ASSERT_TRUE(thePaper.AddStock(roll));
    struct Case
    {
        int units;
        const char *pageWidth, *pageHeight, *labelWidth, *unit;
    };
    // The page width shown is 100.0, not the stored 110.0: 1100 less 50 on either side is 1000. In
    // inches, 1000 / 254 gives 3.94 and 300 / 254 gives 1.18.
    for (const Case& c :
         {Case{0, "100.0", "30.0", "100.0", "mm"}, Case{1, "3.94", "1.18", "3.94", "inches"}}) {
        display_units::SetSource([&c] { return c.units; });
        CPaperSelect d;
        d.OnInitDialog();
        d.findChild<QComboBox*>(QStringLiteral("category"))
            ->setCurrentText(QStringLiteral("Rolls"));
        d.OnCategoryChanged();
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("pageWidth"))->text(),
                  QLatin1String(c.pageWidth));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("pageHeight"))->text(),
                  QLatin1String(c.pageHeight));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("labelWidth"))->text(),
                  QLatin1String(c.labelWidth));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("perPage"))->text(), QLatin1String("1"));
        EXPECT_TRUE(d.findChild<QLabel*>(QStringLiteral("driverNote"))
                        ->text()
                        .contains(QLatin1String(c.unit)));
    }
}

TEST_F(PaperSelect, DeleteRefusesTheStockInUseAndAsksForOthers)
{
    ASSERT_TRUE(thePaper.SelectStock(QStringLiteral("Jars")));
    dialog.OnInitDialog();
    // The button is enabled even for the stock in use; it is OnDelete that refuses, with a message
    // and no question.
    ASSERT_TRUE(deletable());
    dialog.OnDelete();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text,
              QLatin1String("Paper type Jars currently in use - unable to delete."));
    EXPECT_TRUE(thePaper.FindStock(QStringLiteral("Jars")));

    pickStock("Tins");
    messages.messages.clear();
    // Covers one answer only, so the next OnDelete gets the default Yes.
    messages.answerNext(platform::IDNO);
    dialog.OnDelete();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, QLatin1String("OK to delete paper type Tins ?"));
    EXPECT_TRUE(thePaper.FindStock(QStringLiteral("Tins")));

    dialog.OnDelete(); // answered Yes
    EXPECT_FALSE(thePaper.FindStock(QStringLiteral("Tins")));
    EXPECT_EQ(listed(), QStringList{"Jars"});
    EXPECT_EQ(dialog.Stock.Name, QLatin1String("Jars"));
    // Saved at once: a fresh read of the files lacks it.
    CPaper reread;
    reread.SetStockFiles(files);
    reread.LoadStockFiles();
    EXPECT_TRUE(reread.FindStock(QStringLiteral("Jars")));
    EXPECT_FALSE(reread.FindStock(QStringLiteral("Tins")));

    // The only stock of its category: the category goes.
    pickCategory("Rolls");
    dialog.OnDelete();
    EXPECT_FALSE(categories().contains(QLatin1String("Rolls")));
}

TEST_F(PaperSelect, NewAndEditAddStocksThatStayAfterCancel)
{
    dialog.OnInitDialog();
    pickCategory("Mine");
    // Edit, renamed: both names stay.
    tagPAPERINFO renamed = stock("Mine", "Jars 2");
    designAnswer = renamed;
    dialog.OnEdit();
    EXPECT_EQ(listed(), (QStringList{"Jars", "Jars 2", "Tins"}));
    EXPECT_EQ(dialog.Stock.Name, QLatin1String("Jars 2"));
    EXPECT_EQ(child<QListWidget>("stocks")->currentItem()->text(), QLatin1String("Jars 2"));
    // New in another category: shown there.
    designAnswer = stock("Boxes", "Crate");
    dialog.OnNew();
    EXPECT_EQ(designed, (QList<bool>{true, false}));
    EXPECT_EQ(child<QComboBox>("category")->currentText(), QLatin1String("Boxes"));
    EXPECT_EQ(listed(), QStringList{"Crate"});
    // Design cancelled: nothing changes.
    designAnswer.reset();
    // The cancelled design returns before it touches the stock, so nothing may be added.
    dialog.OnNew();
    EXPECT_EQ(listed(), QStringList{"Crate"});
    // Rejecting the dialog undoes no stock, since New and Edit have already saved theirs; the
    // fresh read below proves they are in the file and not just in memory.
    dialog.reject();
    EXPECT_TRUE(thePaper.FindStock(QStringLiteral("Crate")));
    CPaper reread;
    reread.SetStockFiles(files);
    reread.LoadStockFiles();
    EXPECT_TRUE(reread.FindStock(QStringLiteral("Crate")));
    EXPECT_TRUE(reread.FindStock(QStringLiteral("Jars 2")));
}
