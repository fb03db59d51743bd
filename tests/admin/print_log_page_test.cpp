// The print-history page: the log read, sorted, deleted from, printed and
// compacted, on real SQLite files.
#include "admin/admin_settings.h"
#include "admin/gatrix.h"
#include "admin/main_sheet.h"
#include "admin/print_history.h"
#include "admin/print_log_model.h"
#include "admin/print_log_page.h"
#include "admin_fixture.h"
#include "platform/admin_store.h"
#include "platform/print_log_table.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>

#include <clocale>
#include <string>

namespace {

// Exercises the history page against real SQLite files, with LogFile as the second program that
// writes, reads or locks the same log. A test usually fills the log, opens a page on the fixture's
// settings, acts through its buttons or handlers, and then compares the model's rows with what a
// separate connection finds in the file. Printing goes to PDF files, which pdftotext turns back
// into words and positions for checking. LogFile connections are known by name throughout the
// process, so those open together need different names, and their queries must be gone before they
// close.
struct LogRow
{
    // In the table's column order, since rows are inserted by position. QVariant keeps text as
    // text and numbers as numbers in SQLite.
    QVariant user, time, templ, quantity, copies, printer;
};

// A separate connection to a log file, as a label program holds one.
class LogFile
{
public:
    // Qt replaces a connection when another is added under its name, so a second LogFile open at
    // the same time needs a name of its own.
    explicit LogFile(const QString& path, const QString& name = QStringLiteral("test-log"))
        : m_name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // A statement that meets a lock waits up to 200 ms before it fails, so a conflict shows up
        // quickly instead of stalling the tests.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=200"));
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        // Also run on logs that already have the table, so the statement has to tolerate one.
        exec(platform::PrintLogTable::CreateStatement());
    }
    ~LogFile()
    {
        // The false asks for the connection without reopening it. The handle is a temporary that
        // is gone by the next line, as removeDatabase() needs.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // The returned query may still hold an open statement on the connection; callers must let go
    // of it before this object is destroyed.
    QSqlQuery exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    }
    void add(const LogRow& r)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.prepare(QStringLiteral("INSERT INTO \"PrintLog\" VALUES (?, ?, ?, ?, ?, ?)"));
        for (const QVariant& v : {r.user, r.time, r.templ, r.quantity, r.copies, r.printer})
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // First column of the first row, or -1 when the query yields no row, which no count can be.
    qint64 number(const QString& sql)
    {
        QSqlQuery q = exec(sql);
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    QStringList users()
    {
        QStringList out;
        // Sorted by name, so the result does not depend on the order in which rows were added.
        QSqlQuery q = exec(QStringLiteral("SELECT \"User\" FROM \"PrintLog\" ORDER BY \"User\""));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

private:
    QString m_name;
};

// Newest first this reads eve, dan, bob, cid, ann, which is neither the order of insertion nor its
// reverse. Templates repeat and differ in case, and the quantities differ in number of digits, so
// that each sort order gives a different list.
const LogRow kRows[] = {
    {"ann", "2026-01-01 10:00:00", "Banana", 12, 1, "P1"},
    {"bob", "2026-01-03 10:00:00", "apple", 3, 2, "P2"},
    {"cid", "2026-01-02 10:00:00", "apple", 5, 1, "P1"},
    {"dan", "2026-01-04 10:00:00", "cherry", 1, 1, "P3"},
    {"eve", "2026-01-05 10:00:00", "Banana", 2, 1, "P2"},
};

// Top to bottom as the model holds the rows, so it shows the sort order as well as the contents.
QStringList column(const CPrintLogModel* model, int c)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->Field(r, c).toString();
    return out;
}

// Select adds to what is already chosen, which allows rows that are not neighbours; without the
// clearing first, an earlier selection would stay in. Rows widens the one cell to its whole row.
void selectRows(QTableView* grid, const QList<int>& rows)
{
    grid->clearSelection();
    for (int r : rows)
        grid->selectionModel()->select(grid->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

class PrintLogPage : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // Only the path is made here. Until a test fills it there is no log file, which is what
        // the test without a log relies on.
        logPath = testing_support::makeFolder(QStringLiteral("printlog")) +
                  QStringLiteral("/PrintLog.db");
        settings.printLogDatabase = logPath;
    }
    // Appends, so a second call adds to the first, and an empty list still creates the log with
    // its table. The connection closes on return, before the page opens its own.
    void fill(const QList<LogRow>& rows)
    {
        LogFile log(logPath, QStringLiteral("fill"));
        for (const LogRow& r : rows)
            log.add(r);
    }
    void fillKnown() { fill(QList<LogRow>(std::begin(kRows), std::end(kRows))); }

    QString logPath;
    AdminSettings settings;
};

TEST_F(PrintLogPage, OpensNewestFirstAndSortsByHeaderClicks)
{
    fillKnown();
    CPrintLogPage page(settings);
    page.show();
    const CPrintLogModel* model = page.Model();
    ASSERT_TRUE(model->IsOpen());
    EXPECT_EQ(column(model, 0), QStringList({"eve", "dan", "bob", "cid", "ann"}));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Template");
    page.OnHeadClick(platform::PrintLogTable::Time);
    EXPECT_EQ(column(model, 0), QStringList({"eve", "dan", "bob", "cid", "ann"}));
    // Template ascending ignoring case, and newest first within one name.
    page.Grid()->horizontalHeader()->sectionClicked(platform::PrintLogTable::Template);
    // Within apple bob is newer than cid, within Banana eve is newer than ann. A sort that minds
    // case would put both Banana rows first.
    EXPECT_EQ(column(model, 0), QStringList({"bob", "cid", "eve", "ann", "dan"}));
    page.OnHeadClick(platform::PrintLogTable::Quantity);
    // By quantity 1, 2, 3, 5, 12. Compared as text, 12 would follow 1 and ann would come second.
    EXPECT_EQ(column(model, 0), QStringList({"dan", "eve", "bob", "cid", "ann"}));
}

TEST_F(PrintLogPage, OrderByIsMadeOnlyOfKnownNames)
{
    // The rowid settles equal times: of two rows from the same second, the one inserted later
    // comes first.
    EXPECT_EQ(CPrintLogModel::OrderBy(1), "\"Time\" DESC, rowid DESC");
    EXPECT_EQ(CPrintLogModel::OrderBy(2),
              "\"Template\" COLLATE NOCASE ASC, \"Time\" DESC, rowid DESC");
    EXPECT_EQ(CPrintLogModel::OrderBy(4), "\"Copies\" ASC, \"Time\" DESC, rowid DESC");
    // A number that is no column falls back to the order by time, so the SQL is never put together
    // from an unknown column.
    EXPECT_EQ(CPrintLogModel::OrderBy(99), CPrintLogModel::OrderBy(1));
}

TEST_F(PrintLogPage, DeletesExactlyTheSelectedRowsAfterAsking)
{
    fillKnown();
    CPrintLogPage page(settings);
    page.show();
    EXPECT_FALSE(page.DeleteButton()->isEnabled());
    selectRows(page.Grid(), {0, 2, 4}); // eve, bob, ann: not side by side
    EXPECT_TRUE(page.DeleteButton()->isEnabled());
    {
        // The captured question is answered No, so the click must leave all five rows in place.
        MessageCapture messages(platform::IDNO);
        page.DeleteButton()->click();
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].text,
                  "Are you sure you want to delete 3 records from the print history? This "
                  "operation cannot be undone.");
        EXPECT_EQ(messages.messages[0].style,
                  unsigned(platform::MB_YESNO | platform::MB_ICONQUESTION));
    }
    EXPECT_EQ(page.Model()->rowCount(), 5);
    // A label program appends meanwhile; the page sees it after deleting.
    LogFile other(logPath);
    // The new row is the newest, so it would shift each position in a list read again before the
    // deletion.
    other.add({"fay", "2026-01-06 10:00:00", "fig", 1, 1, "P1"});
    {
        MessageCapture messages(platform::IDYES);
        page.DeleteButton()->click();
    }
    // The rows eve, bob and ann went, as selected. Positions 0, 2 and 4 of a fresh list (fay, eve,
    // dan, bob, cid, ann) would have meant fay, dan and cid.
    EXPECT_EQ(other.users(), QStringList({"cid", "dan", "fay"}));
    EXPECT_EQ(column(page.Model(), 0), QStringList({"fay", "dan", "cid"}));
    // The selection does not survive the new reading, so a second click cannot delete rows that
    // nobody chose.
    EXPECT_FALSE(page.DeleteButton()->isEnabled());
}

