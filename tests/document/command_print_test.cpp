// Headless /p and /pt of labels fed from data, through the real programs
// (tavelle and tavelle-print) on the private CUPS scheduler's capturing
// queue: every record of a UTF-8 text file with its declared text code, the
// serial-number store's counter over two runs, today's date, and the labels
// that are refused (a field or key field missing, an entry that must be
// typed) with status 1, the reason on stderr and no job. The labels are made
// here with the real element classes and saved as the designer saves them.
#include "document_fixture.h"
#include "program_run.h"

#include "barcode/barcode.h"
#include "barcode/barcode_classes.h"
#include "barcode/matrix/matrix_classes.h"
#include "database/database_link.h"
#include "database/source_reader.h"
#include "document/open_label.h"
#include "model/database_service.h"
#include "platform/data_locations.h"
#include "platform/profile.h"
#include "support/barcode_check.h"
#include "support/cups_scheduler.h"
#include "support/pdf_info.h"
#include "text/text.h"
#include "variables/date_time.h"
#include "variables/inc_number.h"
#include "variables/macro_script.h"
#include "variables/serial_num_store.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <vector>

#include <csignal>

#include <cups/cups.h>

namespace {

class HeadlessDataPrintTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CUPS_SERVER") ||
            qEnvironmentVariableIsEmpty("TAVELLE_CUPS_CAPTURE"))
            GTEST_SKIP() << "no test scheduler (scripts/cups-test-server start)";
        for (const char* tool : {"pdftotext", "pdftoppm"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        DocumentTest::SetUp();
        RegisterBarcodeElementClasses();
        InstallDatabaseServices();
        theDatabaseLink.JetPresent = true;
        queue = qEnvironmentVariable("TAVELLE_CUPS_PRINTER", QStringLiteral("tavelle-capture"));
        capture.setPath(qEnvironmentVariable("TAVELLE_CUPS_CAPTURE"));
    }
    void TearDown() override
    {
        if (!capture.path().isEmpty()) {
            doc.OnNewDocument();
            theDatabaseLink.Close();
            theDatabaseLink.LinkType = LINK_NONE;
            theDatabaseLink.KeyField.clear();
            theDatabaseLink.FirstFieldIsCopyQty = 0;
            theDatabaseLink.TextHeader = 0;
            services::setDatabase(nullptr);
            database_services::setLink(nullptr);
            DocumentTest::TearDown();
        }
    }

    // The jobs of the scheduler that carry the file's name as their title: this test's own, as
    // the label files' names are (save), so that it finds them among other tests' jobs.
    static int jobsOf(const QString& file)
    {
        return int(testing_support::JobIdsTitled(QFileInfo(file).fileName()).size());
    }
    // The PDFs of the file's jobs after the first `before`, in job order, once count of them
    // are captured; fewer when they do not come.
    QStringList newJobs(const QString& file, int before, int count) const
    {
        return testing_support::CapturedJobsTitled(capture, QFileInfo(file).fileName(),
                                                   before + count, 60000)
            .mid(before);
    }

    // The PDFs of the jobs a /pt run of program sent with the file's labels, once count of them
    // are there (as newJobs); none when the run failed, its reason added to the test's failure.
    QStringList printed(const char* program, const QString& file, int count) const
    {
        const int before = jobsOf(file);
        const RunResult r =
            runProgram(QLatin1String(program), {QStringLiteral("/pt"), file, queue});
        EXPECT_EQ(r.exitCode, 0) << program << ": " << r.err.toStdString();
        return r.exitCode == 0 ? newJobs(file, before, count) : QStringList();
    }

    // A text of the label fed from source, at (x, y) in 0.1 mm.
    CText* addText(const QString& name, int source, const QString& sourceName, int x, int y)
    {
        auto t = std::make_unique<CText>();
        t->Name = name;
        t->Origin = QPoint(x, y);
        t->FormatRect = platform::Rect(x, y, x + 800, y + 80);
        t->SampleText = QStringLiteral("SAMPLE");
        t->DataSource = source;
        t->SourceName = sourceName;
        t->UseSampleData = 0;
        t->Refresh();
        return static_cast<CText*>(theElementList.Append(std::move(t)));
    }

    // A text file of count articles, UTF-8 without a byte-order mark, and a
    // SCHEMA.INI that declares the code a text; the link connected to it.
    void linkArticles(int count, const QByteArray& header = "Name,Code\r\n")
    {
        linkArticlesFile(barcode_check::ArticlesCsv(count, header));
    }

    // The link connected to a text file of the test with a header row and no
    // declared columns, its table named table.
    void linkTextFile(const QString& csv, const QString& table)
    {
        CDatabaseLink& link = theDatabaseLink;
        ASSERT_TRUE(link.SetFileType(DBFILE_TEXT));
        link.Path = csv;
        link.TextHeader = 1;
        ASSERT_TRUE(link.Connect(link.Path, true));
        ASSERT_TRUE(link.OpenTable(table));
        link.LinkType = LINK_DATA_SOURCE;
    }

    // The label saved under the test's name and `name`: a title no other test's jobs carry.
    QString save(const QString& name)
    {
        const QString file =
            path(QLatin1String(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 QLatin1Char('-') + name);
        EXPECT_TRUE(doc.DoSave(file));
        return file;
    }

    // A run that must be refused: status 1, the words on stderr, no job.
    void expectRefused(const QString& file, const QStringList& words)
    {
        // A job is in the scheduler's record from its start, before the run ends.
        const int before = jobsOf(file);
        for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
            const RunResult r =
                runProgram(QLatin1String(program), {QStringLiteral("/pt"), file, queue});
            EXPECT_EQ(r.exitCode, 1) << program << ": " << r.err.toStdString();
            for (const QString& w : words)
                EXPECT_TRUE(r.err.contains(w)) << program << ": " << r.err.toStdString();
        }
        EXPECT_EQ(jobsOf(file), before);
    }

    QString queue;
    QDir capture;
};

} // namespace

