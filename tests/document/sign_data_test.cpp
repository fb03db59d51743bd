// The label document: reading label files of every version from byte
// fixtures written by tests/fixtures/gen_label_fixtures.py, the refusals and
// failed loads that must leave a clean label and the program's objects as
// they were, the version a save writes, the old-version question, Save As,
// saves that fail part-way, the reset and the template export.
#include "document_fixture.h"

#include "document/open_label.h"
#include "model/template_writer.h"
#include "platform/message_ids.h"
#include "support/full_disk.h"
#include "text/text.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QtEndian>

namespace {

using platform::IDNO;
using platform::IDYES;

// Reads the first four bytes as a little-endian number. A file shorter than that gives 0, so the
// comparisons with 604u and 609u fail instead of reading past the end of the bytes.
quint32 versionOf(const QByteArray& bytes)
{
    return bytes.size() < 4 ? 0 : qFromLittleEndian<quint32>(bytes.constData());
}

// What a clean new label looks like.
void expectCleanLabel(const CSignData& doc)
{
    EXPECT_TRUE(doc.Title.isEmpty());
    EXPECT_TRUE(doc.Author.isEmpty());
    EXPECT_TRUE(doc.Description.isEmpty());
    EXPECT_TRUE(doc.GetPathName().isEmpty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(theElementList.GetCount(), 0);
    EXPECT_EQ(theVariableList.GetCount(), 0);
    EXPECT_EQ(theDataNodeMap.GetCount(), 0);
    EXPECT_EQ(theDatabaseLink.LinkType, LINK_NONE);
    // Docking mode 2, all fields shown and no column widths are the reset values. thePrintViewMode
    // is left out on purpose: DeleteContents does not touch it, so a clean label may have either
    // value.
    EXPECT_EQ(theDockingMode, 2);
    EXPECT_EQ(theShowAllFields, 1);
    EXPECT_TRUE(theGridColumnWidths.isEmpty());
    // A clean label stands at 609 even though a plain one is written as 604: the save picks its
    // own version and only then changes this value.
    EXPECT_EQ(theFileVersion, 609);
    EXPECT_EQ(theProgressDialog, nullptr);
}

// ---- reading --------------------------------------------------------------

// Lines, boxes and ellipses open from every version the generator writes,
// each field by its version gate.
TEST_F(DocumentTest, ShapesOpenFromEveryVersion)
{
    // The versions sit around the gates: 104 and 105 for the texts and the corner radius, 109 and
    // 110 for the docking mode, 249 and 250 for the page labels. When a gate is added, put the
    // versions on both sides of it here.
    for (int v : {103, 104, 105, 109, 110, 200, 210, 240, 249, 250,
                  263, 264, 300, 330, 400, 420, 500, 570, 604, 609}) {
        SCOPED_TRACE(v);
        // Starting values that give the load away: 3 is not the reset's docking mode, so files
        // before 110 must bring it back to 2. The view mode has to be put to 0 by hand in each
        // round, or the 1 from one file would still stand when the next is checked.
        theDockingMode = 3;
        thePrintViewMode = 0;
        messages.messages.clear();
        const QString file = labelFixture(QStringLiteral("shapes_v%1.lab").arg(v));
        ASSERT_TRUE(doc.OnOpenDocument(file));
        EXPECT_TRUE(messages.empty()) << messages.ids().size();
        EXPECT_EQ(theFileVersion, v);
        // The document keeps its path with the platform's own separators, so each comparison with
        // GetPathName converts the expected path the same way.
        EXPECT_EQ(doc.GetPathName(), QDir::toNativeSeparators(file));
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.Title, v >= 105 ? QStringLiteral("Shelf edge") : QString());
        EXPECT_EQ(doc.Author, v >= 105 ? QStringLiteral("Quality team") : QString());

        ASSERT_EQ(theElementList.GetCount(), 3);
        const auto* line = element<CLine>(QStringLiteral("Line1"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->Start, QPoint(100, 50));
        EXPECT_EQ(line->End, QPoint(500, 50));
        EXPECT_EQ(line->Thickness, 8);
        EXPECT_EQ(line->Colour, RGB(255, 0, 0));
        EXPECT_EQ(line->EndStyle, 1);
        const auto* box = element<CBox>(QStringLiteral("Box1"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->className(), QByteArray("CBox"));
        EXPECT_EQ(box->Corners[2], QPoint(400, 300));
        EXPECT_EQ(box->FillColour, RGB(255, 255, 0));
        // A file before 105 has no corner radius, so the box must keep what its constructor gives.
        // A fresh CBox supplies that value, which lets the default change without breaking the
        // test.
        EXPECT_EQ(box->CornerRadius, v >= 105 ? 20 : CBox().CornerRadius);
        const auto* ellipse = element<CEllipse>(QStringLiteral("Ellipse1"));
        ASSERT_NE(ellipse, nullptr);
        EXPECT_EQ(ellipse->Thickness, 6);

        // The label's own stock joins the list; pitches of files before 110
        // are in tenths of a millimetre.
        const tagPAPERINFO* stock = thePaper.CurrentStock();
        ASSERT_NE(stock, nullptr);
        EXPECT_EQ(stock->Name, QStringLiteral("Fixture 3x7"));
        // The same 7000 is expected on both sides of the gate at 110, so the tenths of the older
        // files have to be converted while loading. A version 109 label and a version 110 label
        // must end up with equal pitches.
        EXPECT_EQ(stock->HorzPitch, 7000);
        // The category is read from 300 on. A stock from an older file, 264 for example, is filed
        // under Custom.
        EXPECT_EQ(stock->Category, v >= 300 ? QStringLiteral("Labels") : QStringLiteral("Custom"));

        // The layout values by their gates; what a file lacks keeps the reset.
        EXPECT_EQ(theDockingMode, v >= 110 ? 3 : 2);
        // For files before 300 the expected 0 is the value set at the top of the loop, not one
        // from the reset.
        EXPECT_EQ(thePrintViewMode, v >= 300 ? 1 : 0);
        EXPECT_EQ(theShowAllFields, v >= 200 ? 0 : 1);
        EXPECT_EQ(theGridColumnWidths, v >= 200 ? QVector<qint32>({120, 80}) : QVector<qint32>());
    }
}

// 102 and 610 lie just outside the range 103 to 609 that opens. A refused file still costs the
// label open before it: the document ends up clean, unlike with a file that cannot be opened at
// all.
TEST_F(DocumentTest, RefusedVersionsLeaveACleanLabel)
{
    for (const char* name : {"v102.lab", "v610.lab"}) {
        SCOPED_TRACE(name);
        // A full label comes first so that there are texts, elements and variables to clear. On an
        // empty document the clean state afterwards would prove nothing.
        ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("full_v609.lab"))));
        messages.messages.clear();
        int wholeLabelShown = 0;
        // The callback holds a reference to a counter that lives for one round only, so it is
        // taken off the document again before the round ends.
        doc.ShowWholeLabel = [&] { ++wholeLabelShown; };
        EXPECT_FALSE(doc.OnOpenDocument(labelFixture(QString::fromLatin1(name))));
        EXPECT_EQ(messages.ids(), QList<int>({msg::kUnexpectedFileFormat}));
        // value(0) gives a default message when the list is empty. The check before it does not
        // stop the test, so indexing here could run out of range.
        EXPECT_EQ(messages.messages.value(0).style, unsigned(platform::MB_ICONERROR));
        EXPECT_EQ(wholeLabelShown, 1);
        expectCleanLabel(doc);
        doc.ShowWholeLabel = nullptr;
    }
}