TEST_F(PrintLogPage, ModeGreysTheDaysAndTheDaysStayInRange)
{
    settings.PrintLogMode = 1;
    settings.duration = 30;
    CPrintLogPage page(settings);
    page.show();
    EXPECT_TRUE(page.ModeButton(1)->isChecked());
    EXPECT_FALSE(page.Days()->isEnabled());
    // Of the three modes only this one uses the number of days, so the field follows it on and
    // off.
    page.ModeButton(2)->click();
    EXPECT_TRUE(page.Days()->isEnabled());
    page.ModeButton(0)->click();
    EXPECT_FALSE(page.Days()->isEnabled());
    page.ModeButton(2)->click();
    EXPECT_EQ(page.Days()->minimum(), 1);
    EXPECT_EQ(page.Days()->maximum(), 999);
    // The spin box holds the value to its maximum, so 5000 becomes 999.
    page.Days()->setValue(5000);
    page.OnOK();
    // The settings began at 1 and 30; OnOK() is what carries the page's controls back into them.
    EXPECT_EQ(settings.PrintLogMode, 2);
    EXPECT_EQ(settings.duration, 999);
}

TEST_F(PrintLogPage, WithoutALogEverythingIsGreyAndNothingIsCreated)
{
    MessageCapture messages;
    CPrintLogPage page(settings);
    page.show();
    EXPECT_FALSE(page.Grid()->isEnabled());
    EXPECT_FALSE(page.DeleteButton()->isEnabled());
    EXPECT_FALSE(page.PrintButton()->isEnabled());
    EXPECT_TRUE(page.ModeButton(2)->isEnabled());
    // Having no log to compact counts as success, without a message.
    EXPECT_TRUE(page.CompactDatabase());
    // SQLite normally creates a missing file when it opens it, so the page has to notice the
    // absence before opening.
    EXPECT_FALSE(QFileInfo::exists(logPath));
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrintLogPage, PrintIsGreyedForAnEmptyHistory)
{
    // Creates the log with its table but no rows: unlike a missing log, it leaves the grid enabled
    // and only printing greyed.
    fill({});
    CPrintLogPage page(settings);
    page.show();
    EXPECT_TRUE(page.Grid()->isEnabled());
    EXPECT_FALSE(page.PrintButton()->isEnabled());
    // Added through another connection, so the page cannot know of the row until it reads again.
    fill({kRows[0]});
    page.OnHeadClick(1); // read again
    EXPECT_TRUE(page.PrintButton()->isEnabled());
}