// Every record of the text file, in order, in one run: names with their
// accents, codes with their zeros, the barcodes decode.
TEST_F(HeadlessDataPrintTest, EveryRecordPrintsWithItsNameAndCode)
{
    linkArticles(30);
    addText(QStringLiteral("Name"), SourceDatabase, QStringLiteral("Name"), 50, 50);
    std::unique_ptr<CBarcode> code =
        barcode_check::MakeCode128(QStringLiteral("Code"), QStringLiteral("00000"), 200, 250);
    ASSERT_NE(code, nullptr);
    code->DataSource = SourceDatabase;
    code->SourceName = QStringLiteral("Code");
    theElementList.Append(std::move(code));
    const QString file = save(QStringLiteral("articles.lab"));

    // A page a job, as the designer's preference has it.
    const QStringList pdfs = printed(TAVELLE_PROGRAM, file, 30);
    ASSERT_EQ(pdfs.size(), 30);
    QStringList pages;
    for (const QString& pdf : pdfs)
        pages += testing_support::pdfTextPages(pdf);
    ASSERT_EQ(pages.size(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(
            pages[i].contains(QStringLiteral("Cr\u00E8me br\u00FBl\u00E9\x65 %1").arg(i + 1)))
            << pages[i].toStdString();

    // The barcodes, rendered back (the label's corner of the page): the
    // first, one between and the last.
    const QString out = testing_support::makeFolder(QStringLiteral("pages")) + QStringLiteral("/p");
    for (int i : {0, 8, 29}) {
        const QImage page = testing_support::pdfCorner(pdfs[i], 600, 2000, 1200, out);
        ASSERT_FALSE(page.isNull());
        const barcode_check::Decoded d = barcode_check::Decode(page, ZXing::BarcodeFormat::Code128);
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.bytes, QByteArray::number(i + 1).rightJustified(5, '0'));
    }
}

// "End Print Job Each Page" off in both programs' preference stores while it lives; the stores
// as they were afterwards.
class EndJobWithPageOff
{
public:
    EndJobWithPageOff()
    {
        for (const char* program : {"Tavelle", "Tavelle Print"}) {
            Store s{platform::Profile::programFile(QLatin1String(program)), false, {}};
            QFile f(s.path);
            s.existed = f.open(QIODevice::ReadOnly);
            if (s.existed)
                s.bytes = f.readAll();
            m_stores.push_back(s);
            testing_support::writeFile(s.path, "[GeneralPreferences]\nEndJobWithPage=0\n");
        }
    }
    ~EndJobWithPageOff()
    {
        for (const Store& s : m_stores)
            s.existed ? testing_support::writeFile(s.path, s.bytes) : void(QFile::remove(s.path));
    }
    EndJobWithPageOff(const EndJobWithPageOff&) = delete;
    EndJobWithPageOff& operator=(const EndJobWithPageOff&) = delete;

private:
    struct Store
    {
        QString path;
        bool existed;
        QByteArray bytes;
    };
    std::vector<Store> m_stores;
};

// With "End Print Job Each Page" off, a run of many records is one job that
// holds every record's label in order, from both programs (it was a job a
// label, the early end of a single label's job applied to each record).
TEST_F(HeadlessDataPrintTest, EveryRecordIsOneJobWithEndPrintJobEachPageOff)
{
    linkArticles(12);
    addText(QStringLiteral("Name"), SourceDatabase, QStringLiteral("Name"), 50, 50);
    const QString file = save(QStringLiteral("one-job.lab"));
    const EndJobWithPageOff off;
    for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
        SCOPED_TRACE(program);
        const QStringList pdfs = printed(program, file, 1);
        ASSERT_EQ(pdfs.size(), 1);
        const QStringList pages = testing_support::pdfTextPages(pdfs[0]);
        ASSERT_EQ(pages.size(), 12);
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(
                pages[i].contains(QStringLiteral("Cr\u00E8me br\u00FBl\u00E9\x65 %1").arg(i + 1)))
                << pages[i].toStdString();
    }
}