// Files that fail part-way: the label is a clean new one, and the printer,
// the stock list, the price formats and the page labels are those of the
// label open before, whatever the file had brought until it failed. A file
// cut short is damaged or incomplete; one holding a class not read here is
// of an unexpected format.
TEST_F(DocumentTest, FailedLoadLeavesTheProgramObjectsAsTheyWere)
{
    // The flag says which message is due: true for the text about a damaged file, false for the
    // unexpected format.
    const std::pair<const char*, bool> files[] = {{"full_v609_cut_elements.lab", true},
                                                  {"full_v609_cut_page_labels.lab", true},
                                                  {"unknown_element_v609.lab", false}};
    for (const auto& [name, cut] : files) {
        SCOPED_TRACE(name);
        // Version 249 brings no page labels, so the parts set below are not mixed with values from
        // this file. The settings that follow are chosen to differ from the full label's: it has
        // orientation 1, its own stock, no header and a printed footer.
        ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("shapes_v249.lab"))));
        ASSERT_TRUE(thePaper.SelectStock(QStringLiteral("A4")));
        // The label just opened has put this stock in the list and made it current. A4 is selected
        // first, then the stock is removed, so finding it after the failed load would mean the
        // failed file had left it behind.
        thePaper.RemoveStock(QStringLiteral("Fixture 3x7"));
        ASSERT_TRUE(thePrinter.SetOrientation(2));
        // This reference is used again after the failed load, so putting the page labels back must
        // restore the part in place and not move it to another address.
        CPageLabels::Part& header = thePageLabels.GetPart(CPageLabels::Header);
        header.Print = 1;
        header.Format = QStringLiteral("Before");
        thePageLabels.FreeLines(CPageLabels::Footer);
        thePageLabels.GetPart(CPageLabels::Footer).Print = 0;
        const QPoint labelOffset = theLabelOffset;
        messages.messages.clear();

        EXPECT_FALSE(doc.OnOpenDocument(labelFixture(QString::fromLatin1(name))));
        // Stops the test on any other count, because the lines below index the first message.
        ASSERT_EQ(messages.messages.size(), 1);
        if (cut)
            EXPECT_EQ(messages.messages[0].text,
                      QStringLiteral("The file is damaged or incomplete"));
        else
            EXPECT_EQ(messages.ids(), QList<int>({msg::kUnexpectedFileFormat}));
        EXPECT_EQ(messages.messages[0].style, unsigned(platform::MB_ICONERROR));
        expectCleanLabel(doc);
        EXPECT_EQ(thePrinter.Orientation(), 2);
        EXPECT_EQ(thePaper.CurrentStock()->Name, QStringLiteral("A4"));
        EXPECT_EQ(thePaper.FindStock(QStringLiteral("Fixture 3x7")), nullptr);
        EXPECT_EQ(theLabelOffset, labelOffset);
        EXPECT_EQ(thePriceFormatList.Find(QStringLiteral("Fixture Shelf")), nullptr);
        EXPECT_EQ(header.Print, 1);
        EXPECT_EQ(header.Format, QStringLiteral("Before"));
        // The full label would set this to 1, so 0 shows that the footer was put back as well.
        EXPECT_EQ(thePageLabels.GetPart(CPageLabels::Footer).Print, 0);
    }
}

