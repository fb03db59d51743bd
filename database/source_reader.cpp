/*
 * Copies a file source into a private SQLite database and clears away copies left by dead
 * processes. StagingArea::Import opens the database, starts a transaction and passes a
 * SqliteStagingSink to the reader, which calls BeginTable and then AddRow for the rows of each
 * table. Errors travel back as false with a text, and the transaction is committed only if the
 * whole read succeeded. The readers themselves come from a registry by kind, which holds plain
 * pointers and does not own them.
 */
#include "source_reader.h"

#include "database/field_types.h"
#include "database/reader_error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <limits>
#include <unistd.h>

namespace {

using reader_error::fail;

QMap<SourceReaderKind, SourceFileReader*>& readers()
{
    static QMap<SourceReaderKind, SourceFileReader*> map;
    return map;
}

// Numbers the imports, so that each opens its connection under a name of its own within the
// process.
int theStagingCount = 0;

// Writes the reader's tables with one prepared insert per table, all in the
// caller's transaction.
class SqliteStagingSink : public StagingSink
{
public:
    explicit SqliteStagingSink(QSqlDatabase db) : m_db(db), m_insert(db) {}

    using StagingSink::BeginTable;
    bool BeginTable(const QString& name, const QVector<StagedColumn>& columns,
                    QString* error) override
    {
        if (name.isEmpty() || columns.isEmpty())
            return fail(QCoreApplication::translate(
                            "StagingArea", "The source gives a table without a name or columns."),
                        error);
        // A column without a type word is declared by its name alone; the others get the type
        // StagingDeclaredType maps them to.
        QStringList quoted;
        QStringList marks;
        for (const StagedColumn& c : columns) {
            QString column = QuoteSqliteName(c.name);
            if (!c.type.isEmpty())
                column += QLatin1Char(' ') + StagingDeclaredType(c.type);
            quoted << column;
            marks << QStringLiteral("?");
        }
        QSqlQuery create(m_db);
        if (!create.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                             .arg(QuoteSqliteName(name), quoted.join(QLatin1Char(',')))))
            return fail(create.lastError().text(), error);
        m_columns = int(columns.size());
        // Releases the previous table's insert before the same query object is prepared for the
        // new one.
        m_insert.finish();
        if (!m_insert.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                  .arg(QuoteSqliteName(name), marks.join(QLatin1Char(',')))))
            return fail(m_insert.lastError().text(), error);
        return true;
    }

    bool AddRow(const QVariantList& values, QString* error) override
    {
        if (m_columns == 0)
            return fail(QCoreApplication::translate("StagingArea",
                                                    "The source gives a row outside a table."),
                        error);
        // Binds every column on each call, because a value bound for the previous row would
        // otherwise stay. A row that is too short is filled up with nulls, and values beyond the
        // last column are ignored.
        for (int i = 0; i < m_columns; ++i)
            m_insert.bindValue(i, i < values.size() ? values.at(i) : QVariant());
        if (!m_insert.exec())
            return fail(m_insert.lastError().text(), error);
        return true;
    }

    void Finish() { m_insert.finish(); }

private:
    QSqlDatabase m_db;
    QSqlQuery m_insert;
    int m_columns = 0;
};

} // namespace

namespace database_services {

SourceFileReader* reader(SourceReaderKind kind)
{
    return readers().value(kind, nullptr);
}

// Replaces a reader already set for the kind. The map keeps only the pointer, so the caller must
// keep the reader alive until it is removed.
void setReader(SourceReaderKind kind, SourceFileReader* reader)
{
    if (reader)
        readers().insert(kind, reader);
    else
        readers().remove(kind);
}

} // namespace database_services

QString StagingDeclaredType(const QString& typeWord)
{
    // Only the fixed names of the shared mapping reach the SQL text; a word it
    // does not know stages as Text.
    const FieldTypeInfo info = FieldTypeOfDeclared(typeWord);
    const QString declared = DeclaredTypeOfField(info.type, info.scale);
    return declared.isEmpty() ? QStringLiteral("Text") : declared;
}

bool StagingSink::BeginTable(const QString& name, const QStringList& columns, QString* error)
{
    QVector<StagedColumn> untyped;
    // The empty type makes the sink leave out the type in the column's declaration.
    for (const QString& c : columns)
        untyped.push_back({c, QString()});
    return BeginTable(name, untyped, error);
}

