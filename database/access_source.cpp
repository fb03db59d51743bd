/*
 * Copies the user tables of an Access database into a staging sink, using libmdb loaded at run
 * time. The entry point at the end loads the library first, then has the reading done in a reading
 * process, where the file is opened, its catalog read and each table passed on as a column list
 * followed by its rows. Page maps are checked before libmdb fetches through them, since a damaged
 * file can leave them null. The first failure ends the read with false, and what the sink has
 * received by then is not taken back here.
 */
#include "access_source.h"

#include "reader_error.h"
#include "reading_process.h"
#include "text_source.h"

#include "platform/library_sonames.h"
#include "platform/loaded_library.h"

#include <QCoreApplication>
#include <QFile>

#include <mdbtools.h>

#include <cstring>
#include <memory>

namespace {

// Enough for the texts of a row; longer memos are cut here.
constexpr size_t kBindSize = 64 * 1024;

using reader_error::fail;

// The functions of libmdb the reader calls.
struct Mdbtools
{
    // decltype takes only the signatures from mdbtools.h, so these pointers need no link-time
    // reference to libmdb.
    decltype(&::mdb_open) mdb_open;
    decltype(&::mdb_close) mdb_close;
    decltype(&::mdb_set_date_fmt) mdb_set_date_fmt;
    decltype(&::mdb_set_bind_size) mdb_set_bind_size;
    decltype(&::mdb_read_catalog) mdb_read_catalog;
    decltype(&::mdb_is_user_table) mdb_is_user_table;
    decltype(&::mdb_read_table) mdb_read_table;
    decltype(&::mdb_free_tabledef) mdb_free_tabledef;
    decltype(&::mdb_read_columns) mdb_read_columns;
    decltype(&::mdb_bind_column) mdb_bind_column;
    decltype(&::mdb_rewind_table) mdb_rewind_table;
    decltype(&::mdb_fetch_row) mdb_fetch_row;
};

// libmdb, opened on first use; null with the reason when it cannot be.
const Mdbtools* mdbtools(QString* error)
{
    static const platform::LibraryFunctions<Mdbtools> functions(
        library_sonames::kMdbtools, [](platform::LoadedLibrary& library, Mdbtools& f) {
            TAVELLE_RESOLVE(library, f, mdb_open);
            TAVELLE_RESOLVE(library, f, mdb_close);
            TAVELLE_RESOLVE(library, f, mdb_set_date_fmt);
            TAVELLE_RESOLVE(library, f, mdb_set_bind_size);
            TAVELLE_RESOLVE(library, f, mdb_read_catalog);
            TAVELLE_RESOLVE(library, f, mdb_is_user_table);
            TAVELLE_RESOLVE(library, f, mdb_read_table);
            TAVELLE_RESOLVE(library, f, mdb_free_tabledef);
            TAVELLE_RESOLVE(library, f, mdb_read_columns);
            TAVELLE_RESOLVE(library, f, mdb_bind_column);
            TAVELLE_RESOLVE(library, f, mdb_rewind_table);
            TAVELLE_RESOLVE(library, f, mdb_fetch_row);
        });
    return functions.get(error);
}

// The deleter carries the function table because the address of mdb_close is known only at run
// time. unique_ptr does not call it for a null handle, so a failed open needs no special case.
struct MdbCloser
{
    const Mdbtools* mdb;
    void operator()(MdbHandle* m) const { mdb->mdb_close(m); }
};

struct TableCloser
{
    const Mdbtools* mdb;
    void operator()(MdbTableDef* t) const { mdb->mdb_free_tabledef(t); }
};

// The word is stored as the staged column's type and later tells ConvertTextValue what to make of
// the fetched text. Types not listed, binary ones included, are staged as Text.
QString typeWord(int jetType)
{
    switch (jetType) {
    case MDB_BOOL:
        return QStringLiteral("Bit");
    case MDB_BYTE:
        return QStringLiteral("Byte");
    case MDB_INT:
        return QStringLiteral("Short");
    case MDB_LONGINT:
        return QStringLiteral("Long");
    case MDB_MONEY:
        return QStringLiteral("Currency");
    case MDB_FLOAT:
        return QStringLiteral("Single");
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return QStringLiteral("Double");
    case MDB_DATETIME:
        return QStringLiteral("DateTime");
    case MDB_MEMO:
        return QStringLiteral("Memo");
    default:
        return QStringLiteral("Text");
    }
}

// Columns of these types are never bound to a buffer. They stay in the column list and give a null
// in each row, so values and columns keep the same positions.
bool isBinary(int jetType)
{
    return jetType == MDB_OLE || jetType == MDB_BINARY || jetType == MDB_COMPLEX;
}

// Whether libmdb holds a map of the table's data pages. The usage map names
// them, and libmdb reads its first byte before each page it fetches. A table
// definition that points at an empty or missing row for it leaves the map
// empty, and libmdb then holds a null pointer (it copies the row with
// g_memdup, which gives null for no bytes).
bool hasPageMap(const MdbTableDef& table)
{
    return table.usage_map && table.map_sz > 0;
}

// The catalog table as mdb_read_catalog reads it first (its definition on
// page 2), so that its page map is checked before libmdb fetches its rows;
// true also when it cannot be read, which mdb_read_catalog reports itself.
bool catalogHasPageMap(const Mdbtools& lib, MdbHandle* mdb)
{
    MdbCatalogEntry entry;
    // Zeroes the fields not set below, so that libmdb finds no stray values in this hand-made
    // entry. The entry is declared before the table and therefore still exists when the table is
    // freed.
    std::memset(&entry, 0, sizeof entry);
    entry.mdb = mdb;
    entry.object_type = MDB_TABLE;
    entry.table_pg = 2;
    qstrncpy(entry.object_name, "MSysObjects", sizeof entry.object_name);
    std::unique_ptr<MdbTableDef, TableCloser> table(lib.mdb_read_table(&entry), {&lib});
    return !table || hasPageMap(*table);
}

} // namespace