// The whole file in place: everything the file brings is the program's.
TEST_F(DocumentTest, FullLabelTakesEveryRecord)
{
    // Set to something other than the file's value, so that the 1 checked below can only come from
    // the file.
    ASSERT_TRUE(thePrinter.SetOrientation(2));
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("full_v609.lab"))));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(doc.Description, QStringLiteral("Shelf label for the\r\nchilled aisle"));
    EXPECT_EQ(thePrinter.Orientation(), 1);
    EXPECT_EQ(thePaper.CurrentStock()->Name, QStringLiteral("Fixture 3x7"));
    EXPECT_NE(thePriceFormatList.Find(QStringLiteral("Fixture Shelf")), nullptr);
    // The variables' classes and objects count before the elements' in the
    // archive's index.
    ASSERT_EQ(theVariableList.GetCount(), 2);
    EXPECT_EQ(theVariableList.GetAt(0)->Name, QStringLiteral("Batch"));
    // The cast is unchecked and relies on the fixture's second variable being a CTestVariable,
    // which the file must therefore keep in this order.
    EXPECT_EQ(static_cast<CTestVariable*>(theVariableList.GetAt(1))->value,
              QStringLiteral("2024-12"));
    EXPECT_EQ(theElementList.GetCount(), 3);
    const CPageLabels::Part& footer = thePageLabels.GetPart(CPageLabels::Footer);
    EXPECT_EQ(footer.Print, 1);
    EXPECT_EQ(footer.Format, QStringLiteral("$F::Page $p"));
    EXPECT_TRUE(footer.HasRuns());
    EXPECT_EQ(thePageLabels.GetPart(CPageLabels::Header).Print, 0);
    // The data graph knows the variables again.
    EXPECT_EQ(theDataNodeMap.GetCount(), 2);
    // One progress display, count + 4 steps: printer, paper, formats, two
    // variables, three elements, the link.
    EXPECT_EQ(progress.displays, 1);
    EXPECT_EQ(progress.caption, 63030);
    // The upper end equals the nine steps counted below, so the bar finishes full and does not
    // wrap round to its start.
    EXPECT_EQ(progress.upper, 5 + 4);
    EXPECT_EQ(progress.steps, 9);
    EXPECT_EQ(theProgressDialog, nullptr);
}

// The texts begin with version 105. The title set here has no counterpart in the file, so only the
// reset before reading can clear it.
TEST_F(DocumentTest, Version104HasNoTexts)
{
    doc.Title = QStringLiteral("Left over");
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("shapes_v104.lab"))));
    EXPECT_TRUE(doc.Title.isEmpty());
    EXPECT_TRUE(doc.Author.isEmpty());
    EXPECT_TRUE(doc.Description.isEmpty());
    EXPECT_EQ(theElementList.GetCount(), 3);
}

TEST_F(DocumentTest, Version109HasNoVariablesOrLayoutValues)
{
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("full_v609.lab"))));
    // These two confirm that the full label really moved the values away from 2 and 1. Otherwise
    // finding the reset values after the second load would say nothing.
    ASSERT_EQ(theDockingMode, 3);
    ASSERT_EQ(theShowAllFields, 0);
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("shapes_v109.lab"))));
    EXPECT_EQ(theVariableList.GetCount(), 0);
    EXPECT_EQ(theDockingMode, 2);
    EXPECT_EQ(theShowAllFields, 1);
    // The title is still there because the texts start at 105, below this file's 109, while the
    // docking mode starts at 110.
    EXPECT_EQ(doc.Title, QStringLiteral("Shelf edge"));
}

// Page labels belong to the program until a file brings its own. Below 250 the file has none, so
// the header set here must come through the load untouched, offset and format included.
TEST_F(DocumentTest, Version249KeepsThePageLabelsOfTheLabelBefore)
{
    CPageLabels::Part& header = thePageLabels.GetPart(CPageLabels::Header);
    header.Print = 1;
    header.Offset = 77;
    header.Format = QStringLiteral("Kept $p");
    ASSERT_TRUE(thePageLabels.CreateLines(CPageLabels::Header, 0));
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("shapes_v249.lab"))));
    EXPECT_EQ(header.Print, 1);
    EXPECT_EQ(header.Offset, 77);
    EXPECT_EQ(header.Format, QStringLiteral("Kept $p"));
    EXPECT_EQ(thePageLabels.GetPart(CPageLabels::Footer).Print, 0);

    // From 250 the file brings its own.
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("shapes_v250.lab"))));
    // The header goes from 1 to 0, so a file from 250 on replaces both parts and does not merge
    // with what was kept.
    EXPECT_EQ(header.Print, 0);
    EXPECT_EQ(thePageLabels.GetPart(CPageLabels::Footer).Format, QStringLiteral("$F::Page $p"));
}

// A value outside its range does not make the load fail: the file opens and the value is passed
// over.
TEST_F(DocumentTest, LayoutValuesOutOfRangeKeepTheReset)
{
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("bad_layout_v609.lab"))));
    EXPECT_EQ(theDockingMode, 2);
    EXPECT_EQ(thePrintViewMode, 0);
}