// A record's copies (the link's first field) reach the queue as one job of
// the label with the copies asked of the driver, the preference off.
TEST_F(HeadlessDataPrintTest, ARecordsCopiesGoToTheQueueAsOneJob)
{
    const QString folder = path(QStringLiteral("data"));
    testing_support::writeFile(folder + QStringLiteral("/copies.csv"),
                               "Copies,Name\r\n3,Alpha\r\n");
    CDatabaseLink& link = theDatabaseLink;
    ASSERT_TRUE(link.SetFileType(DBFILE_TEXT));
    link.Path = folder + QStringLiteral("/copies.csv");
    link.TextHeader = 1;
    ASSERT_TRUE(link.Connect(link.Path, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("copies#csv")));
    link.LinkType = LINK_DATA_SOURCE;
    link.FirstFieldIsCopyQty = 1;
    addText(QStringLiteral("Name"), SourceDatabase, QStringLiteral("Name"), 50, 50);
    const QString file = save(QStringLiteral("copies.lab"));
    const EndJobWithPageOff off;
    const QStringList pdfs = printed(TAVELLE_PROGRAM, file, 1);
    ASSERT_EQ(pdfs.size(), 1);
    const QStringList pages = testing_support::pdfTextPages(pdfs[0]);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QLatin1String("Alpha"))) << pages[0].toStdString();
    // The job's copies as the scheduler has them (a backend need not say).
    const int id = QFileInfo(pdfs[0]).completeBaseName().mid(4).toInt();
    ASSERT_GT(id, 0);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/jobs/%d", id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ASSERT_NE(response, nullptr) << cupsLastErrorString();
    ipp_attribute_t* copies = ippFindAttribute(response, "copies", IPP_TAG_INTEGER);
    EXPECT_TRUE(copies && ippGetInteger(copies, 0) == 3);
    ippDelete(response);
}

// The counter of the serial-number store: 1000 in the first run, 1001 in
// the second, the store then at 1002; a date stamp prints today's date.
TEST_F(HeadlessDataPrintTest, CountersContinueOverRunsAndDatesAreToday)
{
    theSerialNumStore.SetFilePath(platform::DataLocations::userFile(QStringLiteral("Tavelle.sns")));
    theSerialNumStore.SetAt(QStringLiteral("Counter"), QStringLiteral("1000"));
    ASSERT_TRUE(theSerialNumStore.Save());
    auto inc = std::make_unique<CIncNumber>();
    inc->Name = QStringLiteral("Serial");
    inc->StartSource = CIncNumber::sourceSerialNumber;
    inc->StartName = QStringLiteral("Counter");
    theVariableList.Add(std::move(inc));
    auto stamp = std::make_unique<CDateTime>();
    stamp->Name = QStringLiteral("Today");
    CDateTime* today = stamp.get();
    theVariableList.Add(std::move(stamp));
    addText(QStringLiteral("Number"), SourceIncrementingNumber, QStringLiteral("Serial"), 50, 50);
    addText(QStringLiteral("Date"), SourceDateTime, QStringLiteral("Today"), 50, 200);
    theDataNodeMap.Rebuild();
    today->BeginPrinting({theDataNodeMap, theElementList, theVariableList});
    const QString date = today->GetValue();
    ASSERT_FALSE(date.isEmpty());
    const QString file = save(QStringLiteral("counter.lab"));

    // One run of each label program: they share the store.
    const std::pair<const char*, const char*> runs[] = {{TAVELLE_PROGRAM, "1000"},
                                                        {TAVELLE_PRINT_PROGRAM, "1001"}};
    for (const auto& [program, number] : runs) {
        const QStringList pdfs = printed(program, file, 1);
        ASSERT_EQ(pdfs.size(), 1);
        const QStringList pages = testing_support::pdfTextPages(pdfs.front());
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].contains(QLatin1String(number))) << pages[0].toStdString();
        EXPECT_FALSE(pages[0].contains(QStringLiteral("SAMPLE"))) << pages[0].toStdString();
        EXPECT_TRUE(pages[0].contains(date))
            << date.toStdString() << " / " << pages[0].toStdString();
    }
    EXPECT_EQ(theSerialNumStore.Refresh(QStringLiteral("Counter")), QStringLiteral("1002"));
}

