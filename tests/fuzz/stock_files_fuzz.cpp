// Reads arbitrary bytes as a user stock file (Stock2.qdx) and as a legacy
// stock file of an earlier release. Any input loads or is refused with a
// message; never a crash. A line that parses writes back to a line that
// parses to the same stock.
#include "platform/messages.h"
#include "printing/paper.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace {

class SilentSink : public platform::MessageSink
{
public:
    int show(const platform::Message&) override { return platform::IDOK; }
};

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentSink sink;
    static const QString folder =
        QDir::tempPath() + QStringLiteral("/fuzz_stock_files_%1").arg(::getpid());
    static const bool setUp = [] {
        platform::setMessageSink(&sink);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        QDir().mkpath(folder);
        return true;
    }();
    (void)setUp;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString user = folder + QStringLiteral("/Stock2.qdx");
    const QString legacy = folder + QStringLiteral("/Tavelle.plf");

    // Each line on its own.
    for (const QByteArray& line : bytes.split('\n')) {
        tagPAPERINFO stock;
        if (!CPaper::ParseStockLine(QString::fromLatin1(line), stock) ||
            !CPaper::AreStockTextsValid(stock))
            continue;
        tagPAPERINFO again;
        if (!CPaper::ParseStockLine(CPaper::FormatStockLine(stock), again) || !(again == stock))
            std::abort();
    }

    // The user file, as the programs read it at start-up.
    {
        writeBytes(user, bytes);
        CPaper paper;
        paper.SetStockFiles({QString(), user, QString()});
        paper.LoadStockFiles();
    }
    QFile::remove(user);
    QFile::remove(user + QStringLiteral(".bad"));

    // The legacy file, imported into an empty user file.
    {
        writeBytes(legacy, bytes);
        CPaper paper;
        paper.SetStockFiles({QString(), user, legacy});
        paper.LoadStockFiles();
        for (const QString& name : paper.StockNames())
            if (!CPaper::IsUsableStock(*paper.FindStock(name)))
                std::abort();
    }
    QFile::remove(legacy);
    QFile::remove(user);
    return 0;
}