// A link that cannot be re-created: going on turns its elements into
// keyboard elements and marks the label modified; No abandons the load.
TEST_F(DocumentTest, UnreachableDatabaseIsRepairedOrAbandoned)
{
    // The answer is queued before the call because the question comes up in the middle of the
    // load.
    messages.answerNext(IDYES);
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("database_v609.lab"))));
    EXPECT_EQ(messages.messages.size(), 1);
    // The load succeeds but reports 1, which tells a repaired label from one read as it stood.
    EXPECT_EQ(theLoadStatus, 1);
    EXPECT_EQ(theDatabaseLink.LinkType, LINK_NONE);
    const CBox* box = element<CBox>(QStringLiteral("Box1"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->DataSource, SourceKeyboard);
    EXPECT_TRUE(doc.IsModified());

    messages.messages.clear();
    // The same file again, this time with the repaired label open. Refusing the repair ends the
    // load and clears that label too.
    messages.answerNext(IDNO);
    EXPECT_FALSE(doc.OnOpenDocument(labelFixture(QStringLiteral("database_v609.lab"))));
    // The user's own choice: no further message.
    EXPECT_EQ(messages.messages.size(), 1);
    expectCleanLabel(doc);
}

// A file that cannot be opened must be noticed before the reset. The open label keeps its
// elements, title and path, whereas a file refused for its version leaves an empty document. The
// whole-label view is asked for once in both cases.
TEST_F(DocumentTest, MissingFileLeavesTheLabelOpen)
{
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("full_v609.lab"))));
    messages.messages.clear();
    int wholeLabelShown = 0;
    doc.ShowWholeLabel = [&] { ++wholeLabelShown; };
    EXPECT_FALSE(doc.OnOpenDocument(path(QStringLiteral("nowhere.lab"))));
    doc.ShowWholeLabel = nullptr;
    EXPECT_EQ(wholeLabelShown, 1);
    ASSERT_EQ(messages.messages.size(), 1);
    // The reason at the end of the message comes from the system and varies, so the table text is
    // filled with an empty reason and compared only as a beginning.
    EXPECT_TRUE(messages.messages.first().text.startsWith(
        tableText(msg::kCannotOpen,
                  {QDir::toNativeSeparators(path(QStringLiteral("nowhere.lab"))), QString()})));
    EXPECT_EQ(theElementList.GetCount(), 3);
    EXPECT_EQ(doc.Title, QStringLiteral("Shelf edge"));
    EXPECT_EQ(doc.GetPathName(), QDir::toNativeSeparators(labelFixture("full_v609.lab")));
}

// The factory sample opens on its factory stock without a word.
TEST_F(DocumentTest, SampleLabelOpens)
{
    ASSERT_TRUE(doc.OnOpenDocument(QStringLiteral(TAVELLE_RESOURCES "/Sample.lab")));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(theFileVersion, 609);
    EXPECT_EQ(doc.Title, QStringLiteral("Sample"));
    EXPECT_EQ(theElementList.GetCount(), 7);
    ASSERT_NE(thePaper.CurrentStock(), nullptr);
    EXPECT_EQ(thePaper.CurrentStock()->Name, QStringLiteral("A4 8 per sheet 99.1 x 67.7 mm"));
    // The stock is found among the program's own, so it must not count as one that came with the
    // label.
    EXPECT_FALSE(thePaper.CurrentIsLabelStock());
    int ellipses = 0;
    // Compares the exact class name. CEllipse is a kind of CBox, so a test by kind for boxes would
    // mix the two.
    for (const CElement* e : theElementList)
        ellipses += e->className() == "CEllipse";
    EXPECT_EQ(ellipses, 2);
}

// A label's format under a name the user already has: the user's own stays,
// and a differing one is named once the label is open.
TEST_F(DocumentTest, UsersOwnPriceFormatOfTheSameNameStays)
{
    const QString name = QStringLiteral("Fixture Shelf");
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("full_v609.lab"))));
    // The pointer leads into the list itself. Changes made through it below change the user's
    // format, and comparing it with a later Find shows that the entry was not replaced.
    tagPRICEFORMAT* own = thePriceFormatList.Find(name);
    ASSERT_NE(own, nullptr);
    // The same format again: nothing to say.
    messages.messages.clear();
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("full_v609.lab"))));
    EXPECT_TRUE(messages.empty());

    own->partText[0] = QStringLiteral("EUR");
    own->symbolSuffix = 1;
    // A copy by value: own points at the live entry, so comparing the entry with itself would hide
    // an overwrite.
    const tagPRICEFORMAT mine = *own;
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("full_v609.lab"))));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, tableText(63342, {name}));
    EXPECT_EQ(thePriceFormatList.Find(name), own);
    EXPECT_EQ(*own, mine);
    // Keeping the user's format changes nothing in the label, so there must be nothing to save,
    // unlike after a repaired database link.
    EXPECT_FALSE(doc.IsModified());
}

// ---- the reset --------------------------------------------------------------

TEST_F(DocumentTest, DeleteContentsResetsTheLabelOnly)
{
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("full_v609.lab"))));
    // The undo record refers to an element that the reset deletes, which is why the undo list has
    // to be emptied together with the elements.
    theUndoCtrl.Record(UndoModified, theElementList.GetAt(0));
    ASSERT_EQ(theUndoCtrl.GetCount(), 1);
    // Set to a value other than 0, so that a reset of the view mode would show in the check below.
    thePrintViewMode = 1;
    doc.DeleteContents();
    EXPECT_TRUE(doc.Title.isEmpty());
    EXPECT_EQ(theElementList.GetCount(), 0);
    EXPECT_EQ(theVariableList.GetCount(), 0);
    EXPECT_EQ(theDataNodeMap.GetCount(), 0);
    EXPECT_EQ(theUndoCtrl.GetCount(), 0);
    EXPECT_EQ(theDockingMode, 2);
    EXPECT_EQ(theShowAllFields, 1);
    EXPECT_TRUE(theGridColumnWidths.isEmpty());
    // What a label brings that outlives it.
    EXPECT_EQ(thePrintViewMode, 1);
    EXPECT_EQ(thePaper.CurrentStock()->Name, QStringLiteral("Fixture 3x7"));
    EXPECT_NE(thePriceFormatList.Find(QStringLiteral("Fixture Shelf")), nullptr);
    EXPECT_EQ(thePageLabels.GetPart(CPageLabels::Footer).Print, 1);
}