TEST_F(PrintLogPage, FieldTexts)
{
    struct Case
    {
        int column;
        QVariant value;
        QString text;
    };
    // An empty time stays empty, while text that is no time says so. The large quantity does not
    // fit in 32 bits, and 100.0 must keep its zeros although 3.0 loses its decimal part.
    const Case cases[] = {
        {0, QVariant(), ""},      {0, QString(""), ""},
        {3, qlonglong(12), "12"}, {3, qlonglong(5000000000), "5000000000"},
        {3, 2.5, "2.5"},          {3, 3.0, "3"},
        {3, 100.0, "100"},        {1, QString("not a date"), "Invalid DateTime"},
        {1, QVariant(), ""},      {2, QString("Shelf 3"), "Shelf 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPrintLogModel::FieldText(c.column, c.value), c.text) << c.text.toStdString();
    const QDateTime time(QDate(2026, 1, 5), QTime(10, 0));
    // The expected text is built from the locale in force, so the test holds wherever it runs.
    EXPECT_EQ(CPrintLogModel::FieldText(1, QString("2026-01-05 10:00:00")),
              QLocale().toString(time, QLocale::ShortFormat));
}

TEST_F(PrintLogPage, GapsAndPages)
{
    // The gap follows the resolution: half the dots per inch give half the gap, so the printed
    // distance stays the same.
    EXPECT_EQ(PrintHistoryLayout::ColumnGap(600), 118);
    EXPECT_EQ(PrintHistoryLayout::ColumnGap(300), 59);
    // Ten lines take five rows here, so twelve rows split into 5, 5 and 2. Exactly five fill one
    // page without an empty one after it, and no rows give no page.
    EXPECT_EQ(PrintHistoryLayout::RowsPerPage(12, 10), QList<int>({5, 5, 2}));
    EXPECT_EQ(PrintHistoryLayout::RowsPerPage(0, 10), QList<int>());
    EXPECT_EQ(PrintHistoryLayout::RowsPerPage(5, 10), QList<int>({5}));
}

TEST_F(PrintLogPage, TheHeadingDateIsTheCLibrarysDateForm)
{
    struct Case
    {
        const char* locale;
        QString text;
    };
    // Copied into a string, because later setlocale() calls may overwrite the text the pointer
    // refers to.
    const std::string saved = std::setlocale(LC_TIME, nullptr);
    int tried = 0;
    for (const Case& c : {Case{"C", "01/05/26"}, Case{"de_DE.UTF-8", "05.01.2026"},
                          Case{"en_US.UTF-8", "01/05/2026"}}) {
        if (!std::setlocale(LC_TIME, c.locale))
            continue; // not installed here
        ++tried;
        EXPECT_EQ(PrintHistoryDate(QDate(2026, 1, 5)), c.text) << c.locale;
    }
    // The locale belongs to the whole process; left changed, it would reach the tests that follow.
    std::setlocale(LC_TIME, saved.c_str());
    // The C locale is always there, so at least one form has been compared even where the other
    // two are not installed.
    EXPECT_GE(tried, 1);
}

TEST_F(PrintLogPage, TheDialogOffersTheSelectionOnlyWhenRowsAreSelected)
{
    fillKnown();
    CPrintLogPage page(settings);
    page.show();
    for (const bool selected : {false, true}) {
        selectRows(page.Grid(), selected ? QList<int>{1} : QList<int>{});
        // Both start as the opposite of what is expected, so a callback that never ran could not
        // pass.
        bool offered = !selected, chosen = !selected;
        int runs = 0;
        // Takes the place of showing the dialog: it looks at the options the page has set and
        // returns Rejected, so nothing is printed. Set anew in each pass, as it refers to that
        // pass's variables.
        page.runPrintDialog = [&](QPrintDialog& dlg) {
            ++runs;
            offered = dlg.testOption(QAbstractPrintDialog::PrintSelection);
            chosen = dlg.printRange() == QAbstractPrintDialog::Selection;
            EXPECT_EQ(dlg.minPage(), 1);
            EXPECT_EQ(dlg.maxPage(), 1);
            return int(QDialog::Rejected);
        };
        page.PrintButton()->click();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(offered, selected);
        EXPECT_EQ(chosen, selected);
    }
}

namespace {

struct Word
{
    // Counted from 0.
    int page;
    double xMin, xMax;
    QString text;
};

// The words of a PDF with their boxes, read by pdftotext.
QList<Word> pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<Word> words;
    // Raised at each page tag, so the first page becomes 0 and a word belongs to the last tag
    // before it.
    int page = -1;
    // One pattern for page tags and words, so both are met in document order. The heights are
    // matched but not captured; groups 1 to 3 are the left edge, the right edge and the text.
    const QRegularExpression token(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\" "
                       "yMax=\"[\\d.]+\">([^<]*)</word>"));
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0) == QStringLiteral("<page ")) {
            ++page;
            continue;
        }
        words.append({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3)});
    }
    return words;
}