// A field the file does not have, a key field it does not have, and an
// entry that must be typed without a default: refused by both programs.
TEST_F(HeadlessDataPrintTest, MissingFieldsAndTypedEntriesAreRefused)
{
    linkArticles(3, "Name,Article\r\n");
    addText(QStringLiteral("Code"), SourceDatabase, QStringLiteral("Code"), 50, 50);
    // The link declares no columns: SCHEMA.INI still names the second column
    // Code, which the file's header renamed, and the text driver reads it so.
    theDatabaseLink.TextColumns.clear();
    ASSERT_TRUE(theDatabaseLink.Reconnect());
    const QString field = save(QStringLiteral("field.lab"));
    const QStringList pdfs = printed(TAVELLE_PROGRAM, field, 3);
    ASSERT_EQ(pdfs.size(), 3);
    EXPECT_TRUE(testing_support::pdfTextPages(pdfs[2]).value(0).contains(QLatin1String("00003")));
    // Without SCHEMA.INI's columns the header's names are read: no Code.
    testing_support::writeFile(path(QStringLiteral("data")) + QStringLiteral("/SCHEMA.INI"),
                               "[articles.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                               "CharacterSet=65001\r\n");
    ASSERT_TRUE(theDatabaseLink.Reconnect());
    expectRefused(field, {QStringLiteral("\"Code\"")});

    CText* code = dynamic_cast<CText*>(theElementList.FindElement(QStringLiteral("Code")));
    ASSERT_NE(code, nullptr);
    code->SourceName = QStringLiteral("Article");
    theDatabaseLink.KeyField = QStringLiteral("Number");
    expectRefused(save(QStringLiteral("key.lab")), {QStringLiteral("\"Number\"")});

    doc.OnNewDocument();
    CText* batch = addText(QStringLiteral("Batch"), SourceKeyboard, QString(), 50, 50);
    batch->MustEnterData = 1;
    expectRefused(save(QStringLiteral("typed.lab")), {QStringLiteral("Batch")});
}

// A label of ID, Code and Name declared in SCHEMA.INI, printing Code and
// Name; its file is then replaced by each case's bytes, as another program
// writes it. Each reads right (by name or by position, a short record's
// missing values empty) or is refused naming the columns or the delimiters,
// through both programs; none prints a wrong label.
TEST_F(HeadlessDataPrintTest, TextFilesAgainstTheirDeclaredColumns)
{
    const QString folder = path(QStringLiteral("items"));
    QDir().mkpath(folder);
    const QString csv = folder + QStringLiteral("/items.csv");
    testing_support::writeFile(csv, "ID,Code,Name\r\n1,000100,Anna\r\n");
    testing_support::writeFile(folder + QStringLiteral("/SCHEMA.INI"),
                               "[items.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                               "Col1=\"ID\" Text\r\nCol2=\"Code\" Text\r\nCol3=\"Name\" Text\r\n");
    CDatabaseLink& link = theDatabaseLink;
    ASSERT_TRUE(link.SetFileType(DBFILE_TEXT));
    link.Path = csv;
    ASSERT_TRUE(link.ReadSchemaIni());
    ASSERT_TRUE(link.Connect(link.Path, true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("items#csv")));
    link.LinkType = LINK_DATA_SOURCE;
    addText(QStringLiteral("Code"), SourceDatabase, QStringLiteral("Code"), 50, 50);
    addText(QStringLiteral("Name"), SourceDatabase, QStringLiteral("Name"), 50, 200);
    const QString file = save(QStringLiteral("items.lab"));

    struct Case
    {
        const char* what;
        QByteArray bytes;
        QStringList printed; // the page's words; empty: refused
        QStringList refusal;
    };
    const Case cases[] = {
        {"header renamed",
         "Ident,Artikel,Bezeichnung\r\n1,000100,Anna\r\n",
         {"000100", "Anna"},
         {}},
        {"header order swapped", "Name,ID,Code\r\nAnna,1,000100\r\n", {"000100", "Anna"}, {}},
        {"extra column", "ID,Note,Code,Name\r\n1,x,000100,Anna\r\n", {"000100", "Anna"}, {}},
        {"short record", "ID,Code,Name\r\n1,000100\r\n", {"000100"}, {}},
        {"column dropped", "ID,Name\r\n1,Anna\r\n", {}, {"\"Code\""}},
        {"semicolon read as comma", "ID;Code;Name\r\n1;000100;Anna\r\n", {}, {"';'", "','"}},
        {"tab read as comma", "ID\tCode\tName\r\n1\t000100\tAnna\r\n", {}, {"tabs", "','"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::writeFile(csv, c.bytes);
        if (c.printed.isEmpty()) {
            expectRefused(file, c.refusal);
            continue;
        }
        for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
            const QStringList pdfs = printed(program, file, 1);
            ASSERT_EQ(pdfs.size(), 1) << program;
            const QString page = testing_support::pdfTextPages(pdfs[0]).value(0);
            for (const QString& word : c.printed)
                EXPECT_TRUE(page.contains(word)) << program << ": " << page.toStdString();
            EXPECT_FALSE(page.contains(QLatin1String("SAMPLE"))) << page.toStdString();
        }
    }
}

// A text file as a spreadsheet writes it, no columns declared: dates print as
// written (day first, every day 12 or less), a UTF-16 "Unicode text" file
// prints its names, and a stray delimiter or a quote never closed is refused
// naming the file and the line, with nothing sent.
TEST_F(HeadlessDataPrintTest, TextFilesPrintAsWrittenOrAreRefusedNamingTheLine)
{
    const QString folder = path(QStringLiteral("sheet"));
    QDir().mkpath(folder);
    const QString csv = folder + QStringLiteral("/batches.csv");
    const QByteArray dayFirst = "Name,Code,Best before\r\nAnna,000100,05/01/2027\r\n"
                                "Ben,000101,03/02/2026\r\nCid,000102,11/12/2026\r\n";
    testing_support::writeFile(csv, dayFirst);
    linkTextFile(csv, QStringLiteral("batches#csv"));
    addText(QStringLiteral("Name"), SourceDatabase, QStringLiteral("Name"), 50, 50);
    addText(QStringLiteral("Code"), SourceDatabase, QStringLiteral("Code"), 50, 200);
    addText(QStringLiteral("Best"), SourceDatabase, QStringLiteral("Best before"), 50, 350);
    const QString file = save(QStringLiteral("batches.lab"));

    QByteArray unicodeText("\xFF\xFE");
    for (const QChar c : QStringLiteral("Name,Code,Best before\r\n\u0160\u00E1rka \u017Dena,"
                                        "000100,05/01/2027\r\n\u0141ukasz,000101,03/02/2026\r\n"))
        unicodeText.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    struct Case
    {
        const char* what;
        QByteArray bytes;
        QList<QStringList> pages; // each label's words; empty: refused
        QStringList refusal;
    };
    const Case cases[] = {
        {"day-first dates",
         dayFirst,
         {{"Anna", "000100", "05/01/2027"},
          {"Ben", "000101", "03/02/2026"},
          {"Cid", "000102", "11/12/2026"}},
         {}},
        {"UTF-16LE",
         unicodeText,
         {{"\u0160\u00E1rka \u017Dena", "000100", "05/01/2027"},
          {"\u0141ukasz", "000101", "03/02/2026"}},
         {}},
        {"stray comma",
         "Name,Code,Best before\r\nAnna,000100,05/01/2027\r\nSmith, John,000101,03/02/2026\r\n",
         {},
         {"batches.csv", "line 3 has more fields than the header"}},
        {"quote never closed",
         "Name,Code,Best before\r\nAnna,000100,05/01/2027\r\n\"Ben,000101,03/02/2026\r\n"
         "Cid,000102,11/12/2026\r\n",
         {},
         {"batches.csv", "the quote opened on line 3 is never closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::writeFile(csv, c.bytes);
        if (c.pages.isEmpty()) {
            expectRefused(file, c.refusal);
            continue;
        }
        for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
            const QStringList pdfs = printed(program, file, int(c.pages.size()));
            ASSERT_EQ(pdfs.size(), c.pages.size()) << program;
            for (qsizetype i = 0; i < pdfs.size(); ++i) {
                const QString page = testing_support::pdfTextPages(pdfs[i]).value(0);
                for (const QString& word : c.pages[i])
                    EXPECT_TRUE(page.contains(word)) << program << ": " << page.toStdString();
            }
        }
    }
}

// Names that Windows-1252 holds beyond ISO 8859-1 print in QR Code, Data
// Matrix and PDF417 so that a standard reader gets them exactly (behind ECI
// 23), from both programs; a name ISO 8859-1 holds needs no designator.
TEST_F(HeadlessDataPrintTest, Windows1252NamesDecodeExactlyFromEvery2DSymbol)
{
    RegisterMatrixElementClasses();
    const QString names[] = {QStringLiteral("\u0160\u00E1rka \u017Dena"),
                             QStringLiteral("\u0152uvre \u201Cquoted\u201D \u20AC5"),
                             QStringLiteral("Cr\u00E8me br\u00FBl\u00E9\x65")};
    QByteArray csv = "\xEF\xBB\xBFName\r\n";
    for (const QString& n : names)
        csv += n.toUtf8() + "\r\n";
    const QString folder = path(QStringLiteral("names"));
    QDir().mkpath(folder);
    testing_support::writeFile(folder + QStringLiteral("/names.csv"), csv);
    linkTextFile(folder + QStringLiteral("/names.csv"), QStringLiteral("names#csv"));
    const struct
    {
        const char* cls;
        ZXing::BarcodeFormat format;
    } kinds[] = {
        {"CQRCode", ZXing::BarcodeFormat::QRCode},
        {"CDataMatrix", ZXing::BarcodeFormat::DataMatrix},
        {"CPDF417", ZXing::BarcodeFormat::PDF417},
    };
    const QString out = testing_support::makeFolder(QStringLiteral("pages")) + QStringLiteral("/p");
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.cls);
        theElementList.DeleteAll();
        std::unique_ptr<CBarcode> symbol =
            barcode_check::MakeBarcode(k.cls, QStringLiteral("Name"), names[2], 100, 100);
        ASSERT_NE(symbol, nullptr);
        symbol->DataSource = SourceDatabase;
        symbol->SourceName = QStringLiteral("Name");
        theElementList.Append(std::move(symbol));
        const QString file = save(QStringLiteral("names_%1.lab").arg(QLatin1String(k.cls)));
        for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
            const QStringList pdfs = printed(program, file, 3);
            ASSERT_EQ(pdfs.size(), 3) << program;
            for (int i = 0; i < 3; ++i) {
                const QImage corner = testing_support::pdfCorner(pdfs[i], 600, 2400, 2400, out);
                ASSERT_FALSE(corner.isNull());
                const QImage page =
                    barcode_check::DarkPart(corner).convertToFormat(QImage::Format_Grayscale8);
                const ZXing::ImageView view(page.constBits(), page.width(), page.height(),
                                            ZXing::ImageFormat::Lum, int(page.bytesPerLine()));
                ZXing::DecodeHints hints;
                hints.setFormats(k.format);
                const ZXing::Result r = ZXing::ReadBarcode(view, hints);
                ASSERT_TRUE(r.isValid()) << program << " label " << i + 1;
                EXPECT_EQ(QString::fromStdWString(r.text()), names[i]) << program;
                EXPECT_EQ(r.hasECI(), i < 2) << program;
            }
        }
    }
}