// ---- writing ----------------------------------------------------------------

TEST_F(DocumentTest, SaveWrites604UntilATextUsesANumericFormat)
{
    auto line = std::make_unique<CLine>();
    line->Name = QStringLiteral("Line1");
    theElementList.Append(std::move(line));
    const QString file = path(QStringLiteral("plain.lab"));
    ASSERT_TRUE(doc.DoSave(file));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(versionOf(readFile(file)), 604u);
    // A successful save makes the version it wrote the document's own, here from 609 down to 604.
    EXPECT_EQ(theFileVersion, 604);
    EXPECT_EQ(progress.caption, 63031);
    // One element and no variables: 1 + 4 gives five steps.
    EXPECT_EQ(progress.upper, 1 + 4);
    EXPECT_EQ(progress.steps, 5);

    // A text without a numeric format changes nothing; one with Currency does.
    auto text = std::make_unique<CTestText>();
    text->Name = QStringLiteral("Text1");
    // The list takes over the object and returns a plain pointer to it. That pointer lasts until
    // the elements are replaced, so after the reopening below the text is looked up by name again.
    CTestText* t = static_cast<CTestText*>(theElementList.Append(std::move(text)));
    ASSERT_TRUE(doc.DoSave(file));
    EXPECT_EQ(versionOf(readFile(file)), 604u);
    t->numericFormat = 1;
    // The version is worked out afresh at each save from what the label then holds: 604 twice, and
    // 609 as soon as one text has a numeric format.
    ASSERT_TRUE(doc.DoSave(file));
    EXPECT_EQ(versionOf(readFile(file)), 609u);
    EXPECT_EQ(theFileVersion, 609);

    // What was written reads back.
    ASSERT_TRUE(doc.OnOpenDocument(file));
    ASSERT_NE(element<CTestText>(QStringLiteral("Text1")), nullptr);
    EXPECT_EQ(element<CTestText>(QStringLiteral("Text1"))->numericFormat, 1);
    EXPECT_NE(element<CLine>(QStringLiteral("Line1")), nullptr);
}

// With relative paths chosen, a saved label names its files from its own
// folder: moved together with them, it finds them in their new place.
TEST_F(DocumentTest, RelativePathsFollowTheSavedLabel)
{
    const QString from = path(QStringLiteral("from"));
    const QString to = path(QStringLiteral("to"));
    // A folder left from an earlier run would make the rename further down fail.
    QDir(to).removeRecursively();
    testing_support::writeFile(from + QStringLiteral("/bg/back.png"), "background");
    tagPAPERINFO stock;
    // Starts from the current stock, so the new one has valid measurements and differs only in its
    // name, its origin and its background.
    ASSERT_TRUE(thePaper.GetStock(stock));
    stock.Name = QStringLiteral("Moving background");
    stock.BuiltIn = 0;
    stock.BackgroundImage = from + QStringLiteral("/bg/back.png");
    ASSERT_TRUE(thePaper.AddStock(stock));
    ASSERT_TRUE(thePaper.SelectStock(stock.Name));
    // Needed only while the label is written. The switch belongs to the program's paper object and
    // outlives the document, so it is turned off again right after the save.
    thePaper.StoreRelativePaths = true;
    ASSERT_TRUE(doc.DoSave(from + QStringLiteral("/label.lab")));
    thePaper.StoreRelativePaths = false;
    EXPECT_EQ(theLabelFolder, from + QLatin1Char('/'));
    // The stock goes out of the list, after another has been selected, so that the one checked
    // after reopening must come from the file.
    thePaper.SelectStock(QStringLiteral("A4"));
    thePaper.RemoveStock(stock.Name);

    // After the rename the old path no longer exists. For from/bg/back.png to be found as
    // to/bg/back.png, the file must hold the path relative to the label's folder.
    ASSERT_TRUE(QDir().rename(from, to));
    ASSERT_TRUE(doc.OnOpenDocument(to + QStringLiteral("/label.lab")));
    ASSERT_NE(thePaper.CurrentStock(), nullptr);
    EXPECT_EQ(thePaper.CurrentStock()->BackgroundImage, to + QStringLiteral("/bg/back.png"));
    thePaper.SelectStock(QStringLiteral("A4"));
    thePaper.RemoveStock(stock.Name);
}

// A label saved and read back is saved to the same bytes again.
TEST_F(DocumentTest, SavedLabelReadsBackToTheSameBytes)
{
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("full_v609.lab"))));
    // An accented letter, the euro sign and markup characters together check that the text
    // encoding survives both writing and reading.
    doc.Title = QStringLiteral("Caf\u00e9 \u20ac & <more>");
    const QString first = path(QStringLiteral("first.lab"));
    const QString second = path(QStringLiteral("second.lab"));
    ASSERT_TRUE(doc.DoSave(first));
    // The reopening is what makes this a test of reading: the second file is written from what was
    // read back, so anything lost or altered on the way shows up in the bytes.
    ASSERT_TRUE(doc.OnOpenDocument(first));
    EXPECT_EQ(doc.Title, QStringLiteral("Caf\u00e9 \u20ac & <more>"));
    ASSERT_TRUE(doc.DoSave(second));
    EXPECT_EQ(readFile(first), readFile(second));
    EXPECT_FALSE(doc.IsModified());
}

