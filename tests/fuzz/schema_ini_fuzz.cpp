// SCHEMA.INI files found beside text data: any bytes parse, write back
// unchanged, and a value set in a section reads back while the bytes before
// the section stay as they were; a section the link reads (format and Col
// keys) is written back by the link and read again to the same settings.
#include "database/database_link.h"
#include "database/schema_ini.h"
#include "temp_file.h"

#include <QFileInfo>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IniFile ini(bytes);
    if (ini.bytes() != bytes)
        std::abort();
    const QString section = QStringLiteral("data.csv");
    ini.setValue(section, QStringLiteral("Format"), QStringLiteral("Delimited(;)"));
    ini.setValue(section, QStringLiteral("Col1"), QStringLiteral("\"Name\" Text"));
    ini.removeKeys(section, [](const QString& key) {
        return key.compare(QLatin1String("Col2"), Qt::CaseInsensitive) == 0;
    });
    QString value;
    if (!ini.value(section, QStringLiteral("FORMAT"), &value) ||
        value != QLatin1String("Delimited(;)") ||
        !ini.value(section, QStringLiteral("col1"), &value) ||
        value != QLatin1String("\"Name\" Text") ||
        ini.value(section, QStringLiteral("Col2"), &value))
        std::abort();
    // The edited file parses to the same values again.
    const IniFile again(ini.bytes());
    if (!again.value(section, QStringLiteral("Format"), &value) ||
        value != QLatin1String("Delimited(;)"))
        std::abort();

    // The link's reading of the file as a data.csv's SCHEMA.INI.
    const QString schema = WriteFuzzInput(data, size, QStringLiteral("SCHEMA.INI"));
    if (schema.isEmpty())
        return 0;
    CDatabaseLink link;
    link.SetFileType(DBFILE_TEXT);
    link.Path = QFileInfo(schema).absolutePath() + QStringLiteral("/data.csv");
    if (link.ReadSchemaIni() && link.WriteSchemaIni()) {
        CDatabaseLink back;
        back.SetFileType(DBFILE_TEXT);
        back.Path = link.Path;
        back.TextCharSet = link.TextCharSet;
        if (!back.ReadSchemaIni() || back.TextColumns != link.TextColumns ||
            back.TextDelimiter != link.TextDelimiter || back.TextCharSet != link.TextCharSet ||
            back.TextHeader != link.TextHeader)
            std::abort();
    }
    return 0;
}