// The text alone, laid out as on the page, for tests that ask only whether a word was printed.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class PrintLogPdf : public PrintLogPage
{
protected:
    void SetUp() override
    {
        PrintLogPage::SetUp();
        // A skip in SetUp() keeps the test body from running.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext is not installed";
        // The application's name is printed in the heading; it belongs to the process, so
        // TearDown() clears it again.
        QCoreApplication::setApplicationName(QStringLiteral("Shop Administrator"));
    }
    void TearDown() override { QCoreApplication::setApplicationName(QString()); }

    // Prints through PrintTo() without a dialog and returns the path of the PDF. A failure is
    // recorded but does not stop the test, since a function that returns a value cannot use
    // ASSERT.
    QString print(CPrintLogPage& page, bool selection, const QString& name, int dpi = 600)
    {
        const QString pdf =
            testing_support::makeFolder(QStringLiteral("pdf")) + QLatin1Char('/') + name;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(dpi);
        EXPECT_TRUE(page.PrintTo(printer, selection));
        return pdf;
    }
};

TEST_F(PrintLogPdf, SelectionPrintsTheHeadingAndThoseRowsOnly)
{
    fillKnown();
    CPrintLogPage page(settings);
    page.show();
    selectRows(page.Grid(), {1, 3}); // dan and cid
    const QString text = pdfText(print(page, true, QStringLiteral("selection.pdf")));
    const QString today = PrintHistoryDate(QDate::currentDate());
    for (const QString& want :
         {QStringLiteral("Shop Administrator"), QStringLiteral("Print History"), today,
          QStringLiteral("User"), QStringLiteral("Printer"), QStringLiteral("dan"),
          QStringLiteral("cid"), QStringLiteral("cherry")})
        EXPECT_TRUE(text.contains(want)) << want.toStdString() << "\n" << text.toStdString();
    for (const QString absent : {"ann", "bob", "eve", "Banana"})
        EXPECT_FALSE(text.contains(absent)) << absent.toStdString();

    // Rows 1 and 3 are still selected here, so it is the false that brings all five onto the
    // paper.
    const QString all = pdfText(print(page, false, QStringLiteral("all.pdf")));
    for (const QString want : {"ann", "bob", "cid", "dan", "eve"})
        EXPECT_TRUE(all.contains(want)) << want.toStdString();
}