// The question depends on the version held in memory. At 570 it is asked and names Version 5;
// after Yes the save sets 604, so the next save goes through in silence.
TEST_F(DocumentTest, OldVersionIsAskedAboutOnce)
{
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("shapes_v570.lab"))));
    const QString file = path(QStringLiteral("old.lab"));

    messages.answerNext(IDNO);
    EXPECT_FALSE(doc.DoSave(file));
    ASSERT_EQ(messages.messages.size(), 1);
    const platform::Message& asked = messages.messages.first();
    EXPECT_EQ(asked.text,
              QStringLiteral("This label was created on Version 5.\nAre you sure you want to "
                             "save it as a Version 6 label?\n\nVersion 6 labels cannot be used "
                             "on earlier versions of Tavelle."));
    EXPECT_EQ(asked.style, unsigned(platform::MB_ICONWARNING | platform::MB_YESNO));
    EXPECT_FALSE(QFileInfo::exists(file));
    // No leaves the version at 570, so the next attempt asks again.
    EXPECT_EQ(theFileVersion, 570);

    messages.answerNext(IDYES);
    ASSERT_TRUE(doc.DoSave(file));
    EXPECT_EQ(theFileVersion, 604);
    messages.messages.clear();
    ASSERT_TRUE(doc.DoSave(file));
    EXPECT_TRUE(messages.empty());
}

TEST_F(DocumentTest, SaveAsProposesTheTitleCutShort)
{
    struct Case
    {
        const char* title;
        const char* proposed;
    };
    // The title is cut at the first character that ends a name: "my label;2" at the space,
    // "Shelf#1" at the number sign, "50%off" at the percent sign, "a/b\c" at the slash. An empty
    // title becomes Untitled.
    for (const Case& c :
         {Case{"my label;2", "my.lab"}, Case{"Shelf#1", "Shelf.lab"}, Case{"50%off", "50.lab"},
          Case{"a/b\\c", "a.lab"}, Case{"Plain", "Plain.lab"}, Case{"", "Untitled.lab"}})
        EXPECT_EQ(CSignData::ProposedFileName(QString::fromLatin1(c.title)),
                  QString::fromLatin1(c.proposed))
            << c.title;

    doc.Title = QStringLiteral("my label;2");
    QString proposed;
    const QString chosen = path(QStringLiteral("chosen/my.lab"));
    // The folder has to exist beforehand, since a save does not create missing folders.
    QDir().mkpath(QFileInfo(chosen).absolutePath());
    // Stands in for the file dialog: it notes the name proposed to the user and returns the path
    // chosen. An empty string, as used further down, means Cancel.
    doc.SaveAsDialog = [&](QWidget*, const QString& name) {
        proposed = name;
        return chosen;
    };
    QStringList recent;
    doc.AddToRecentFiles = [&](const QString& p) { recent << p; };
    ASSERT_TRUE(doc.DoSave());
    EXPECT_EQ(proposed, QStringLiteral("my.lab"));
    EXPECT_EQ(doc.GetPathName(), QDir::toNativeSeparators(chosen));
    EXPECT_EQ(recent, QStringList({QDir::toNativeSeparators(chosen)}));
    EXPECT_EQ(theLastTemplatePath, QFileInfo(chosen).absolutePath() + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo::exists(chosen));

    // A saved label proposes its own path; Cancel saves nothing.
    doc.SaveAsDialog = [&](QWidget*, const QString& name) {
        proposed = name;
        return QString();
    };
    // Without a path DoSave asks again even though the label already has one.
    EXPECT_FALSE(doc.DoSave());
    EXPECT_EQ(proposed, QDir::toNativeSeparators(chosen));
}

// A save that fails part-way leaves the file that was there byte for byte,
// no temporary file behind, and the label still to be saved.
TEST_F(DocumentTest, FailedSaveKeepsTheOldFile)
{
    const QString file = path(QStringLiteral("keep.lab"));
    // The old file is a different label of another version, so any part of the new one reaching it
    // changes the bytes. The last check relies on the same difference.
    const QByteArray old = readFile(labelFixture(QStringLiteral("shapes_v570.lab")));
    testing_support::writeFile(file, old);
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("full_v609.lab"))));
    doc.SetModifiedFlag(true);

    // One row near the start, one in the middle and one late, so the failure hits with different
    // amounts already written.
    for (int row :
         {int(CSignData::RowPrinter), int(CSignData::RowElements), int(CSignData::RowPageLabels)}) {
        SCOPED_TRACE(row);
        messages.messages.clear();
        doc.RowStored = [row](int r) {
            if (r == row)
                throw platform::ArchiveError(platform::ArchiveError::WriteFailed, "disk full");
        };
        EXPECT_FALSE(doc.DoSave(file));
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages.first().text,
                  tableText(msg::kCannotSave, {QDir::toNativeSeparators(file), "disk full"}));
        EXPECT_EQ(readFile(file), old);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({QStringLiteral("keep.lab")}));
        EXPECT_TRUE(doc.IsModified());
        // The version follows a save only when it succeeds; here it must stay at the 609 that was
        // loaded.
        EXPECT_EQ(theFileVersion, 609);
        EXPECT_EQ(theProgressDialog, nullptr);
    }
    // With the hook gone the same save to the same file works, so the failures above came from the
    // hook and left the document in a state that can still be saved.
    doc.RowStored = nullptr;
    ASSERT_TRUE(doc.DoSave(file));
    EXPECT_NE(readFile(file), old);
}

