#pragma once

#include "source_reader.h"

#include <QString>

// Reads the user tables of an Access (Jet) database through libmdb, read
// only, each column typed from its Jet type; a file libmdb cannot open (an
// encrypted or damaged database) ends in false with the reason.
bool ReadAccessDatabase(const QString& path, StagingSink& sink, QString* error);

// Reads the database in the reading process (reading_process.h): a crash
// of libmdb is the reading's failure.
class AccessSourceReader : public SourceFileReader
{
public:
    bool Read(const ConnectionSource& source, StagingSink& sink, QString* error) override;
};
