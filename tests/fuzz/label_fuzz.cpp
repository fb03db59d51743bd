// Opens arbitrary bytes as a label file through the document, as File/Open
// does. Any input either opens or leaves a clean new label. A label that
// opens is saved, the saved file is opened again and saved once more: it
// must open, and both writings must be the same bytes.
#include "document/label_state.h"
#include "document/sign_data.h"
#include "model/element_list.h"
#include "model/file_search.h"
#include "model/globals.h"
#include "platform/messages.h"
#include "printing/paper.h"
#include "printing/printer.h"
#include "support/fake_print_backend.h"
#include "variables/price_format.h"
#include "variables/variable.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTemporaryDir>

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

QByteArray store(CSignData& doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    platform::Archive ar(&buffer, platform::Archive::Store);
    doc.Serialize(ar);
    ar.Flush();
    return bytes;
}

struct Harness
{
    Harness()
    {
        static int argc = 1;
        static char name[] = "fuzz_label";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
        // Paths from the input may hold anything, and Qt warns about each
        // such path it is given; the warnings only slow the run down.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        platform::setMessageSink(&sink);
        setMissingFileHandler([](const QString&) { return QString(); });
        InitialiseLabelModel();
        // The stand-in after the real classes: it takes kind 12.
        registerVariableClass<FuzzVariable>("CTestVariable", CVariable::kindIncNumber);
        // The font database keeps what fontconfig gives it for the run:
        // populated here, before any input is measured for leaks.
        (void)QFontDatabase::families();
        platform::FakePrinter printer =
            platform::FakePrintBackend::makePrinter(QStringLiteral("Label printer"));
        printer.info.isDefault = true;
        backend.addPrinter(printer);
        thePrinter.SetBackend(&backend);
        ConnectPrinter();
        thePaper.SetStockFiles({QString(), QString(), QString()});
        thePaper.Initialize(QStringLiteral("A4"));
        pristine.CopyStocksFrom(thePaper);
        path = dir.filePath(QStringLiteral("fuzz.lab"));
        savedPath = dir.filePath(QStringLiteral("saved.lab"));
        doc.ProgressFactory = [](int, int) { return std::unique_ptr<ProgressSink>(); };
    }

    // What one input may leave in the program's objects goes before the next.
    void reset()
    {
        doc.OnNewDocument();
        ResetLabelState();
        thePaper.CopyStocksFrom(pristine);
        for (const QString& name : thePriceFormatList.Names(false))
            thePriceFormatList.RemoveFormat(thePriceFormatList.Find(name));
    }

    std::unique_ptr<QGuiApplication> app;
    YesSink sink;
    platform::FakePrintBackend backend;
    CPaper pristine;
    QTemporaryDir dir;
    QString path;
    QString savedPath;
    CSignData doc;
};

Harness& harness()
{
    static Harness h;
    return h;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& h = harness();
    {
        QFile file(h.path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    ViewListAccess views;
    database_services::setViews(&views);
    if (h.doc.OnOpenDocument(h.path)) {
        // The round trip: what opened is saved (the bytes a save writes),
        // the saved file opens again through File/Open, and its save is the
        // same bytes. Anything else aborts the run.
        QByteArray first;
        try {
            first = store(h.doc);
        } catch (const std::exception&) {
            std::abort();
        }
        {
            QFile saved(h.savedPath);
            if (!saved.open(QIODevice::WriteOnly) || saved.write(first) != first.size())
                std::abort();
        }
        // Closed and opened again, as the user does in the same session.
        h.doc.OnNewDocument();
        if (!h.doc.OnOpenDocument(h.savedPath))
            std::abort(); // a save the program then refuses
        try {
            if (store(h.doc) != first)
                std::abort();
        } catch (const std::exception&) {
            std::abort();
        }
    } else if (theElementList.GetCount() != 0 || theProgressDialog) {
        // A failed load leaves a clean label.
        std::abort();
    }
    database_services::setViews(nullptr);
    h.reset();
    return 0;
}
