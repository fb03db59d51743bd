#pragma once

// A print log damaged where a job's row does not go, for the suites of the log's check before a
// run.
#include <QByteArray>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

namespace testing_support {

// A log of the size a site's grows to, with one page of its table (the leftmost leaf, never on
// the way of a new row) overwritten: the damage a job's row does not meet but the table holds.
inline void makeDamagedPrintLog(const QString& path)
{
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damaged-log"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA page_size=4096")));
        ASSERT_TRUE(q.exec(
            QStringLiteral("CREATE TABLE \"PrintLog\" (\"User\" VARCHAR(255), \"Time\" DATETIME, "
                           "\"Template\" VARCHAR(255), \"Quantity\" INTEGER, \"Copies\" INTEGER, "
                           "\"Printer\" VARCHAR(255))")));
        ASSERT_TRUE(db.transaction());
        for (int i = 0; i < 400; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO \"PrintLog\" VALUES ('ann', "
                                              "'2026-01-01 10:00:00', '%1', 1, 1, 'p')")
                                   .arg(QString(200, QLatin1Char('x')))));
        ASSERT_TRUE(db.commit());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damaged-log"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 10 * 4096);
    ASSERT_TRUE(f.seek(2 * 4096)); // page 3: the table's first leaf
    ASSERT_EQ(f.write(QByteArray(4096, '\x5a')), 4096);
}

} // namespace testing_support