TEST_F(PrintLogPdf, QuantityIsCentredAndALongNameWidensItsColumnOnEveryPage)
{
    const QString longName = QStringLiteral("AVeryLongTemplateNameThatWidensTheColumn");
    // 151 rows, enough for more than one page. The row ann is the newest and prints first. The zed
    // rows share one time, so the last inserted, which has the long name, comes right after it;
    // later pages must take on a width that their own rows do not call for.
    QList<LogRow> rows;
    rows.append({"ann", "2026-01-01 10:00:00", "Banana", 12, 1, "P1"});
    for (int i = 0; i < 150; ++i)
        rows.append(
            {"zed", "2025-01-01 10:00:00", i == 149 ? longName : QStringLiteral("t"), 1, 1, "P9"});
    fill(rows);
    CPrintLogPage page(settings);
    page.show();
    const QList<Word> words = pdfWords(print(page, false, QStringLiteral("long.pdf"), 300));
    ASSERT_FALSE(words.isEmpty());

    const auto centre = [](const Word& w) { return (w.xMin + w.xMax) / 2; };
    // Points into words, which stays unchanged while the pointers are in use.
    const Word* quantity = nullptr;
    const Word* twelve = nullptr;
    double longEnd = 0;
    QList<double> printerLeft;
    int pages = 0;
    for (const Word& w : words) {
        pages = qMax(pages, w.page + 1);
        if (w.text == QStringLiteral("Quantity") && !quantity)
            quantity = &w;
        if (w.text == QStringLiteral("12") && !twelve)
            twelve = &w;
        if (w.text == longName)
            longEnd = w.xMax;
        if (w.text == QStringLiteral("Printer"))
            printerLeft << w.xMin;
    }
    ASSERT_TRUE(quantity && twelve);
    // A tolerance of one unit allows for the rounding of positions in the PDF.
    EXPECT_NEAR(centre(*twelve), centre(*quantity), 1.0);
    ASSERT_GE(pages, 2);
    ASSERT_EQ(printerLeft.size(), pages); // the heading on every page
    ASSERT_GT(longEnd, 0);
    for (double left : printerLeft) {
        EXPECT_DOUBLE_EQ(left, printerLeft.first());
        EXPECT_GT(left, longEnd); // the Printer column lies past the long name on every page
    }
}

