// Connecting to a 100,000-row CSV and a 100,000-row .xlsx and fetching every
// row (rows/s), with the sqlite3 shell's ".import --csv" of the same CSV in
// the same run as the reference.
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/file_readers.h"
#include "database/sql_connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <minizip/zip.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;

class SilentDialogs : public DatabaseDialogs
{
public:
    int ShowComError(const QString& d) override
    {
        qWarning("%s", qPrintable(d));
        return 1;
    }
    int ShowTextWarning(const QString&, const QString&, int) override { return 1; }
    int ShowProviderWarning(const QString& d) override { return ShowComError(d); }
    bool AskPassword(const QString&, const QString&, QString*) override { return false; }
};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString csvFile()
{
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("orders.csv"));
        QByteArray bytes = "Id,Name,Price,Due\n";
        for (int i = 0; i < kRows; ++i)
            bytes += QByteArray::number(i) + ",\"Item " + QByteArray::number(i) + "\"," +
                     QByteArray::number(i * 0.25) + ",2024-03-01\n";
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }();
    return path;
}

void addPart(zipFile zip, const char* name, const QByteArray& bytes)
{
    zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1);
    zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size()));
    zipCloseFileInZip(zip);
}

QString xlsxFile()
{
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("orders.xlsx"));
        QByteArray sheet = "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas."
                           "openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                           "<row><c t=\"inlineStr\"><is><t>Id</t></is></c><c t=\"inlineStr\">"
                           "<is><t>Name</t></is></c><c t=\"inlineStr\"><is><t>Price</t></is>"
                           "</c></row>";
        for (int i = 0; i < kRows; ++i)
            sheet += "<row><c><v>" + QByteArray::number(i) +
                     "</v></c><c t=\"inlineStr\"><is><t>Item " + QByteArray::number(i) +
                     "</t></is></c><c><v>" + QByteArray::number(i * 0.25) + "</v></c></row>";
        sheet += "</sheetData></worksheet>";
        zipFile zip = zipOpen64(QFile::encodeName(p).constData(), 0);
        addPart(zip, "_rels/.rels",
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                "relationships\"><Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats"
                ".org/officeDocument/2006/relationships/officeDocument\" "
                "Target=\"xl/workbook.xml\"/></Relationships>");
        addPart(zip, "xl/workbook.xml",
                "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships\"><sheets><sheet name=\"Orders\" sheetId=\"1\" r:id=\"r1\"/>"
                "</sheets></workbook>");
        addPart(zip, "xl/_rels/workbook.xml.rels",
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                "relationships\"><Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats"
                ".org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet1.xml\"/></Relationships>");
        addPart(zip, "xl/worksheets/sheet1.xml", sheet);
        zipClose(zip, nullptr);
        return p;
    }();
    return path;
}

void connectAndFetch(benchmark::State& state, int fileType, const QString& path,
                     const QString& table)
{
    SilentDialogs dialogs;
    database_services::setDialogs(&dialogs);
    InstallFileReaders();
    qint64 rows = 0;
    for (auto _ : state) {
        CDatabaseLink link;
        link.JetPresent = true;
        link.SetFileType(fileType);
        link.TextHeader = 1;
        if (!link.Connect(path, true)) {
            state.SkipWithError("connect failed");
            break;
        }
        QSqlQuery q(SqlConnectionOf(link)->Database());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(1));
            ++rows;
        }
        link.Close();
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    database_services::setDialogs(nullptr);
}

void BM_CsvConnectAndFetch(benchmark::State& state)
{
    connectAndFetch(state, DBFILE_TEXT, csvFile(), QStringLiteral("orders#csv"));
}
BENCHMARK(BM_CsvConnectAndFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XlsxConnectAndFetch(benchmark::State& state)
{
    connectAndFetch(state, DBFILE_EXCEL, xlsxFile(), QStringLiteral("Orders$"));
}
BENCHMARK(BM_XlsxConnectAndFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the sqlite3 shell imports the same CSV into a new database
// and counts its rows.
void BM_Sqlite3ShellImportCsv(benchmark::State& state)
{
    const QString csv = csvFile();
    qint64 rows = 0;
    for (auto _ : state) {
        const QString db = folder().filePath(QStringLiteral("import.db"));
        QFile::remove(db);
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {db, QStringLiteral(".import --csv %1 t").arg(csv),
                                            QStringLiteral("SELECT count(*) FROM t")});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("sqlite3 failed");
            break;
        }
        rows += p.readAllStandardOutput().trimmed().toLongLong();
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Sqlite3ShellImportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