// One damaged sequence in a UTF-8 file: in the field the label prints, the
// run is refused naming its line; in a field it does not print, every label
// prints right and a warning names the line.
TEST_F(HeadlessDataPrintTest, DamagedBytesStopOnlyALabelThatPrintsThem)
{
    const QString folder = path(QStringLiteral("damaged"));
    QDir().mkpath(folder);
    const QString csv = folder + QStringLiteral("/names.csv");
    const QByteArray good = "Name,Note\r\nZo\xC3\xAB Bront\xC3\xAB,a\r\nDvo\xC5\x99\xC3\xA1k,b\r\n";
    testing_support::writeFile(csv, good);
    linkTextFile(csv, QStringLiteral("names#csv"));
    addText(QStringLiteral("Name"), SourceDatabase, QStringLiteral("Name"), 50, 50);
    const QString file = save(QStringLiteral("names.lab"));

    testing_support::writeFile(csv, good + "Bad\xFF\xFE name,c\r\n");
    expectRefused(file, {QStringLiteral("line 4"), QStringLiteral("\"Name\"")});

    testing_support::writeFile(csv, good + "Cr\xC3\xA8me,\xFF\xFE\r\n");
    for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
        const int before = jobsOf(file);
        const RunResult r =
            runProgram(QLatin1String(program), {QStringLiteral("/pt"), file, queue});
        ASSERT_EQ(r.exitCode, 0) << program << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("line 4"))) << r.err.toStdString();
        const QStringList pdfs = newJobs(file, before, 3);
        ASSERT_EQ(pdfs.size(), 3) << program;
        const QString names[] = {QStringLiteral("Zo\u00EB Bront\u00EB"),
                                 QStringLiteral("Dvo\u0159\u00E1k"), QStringLiteral("Cr\u00E8me")};
        for (int i = 0; i < 3; ++i) {
            const QString page = testing_support::pdfTextPages(pdfs[i]).value(0);
            EXPECT_TRUE(page.contains(names[i])) << program << ": " << page.toStdString();
        }
    }
}