// Each low-level step of the save failing (a short write, the flush a full disk refuses,
// the sync, the rename): the save says so and the old file stays byte for byte.
TEST_F(DocumentTest, EveryFailingWriteStepKeepsTheOldFile)
{
    const QString file = path(QStringLiteral("keep.lab"));
    const QByteArray old = readFile(labelFixture(QStringLiteral("shapes_v570.lab")));
    testing_support::writeFile(file, old);
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("full_v609.lab"))));
    // The number says which call of the step fails: write 2 lets the first write pass and fails
    // the second.
    const std::pair<const char*, int> steps[] = {
        {"write", 1}, {"write", 2}, {"flush", 1}, {"sync", 1}, {"rename", 1}};
    for (const auto& [step, n] : steps) {
        SCOPED_TRACE(std::string(step) + std::to_string(n));
        messages.messages.clear();
        doc.SetModifiedFlag(true);
        // Kept as a named object so that it lives through the save below; a temporary would be
        // gone at the end of its own statement.
        const testing_support::FailingStep failing(step, n);
        const bool saved = doc.DoSave(file);
        if (saved) {
            // A label written in one piece has no second write to fail.
            ASSERT_EQ(std::string(step) + std::to_string(n), "write2");
            // The save went through and replaced the file, so the old bytes are put back for the
            // steps still to come.
            testing_support::writeFile(file, old);
            continue;
        }
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages.first().text.startsWith(
            tableText(msg::kCannotSave, {QDir::toNativeSeparators(file), QString()})));
        EXPECT_EQ(readFile(file), old);
        // No temporary file is left behind.
        EXPECT_TRUE(
            QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_TRUE(doc.IsModified());
    }
}

// A real full disk: a 64 KB tmpfs.
TEST_F(DocumentTest, SaveAndExportOnAFullDiskKeepTheOldFiles)
{
    const testing_support::SmallDisk disk;
    if (disk.path().isEmpty())
        GTEST_SKIP() << disk.skipReason();
    const QString label = disk.path() + QStringLiteral("/keep.lab");
    const QString text = disk.path() + QStringLiteral("/keep.txt");
    const QByteArray old = readFile(labelFixture(QStringLiteral("shapes_v570.lab")));
    testing_support::writeFile(label, old);
    testing_support::writeFile(text, "old export\r\n");
    // The old files must be written before the disk is filled, as there is no room for them
    // afterwards. The filling shows up as the file ballast in the listing below.
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("full_v609.lab"))));
    doc.SetModifiedFlag(true);

    EXPECT_FALSE(doc.DoSave(label));
    EXPECT_FALSE(doc.ExportAsText(text));
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_TRUE(messages.messages[0].text.startsWith(
        tableText(msg::kCannotSave, {QDir::toNativeSeparators(label), QString()})));
    EXPECT_EQ(readFile(label), old);
    EXPECT_EQ(readFile(text), QByteArray("old export\r\n"));
    // Hidden names are listed too, so a temporary file left by either the save or the export would
    // appear here.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("ballast"), QStringLiteral("keep.lab"),
                           QStringLiteral("keep.txt")}));
    EXPECT_TRUE(doc.IsModified());
}

// The save reports the failure and does not create the folders on the way.
TEST_F(DocumentTest, SaveIntoAMissingFolderFails)
{
    const QString file = path(QStringLiteral("no/such/folder/x.lab"));
    EXPECT_FALSE(doc.DoSave(file));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages.first().text.startsWith(
        tableText(msg::kCannotSave, {QDir::toNativeSeparators(file), QString()})));
    EXPECT_FALSE(QFileInfo::exists(file));
}

// ---- the template export ----------------------------------------------------

TEST_F(DocumentTest, ExportAsTextWritesTheWholeTemplate)
{
    ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QStringLiteral("full_v609.lab"))));
    doc.Title = QStringLiteral("A & B <C> \"D\"");
    // Numbers are written in the C locale whatever the user's.
    const QLocale previous;
    // German uses a decimal comma, so a writer that followed the user's locale would put 6,09 for
    // the version.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString file = path(QStringLiteral("label.txt"));
    ASSERT_TRUE(doc.ExportAsText(file));
    QLocale::setDefault(previous);

    // The expected blocks are built after the locale is back, so a number written with a comma in
    // the file would differ from them. They come from the same writers as the export, so this
    // checks their order and the text around them.
    TemplateWriter blocks;
    thePrinter.WriteTemplate(blocks);
    thePaper.WriteTemplate(blocks);
    theElementList.WriteTemplate(blocks);
    theVariableList.WriteTemplate(blocks);
    theDatabaseLink.WriteTemplate(blocks);
    thePageLabels.WriteTemplate(blocks);
    // 609 becomes 6.09, the markup characters of the title become entities, and the line break in
    // the description becomes a br tag.
    const QByteArray expected =
        QByteArray("<template>\r\n\r\n"
                   "  <version=\"6.09\"/>\r\n"
                   "  <title=\"A &amp; B &lt;C&gt; &quot;D&quot;\"/>\r\n"
                   "  <author=\"Quality team\"/>\r\n"
                   "  <description=\"Shelf label for the<br>chilled aisle\"/>\r\n\r\n") +
        blocks.bytes() + QByteArray("</template>\r\n");
    const QByteArray written = readFile(file);
    EXPECT_EQ(written, expected);
    // Both sides above use the same writers, so a block that came out empty would be missing from
    // both and still compare equal. This looks for each one by its tag.
    for (const char* block : {"<printer>", "<paper>", "<elements>", "<line>", "<box>", "<ellipse>",
                              "<variables>", "<database>", "<page-labels>"})
        EXPECT_TRUE(written.contains(block)) << block;
}

