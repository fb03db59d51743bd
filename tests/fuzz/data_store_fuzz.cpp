// The label's data store: any database bytes open as a store and give every
// table's rows with their field types, or fail with a reason.
#include "database/sql_connection.h"
#include "fuzz_support.h"

#include <QSqlQuery>
#include <QSqlRecord>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzRun::get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzRun::get().folder.filePath(QStringLiteral("store.sqlite"));
    if (!WriteInputAs(path, data, size))
        return 0;
    QString error;
    std::unique_ptr<SqlConnection> store = OpenSqliteStore(path, &error);
    if (!store) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const QSqlDatabase db = store->Database();
    for (const QString& table : store->Tables()) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT * FROM %1 LIMIT 1000").arg(QuoteSqliteName(table))))
            continue;
        (void)ResolveFieldTypes(db, query.record(), table);
        while (query.next())
            for (int i = 0; i < query.record().count(); ++i)
                (void)query.value(i).toString();
    }
    store->Close();
    return 0;
}