bool ReadAccessDatabase(const QString& path, StagingSink& sink, QString* error)
{
    const Mdbtools* lib = mdbtools(error);
    if (!lib)
        return false;
    std::unique_ptr<MdbHandle, MdbCloser> mdb(
        lib->mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS), {lib});
    if (!mdb)
        return fail(
            QCoreApplication::translate("AccessSourceReader",
                                        "%1 cannot be opened: it is no Access database, or it is "
                                        "damaged or encrypted.")
                .arg(path),
            error);
    // libmdb delivers dates as text in this format, year first and with a 24-hour clock. It has to
    // be set before any row is fetched.
    lib->mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    // Must agree with the buffers bound below, which hold kBindSize bytes and one more.
    lib->mdb_set_bind_size(mdb.get(), kBindSize);
    // Has to come before mdb_read_catalog, which itself fetches rows of the catalog table through
    // that map.
    if (!catalogHasPageMap(*lib, mdb.get()))
        return fail(QCoreApplication::translate(
                        "AccessSourceReader", "%1 is damaged: its catalog has no map of its pages.")
                        .arg(path),
                    error);
    if (!lib->mdb_read_catalog(mdb.get(), MDB_TABLE))
        return fail(QCoreApplication::translate("AccessSourceReader",
                                                "%1 is damaged: its catalog cannot be read.")
                        .arg(path),
                    error);
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !lib->mdb_is_user_table(entry))
            continue;
        // Owned by one pass of the loop, so the definition is freed on continue and on every early
        // return, before the database handle is closed.
        std::unique_ptr<MdbTableDef, TableCloser> table(lib->mdb_read_table(entry), {lib});
        if (!table || !lib->mdb_read_columns(table.get()))
            return fail(QCoreApplication::translate("AccessSourceReader",
                                                    "%1 is damaged: the table %2 cannot be read.")
                            .arg(path, QString::fromUtf8(entry->object_name)),
                        error);
        if (!hasPageMap(*table))
            return fail(
                QCoreApplication::translate("AccessSourceReader",
                                            "%1 is damaged: the table %2 has no map of its pages.")
                    .arg(path, QString::fromUtf8(entry->object_name)),
                error);
        QVector<StagedColumn> columns;
        QVector<int> types;
        const unsigned int count = table->num_cols;
        // libmdb keeps the addresses of these buffers and lengths and writes to them at each
        // fetch, so neither vector may be resized after binding. The memory grows with the column
        // count: ten columns take 655,370 bytes.
        std::vector<std::vector<char>> buffers(count, std::vector<char>(kBindSize + 1, 0));
        std::vector<int> lengths(count, 0);
        for (unsigned int c = 0; c < count; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            columns.push_back({QString::fromUtf8(col->name), typeWord(col->col_type)});
            types.push_back(col->col_type);
            // libmdb counts columns from 1, hence c + 1. A binary column's length stays 0.
            if (!isBinary(col->col_type))
                lib->mdb_bind_column(table.get(), int(c) + 1, buffers[c].data(), &lengths[c]);
        }
        // A table without columns is passed over before the sink hears of it.
        if (columns.isEmpty())
            continue;
        if (!sink.BeginTable(QString::fromUtf8(entry->object_name), columns, error))
            return false;
        lib->mdb_rewind_table(table.get());
        QVariantList row;
        while (lib->mdb_fetch_row(table.get())) {
            row.clear();
            for (unsigned int c = 0; c < count; ++c) {
                // A length of 0 stands for no value, so an empty text reaches the sink as a null
                // as well.
                if (isBinary(types[c]) || lengths[c] <= 0) {
                    row << QVariant();
                    continue;
                }
                // Keeps the conversion inside the buffer: a length of 70,000 would be cut to
                // 65,536. The cut counts bytes, so it can split a character of several bytes,
                // which fromUtf8 then replaces.
                const int n = std::min<int>(lengths[c], int(kBindSize));
                const QString text = QString::fromUtf8(buffers[c].data(), n);
                // Text, memo and MDB_REPID values stay strings, so a text of 007 keeps its zeros.
                // The rest are converted by their type word, for example Long for MDB_LONGINT.
                row << (types[c] == MDB_TEXT || types[c] == MDB_MEMO || types[c] == MDB_REPID
                            ? QVariant(text)
                            : ConvertTextValue(text, columns[int(c)].type));
            }
            // The sink can stop the read at any row; it is given the error pointer to say why.
            if (!sink.AddRow(row, error))
                return false;
        }
    }
    return true;
}

bool AccessSourceReader::Read(const ConnectionSource& source, StagingSink& sink, QString* error)
{
    // Opened here, before the reading process starts: it is no place to load
    // a library.
    if (!mdbtools(error))
        return false;
    // The reader writes to the sink it is handed as frames, not to the caller's, which is passed
    // separately. The lambda holds source by reference, so source must last until this call
    // returns.
    return ReadInReadingProcess(
        source.file,
        [&source](StagingSink& frames, QString* why) {
            return ReadAccessDatabase(source.file, frames, why);
        },
        sink, error);
}
