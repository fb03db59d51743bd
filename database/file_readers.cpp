/*
 * Creates one reader per file source and registers each under its kind with database_services, so
 * this must run before those sources are read.
 */
#include "file_readers.h"

#include "access_source.h"
#include "dbase_source.h"
#include "paradox_source.h"
#include "source_reader.h"
#include "text_source.h"
#include "xls_source.h"
#include "xlsx_source.h"

void InstallFileReaders()
{
    // Static storage keeps the registered addresses valid after the function returns, and a second
    // call registers the same objects again.
    static AccessSourceReader access;
    database_services::setReader(SourceReaderKind::Access, &access);
    static TextSourceReader text;
    database_services::setReader(SourceReaderKind::Text, &text);
    static DbaseSourceReader dbase;
    database_services::setReader(SourceReaderKind::Dbase, &dbase);
    static ParadoxSourceReader paradox;
    database_services::setReader(SourceReaderKind::Paradox, &paradox);
    static XlsSourceReader xls;
    database_services::setReader(SourceReaderKind::Excel8, &xls);
    static XlsxSourceReader xlsx;
    database_services::setReader(SourceReaderKind::Excel12, &xlsx);
}