TEST_F(PrintLogPdf, LayoutWidthsCoverNamesAndEveryText)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QFont font;
    const QFontMetrics metrics(font);
    // The page height is exactly a hundred lines of this font, so the expected line count does not
    // depend on which font is installed. A negative leading counts as none.
    const PrintHistoryLayout layout = PrintHistoryLayout::Make(
        metrics, 5000, 100 * (metrics.height() + qMax(0, metrics.leading())), 600,
        platform::PrintLogTable::kColumns, {{"a", "b", "a much longer text", "1", "2", "p"}});
    EXPECT_EQ(layout.linesPerPage, 100);
    EXPECT_EQ(layout.gap, 118);
    // A column is as wide as its widest entry, heading included: here the text beats "Template",
    // while in the first column "User" beats "a".
    EXPECT_EQ(layout.widths[2], metrics.horizontalAdvance("a much longer text"));
    EXPECT_EQ(layout.widths[0], metrics.horizontalAdvance("User"));
    // Each column begins one gap after the end of the one before it.
    EXPECT_EQ(layout.x[1], layout.widths[0] + 118);
    EXPECT_EQ(layout.x[3], layout.x[2] + layout.widths[2] + 118);
}

TEST_F(PrintLogPage, CancelStillCompacts)
{
    {
        LogFile log(logPath);
        // One transaction round the 2000 inserts, so the log is committed once and not for each
        // row.
        log.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 2000; ++i)
            log.add({"u", "2026-01-01 10:00:00", QString(200, QLatin1Char('x')), i, 1, "p"});
        log.exec(QStringLiteral("COMMIT"));
        // Leaves the quantities 0 to 10, eleven rows, and turns the pages of the others into free
        // ones that stay in the file.
        log.exec(QStringLiteral("DELETE FROM \"PrintLog\" WHERE \"Quantity\" > 10"));
        // Moves the write-ahead log into the database file and empties it.
        log.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        // Without free pages to begin with, finding none at the end would prove nothing.
        EXPECT_GT(log.number(QStringLiteral("PRAGMA freelist_count")), 0);
    }
    {
        platform::AdminStore store;
        store.setPrintLogDatabase(logPath);
        ASSERT_TRUE(store.sync());
    }
    const QByteArray storeBefore = storeBytes();
    MessageCapture messages;
    CGatrix app;
    // Takes the place of the sheet's modal run: it opens the history page and cancels, and the
    // result goes back to InitInstance() as a user's Cancel would.
    app.runSheet = [](CMainSheet& sheet) {
        sheet.show();
        sheet.Tabs()->setCurrentIndex(1); // the log open while the sheet runs
        sheet.CancelButton()->click();
        return sheet.result();
    };
    app.InitInstance({});
    EXPECT_TRUE(messages.empty());
    // Cancel leaves the store as it was, byte for byte, although the log itself has been
    // compacted.
    EXPECT_EQ(storeBytes(), storeBefore);
    LogFile log(logPath);
    EXPECT_EQ(log.number(QStringLiteral("PRAGMA freelist_count")), 0);
    EXPECT_EQ(log.number(QStringLiteral("SELECT COUNT(*) FROM \"PrintLog\"")), 11);
}

