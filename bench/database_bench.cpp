// The database link over a 100,000-row SQLite table: finding the last key by
// its value text, and reading a field of every record as the print run does
// (a text and a DECIMAL(7,2) field); times are per call.
#include "database/database_dialogs.h"
#include "database/database_link.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kRows = 100000;

class ConsoleDialogs : public DatabaseDialogs
{
public:
    int ShowComError(const QString& description) override
    {
        std::fprintf(stderr, "database error: %s\n", qPrintable(description));
        return 1;
    }
};

// The table Items (ID, Name, Price DECIMAL(7,2), Qty) in a temporary file.
struct Fixture
{
    QTemporaryDir folder;
    QString path;
    CDatabaseLink link;

    Fixture()
    {
        path = folder.filePath(QStringLiteral("items.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "bench-writer");
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("CREATE TABLE Items (ID INTEGER PRIMARY KEY, Name TEXT, Price "
                                  "DECIMAL(7,2), Qty INTEGER)"));
            q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < %1) INSERT INTO Items SELECT i, 'Item ' || i, i * "
                                  "0.25, i % 17 FROM n")
                       .arg(kRows));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench-writer"));
        link.JetPresent = true;
        link.LinkType = LINK_DATA_SOURCE;
        link.Connect(path, true);
        link.OpenTable(QStringLiteral("Items"));
        link.Requery();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_FindRecordByKeyOfTheLastKey(benchmark::State& state)
{
    CDatabaseLink& link = fixture().link;
    const QString last = QString::number(kRows);
    for (auto _ : state) {
        link.MoveFirst();
        if (!link.FindRecordByKey(last))
            state.SkipWithError("the last key was not found");
    }
}
BENCHMARK(BM_FindRecordByKeyOfTheLastKey)->Unit(benchmark::kMicrosecond);

// One call per iteration, walking the rows and starting again after the last.
void BM_GetFieldValueOfEveryRow(benchmark::State& state)
{
    CDatabaseLink& link = fixture().link;
    const QString field = QString::fromLatin1(state.range(0) == 0 ? "Name" : "Price");
    link.MoveFirst();
    for (auto _ : state) {
        benchmark::DoNotOptimize(link.GetFieldValue(field));
        if (!link.MoveNext())
            link.MoveFirst();
    }
    state.SetLabel(field.toStdString());
}
BENCHMARK(BM_GetFieldValueOfEveryRow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ConsoleDialogs dialogs;
    database_services::setDialogs(&dialogs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture().link.Close();
    database_services::setDialogs(nullptr);
    return 0;
}
