// Reads the label-file records of the price formats, the variables and the
// database link, and the price-format records of the .pff file, from
// arbitrary bytes. The first two bytes choose the file version. Any input
// either reads or fails with ArchiveError (or the user's abandoning the
// load); price formats that read must write, read back and write again to
// the same bytes.
#include "database/database_classes.h"
#include "database/database_link.h"
#include "model/globals.h"
#include "platform/messages.h"
#include "variables/price_format.h"
#include "variables/variable.h"
#include "variables/variable_classes.h"

#include <QBuffer>

#include <cstdlib>

namespace {

// Answers every question with Yes, as a user going on with the load.
class YesSink : public platform::MessageSink
{
public:
    int show(const platform::Message&) override { return platform::IDYES; }
};

// A variable kind as the fixtures write one: the common record and a value.
class FuzzVariable : public CVariable
{
public:
    QString value;
    QByteArray className() const override { return QByteArrayLiteral("CTestVariable"); }
    void Serialize(platform::Archive& ar) override
    {
        CVariable::Serialize(ar);
        ar.io(value);
    }
};

QByteArray writeRecords(const std::vector<tagPRICEFORMAT>& formats)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    platform::Archive ar(&buffer, platform::Archive::Store);
    for (const tagPRICEFORMAT& f : formats)
        CPriceFormatList::WriteRecord(ar, f);
    ar.Flush();
    return bytes;
}

std::vector<tagPRICEFORMAT> readRecords(QByteArray bytes, size_t count)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    platform::Archive ar(&buffer, platform::Archive::Load);
    std::vector<tagPRICEFORMAT> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(CPriceFormatList::ReadRecord(ar, 609));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static YesSink sink;
    static const bool setUp = [] {
        platform::setMessageSink(&sink);
        RegisterVariableClasses();
        RegisterDatabaseClasses();
        return registerVariableClass<FuzzVariable>("CTestVariable", CVariable::kindIncNumber);
    }();
    (void)setUp;
    if (size < 2)
        return 0;
    theFileVersion = 103 + (data[0] | (data[1] << 8)) % 507;
    QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    // The .pff records at the chosen version.
    std::vector<tagPRICEFORMAT> formats;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        platform::Archive ar(&buffer, platform::Archive::Load);
        try {
            for (int i = 0; i < 4 && !ar.atEnd(); ++i)
                formats.push_back(CPriceFormatList::ReadRecord(ar, theFileVersion));
        } catch (const platform::ArchiveError&) {
        }
    }
    try {
        const QByteArray first = writeRecords(formats);
        if (writeRecords(readRecords(first, formats.size())) != first)
            std::abort();
    } catch (const platform::ArchiveError&) {
        std::abort();
    }

    // The label records in file order.
    CPriceFormatList prices;
    CVariableList variables;
    CDatabaseLink link;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        platform::Archive ar(&buffer, platform::Archive::Load);
        prices.Serialize(ar);
        variables.Serialize(ar);
        link.Serialize(ar);
    } catch (const platform::ArchiveError&) {
    } catch (const LoadAbandoned&) {
    }
    return 0;
}
