// What several fuzz targets share: a sink that checks every row against its
// table, the application object and private folder of a run, and the writing
// of an input to a file.
#pragma once

#include "database/source_reader.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

// Takes every table and checks that each row holds one value per column.
class RowCheckingSink : public StagingSink
{
public:
    using StagingSink::BeginTable;
    bool BeginTable(const QString&, const QVector<StagedColumn>& cols, QString*) override
    {
        m_columns = cols.size();
        return true;
    }
    bool AddRow(const QVariantList& values, QString*) override
    {
        if (m_columns < 0 || values.size() != m_columns)
            std::abort();
        return true;
    }

private:
    qsizetype m_columns = -1;
};

// The run's application object (Qt SQL needs one) and private folder. The
// application object is never destroyed: at exit Qt SQL's connection list
// is gone before a static one would end, and its clean-up would crash.
struct FuzzRun
{
    FuzzRun()
    {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    QTemporaryDir folder;

    static FuzzRun& get()
    {
        static FuzzRun run;
        return run;
    }
};

// Writes the input as the file at path (an SQLite file's journals go first);
// false when it cannot.
inline bool WriteInputAs(const QString& path, const uint8_t* data, size_t size)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

// The run's copy of a fixture, made once: a fixed table the fuzzed file
// stands beside.
inline QString FixtureCopy(const QString& fixture, const QString& name)
{
    const QString path = FuzzRun::get().folder.filePath(name);
    if (!QFile::exists(path) && !QFile::copy(fixture, path))
        std::abort();
    return path;
}
