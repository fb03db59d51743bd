// The print run on its own, over the fake print system: what its own checks refuse puts
// nothing on paper, whatever the caller checked before.
#include "document_fixture.h"

#include "document/command_print.h"
#include "document/open_label.h"
#include "document/print_check.h"
#include "document/print_run.h"

#include <vector>

namespace {

// Hears the run instead of the data-entry pane.
class RecordingRunHost final : public PrintRunHost
{
public:
    void DataRefused(const QString& why) override { refusals << why; }
    void DataSetOutput(int copies) override { output.push_back(copies); }
    QStringList refusals;
    std::vector<int> output;
};

class PrintRunTest : public LinkedDocumentTest
{
protected:
    void SetUp() override
    {
        LinkedDocumentTest::SetUp();
        auto e = std::make_unique<CTestText>();
        e->Name = QStringLiteral("Article");
        e->DataSource = SourceDatabase;
        e->SourceName = QStringLiteral("Name");
        e->SetRect(nullptr, {0, 0, 1000, 500});
        theElementList.Append(std::move(e));
        theElementList.BeginDataEntry();
        theVariableList.BeginPrinting({theDataNodeMap, theElementList, theVariableList});
    }
    void TearDown() override
    {
        if (thePrinter.JobOpen())
            thePrinter.EndJob();
        theElementList.EndDataEntry();
        theVariableList.EndPrinting();
        LinkedDocumentTest::TearDown();
    }

    static PrintRunContext context()
    {
        return {thePrinter, theDatabaseLink, theElementList, theVariableList, theDataNodeMap};
    }

    int pagesPrinted() const
    {
        int pages = 0;
        for (const platform::FakeJob& job : backend.jobs())
            pages += int(job.pages.size());
        return pages;
    }
};

// A label of several elements fed from several fields of a text file, printed without a window.
class RunDataReadsTest : public LinkedDocumentTest
{
};

} // namespace

// A run without a window reads its data once: the entries' first values, the check of the
// label's fields and every record printed come from one reading of the records, however many
// elements read fields.
TEST_F(RunDataReadsTest, ARunWithoutAWindowReadsTheRecordsOnce)
{
    constexpr int kRecords = 25;
    QByteArray csv = "Name,Code,Maker\r\n";
    for (int i = 1; i <= kRecords; ++i)
        csv += "Item " + QByteArray::number(i) + ',' + QByteArray::number(1000 + i) + ",Maker " +
               QByteArray::number(i % 4) + "\r\n";
    ASSERT_NO_FATAL_FAILURE(linkArticlesFile(csv, "Name,Code,Maker"));
    int n = 0;
    for (const char* field : {"Name", "Code", "Maker", "Code"}) {
        auto e = std::make_unique<CTestText>();
        e->Name = QStringLiteral("Entry%1").arg(++n);
        e->DataSource = SourceDatabase;
        e->SourceName = QLatin1String(field);
        e->SetRect(nullptr, {0, n * 100, 1000, n * 100 + 90});
        theElementList.Append(std::move(e));
    }
    const QString file = path(QStringLiteral("reads.lab"));
    ASSERT_TRUE(doc.DoSave(file));
    doc.OnNewDocument();
    theDatabaseLink.Close();

    ASSERT_EQ(PrintLabelFile(file, std::nullopt, doc), 0);
    ASSERT_TRUE(theDatabaseLink.IsConnected());
    EXPECT_EQ(theDatabaseLink.RowsRead(), kRecords);
    int pages = 0;
    for (const platform::FakeJob& job : backend.jobs())
        pages += int(job.pages.size());
    EXPECT_EQ(pages, kRecords);
}

// Data entry began on data holding the field the label reads; the file then lost that column
// and was read again. The run refuses the record itself, names the field, and prints nothing.
TEST_F(PrintRunTest, DataThatLostAFieldAfterDataEntryBeganIsRefusedByTheRun)
{
    ASSERT_TRUE(
        MissingDatabaseFields(theDatabaseLink, theElementList, theVariableList, theDataNodeMap)
            .isEmpty());
    PrintRunRequest request;
    request.Job.Title = QStringLiteral("Shelf");
    RecordingRunHost host;
    // The same run prints while the data holds the field.
    ASSERT_GT(theDatabaseLink.Requery(), 0);
    ASSERT_TRUE(theDatabaseLink.MoveFirst());
    ASSERT_TRUE(PrintRun(context(), request, &theDatabaseLink, host));
    if (thePrinter.JobOpen()) {
        ASSERT_TRUE(thePrinter.EndJob());
    }
    ASSERT_EQ(host.output, std::vector<int>{1});
    const int printed = pagesPrinted();
    ASSERT_GT(printed, 0);

    // The file read again after another program rewrote it.
    theDatabaseLink.Close();
    ASSERT_NO_FATAL_FAILURE(linkArticlesFile("Label,Code\r\nTea,1\r\nCoffee,2\r\n", "Label,Code"));
    ASSERT_GT(theDatabaseLink.Requery(), 0);
    ASSERT_TRUE(theDatabaseLink.MoveFirst());
    EXPECT_FALSE(PrintRun(context(), request, &theDatabaseLink, host));
    ASSERT_EQ(host.refusals.size(), 1);
    EXPECT_TRUE(host.refusals[0].contains(QLatin1String("\"Name\"")))
        << host.refusals[0].toStdString();
    EXPECT_EQ(host.output, std::vector<int>{1});
    EXPECT_EQ(pagesPrinted(), printed);
    EXPECT_FALSE(thePrinter.JobOpen());
}