// A serial number whose counter the store lacks prints nothing: the run is
// refused naming the counter and where to set it.
TEST_F(HeadlessDataPrintTest, ASerialNumberWithoutItsCounterIsRefused)
{
    theSerialNumStore.SetFilePath(platform::DataLocations::userFile(QStringLiteral("Tavelle.sns")));
    theSerialNumStore.SetAt(QStringLiteral("Other"), QStringLiteral("7"));
    ASSERT_TRUE(theSerialNumStore.Save());
    auto inc = std::make_unique<CIncNumber>();
    inc->Name = QStringLiteral("Serial");
    inc->StartSource = CIncNumber::sourceSerialNumber;
    inc->StartName = QStringLiteral("Batch");
    theVariableList.Add(std::move(inc));
    addText(QStringLiteral("Number"), SourceIncrementingNumber, QStringLiteral("Serial"), 50, 50);
    theDataNodeMap.Rebuild();
    expectRefused(save(QStringLiteral("batch.lab")),
                  {QStringLiteral("\"Batch\""), QStringLiteral("Start Value")});
    EXPECT_FALSE(theSerialNumStore.Refresh(QStringLiteral("Batch")).size());
}

// A combination of two database fields and a text, made as the designer's
// Combination dialog makes it and saved, prints its combined value.
TEST_F(HeadlessDataPrintTest, ACombinationPrintsItsCombinedValue)
{
    linkArticles(2);
    addText(QStringLiteral("Name"), SourceDatabase, QStringLiteral("Name"), 50, 50);
    addText(QStringLiteral("Code"), SourceDatabase, QStringLiteral("Code"), 50, 150);
    auto comb = std::make_unique<CCombination>();
    comb->Name = QStringLiteral("Both");
    comb->AddPart(CCombination::partElement, QStringLiteral("Code"));
    comb->AddPart(CCombination::partText, QStringLiteral(" / "));
    comb->AddPart(CCombination::partElement, QStringLiteral("Name"));
    ASSERT_TRUE(comb->BuildScript()) << comb->GetErrors().toStdString();
    theVariableList.Add(std::move(comb));
    addText(QStringLiteral("Label"), SourceCombination, QStringLiteral("Both"), 50, 300);
    theDataNodeMap.Rebuild();
    const QString file = save(QStringLiteral("combination.lab"));
    for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
        const QStringList pdfs = printed(program, file, 2);
        ASSERT_EQ(pdfs.size(), 2) << program;
        for (int i = 0; i < 2; ++i) {
            const QString page = testing_support::pdfTextPages(pdfs[i]).value(0);
            const QString combined = QStringLiteral("%1 / Cr\u00E8me br\u00FBl\u00E9\x65 %2")
                                         .arg(QString::number(i + 1).rightJustified(5, '0'))
                                         .arg(i + 1);
            EXPECT_TRUE(page.contains(combined)) << program << ": " << page.toStdString();
        }
    }
}