TEST_F(PrintLogPage, ALockedLogStaysIntactAndTheErrorIsShown)
{
    fillKnown();
    LogFile writer(logPath, QStringLiteral("writer"));
    // Takes the write lock at once, without writing anything, and holds it until the COMMIT below.
    writer.exec(QStringLiteral("BEGIN IMMEDIATE"));
    MessageCapture messages;
    CPrintLogPage page(settings);
    EXPECT_FALSE(page.CompactDatabase(100));
    ASSERT_EQ(messages.messages.size(), 1);
    // Only the fixed start is compared; the code and the text after it come from the database.
    EXPECT_TRUE(messages.messages[0].text.startsWith("Database Error\nCode = "))
        << messages.messages[0].text.toStdString();
    EXPECT_TRUE(messages.messages[0].text.contains("Source = QSQLITE"));
    writer.exec(QStringLiteral("COMMIT"));
    // The writer could still commit and all five rows are there, so the refused compaction changed
    // nothing.
    EXPECT_EQ(writer.number(QStringLiteral("SELECT COUNT(*) FROM \"PrintLog\"")), 5);
}

TEST_F(PrintLogPage, AReaderAloneDoesNotStopCompaction)
{
    fillKnown();
    LogFile reader(logPath, QStringLiteral("reader"));
    reader.exec(QStringLiteral("BEGIN"));
    QSqlQuery open = reader.exec(QStringLiteral("SELECT * FROM \"PrintLog\""));
    // A plain BEGIN takes no lock; the read transaction starts only when the first row is fetched.
    ASSERT_TRUE(open.next()); // a read transaction in progress
    MessageCapture messages;
    CPrintLogPage page(settings);
    EXPECT_TRUE(page.CompactDatabase(100));
    EXPECT_TRUE(messages.empty());
    // The statement is ended first, so that the COMMIT really ends the reading.
    open.finish();
    reader.exec(QStringLiteral("COMMIT"));
}

// The log the system store names (shared) is opened by the history and by the compaction only
// as itself: a link in its place is refused with one message each, and its target is neither
// read into the grid nor compacted; the log itself opens as before.
TEST_F(PrintLogPage, ASharedLogIsNeverOpenedThroughALink)
{
    fillKnown();
    const QString target = QFileInfo(logPath).absolutePath() + QStringLiteral("/Other.db");
    // The fill connection has closed, and SQLite folds the write-ahead log into the file when the
    // last connection closes, so renaming this one file takes all the rows along.
    ASSERT_TRUE(QFile::rename(logPath, target));
    ASSERT_TRUE(QFile::link(target, logPath));
    const QByteArray before = testing_support::readFile(target);
    // The refusal of links is tied to a shared log, so the flag must be set before the page opens
    // it.
    settings.printLogShared = true;
    {
        MessageCapture messages;
        CPrintLogPage page(settings);
        page.show();
        EXPECT_FALSE(page.Grid()->isEnabled());
        EXPECT_FALSE(page.CompactDatabase());
        // One message from opening the history and one from the compaction, each refusing the link
        // for itself.
        ASSERT_EQ(messages.messages.size(), 2);
        for (const auto& message : messages.messages)
            EXPECT_TRUE(message.text.contains(QStringLiteral("it is a symbolic link")))
                << message.text.toStdString();
    }
    // Compares the bytes, so even a compaction that kept the rows would be noticed.
    EXPECT_EQ(testing_support::readFile(target), before);

    // Removes the link, not the file it points to, which then takes back its old name.
    ASSERT_TRUE(QFile::remove(logPath));
    ASSERT_TRUE(QFile::rename(target, logPath));
    MessageCapture messages;
    CPrintLogPage page(settings);
    page.show();
    // The same settings with a regular file at the path: the refusal came from the link and not
    // from the log being shared.
    EXPECT_TRUE(page.Grid()->isEnabled());
    EXPECT_EQ(page.Model()->rowCount(), int(std::size(kRows)));
    EXPECT_TRUE(page.CompactDatabase());
    EXPECT_TRUE(messages.empty());
}