QString QuoteSqliteName(const QString& name)
{
    // Doubling keeps an inner quote from ending the identifier: a"b becomes "a""b".
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

namespace {

constexpr char kStagingPrefix[] = "tavelle-staging-";

} // namespace

// The folder's name carries the process id, so that a later start can tell
// the leftovers of a program that was killed from those of one still running.
StagingArea::StagingArea()
    : m_folder(std::make_unique<QTemporaryDir>(
          QDir::tempPath() + QLatin1Char('/') + QLatin1String(kStagingPrefix) +
          QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX")))
{
    // mkdtemp makes the folder for its owner only; say so in case the umask
    // or the platform thinks otherwise.
    if (m_folder->isValid())
        QFile::setPermissions(m_folder->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Defined here because the header only declares QTemporaryDir, and unique_ptr needs the full type
// to delete it.
StagingArea::~StagingArea() = default;

QString StagingArea::Folder() const
{
    return m_folder->isValid() ? m_folder->path() : QString();
}

QString StagingArea::DatabaseFile() const
{
    return m_folder->filePath(QStringLiteral("source.db"));
}

bool StagingArea::Import(SourceFileReader& reader, const ConnectionSource& source, QString* error,
                         StatementWait* wait)
{
    if (!m_folder->isValid()) {
        if (error)
            *error =
                QCoreApplication::translate("StagingArea", "Cannot make a temporary folder: %1")
                    .arg(m_folder->errorString());
        return false;
    }
    const QString name = QStringLiteral("tavelle-staging-%1").arg(++theStagingCount);
    bool ok = false;
    {
        // The handle and its queries live in this inner block because removeDatabase must run
        // after they are gone; Qt otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(DatabaseFile());
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            // The database is a copy that can be made again from the source, so speed counts more
            // than surviving a crash. Both settings come before the transaction, since SQLite does
            // not change them within one.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=OFF"));
            QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=OFF"));
            if (!db.transaction()) {
                if (error)
                    *error = db.lastError().text();
            } else {
                SqliteStagingSink sink(db);
                // Must be set before Read, which is where the reader may use it.
                sink.wait = wait;
                ok = reader.Read(source, sink, error);
                sink.Finish();
                // Taken after a failed read as well, so the notes can help explain the failure.
                m_notes = sink.notes;
                // A failed commit counts as a failed import, even though the reader succeeded.
                if (ok && !db.commit()) {
                    ok = false;
                    if (error)
                        *error = db.lastError().text();
                }
                if (!ok)
                    db.rollback();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

int RemoveStaleStagingFolders(const QString& folder, const QDateTime& now)
{
    const QDir temp(folder.isEmpty() ? QDir::tempPath() : folder);
    const QString prefix = QLatin1String(kStagingPrefix);
    const QDateTime dayAgo = now.addDays(-1);
    const uint user = ::getuid();
    int removed = 0;
    // The prefix compared as a name filter would (without regard to case), but
    // without the pattern a filter compiles at every start.
    QFileInfoList entries;
    // Matches are gathered first and removed afterwards, so the directory does not change while
    // the iterator walks it.
    QDirIterator it(temp.path(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().startsWith(prefix, Qt::CaseInsensitive))
            entries.append(it.fileInfo());
    }
    for (const QFileInfo& entry : std::as_const(entries)) {
        // "<prefix><pid>-XXXXXX": a folder of another form is not ours to judge.
        const QString rest = entry.fileName().mid(prefix.size());
        // With "4711-Ab12Cd" after the prefix, dash is 4 and the process id 4711. No dash, or one
        // in first place, gives 0 and the folder is left alone.
        const qsizetype dash = rest.indexOf(QLatin1Char('-'));
        bool ok = false;
        const qint64 pid = dash > 0 ? rest.left(dash).toLongLong(&ok) : 0;
        // Ids of 0 or less would make kill address process groups instead of one process, and one
        // above the pid_t maximum would change in the cast. Links, folders of other users and
        // those changed within the last day are skipped too.
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || entry.isSymLink() ||
            entry.ownerId() != user || entry.lastModified() > dayAgo)
            continue;
        // A process of that number that still exists (whoever runs it) keeps it.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        // A folder that could not be removed completely is not counted.
        if (QDir(entry.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}