// A label cut short reads as damaged, one of a later version as a format not
// read here; the reason is the run's last line, no question asked on the way.
TEST_F(HeadlessDataPrintTest, ALabelCutShortIsDamagedOneOfALaterVersionUnexpected)
{
    addText(QStringLiteral("Name"), SourceFixed, QString(), 50, 50);
    const QString whole = save(QStringLiteral("whole.lab"));
    const QByteArray bytes = testing_support::readFile(whole);
    ASSERT_GT(bytes.size(), 300);
    const QString cut = path(QStringLiteral("cut.lab"));
    testing_support::writeFile(cut, bytes.left(300));
    QByteArray later = bytes;
    later[0] = char(610 & 0xFF);
    later[1] = char(610 >> 8);
    const QString newer = path(QStringLiteral("newer.lab"));
    testing_support::writeFile(newer, later);
    const std::pair<QString, const char*> cases[] = {{cut, "The file is damaged or incomplete"},
                                                     {newer, "Unexpected file format"}};
    for (const auto& [label, reason] : cases)
        for (const char* program : {TAVELLE_PROGRAM, TAVELLE_PRINT_PROGRAM}) {
            const RunResult r =
                runProgram(QLatin1String(program), {QStringLiteral("/pt"), label, queue});
            EXPECT_EQ(r.exitCode, 1) << program;
            const QString last = r.err.trimmed().section(QLatin1Char('\n'), -1);
            EXPECT_TRUE(last.contains(QLatin1String(reason)))
                << program << ": " << r.err.toStdString();
            EXPECT_FALSE(r.err.contains(QLatin1Char('?'))) << r.err.toStdString();
        }
}