// A repeated initialisation must leave the classes registered, with the ellipse still known as a
// kind of box.
TEST(LabelModel, InitialiseIsIdempotent)
{
    InitialiseLabelModel();
    InitialiseLabelModel();
    EXPECT_TRUE(platform::ClassRegistry::known("CLine"));
    EXPECT_TRUE(platform::ClassRegistry::isKindOf("CEllipse", "CBox"));
    EXPECT_TRUE(ElementFactory::creatable("CEllipse"));
}

} // namespace

TEST_F(DocumentTest, ATextWhoseNumericFormatGoesBackToNoneSavesAs604)
{
    auto text = std::make_unique<CText>();
    text->Name = QStringLiteral("Text1");
    text->NumFormat = NumericCurrency;
    text->DecimalPlaces = 2;
    text->PrimarySymbol = QStringLiteral("$");
    // The sample is kept as entered, and only the shown text is formatted: 1.5 with two decimals
    // and the symbol gives $1.50, while GetData still returns 1.5.
    text->SetSampleData(nullptr, QStringLiteral("1.5"));
    theElementList.Append(std::move(text));
    const QString file = path(QStringLiteral("text.lab"));
    ASSERT_TRUE(doc.DoSave(file));
    EXPECT_EQ(versionOf(readFile(file)), 609u);

    ASSERT_TRUE(doc.OnOpenDocument(file));
    CText* t = element<CText>(QStringLiteral("Text1"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->NumFormat, NumericCurrency);
    EXPECT_EQ(t->PrimarySymbol, QStringLiteral("$"));
    EXPECT_EQ(t->DataText, QStringLiteral("$1.50"));
    EXPECT_EQ(t->GetData(), QStringLiteral("1.5"));

    // Only the format is changed; the text in memory still has its dollar sign. A 604 file does
    // not carry the symbol, so it is empty after the label has been read again.
    t->NumFormat = NumericNone;
    ASSERT_TRUE(doc.DoSave(file));
    EXPECT_EQ(versionOf(readFile(file)), 604u);
    ASSERT_TRUE(doc.OnOpenDocument(file));
    // Opening the file replaced the elements, so the earlier pointer is no longer valid and the
    // text is looked up again.
    t = element<CText>(QStringLiteral("Text1"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->NumFormat, NumericNone);
    EXPECT_TRUE(t->PrimarySymbol.isEmpty());
}

// The program connects its printer at start-up; the elements then measure the
// label through the real paper service: rotating a label keeps a box at the
// top left on the label, and scaling to a larger stock scales it.
TEST_F(DocumentTest, ConnectedPrinterGivesTheElementsTheLabelSize)
{
    // Takes away the paper service in place until now, so that the sizes compared below come from
    // the one ConnectPrinter sets up.
    services::setPaper(nullptr);
    ConnectPrinter();
    ASSERT_TRUE(thePaper.SelectStock(QStringLiteral("A4")));
    const int width = thePaper.GetLabelWidth();
    const int height = thePaper.GetLabelHeight();
    ASSERT_GT(width, 0);
    EXPECT_EQ(services::paper().LabelWidth(), width);
    EXPECT_EQ(services::paper().LabelHeight(), height);

    auto made = std::make_unique<CBox>();
    made->SetRect(nullptr, {0, 0, 1000, 500});
    made->UpdateBounds(nullptr);
    // The list now owns the box and made is empty, so everything after this goes through the
    // returned pointer.
    CElement* box = theElementList.Append(std::move(made));
    theElementList.RotateLabel(nullptr);
    // On the label, give or take the outline's thickness.
    const platform::Rect b = box->Bounds;
    EXPECT_GE(b.left, -20);
    EXPECT_GE(b.top, -20);
    EXPECT_LE(b.right, width + 20);
    EXPECT_LE(b.bottom, height + 20);
    // The right edge lies beyond half the box's width only if the box's centre is to the right of
    // the label's left edge. Bounds from -20 to 480, for example, give 480 against 250.
    EXPECT_GT(b.right, b.width() / 2);

    // A copy, because scaling changes the element's own bounds.
    const platform::Rect before = box->Bounds;
    theElementList.ScaleToStock(nullptr, width * 2, height * 2);
    EXPECT_NE(box->Bounds, before);
    theElementList.DeleteAll();
}

// An opened label's elements know their bounds at once, before any view
// draws them: the first Whole Label fit takes in what reaches past the label.
TEST_F(DocumentTest, OpenedElementsHaveTheirBounds)
{
    for (const char* file : {"shapes_v609.lab", "full_v609.lab"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(doc.OnOpenDocument(labelFixture(QString::fromLatin1(file))));
        ASSERT_GT(theElementList.GetCount(), 0);
        for (int i = 0; i < theElementList.GetCount(); ++i) {
            CElement* e = theElementList.GetAt(i);
            // The bounds as the load left them. Computing them again must give the same rectangle,
            // so the load has to work them out in full and not just fill in something that is not
            // null.
            const platform::Rect loaded = e->Bounds;
            EXPECT_FALSE(loaded.isNull()) << e->Name.toStdString();
            e->UpdateBounds(nullptr);
            EXPECT_EQ(e->Bounds, loaded) << e->Name.toStdString();
        }
    }
}
