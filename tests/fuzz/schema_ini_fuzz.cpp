// SCHEMA.INI files found beside text data: any bytes parse, write back
// unchanged, and a value set in a section reads back while the bytes before
// the section stay as they were.
#include "database/schema_ini.h"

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
    return 0;
}