// --- The staged copies of the data ----------------------------------------------------------

namespace {

class StagingTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        temp = testing_support::makeFolder(QStringLiteral("tmp"));
    }
    QStringList staged() const
    {
        return QDir(temp).entryList({QStringLiteral("tavelle-staging-*")},
                                    QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QString temp;
};

// The pid of a process that has ended.
qint64 endedProcess()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForFinished(10000);
    return p.processId() > 0 ? p.processId() : 999999;
}

} // namespace

// Only folders of ended processes not changed for a day go.
TEST_F(StagingTest, LeftoversOfEndedProgramsAreRemovedAfterADay)
{
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 ended = endedProcess();
    const QStringList names = {
        QStringLiteral("tavelle-staging-%1-AbCdEf").arg(ended),
        QStringLiteral("tavelle-staging-%1-GhIjKl").arg(child.processId()),
        QStringLiteral("tavelle-staging-%1-MnOpQr").arg(QCoreApplication::applicationPid()),
        QStringLiteral("tavelle-staging-StUvWx"),
    };
    for (const QString& n : names) {
        ASSERT_TRUE(QDir(temp).mkpath(n + QStringLiteral("/inner")));
        testing_support::writeFile(temp + QLatin1Char('/') + n + QStringLiteral("/source.db"), "x");
    }
    // Not a day old yet: all stay.
    EXPECT_EQ(RemoveStaleStagingFolders(temp), 0);
    EXPECT_EQ(staged().size(), 4);
    const QDateTime later = QDateTime::currentDateTime().addSecs(25 * 3600);
    EXPECT_EQ(RemoveStaleStagingFolders(temp, later), 1);
    QStringList left = staged();
    left.sort();
    QStringList kept{names[1], names[2], names[3]};
    kept.sort();
    EXPECT_EQ(left, kept);
    child.kill();
    child.waitForFinished();
}

// The designer ended by SIGTERM (a logout) removes the staged copy of the
// data of the label it has open.
TEST_F(StagingTest, TheDesignerEndedBySigtermRemovesItsStagedCopy)
{
    const QString folder = path(QStringLiteral("data"));
    QDir().mkpath(folder);
    testing_support::writeFile(folder + QStringLiteral("/items.csv"),
                               "Name,Code\r\nBolt,00123\r\n");
    InstallDatabaseServices();
    CDatabaseLink& link = theDatabaseLink;
    link.JetPresent = true;
    ASSERT_TRUE(link.SetFileType(DBFILE_TEXT));
    link.TextHeader = 1;
    ASSERT_TRUE(link.Connect(folder + QStringLiteral("/items.csv"), true));
    ASSERT_TRUE(link.OpenTable(QStringLiteral("items#csv")));
    link.LinkType = LINK_DATA_SOURCE;
    auto box = std::make_unique<CBox>();
    box->Name = QStringLiteral("Name");
    box->DataSource = SourceDatabase;
    box->SourceName = QStringLiteral("Name");
    theElementList.Append(std::move(box));
    const QString file = path(QStringLiteral("items.lab"));
    ASSERT_TRUE(doc.DoSave(file));
    doc.OnNewDocument();
    link.Close();
    link.LinkType = LINK_NONE;
    services::setDatabase(nullptr);
    database_services::setLink(nullptr);

    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TAVELLE_PROGRAM), {QStringLiteral("-nosplash"), file});
        ASSERT_TRUE(p.waitForStarted(10000));
        QElapsedTimer t;
        t.start();
        while (staged().isEmpty() && t.elapsed() < 30000 && p.state() == QProcess::Running)
            QThread::msleep(50);
        ASSERT_EQ(staged().size(), 1) << signo << ": " << p.readAllStandardError().toStdString();
        // Let the window come up.
        QThread::msleep(500);
        ::kill(pid_t(p.processId()), signo);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << signo;
        EXPECT_EQ(p.exitCode(), 128 + signo);
        EXPECT_TRUE(staged().isEmpty()) << signo << ": " << staged().join(' ').toStdString();
    }
}
