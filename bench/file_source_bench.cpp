// Connecting to a 100,000-row CSV and a 100,000-row .xlsx and fetching every
// row (rows/s), with the sqlite3 shell's ".import --csv" of the same CSV in
// the same run as the reference.
//   BM_AddressRecordsPeakMemory/N: a print run's reading of an address file of N records
//     (six text fields, some 90 bytes a record): the link connected, the field names listed,
//     the records opened and every value of every record read in turn, as a run delivers
//     them. Reports the process's peak resident memory and its ratio to the file's size (run
//     it alone, --benchmark_filter, so that the peak is its own; the text file's import holds
//     the file's bytes, never its whole text or all its records), and what the open record set
//     keeps resident: the resident memory after the records were read and walked less that
//     before they were opened.
#include "database/database_dialogs.h"
#include "database/database_link.h"
#include "database/file_readers.h"
#include "database/sql_connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <minizip/zip.h>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>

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

QString addressFile(int records)
{
    const QString p = folder().filePath(QStringLiteral("addresses-%1.csv").arg(records));
    if (QFile::exists(p))
        return p;
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("Name,Company,Street,Zip,City,Country\n");
    QByteArray line;
    for (int i = 0; i < records; ++i) {
        const QByteArray n = QByteArray::number(i);
        line = "\"Anne-Marie Example " + n + "\",Example Trading Ltd " +
               QByteArray::number(i % 977) + ",\"" + QByteArray::number(i % 300 + 1) +
               " Harbour Road, Unit " + n + "\"," + QByteArray::number(10000 + i % 89999) +
               ",Newcastle upon Tyne,United Kingdom\n";
        f.write(line);
    }
    return p;
}

// The process's resident memory now (VmRSS), MiB; 0 when it cannot be read.
double residentMib()
{
    // A file of /proc says its size is 0: read line by line to its end.
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    double kib = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %lf", &kib) == 1)
            break;
    std::fclose(status);
    return kib / 1024.0;
}

void BM_AddressRecordsPeakMemory(benchmark::State& state)
{
    const int records = int(state.range(0));
    const QString csv = addressFile(records);
    SilentDialogs dialogs;
    database_services::setDialogs(&dialogs);
    InstallFileReaders();
    qint64 chars = 0;
    double recordsMib = 0;
    for (auto _ : state) {
        CDatabaseLink link;
        link.JetPresent = true;
        link.SetFileType(DBFILE_TEXT);
        link.TextHeader = 1;
        link.LinkType = LINK_DATA_SOURCE;
        QString table;
        if (!link.Connect(csv, true) || !link.GetTableNameFromFile(table) ||
            !link.OpenTable(table)) {
            state.SkipWithError("connect failed");
            break;
        }
        const QStringList fields = link.FieldListEntries();
        // What the import freed goes back to the system first, so that the records' own
        // memory shows.
        malloc_trim(0);
        const double opened = residentMib();
        if (link.Requery() != records || !link.MoveFirst()) {
            state.SkipWithError("the records cannot be read");
            break;
        }
        do {
            for (const QString& field : fields)
                chars += link.GetFieldValue(field).size();
        } while (link.MoveNext());
        malloc_trim(0);
        recordsMib = residentMib() - opened;
        link.Close();
    }
    benchmark::DoNotOptimize(chars);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = double(usage.ru_maxrss) / 1024.0;
    const double fileMb = double(QFileInfo(csv).size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_mib"] = peakMb;
    state.counters["file_mib"] = fileMb;
    state.counters["peak_to_file"] = fileMb > 0 ? peakMb / fileMb : 0;
    state.counters["records_resident_mib"] = recordsMib;
    database_services::setDialogs(nullptr);
}
BENCHMARK(BM_AddressRecordsPeakMemory)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
