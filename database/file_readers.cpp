#include "file_readers.h"

#include "source_reader.h"
#include "text_source.h"

void InstallFileReaders()
{
    static TextSourceReader text;
    database_services::setReader(SourceReaderKind::Text, &text);
}
