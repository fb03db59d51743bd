// The printer object and the print job against the recording fake backend:
// settings, bins and forms, label placement, the print loop, ending jobs,
// failures and cancels, the printer record of label files and the template
// block.
#include "printer_fixture.h"

#include "model/box.h"
#include "model/model_classes.h"
#include "model/template_writer.h"
#include "model/undo.h"
#include "platform/admin_store.h"
#include "platform/message_ids.h"
#include "platform/profile.h"
#include "printing/devmode.h"
#include "printing/print_log.h"
#include "printing/print_setup_dlg.h"
#include "support/fake_print_backend.h"
#include "support/pdf_info.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QtEndian>

#include <limits>

using platform::FakeOp;
using platform::FakePrintBackend;
using platform::JobState;
using platform::Rect;

namespace {

class PrinterTest : public PrinterFixture
{
protected:
    void SetUp() override
    {
        platform::FakePrinter label =
            FakePrintBackend::makePrinter(QStringLiteral("Label printer"));
        label.info.isDefault = true;
        backend.addPrinter(label);
        backend.addPrinter(FakePrintBackend::makePrinter(QStringLiteral("HP LaserJet 4")));
        wire(&backend);
    }

    // The fake's jobs as "pages per job".
    std::vector<int> pagesPerJob() const
    {
        std::vector<int> out;
        for (const platform::FakeJob& j : backend.jobs())
            out.push_back(int(j.pages.size()));
        return out;
    }

    // The backend calls of the open job from startPage on, by name.
    QStringList jobCalls() const
    {
        QStringList out;
        for (const platform::FakeCall& c : backend.calls())
            if (c.op >= FakeOp::StartDoc && c.op <= FakeOp::AbortDoc)
                out << platform::fakeOpName(c.op);
        return out;
    }

    FakePrintBackend backend;
};

// Loads bytes as a label file's printer record of a version.
void loadRecord(CPrinter& printer, const QByteArray& bytes, int version)
{
    theFileVersion = version;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    platform::Archive ar(&buffer, platform::Archive::Load);
    printer.Serialize(ar);
    EXPECT_TRUE(ar.atEnd());
}

QByteArray storeRecord(CPrinter& printer)
{
    theFileVersion = 609;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        platform::Archive ar(&buffer, platform::Archive::Store);
        printer.Serialize(ar);
        ar.Flush();
    }
    return bytes;
}

// A printer of its own over a fake backend of its own ("Label printer", the default), drawing
// the fixture's elements on `stock`, the probe's printer.
struct OwnPrinter
{
    OwnPrinter(CElementList& elements, const tagPAPERINFO& stock, bool driverCopies,
               bool jobPerPage)
    {
        platform::FakePrinter label =
            FakePrintBackend::makePrinter(QStringLiteral("Label printer"));
        label.info.isDefault = true;
        label.copies = driverCopies;
        backend.addPrinter(label);
        backend.setJobPerPage(jobPerPage);
        WirePrinter(printer, &backend, paper, elements, labels);
        printer.SetPreferenceSource([] { return PrinterPreferences{}; });
        EXPECT_TRUE(paper.AddStock(stock));
        EXPECT_TRUE(paper.SelectStock(stock.Name));
        CProbe::printer = &printer;
    }

    FakePrintBackend backend;
    CPrinter printer;
    CPaper paper;
    CPageLabels labels;
};

// Logging on into a log of its own in `folder` that the administration store names: its path.
QString logInto(const QString& folder, CPrintLog& log)
{
    const QString db = testing_support::makeFolder(folder) + QStringLiteral("/PrintLog.db");
    platform::AdminStore store(testing_support::makeFolder(folder + QStringLiteral("-admin")) +
                               QStringLiteral("/Admin.conf"));
    store.setPrintLogMode(1);
    store.setPrintLogDatabase(db);
    EXPECT_TRUE(store.sync());
    log.ReadSettings(store);
    return db;
}

// The log's rows, their `columns` joined by '|'.
QStringList logRows(const QString& db, const QString& columns)
{
    QStringList rows;
    {
        QSqlDatabase reader =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("log-reader"));
        reader.setDatabaseName(db);
        EXPECT_TRUE(reader.open());
        QSqlQuery q(reader);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM PrintLog").arg(columns)));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        reader.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("log-reader"));
    return rows;
}

} // namespace

// --- Settings ----------------------------------------------------------------

TEST_F(PrinterTest, EnsureDCTakesTheDefaultPrinterAndMeasuresIt)
{
    ASSERT_TRUE(printer.EnsureDC());
    EXPECT_EQ(printer.DeviceName(), QStringLiteral("Label printer"));
    EXPECT_EQ(printer.PortName(), QStringLiteral("FAKE:"));
    EXPECT_EQ(printer.DriverName(), QStringLiteral("Fake"));
    EXPECT_EQ(printer.PixelsPerInchX(), 300);
    EXPECT_EQ(printer.PixelsPerInchY(), 300);
    EXPECT_EQ(printer.PrintableRect(), Rect(40, 50, 2060, 2920)); // A4, 4 mm and 5 mm margins
    EXPECT_TRUE(printer.DriverCopies());
    EXPECT_FALSE(printer.HasNativeDriver());
    EXPECT_EQ(printer.Orientation(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrinterTest, APrinterThatCannotBeHadOrMeasuredFailsWith63013)
{
    struct Case
    {
        const char* what;
        FakeOp op;
    };
    for (const Case& c : {Case{"no default printer", FakeOp::DefaultPrinter},
                          Case{"no settings", FakeOp::DefaultSettings},
                          Case{"cannot be measured", FakeOp::DeviceMetrics}}) {
        SCOPED_TRACE(c.what);
        CPrinter fresh;
        fresh.SetBackend(&backend);
        messages.messages.clear();
        backend.failOn(c.op);
        EXPECT_FALSE(fresh.EnsureDC());
        EXPECT_EQ(messages.ids(), QList<int>{63013});
        // Back in the no-printer state: never a printer with a resolution of 0.
        EXPECT_EQ(fresh.DevMode(), nullptr);
        EXPECT_EQ(fresh.PrinterDC(), nullptr);
        EXPECT_EQ(fresh.PixelsPerInchX(), 0);
        EXPECT_TRUE(fresh.DeviceName().isEmpty());
        // The next call tries again.
        EXPECT_TRUE(fresh.EnsureDC());
        EXPECT_EQ(fresh.PixelsPerInchX(), 300);
    }
}

// No queue at all: the built-in PDF printer is the default device, without a
// word, and a queue added later becomes the default.
TEST_F(PrinterTest, WithNoQueueAtAllTheBuiltInPdfPrinterIsTheDefault)
{
    CPrinter fresh;
    fresh.SetBackend(&backend);
    for (const auto& p : backend.printers())
        backend.removePrinter(p.name);
    messages.messages.clear();
    ASSERT_TRUE(fresh.EnsureDC());
    EXPECT_TRUE(fresh.IsBuiltInPdf());
    EXPECT_EQ(fresh.DeviceName(), QStringLiteral("Print to File (PDF)"));
    EXPECT_EQ(fresh.PixelsPerInchX(), 600);
    EXPECT_EQ(fresh.PixelsPerInchY(), 600);
    ASSERT_NE(fresh.PrinterDC(), nullptr);
    EXPECT_EQ(fresh.PrinterDC()->pageWidth, 2100);
    EXPECT_EQ(fresh.PrinterDC()->pageHeight, 2970);
    // Turning the page goes through the PDF printer, not the print system.
    ASSERT_TRUE(fresh.SetOrientation(2));
    EXPECT_EQ(fresh.PrinterDC()->pageWidth, 2970);
    // Native printing asks the printer: no driver, no message.
    EXPECT_FALSE(fresh.IsNativeSymbology(1));
    EXPECT_TRUE(messages.empty());

    platform::FakePrinter added = FakePrintBackend::makePrinter(QStringLiteral("New queue"));
    added.info.isDefault = true;
    backend.addPrinter(added);
    fresh.ResetPrinter();
    ASSERT_TRUE(fresh.EnsureDC());
    EXPECT_FALSE(fresh.IsBuiltInPdf());
    EXPECT_EQ(fresh.DeviceName(), QStringLiteral("New queue"));
}

// A printer that was chosen and is gone is still said to be missing.
TEST_F(PrinterTest, ANamedPrinterThatIsGoneStillFailsWith63013)
{
    ASSERT_TRUE(printer.SelectPrinterByName(QStringLiteral("HP LaserJet 4")));
    backend.removePrinter(QStringLiteral("HP LaserJet 4"));
    printer.ResetPrinter();
    messages.messages.clear();
    EXPECT_FALSE(printer.EnsureDC());
    EXPECT_EQ(messages.ids(), QList<int>{63013});
    EXPECT_FALSE(printer.IsBuiltInPdf());
}

// Labels printed on the built-in PDF printer go to the PDF file asked for;
// Cancel prints nothing.
TEST_F(PrinterTest, TheBuiltInPdfPrinterPrintsToTheFileAskedFor)
{
    for (const auto& p : backend.printers())
        backend.removePrinter(p.name);
    const CPrinter unset; // no printer chosen yet
    printer.CopySettingsFrom(unset);
    useStock(sheet3x8());
    const QString target =
        testing_support::makeFolder(QStringLiteral("builtin-pdf")) + QStringLiteral("/labels.pdf");
    auto answer = [&](bool accept) {
        QTimer::singleShot(0, [&, accept] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(target);
            QMetaObject::invokeMethod(dialog, accept ? "accept" : "reject");
        });
    };

    answer(false);
    EXPECT_FALSE(printer.PrintLabels(doc, 2));
    EXPECT_FALSE(printer.JobOpen());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(CProbe::hits.empty());

    answer(true);
    ASSERT_TRUE(printer.PrintLabels(doc, 2));
    EXPECT_TRUE(printer.PrintToFile());
    ASSERT_TRUE(printer.EndJob());
    EXPECT_EQ(CProbe::hits.size(), 2u);
    EXPECT_TRUE(backend.jobs().empty()); // nothing reached the print system
    EXPECT_TRUE(testing_support::readFile(target).startsWith("%PDF-"));
    EXPECT_TRUE(messages.empty());
}

// A stock of a size of its own gives the built-in PDF printer pages of that
// size, not A4 with the label in the corner.
TEST_F(PrinterTest, TheBuiltInPdfPrinterTakesTheStocksPageSize)
{
    for (const auto& p : backend.printers())
        backend.removePrinter(p.name);
    const CPrinter unset;
    printer.CopySettingsFrom(unset);
    useStock(oneUp()); // 100 x 50 mm
    const QString target =
        testing_support::makeFolder(QStringLiteral("builtin-pdf-1up")) + QStringLiteral("/l.pdf");
    ASSERT_TRUE(printer.PrintLabels(doc, 2, target));
    ASSERT_TRUE(printer.EndJob());
    const testing_support::PdfInfo info = testing_support::pdfInfo(target);
    ASSERT_EQ(info.pages, 2);
    for (const QSizeF& size : info.sizes) {
        EXPECT_NEAR(size.width(), 100 * testing_support::MmToPt, 0.5);
        EXPECT_NEAR(size.height(), 50 * testing_support::MmToPt, 0.5);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrinterTest, SetOrientationTurnsThePageAndRebuildsTheDeviceContext)
{
    ASSERT_TRUE(printer.SetOrientation(2));
    EXPECT_EQ(printer.Orientation(), 2);
    EXPECT_EQ(printer.DevMode()->dmOrientation, 2);
    ASSERT_NE(printer.PrinterDC(), nullptr);
    EXPECT_EQ(printer.PrinterDC()->pageWidth, 2970);
    // The portrait bottom margin (5 mm) becomes the left one.
    EXPECT_EQ(printer.PrintableRect(), Rect(50, 40, 2920, 2060));
    EXPECT_TRUE(printer.SetOrientation(1));
    EXPECT_EQ(printer.PrintableRect(), Rect(40, 50, 2060, 2920));
}

TEST_F(PrinterTest, SelectPrinterByNameChangesTheApplicationsPrinter)
{
    ASSERT_TRUE(printer.EnsureDC());
    EXPECT_FALSE(printer.SelectPrinterByName(QStringLiteral("No such printer")));
    ASSERT_TRUE(printer.SelectPrinterByName(QStringLiteral("hp laserjet 4")));
    // The copy stays until the caller drops it.
    EXPECT_EQ(printer.DeviceName(), QStringLiteral("Label printer"));
    printer.ResetPrinter();
    ASSERT_TRUE(printer.EnsureDC());
    EXPECT_EQ(printer.DeviceName(), QStringLiteral("HP LaserJet 4"));
}

TEST_F(PrinterTest, BinsAreListedSelectedAndNamed)
{
    EXPECT_EQ(printer.GetBinNames(),
              (QStringList{QStringLiteral("Upper Tray"), QStringLiteral("Manual Feed")}));
    EXPECT_EQ(printer.GetBinName(), QStringLiteral("Upper Tray"));
    EXPECT_EQ(printer.GetBinComboIndex(), 0);

    EXPECT_FALSE(printer.SelectBin(QStringLiteral("Lower Tray")));
    ASSERT_TRUE(printer.SelectBin(QStringLiteral("manual feed")));
    EXPECT_EQ(printer.DevMode()->dmDefaultSource, 4);
    EXPECT_EQ(printer.GetBinName(), QStringLiteral("Manual Feed"));

    QComboBox combo;
    combo.addItem(QStringLiteral("left over"));
    printer.FillBinCombo(combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Manual Feed"));
}

TEST_F(PrinterTest, SelectBinChangesNothingWhenThePrinterCannotBeOpened)
{
    ASSERT_TRUE(printer.EnsureDC());
    const CDevMode before = *printer.DevMode();
    backend.failOn(FakeOp::MergeSettings);
    EXPECT_FALSE(printer.SelectBin(QStringLiteral("Manual Feed")));
    EXPECT_EQ(*printer.DevMode(), before);
    EXPECT_EQ(printer.GetBinName(), QStringLiteral("Upper Tray"));
}

TEST_F(PrinterTest, PaperFormsAreChosenByTheStocksSelectionSize)
{
    // The A4 stock: the printer's A4 form, whose code is 9 wherever the form
    // stands in its list.
    useStock(sheet3x8());
    EXPECT_EQ(printer.DevMode()->dmPaperSize, 9);
    EXPECT_EQ(printer.DevMode()->dmPaperWidth, 2100);
    EXPECT_EQ(printer.DevMode()->dmPaperLength, 2970);

    // A size no form and no table entry has, on a printer that takes no
    // other size: the smallest form that holds it, turned where only that
    // way round holds it.
    tagPAPERINFO odd = oneUp();
    odd.SelectionWidth = 1234;
    EXPECT_TRUE(printer.SelectPaperForm(odd));
    EXPECT_EQ(printer.DevMode()->dmPaperSize, 70); // A6, 105 x 148 mm
    EXPECT_EQ(printer.Orientation(), platform::OrientationPortrait);
    EXPECT_EQ(printer.PrinterDC()->pageWidth, 1480);
    EXPECT_EQ(printer.PrinterDC()->pageHeight, 1050);

    // On a printer that takes any size, the stock's own page.
    platform::FakePrinter labels = FakePrintBackend::makePrinter(QStringLiteral("Labels"));
    labels.customSizes = true;
    backend.addPrinter(labels);
    ASSERT_TRUE(printer.SelectPrinterByName(QStringLiteral("Labels")));
    printer.ResetPrinter();
    ASSERT_TRUE(printer.SelectPaperForm(odd));
    EXPECT_EQ(printer.DevMode()->dmPaperSize, platform::PaperUser);
    EXPECT_EQ(printer.PrinterDC()->pageWidth, 1234);
    EXPECT_EQ(printer.PrinterDC()->pageHeight, 500);

    // A printer form without a paper code is taken by its size.
    platform::FakePrinter roll = FakePrintBackend::makePrinter(QStringLiteral("Roll"));
    roll.forms = {{QStringLiteral("A4"), QStringLiteral("A4"), 9, 2100, 2970},
                  {QStringLiteral("Tag 100x50"), QStringLiteral("tag"), 0, 1000, 500}};
    roll.info.isDefault = true;
    backend.addPrinter(roll);
    ASSERT_TRUE(printer.SelectPrinterByName(QStringLiteral("Roll")));
    printer.ResetPrinter();
    ASSERT_TRUE(printer.SelectPaperForm(oneUp()));
    EXPECT_EQ(printer.DevMode()->dmPaperSize, platform::PaperUser);
    EXPECT_EQ(printer.DevMode()->dmFormName, QStringLiteral("Tag 100x50"));
    EXPECT_EQ(printer.PrinterDC()->pageWidth, 1000);
    EXPECT_EQ(printer.PrinterDC()->pageHeight, 500);
}

// A queue that takes paper of its own size only up to 60 mm wide: a 123.4 x 50 mm label goes on
// paper of that size fed turned (50 mm wide), and the drawing turns with it; the orientation
// the user chose stays as it was.
TEST_F(PrinterTest, ACustomSizeIsTurnedWhereOnlyTurnedTheQueueTakesIt)
{
    platform::FakePrinter narrow = FakePrintBackend::makePrinter(QStringLiteral("Narrow"));
    narrow.customSizes = true;
    narrow.customWidthMost = 600;
    backend.addPrinter(narrow);
    ASSERT_TRUE(printer.SelectPrinterByName(QStringLiteral("Narrow")));
    printer.ResetPrinter();
    tagPAPERINFO wide = oneUp();
    wide.SelectionWidth = 1234;
    ASSERT_TRUE(printer.SelectPaperForm(wide));
    EXPECT_EQ(printer.DevMode()->dmPaperSize, platform::PaperUser);
    EXPECT_EQ(printer.DevMode()->dmPaperWidth, 500)
        << "the custom size is not turned where only turned the queue takes it";
    EXPECT_EQ(printer.DevMode()->dmPaperLength, 1234);
    EXPECT_EQ(printer.Orientation(), platform::OrientationPortrait);
    ASSERT_NE(printer.PrinterDC(), nullptr);
    EXPECT_EQ(printer.PrinterDC()->pageWidth, 1234)
        << "the drawing is not turned with the custom size's paper";
    EXPECT_EQ(printer.PrinterDC()->pageHeight, 500);
}

TEST_F(PrinterTest, PrintSetupAppliesTheChoiceOrKeepsEverythingOnCancel)
{
    ASSERT_TRUE(printer.EnsureDC());
    PrintSetupChoice seen;
    printer.SetSetupDialog([&](QWidget*, PrintSetupChoice& choice) {
        seen = choice;
        return int(platform::IDCANCEL);
    });
    EXPECT_EQ(printer.PrintSetup(), platform::IDCANCEL);
    EXPECT_EQ(seen.PrinterName, QStringLiteral("Label printer"));
    EXPECT_EQ(seen.PaperWidth, 2100);
    EXPECT_EQ(seen.PaperLength, 2970);
    EXPECT_EQ(printer.DeviceName(), QStringLiteral("Label printer"));

    printer.SetSetupDialog([](QWidget*, PrintSetupChoice& choice) {
        choice.PrinterName = QStringLiteral("HP LaserJet 4");
        choice.Orientation = 2;
        choice.PaperKey = QStringLiteral("A5");
        choice.PaperWidth = 1480;
        choice.PaperLength = 2100;
        return int(platform::IDOK);
    });
    EXPECT_EQ(printer.PrintSetup(), platform::IDOK);
    EXPECT_EQ(printer.DeviceName(), QStringLiteral("HP LaserJet 4"));
    EXPECT_EQ(printer.Orientation(), 2);
    EXPECT_EQ(printer.DevMode()->dmPaperSize, 11);
    EXPECT_EQ(printer.PrinterDC()->pageWidth, 2100); // A5 turned
    // The choice is the application's printer from now on.
    printer.ResetPrinter();
    ASSERT_TRUE(printer.EnsureDC());
    EXPECT_EQ(printer.DeviceName(), QStringLiteral("HP LaserJet 4"));
}

TEST_F(PrinterTest, PrintToFileAsksForAPdf)
{
    EXPECT_EQ(ConvertFileFilter(QStringLiteral("PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||")),
              QStringLiteral("PDF Files (*.pdf);;All Files (*)"));

    const QString target =
        testing_support::makeFolder(QStringLiteral("to-file")) + QStringLiteral("/labels.pdf");
    QString title, suffix;
    QStringList filters;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        suffix = dialog->defaultSuffix();
        filters = dialog->nameFilters();
        dialog->selectFile(target);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QString path;
    ASSERT_TRUE(printer.AskOutputFileName(path));
    EXPECT_EQ(path, target);
    EXPECT_EQ(title, QStringLiteral("Print to File"));
    EXPECT_EQ(suffix, QStringLiteral("pdf"));
    EXPECT_EQ(filters.value(0), QStringLiteral("PDF Files (*.pdf)"));

    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            qobject_cast<QDialog*>(w)->reject();
    });
    QString unchanged = QStringLiteral("kept");
    EXPECT_FALSE(printer.AskOutputFileName(unchanged));
    EXPECT_EQ(unchanged, QStringLiteral("kept"));
}

// Print Setup accepted with no printer to choose (no queue at all, or Qt's
// PDF entry where the dialog offers it) changes nothing and says why.
TEST_F(PrinterTest, PrintSetupWithNoPrinterChosenSaysWhyNothingChanged)
{
    const bool noPrinter = QPrinterInfo::availablePrinters().isEmpty();
    messages.messages.clear();
    bool pdfEntry = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
            const int pdf = combo->findText(QStringLiteral("Print to File (PDF)"));
            if (pdf >= 0) {
                combo->setCurrentIndex(pdf);
                pdfEntry = true;
            }
        }
        if (noPrinter || pdfEntry)
            QMetaObject::invokeMethod(dialog, "accept");
        else
            QMetaObject::invokeMethod(dialog, "reject");
    });
    PrintSetupChoice choice;
    choice.PrinterName = QStringLiteral("Label printer");
    EXPECT_EQ(RunPrintSetupDialog(nullptr, choice), platform::IDCANCEL);
    EXPECT_EQ(choice.PrinterName, QStringLiteral("Label printer"));
    if (noPrinter) {
        EXPECT_EQ(messages.ids(), QList<int>{63363});
        EXPECT_FALSE(messages.messages.value(0).text.isEmpty());
    } else if (pdfEntry) {
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].text,
                  platform::FormatString(platform::StringTable::text(msg::kPdfEntryChosen),
                                         {QStringLiteral("Print to File (PDF)")}));
    } else {
        GTEST_SKIP() << "printers exist and the dialog offers no PDF entry";
    }
}

// --- Native-printing drivers -------------------------------------------------

TEST_F(PrinterTest, NativeDriverRecordsAreRecognisedOnlyWhollyInsideThePrivatePart)
{
    ASSERT_TRUE(printer.EnsureDC());
    // The platform's own printers have no native driver: the elements draw.
    EXPECT_FALSE(printer.HasNativeDriver());
    EXPECT_FALSE(printer.IsNativeSymbology(0));

    struct Case
    {
        const char* file;
        bool ntLayout;
        bool found;
    };
    for (const Case& c :
         {Case{"devmode_native.bin", true, true},
          Case{"devmode_native.bin", false, false}, // the record is 8 bytes in
          Case{"devmode_native_552.bin", false, false}, Case{"devmode_native_556.bin", true, false},
          Case{"devmode_a5_landscape.bin", true, false}}) {
        SCOPED_TRACE(c.file);
        const auto dm = CDevMode::Read(printerFixture(QString::fromLatin1(c.file)));
        ASSERT_TRUE(dm);
        // Read keeps the public fields only; the test hands the private part on.
        CDevMode withPrivate = *dm;
        const QByteArray block = printerFixture(QString::fromLatin1(c.file));
        withPrivate.DriverExtra = block.mid(dm->dmSize);
        EXPECT_EQ(printer.DetectNativeDriver(withPrivate, c.ntLayout), c.found);
        EXPECT_EQ(printer.HasNativeDriver(), c.found);
    }

    // devmode_native.bin: lines, no boxes, symbologies 3, 9, 10 and zeros,
    // orientations 0 and 90 degrees; its label is written in other cases.
    CDevMode native = *CDevMode::Read(printerFixture(QStringLiteral("devmode_native.bin")));
    native.DriverExtra = printerFixture(QStringLiteral("devmode_native.bin")).mid(156);
    ASSERT_TRUE(printer.DetectNativeDriver(native));
    EXPECT_TRUE(printer.SupportsLines());
    EXPECT_FALSE(printer.SupportsBoxes());
    EXPECT_TRUE(printer.IsNativeSymbology(9));
    EXPECT_TRUE(printer.IsNativeSymbology(0)); // the spare entries are zeros
    EXPECT_FALSE(printer.IsNativeSymbology(4));
    EXPECT_TRUE(printer.IsNativeOrientation(1));  // 90 degrees: bit 1
    EXPECT_FALSE(printer.IsNativeOrientation(2)); // 180 degrees
    EXPECT_FALSE(printer.IsNativeOrientation(-1));

    CDevMode spare = native;
    spare.DriverExtra = printerFixture(QStringLiteral("devmode_native_spare_ff.bin")).mid(156);
    ASSERT_TRUE(printer.DetectNativeDriver(spare));
    EXPECT_FALSE(printer.IsNativeSymbology(0)); // entries of -1 match no symbology
    EXPECT_TRUE(printer.IsNativeSymbology(3));
}

TEST_F(PrinterTest, TheProgramIdentificationIsASetting)
{
    CDevMode native = *CDevMode::Read(printerFixture(QStringLiteral("devmode_native.bin")));
    native.DriverExtra = printerFixture(QStringLiteral("devmode_native.bin")).mid(156);
    ASSERT_TRUE(printer.WriteProgramIdentification(native));
    EXPECT_EQ(native.DriverExtra.mid(8 + 995, 16), CPrinter::DefaultProgramIdentification());
    EXPECT_EQ(CPrinter::DefaultProgramIdentification().size(), 16);

    platform::Profile profile(testing_support::makeFolder(QStringLiteral("profile")) +
                              QStringLiteral("/Tavelle.conf"));
    EXPECT_EQ(CPrinter::ReadProgramIdentification(profile),
              CPrinter::DefaultProgramIdentification());
    profile.writeBinary(QStringLiteral("Settings"), QStringLiteral("NativeDriverId"),
                        QByteArray("wrong size"));
    EXPECT_EQ(CPrinter::ReadProgramIdentification(profile),
              CPrinter::DefaultProgramIdentification());
    const QByteArray mine("0123456789abcdef");
    profile.writeBinary(QStringLiteral("Settings"), QStringLiteral("NativeDriverId"), mine);
    ASSERT_TRUE(printer.SetProgramIdentification(CPrinter::ReadProgramIdentification(profile)));
    EXPECT_FALSE(printer.SetProgramIdentification(QByteArray("short")));
    ASSERT_TRUE(printer.WriteProgramIdentification(native));
    EXPECT_EQ(native.DriverExtra.mid(8 + 995, 16), mine);

    // A private part that ends before the value's end is left alone.
    CDevMode shortPart = native;
    shortPart.DriverExtra.truncate(8 + 995 + 15);
    const QByteArray before = shortPart.DriverExtra;
    EXPECT_FALSE(printer.WriteProgramIdentification(shortPart));
    EXPECT_EQ(shortPart.DriverExtra, before);
}

// --- Label placement ---------------------------------------------------------

TEST_F(PrinterTest, LabelPositionsOnPortraitAndLandscapePages)
{
    useStock(sheet3x8());
    struct Case
    {
        int orientation;
        int n;
        QPoint position;
    };
    // Landscape: x = bottom margin (2970 - 2450 - 350 - 100 = 70) + (n mod 8)
    // rows of 350, y = (n / 8 mod 3) columns of 700 + 50.
    for (const Case& c : {Case{1, 0, {50, 100}}, Case{1, 5, {1450, 450}}, Case{1, 23, {1450, 2550}},
                          Case{1, 24, {50, 100}}, Case{2, 0, {70, 50}}, Case{2, 5, {1820, 50}},
                          Case{2, 10, {770, 750}}, Case{2, 23, {2520, 1450}}}) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " n " << c.n);
        ASSERT_TRUE(printer.SetOrientation(c.orientation));
        EXPECT_EQ(printer.GetLabelPosition(c.n), c.position);
    }
    EXPECT_EQ(printer.LabelsPerSheet(), 24);
}

TEST_F(PrinterTest, TheLabelOriginIsPlacedFromThePrintableCorner)
{
    useStock(sheet3x8());
    prefs.EndJobWithPage = false;
    ASSERT_TRUE(printer.PrintLabels(doc, 6));
    ASSERT_EQ(CProbe::hits.size(), 6u);
    // Label 5 at (1450, 450) on the page, (1410, 400) from the printable
    // corner, at 300 dpi.
    const double scale = 300 / 254.0;
    EXPECT_NEAR(CProbe::hits[5].deviceOrigin.x(), 1410 * scale, 0.5);
    EXPECT_NEAR(CProbe::hits[5].deviceOrigin.y(), 400 * scale, 0.5);
    EXPECT_TRUE(CProbe::hits[5].onPaper);
    // Position 6 opens the third row: (50, 800) on the page.
    EXPECT_EQ(printer.LabelPosition(), 6);
    EXPECT_EQ(printer.GetLabelOrigin(), QPoint(50 - 40, 800 - 50));
    EXPECT_TRUE(printer.EndJob());
}

// --- The print loop ----------------------------------------------------------

TEST_F(PrinterTest, SkipFiveThirtyCopiesFillsPageOneFromFiveAndPageTwoToTen)
{
    useStock(sheet3x8());
    for (bool endJobWithPage : {true, false}) {
        SCOPED_TRACE(endJobWithPage ? "EndJobWithPage on" : "EndJobWithPage off");
        prefs.EndJobWithPage = endJobWithPage;
        CProbe::hits.clear();
        const size_t jobsBefore = backend.jobs().size();
        ASSERT_TRUE(printer.PrintLabels(doc, 30, {}, 5));
        ASSERT_TRUE(printer.EndJob());
        ASSERT_EQ(CProbe::hits.size(), 30u);
        // Positions count on through the job; the sheet position is the rest.
        std::vector<int> positions;
        for (const ProbeHit& h : CProbe::hits)
            positions.push_back(h.position % 24);
        std::vector<int> expected = range(5, 23);
        for (int p : range(0, 10))
            expected.push_back(p);
        EXPECT_EQ(positions, expected);

        std::vector<int> pages;
        for (size_t j = jobsBefore; j < backend.jobs().size(); ++j)
            pages.push_back(int(backend.jobs()[j].pages.size()));
        // Page by page: two jobs; else one job of two pages.
        EXPECT_EQ(pages, endJobWithPage ? (std::vector<int>{1, 1}) : (std::vector<int>{2}));
        if (endJobWithPage) {
            const int first = backend.jobs()[jobsBefore].id;
            // Each job starts at position 0.
            EXPECT_EQ(positionsOfJob(first), range(5, 23));
            EXPECT_EQ(positionsOfJob(first + 1), range(0, 10));
        }
        for (size_t j = jobsBefore; j < backend.jobs().size(); ++j)
            EXPECT_EQ(backend.jobs()[j].state, JobState::Completed);
    }
}

TEST_F(PrinterTest, DataSetsInOneJobSkipOnlyOnTheFirstCall)
{
    useStock(sheet3x8());
    prefs.EndJobWithPage = false;
    ASSERT_TRUE(printer.PrintLabels(doc, 10, {}, 5));
    ASSERT_TRUE(printer.PrintLabels(doc, 10, {}, 0));
    ASSERT_TRUE(printer.PrintLabels(doc, 10, {}, 0));
    EXPECT_TRUE(printer.IsPagePartial());
    ASSERT_TRUE(printer.EndJob());
    ASSERT_EQ(pagesPerJob(), std::vector<int>{2});
    EXPECT_EQ(backend.jobs()[0].pages.size(), 2u);
    EXPECT_EQ(CProbe::hits.front().position, 5);
    EXPECT_EQ(CProbe::hits[18].position, 23);
    EXPECT_EQ(CProbe::hits.back().position, 24 + 10);
}

TEST_F(PrinterTest, ADriverThatMakesCopiesDrawsAOneUpLabelOnce)
{
    useStock(oneUp());
    // Job 1 is reported waiting, so the job stays open after its page.
    backend.setJobState(1, JobState::Pending);
    prefs.EndJobWithPage = false;
    ASSERT_TRUE(printer.PrintLabels(doc, 12));
    EXPECT_EQ(CProbe::hits.size(), 1u);
    ASSERT_TRUE(printer.JobOpen());
    EXPECT_EQ(printer.LabelPosition(), 12);
    EXPECT_EQ(printer.PagesEnded(), 1);
    EXPECT_EQ(printer.DevMode()->dmCopies, 12);
    ASSERT_TRUE(printer.EndJob());
    ASSERT_EQ(backend.jobs().size(), 1u);
    EXPECT_EQ(backend.jobs()[0].settings.copies, 12);
    EXPECT_EQ(backend.jobs()[0].pages.size(), 1u);
}

TEST_F(PrinterTest, AOneUpPageEndsItsJobEarlyOnlyWhenTheRequestWasOneLabel)
{
    platform::FakePrinter plain = FakePrintBackend::makePrinter(QStringLiteral("No copies"));
    plain.copies = false;
    backend.addPrinter(plain);
    ASSERT_TRUE(printer.SelectPrinterByName(QStringLiteral("No copies")));
    printer.ResetPrinter();
    useStock(oneUp());
    prefs.EndJobWithPage = false;

    // The fake reports its open jobs as spooling, as CUPS does while it
    // waits for the document. One label comes out at once.
    ASSERT_TRUE(printer.PrintLabels(doc, 1));
    ASSERT_TRUE(printer.CheckEndJob());
    EXPECT_FALSE(printer.JobOpen());
    EXPECT_EQ(pagesPerJob(), (std::vector<int>{1}));

    // Copies are one request: one job, handed over when the request ends.
    ASSERT_TRUE(printer.PrintLabels(doc, 3));
    EXPECT_EQ(CProbe::hits.size(), 4u);
    EXPECT_TRUE(printer.JobOpen());
    ASSERT_TRUE(printer.CheckEndJob());
    EXPECT_FALSE(printer.JobOpen());
    EXPECT_EQ(pagesPerJob(), (std::vector<int>{1, 3}));

    // So are the data sets of one request (Print All, a batch).
    printer.BeginRequest(3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(printer.PrintLabels(doc, 1));
        ASSERT_TRUE(printer.CheckEndJob());
        EXPECT_TRUE(printer.JobOpen());
    }
    ASSERT_TRUE(printer.EndRequest());
    EXPECT_FALSE(printer.JobOpen());
    EXPECT_EQ(pagesPerJob(), (std::vector<int>{1, 3, 3}));

    // Another state, and even a single label stays in the open job.
    backend.setJobState(4, JobState::Printing);
    ASSERT_TRUE(printer.PrintLabels(doc, 1));
    ASSERT_TRUE(printer.CheckEndJob());
    EXPECT_TRUE(printer.JobOpen());
    ASSERT_TRUE(printer.PrintLabels(doc, 1));
    ASSERT_TRUE(printer.EndJob());
    EXPECT_EQ(pagesPerJob(), (std::vector<int>{1, 3, 3, 2}));

    // Printing to a file never ends a job early.
    const QString file =
        testing_support::makeFolder(QStringLiteral("one-up")) + QStringLiteral("/out.pdf");
    ASSERT_TRUE(printer.PrintLabels(doc, 3, file));
    EXPECT_TRUE(printer.JobOpen());
    ASSERT_TRUE(printer.EndJob());
    EXPECT_EQ(pagesPerJob().back(), 3);
    EXPECT_EQ(backend.jobs().back().doc.outputFile, file);
}

TEST_F(PrinterTest, PagesOfAFileStayInOneJobWithEndJobWithPage)
{
    useStock(sheet3x8());
    const QString file =
        testing_support::makeFolder(QStringLiteral("file")) + QStringLiteral("/out.pdf");
    ASSERT_TRUE(printer.PrintLabels(doc, 30, file));
    ASSERT_TRUE(printer.EndJob());
    EXPECT_EQ(pagesPerJob(), std::vector<int>{2});
    EXPECT_TRUE(printer.AbortDialog() == nullptr);
}

namespace {

// A queue whose driver makes copies, whose jobs into a file are PDF files (as a CUPS queue's).
class CopyingQueue : public platform::PdfPrintBackend
{
public:
    CopyingQueue() : PdfPrintBackend(QStringLiteral("Copying queue")) {}
    std::optional<platform::DeviceSettings> defaultSettings(const QString& printer) override
    {
        auto settings = PdfPrintBackend::defaultSettings(printer);
        if (settings)
            settings->fields |= platform::FieldCopies;
        return settings;
    }
    bool mergeSettings(platform::DeviceSettings& settings) override
    {
        const int copies = settings.copies;
        const bool ok = PdfPrintBackend::mergeSettings(settings);
        settings.copies = copies;
        return ok;
    }
};

} // namespace

// A file holds every copy asked for, of every data set, though the queue's driver would make
// the copies on paper; the log's Copies is what the file holds. The file is read back.
TEST_F(PrinterTest, AFileHoldsEveryCopyOfEveryDataSet)
{
    CopyingQueue queue;
    CPrinter toFile;
    CPaper filePaper;
    CPageLabels fileLabels;
    WirePrinter(toFile, &queue, filePaper, elements, fileLabels);
    toFile.SetPreferenceSource([this] { return prefs; });
    ASSERT_TRUE(filePaper.AddStock(oneUp()));
    ASSERT_TRUE(filePaper.SelectStock(oneUp().Name));
    ASSERT_TRUE(toFile.EnsureDC());
    ASSERT_TRUE(toFile.DriverCopies());
    CPrintLog log;
    const QString db = logInto(QStringLiteral("file-log"), log);
    toFile.SetPrintLog(&log);
    CProbe::printer = &toFile;
    const QString folder = testing_support::makeFolder(QStringLiteral("copies-to-file"));
    struct Case
    {
        const char* file;
        std::vector<int> dataSets; // the copies of each
        int pages;
        const char* row; // Quantity|Copies
    };
    const Case cases[] = {
        {"three.pdf", {3}, 3, "1|3"},
        {"two-by-two.pdf", {2, 2}, 4, "2|2"},
        {"single.pdf", {2}, 2, "1|2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = folder + QLatin1Char('/') + QLatin1String(c.file);
        int labels = 0;
        for (int n : c.dataSets)
            labels += n;
        toFile.BeginRequest(labels);
        for (int copies : c.dataSets)
            ASSERT_TRUE(toFile.PrintLabels(doc, copies, file));
        ASSERT_TRUE(toFile.EndRequest());
        ASSERT_TRUE(toFile.EndJob());
        EXPECT_EQ(testing_support::pdfInfo(file).pages, c.pages);
    }
    toFile.SetPrintLog(nullptr);
    CProbe::printer = &printer;
    log.CloseDatabase();
    const QStringList rows = logRows(db, QStringLiteral("Quantity, Copies, Printer"));
    QStringList expected;
    for (const Case& c : cases)
        expected << QLatin1String(c.row) + QStringLiteral("|File");
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrinterTest, EndJobEndsAPartPageBeforeTheDocument)
{
    useStock(sheet3x8());
    prefs.EndJobWithPage = false;
    ASSERT_TRUE(printer.PrintLabels(doc, 7));
    EXPECT_TRUE(printer.IsPagePartial());
    backend.clearCalls();
    ASSERT_TRUE(printer.EndJob());
    EXPECT_EQ(jobCalls(), (QStringList{QStringLiteral("endPage"), QStringLiteral("endDoc")}));
    EXPECT_EQ(pagesPerJob(), std::vector<int>{1});
    EXPECT_FALSE(printer.JobOpen());
    EXPECT_EQ(printer.LabelPosition(), 0);

    // No printer job and no queue job: nothing to do.
    backend.clearCalls();
    EXPECT_TRUE(printer.EndJob());
    EXPECT_TRUE(backend.calls().empty());
}

TEST_F(PrinterTest, PageLabelsAreDrawnOnEveryPage)
{
    useStock(sheet3x8());
    CPageLabels::Part& header = pageLabels.GetPart(CPageLabels::Header);
    header.Print = 1;
    header.Format = QStringLiteral("Page $P");
    ASSERT_TRUE(pageLabels.CreateLines(CPageLabels::Header, 0));
    pageLabels.PageNumber = 1;
    ASSERT_TRUE(printer.PrintLabels(doc, 30));
    ASSERT_TRUE(printer.EndJob());
    EXPECT_EQ(pageLabels.PageNumber, 3); // pages 1 and 2
}

TEST_F(PrinterTest, ElementsMarkedDoNotPrintStayOffThePaper)
{
    useStock(sheet3x8());
    elements.GetAt(0)->NotPrinted = 1;
    ASSERT_TRUE(printer.PrintLabels(doc, 2));
    ASSERT_TRUE(printer.EndJob());
    EXPECT_TRUE(CProbe::hits.empty());
    EXPECT_EQ(pagesPerJob(), std::vector<int>{1});
}

namespace {

// What the painter held when a label's element began to draw, its place on the page aside.
struct PainterSeen
{
    QPen pen;
    QBrush brush;
    QFont font;
    bool clipping = false;
    qreal opacity = 1;
    QPainter::RenderHints hints;
    QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
    QTransform scale; // the world transform without its translation
    QRect window;
    QRect viewport;
    bool operator==(const PainterSeen&) const = default;
};

// Records what it finds, then leaves the painter changed in every way an element could.
class CUntidy : public CElement
{
public:
    static inline std::vector<PainterSeen> seen;

    QByteArray className() const override { return QByteArrayLiteral("CUntidy"); }
    void Draw(QPainter& dc, const platform::Rect&) override
    {
        const QTransform t = dc.worldTransform();
        seen.push_back({dc.pen(), dc.brush(), dc.font(), dc.hasClipping(), dc.opacity(),
                        dc.renderHints(), dc.compositionMode(),
                        QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0), dc.window(),
                        dc.viewport()});
        dc.setPen(QPen(Qt::red, 7));
        dc.setBrush(Qt::blue);
        dc.setFont(QFont(QStringLiteral("Liberation Serif"), 31));
        dc.setClipRect(QRect(0, 0, 10, 10));
        dc.setOpacity(0.5);
        dc.setRenderHint(QPainter::Antialiasing, !dc.testRenderHint(QPainter::Antialiasing));
        dc.setCompositionMode(QPainter::CompositionMode_Xor);
        dc.rotate(30);
        dc.setWindow(QRect(5, 5, 50, 50));
        dc.setViewport(QRect(1, 2, 3, 4));
        dc.fillRect(QRect(0, 0, 100, 50), Qt::black);
    }
};

} // namespace

TEST_F(PrinterTest, WhatALabelLeavesInThePainterDoesNotReachTheNextLabel)
{
    useStock(sheet3x8());
    CUntidy::seen.clear();
    elements.Append(std::make_unique<CUntidy>());
    ASSERT_TRUE(printer.PrintLabels(doc, 26)); // a page and two labels of the next
    ASSERT_TRUE(printer.EndJob());
    ASSERT_EQ(CUntidy::seen.size(), 26u);
    for (size_t i = 1; i < CUntidy::seen.size(); ++i)
        EXPECT_TRUE(CUntidy::seen[i] == CUntidy::seen[0]) << "label " << i;
    EXPECT_FALSE(CUntidy::seen[0].clipping);
}

// --- Failures, cancels and the abort dialog ----------------------------------

TEST_F(PrinterTest, AJobThatCannotStartIsReported)
{
    useStock(sheet3x8());
    backend.failOn(FakeOp::StartDoc);
    EXPECT_FALSE(printer.PrintLabels(doc, 3));
    EXPECT_FALSE(printer.JobOpen());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(
        messages.messages[0].text.startsWith(QStringLiteral("The print job cannot start.")));
    EXPECT_TRUE(CProbe::hits.empty());
    // The next request starts normally.
    EXPECT_TRUE(printer.PrintLabels(doc, 3));
    EXPECT_TRUE(printer.EndJob());
}

TEST_F(PrinterTest, AFailedPageAbortsTheJobAndIsReported)
{
    useStock(sheet3x8());
    prefs.EndJobWithPage = false;
    backend.failOn(FakeOp::EndPage);
    EXPECT_FALSE(printer.PrintLabels(doc, 30));
    EXPECT_EQ(CProbe::hits.size(), 24u);
    EXPECT_TRUE(printer.JobOpen());
    // Nothing more goes into the broken job.
    EXPECT_FALSE(printer.PrintLabels(doc, 1));
    EXPECT_EQ(CProbe::hits.size(), 24u);

    backend.clearCalls();
    EXPECT_FALSE(printer.EndJob());
    EXPECT_EQ(jobCalls(), QStringList{QStringLiteral("abortDoc")});
    EXPECT_EQ(backend.jobs()[0].state, JobState::Cancelled);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.startsWith(
        QStringLiteral("Printing on Label printer did not complete")))
        << messages.messages[0].text.toStdString();
    EXPECT_FALSE(printer.JobOpen());
}

// A run of records that stops says what it handed over by records: the labels and records sent,
// what the queue made of them, and the record to print from so that none prints twice. Records
// of no copies count as handed over.
TEST_F(PrinterTest, AStoppedRunOfRecordsSaysWhatItHandedOverAndWhereToGoOn)
{
    struct Case
    {
        int failingRecord; // its first label's job fails
        const char* account;
    };
    const Case cases[] = {
        {4, "Handed to Label printer: 3 labels, of records 1-3. Of those, the queue still holds "
            "0 and has printed 3. The first record not sent is record 4: print from it on, "
            "so that none is printed twice."},
        {1, "Nothing was handed to Label printer. The first record not sent is record 1: print "
            "from it on, so that none is printed twice."},
    };
    const int copies[] = {2, 1, 0, 3, 1};
    useStock(oneUp());
    prefs.EndJobWithPage = true; // a job a label on this backend
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingRecord);
        messages.messages.clear();
        printer.BeginRequest(5);
        bool ok = true;
        for (int record = 1; record <= 5 && ok; ++record) {
            if (copies[record - 1] == 0)
                continue;
            if (record == c.failingRecord)
                backend.failOn(FakeOp::EndDoc);
            printer.SetRecordOfLabels(record);
            ok = printer.PrintLabels(doc, copies[record - 1]) && printer.CheckEndJob();
        }
        EXPECT_FALSE(ok);
        printer.EndRequest();
        EXPECT_EQ(printer.RequestAccount(true), QLatin1String(c.account));
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages[0].text.endsWith(QLatin1String(c.account)))
            << messages.messages[0].text.toStdString();
    }
}

// The count of a stopped run is of the labels the print system took as the jobs carry them: a
// page the driver repeats counts its copies, a sheet its labels, and a record whose labels lie
// on both sides of the stop is the only one sent in part; the record is named by its place and
// its key. Its advice, followed, prints every label of the run once: checked against the pages
// the backend kept.
TEST_F(PrinterTest, AStoppedRunCountsTheLabelsItsJobsCarryAndItsAdviceReprintsNone)
{
    tagPAPERINFO threeUp = sheet3x8(QStringLiteral("3x1"));
    threeUp.Rows = 1;
    struct Case
    {
        const char* what;
        tagPAPERINFO stock;
        bool driverCopies;
        bool jobPerPage;
        std::vector<int> copies;
        FakeOp failing;
        int failingPage; // the op fails for this page (from 1), or its job
        const char* account;
    };
    const Case cases[] = {
        {"copies the driver makes, a job a page",
         oneUp(),
         true,
         true,
         {3, 3, 3, 3, 2, 3},
         FakeOp::EndPage,
         4,
         "Handed to Label printer: 9 labels, of records 1-3. Of those, the queue still holds 0 "
         "and has printed 9. The first record not sent is record 4 (ID \"R4\"): print from it "
         "on, so that none is printed twice."},
        {"copies the driver makes, a job a copy count",
         oneUp(),
         true,
         true,
         {3, 2, 2, 3},
         FakeOp::EndPage,
         3,
         "Handed to Label printer: 5 labels, of records 1-2. Of those, the queue still holds 0 "
         "and has printed 5. The first record not sent is record 3 (ID \"R3\"): print from it "
         "on, so that none is printed twice."},
        {"copies drawn, a job a page",
         oneUp(),
         false,
         true,
         {2, 3, 1},
         FakeOp::EndPage,
         4,
         "Handed to Label printer: 3 labels, of record 1. Of those, the queue still holds 0 and "
         "has printed 3. Record 2 (ID \"R2\") was sent in part (1 of its labels) and the records "
         "after it not at all: print from record 2 on (leaving out its first 1 labels), so that "
         "none is printed twice."},
        {"sheets of three, a job a sheet",
         threeUp,
         false,
         false,
         {2, 2, 2, 2, 2},
         FakeOp::EndDoc,
         2,
         "Handed to Label printer: 3 labels, of record 1. Of those, the queue still holds 0 and "
         "has printed 3. Record 2 (ID \"R2\") was sent in part (1 of its labels) and the records "
         "after it not at all: print from record 2 on (leaving out its first 1 labels), so that "
         "none is printed twice."},
        {"sheets of three, the stop between records",
         threeUp,
         false,
         false,
         {1, 2, 3, 1},
         FakeOp::EndPage,
         3,
         "Handed to Label printer: 6 labels, of records 1-3. Of those, the queue still holds 0 "
         "and has printed 6. The first record not sent is record 4 (ID \"R4\"): print from it "
         "on, so that none is printed twice."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnPrinter o(elements, c.stock, c.driverCopies, c.jobPerPage);
        FakePrintBackend& own = o.backend;
        CPrinter& run = o.printer;
        messages.messages.clear();

        // Each drawing is the labels of a record on the page the backend numbers next.
        const int records = int(c.copies.size());
        std::vector<std::pair<int, int>> drawn; // (record, page) a label
        int record = 0;
        CProbe::onDraw = [&](int) {
            const int page = int(own.pageStates().size());
            if (page == c.failingPage - 1 && (drawn.empty() || drawn.back().second != page))
                own.failOn(c.failing);
            const int labels =
                run.DriverCopies() && run.LabelsPerSheet() == 1 ? c.copies[size_t(record - 1)] : 1;
            for (int i = 0; i < labels; ++i)
                drawn.emplace_back(record, page);
        };
        int total = 0;
        for (int n : c.copies)
            total += n;
        run.BeginRequest(total);
        bool ok = true;
        for (record = 1; record <= records && ok; ++record) {
            const int copies = c.copies[size_t(record - 1)];
            // As the run does: a job whose driver makes the copies carries one count.
            if (run.JobOpen() && run.DriverCopies() && run.LabelsPerSheet() == 1 &&
                run.Copies() != copies && !run.EndJob())
                break;
            run.SetRecordOfLabels(record, QStringLiteral("ID \"R%1\"").arg(record));
            ok = run.PrintLabels(doc, copies) && run.CheckEndJob();
            if (!ok && run.JobOpen())
                run.EndJob();
        }
        run.EndRequest();
        if (run.JobOpen())
            run.EndJob();
        EXPECT_EQ(run.RequestAccount(true), QLatin1String(c.account));

        // What the advice leaves to print, beside what the backend kept, is every label once.
        const std::vector<JobState> pages = own.pageStates();
        std::vector<int> received(size_t(records) + 1, 0);
        std::vector<int> all(size_t(records) + 1, 0);
        for (int r = 1; r <= records; ++r)
            all[size_t(r)] = c.copies[size_t(r - 1)];
        for (const auto& [r, page] : drawn)
            if (size_t(page) < pages.size() && pages[size_t(page)] == JobState::Completed)
                ++received[size_t(r)];
        static const QRegularExpression from(QStringLiteral(
            "print from record (\\d+) on \\(leaving out its first (\\d+) labels\\)|The first "
            "record not sent is record (\\d+)"));
        const QRegularExpressionMatch m = from.match(run.RequestAccount(true));
        ASSERT_TRUE(m.hasMatch());
        const int k = m.captured(1).isEmpty() ? m.captured(3).toInt() : m.captured(1).toInt();
        const int leftOut = m.captured(2).toInt();
        for (int r = 1; r <= records; ++r) {
            const int reprinted = r < k ? 0 : r == k ? all[size_t(r)] - leftOut : all[size_t(r)];
            EXPECT_EQ(received[size_t(r)] + reprinted, all[size_t(r)]) << "record " << r;
        }
        CProbe::onDraw = nullptr;
        CProbe::printer = &printer;
    }
}

// What the queue made of a stopped run's labels is read job by job: a job the scheduler no
// longer lists on a queue it lists is one it has finished with, counted apart, and the rest is
// read; only a queue that is not found may be gone.
TEST_F(PrinterTest, AStoppedRunCountsJobsTheSchedulerNoLongerListsApart)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, JobState>> states; // of the jobs of records 1-4
        bool queueGone;
        const char* queue;
    };
    const Case cases[] = {
        {"purged jobs",
         {{1, JobState::NotListed}, {2, JobState::NotListed}, {3, JobState::Pending}},
         false,
         "Of those, the queue still holds 1 and has printed 1. 2 are no longer listed by the "
         "scheduler: it has finished with their jobs (printed, cancelled or aborted)."},
        {"a job not told of",
         {{1, JobState::NotListed}, {3, JobState::Unknown}},
         false,
         "What became of them cannot be read from the print system."},
        {"the queue gone",
         {{1, JobState::Unknown}},
         true,
         "What became of them cannot be read from the print system (the queue may be gone)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnPrinter o(elements, oneUp(), true, true);
        FakePrintBackend& own = o.backend;
        CPrinter& run = o.printer;
        for (const auto& [id, state] : c.states)
            own.setJobState(id, state);
        CProbe::hits.clear();
        // Record 5's page is refused; the queue goes with it where the case says.
        CProbe::onDraw = [&](int drawn) {
            if (drawn != 5)
                return;
            own.failOn(FakeOp::EndPage);
            if (c.queueGone)
                own.removePrinter(QStringLiteral("Label printer"));
        };
        run.BeginRequest(6);
        bool ok = true;
        for (int record = 1; record <= 6 && ok; ++record) {
            run.SetRecordOfLabels(record);
            ok = run.PrintLabels(doc, 1) && run.CheckEndJob();
        }
        EXPECT_FALSE(ok);
        run.EndRequest();
        if (run.JobOpen())
            run.EndJob();
        EXPECT_EQ(run.RequestAccount(true),
                  QStringLiteral("Handed to Label printer: 4 labels, of records 1-4. %1 The first "
                                 "record not sent is record 5: print from it on, so that none is "
                                 "printed twice.")
                      .arg(QLatin1String(c.queue)));
        CProbe::onDraw = nullptr;
        CProbe::printer = &printer;
    }
}

TEST_F(PrinterTest, AFailedEndDocIsReported)
{
    useStock(sheet3x8());
    backend.failOn(FakeOp::EndDoc);
    EXPECT_TRUE(printer.PrintLabels(doc, 3));
    EXPECT_FALSE(printer.EndJob());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("EndDoc failed.")));
}

// A label no paper of the printer holds is never printed cut: the print is refused with one
// message before a job starts. A sheet goes only on its own paper.
TEST_F(PrinterTest, ALabelNoPaperHoldsIsRefusedBeforeAJobStarts)
{
    platform::FakePrinter a6 = FakePrintBackend::makePrinter(QStringLiteral("A6 only"));
    a6.forms = {{QStringLiteral("A6"), QStringLiteral("a6"), 70, 1050, 1480}};
    backend.addPrinter(a6);
    ASSERT_TRUE(printer.SelectPrinterByName(QStringLiteral("A6 only")));
    printer.ResetPrinter();
    struct Case
    {
        tagPAPERINFO stock;
        const char* refusal;
    };
    tagPAPERINFO wide = oneUp();
    wide.Name = QStringLiteral("wide");
    wide.PageWidth = wide.SelectionWidth = wide.LabelWidth = 2500;
    wide.PageHeight = wide.SelectionHeight = wide.LabelHeight = 300;
    const Case cases[] = {
        {wide, "A6 only offers no paper that holds the 250 x 30 mm label"},
        {sheet3x8(), "A6 only offers no paper that holds the 210 x 297 mm sheet of 24 labels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        useStock(c.stock);
        messages.messages.clear();
        backend.clearCalls();
        EXPECT_FALSE(printer.PrintLabels(doc, 1));
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].text, QLatin1String(c.refusal));
        EXPECT_EQ(jobCalls(), QStringList());
        EXPECT_TRUE(CProbe::hits.empty());
    }
}

TEST_F(PrinterTest, CancelStopsAfterTheLabelBeingPrintedAndAbortsTheJob)
{
    useStock(sheet3x8());
    prefs.EndJobWithPage = false;
    CProbe::onDraw = [](int drawn) {
        if (drawn == 3)
            thePrintAbortFlag = 1;
    };
    EXPECT_FALSE(printer.PrintLabels(doc, 10));
    EXPECT_EQ(CProbe::hits.size(), 3u);
    // While the flag is set, a further call draws one label and fails.
    EXPECT_FALSE(printer.PrintLabels(doc, 10));
    EXPECT_EQ(CProbe::hits.size(), 4u);
    backend.clearCalls();
    EXPECT_FALSE(printer.EndJob()); // cancelled: not a print
    EXPECT_EQ(jobCalls(), QStringList{QStringLiteral("abortDoc")});
    EXPECT_TRUE(messages.empty()); // the user knows
    // The next job starts with the flag cleared.
    CProbe::onDraw = nullptr;
    EXPECT_TRUE(printer.PrintLabels(doc, 2));
    EXPECT_TRUE(printer.EndJob());
}

// Print clicked again while labels print, then Cancel: the second request is
// refused, and the labels the first one put on the page still count, so the
// data set they carry is not printed a second time.
TEST_F(PrinterTest, ARequestRefusedDuringTheLoopLeavesTheLabelsOutputCounted)
{
    useStock(sheet3x8());
    prefs.EndJobWithPage = false;
    bool refused = false;
    QTimer::singleShot(0, [&] {
        refused = !printer.PrintLabels(doc, 1);
        thePrintAbortFlag = 1;
    });
    EXPECT_FALSE(printer.PrintLabels(doc, 10));
    EXPECT_TRUE(refused);
    ASSERT_FALSE(CProbe::hits.empty());
    EXPECT_EQ(printer.LabelsOutput(), int(CProbe::hits.size()));
    EXPECT_FALSE(printer.EndJob());
}

TEST_F(PrinterTest, TheAbortDialogShowsTheJobAndItsCancelIsHeardDuringTheLoop)
{
    if (!CPrintAbortDlg::Available())
        GTEST_SKIP() << "no widgets";
    useStock(sheet3x8());
    prefs.EndJobWithPage = false;
    ASSERT_TRUE(printer.PrintLabels(doc, 2));
    auto* dialog = dynamic_cast<CPrintAbortDlg*>(printer.AbortDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->DocumentName(), QStringLiteral("Shelf label"));
    EXPECT_EQ(dialog->PrinterName(), QStringLiteral("Label printer"));
    EXPECT_EQ(dialog->PortLine(), QStringLiteral("on FAKE:"));
    EXPECT_TRUE(CProbe::hits[0].dialogShown); // shown while the call runs
    EXPECT_FALSE(dialog->isVisible());        // hidden when it returns

    // Cancel only sets the flag; the dialog stays with its job.
    QTimer::singleShot(0, dialog, [dialog] { dialog->findChild<QPushButton*>()->click(); });
    EXPECT_FALSE(printer.PrintLabels(doc, 20));
    EXPECT_EQ(thePrintAbortFlag, 1);
    EXPECT_LT(CProbe::hits.size(), 22u);
    EXPECT_EQ(printer.AbortDialog(), static_cast<PrintAbortWindow*>(dialog));
    EXPECT_FALSE(printer.EndJob());
    EXPECT_EQ(printer.AbortDialog(), nullptr);

    const QString file =
        testing_support::makeFolder(QStringLiteral("abort")) + QStringLiteral("/labels.pdf");
    ASSERT_TRUE(printer.StartJob(doc, 1, file));
    ASSERT_NE(printer.AbortDialog(), nullptr);
    EXPECT_EQ(printer.AbortDialog()->PortLine(),
              QStringLiteral("to ") + QDir::toNativeSeparators(file));
    EXPECT_FALSE(printer.StartJob(doc, 1)); // one job at a time
    EXPECT_TRUE(printer.EndJob());
}

TEST_F(PrinterTest, ThePrintLogCountsPrintedJobsOnly)
{
    CPrintLog log;
    const QString db = logInto(QStringLiteral("log"), log);
    printer.SetPrintLog(&log);
    printer.SetUserNameSource([] { return QStringLiteral("maria"); });
    useStock(sheet3x8());

    // Page by page: two jobs of one print call each.
    ASSERT_TRUE(printer.PrintLabels(doc, 30));
    ASSERT_TRUE(printer.EndJob());
    // A failed page and a cancel are no prints.
    prefs.EndJobWithPage = false;
    backend.failOn(FakeOp::EndPage);
    EXPECT_FALSE(printer.PrintLabels(doc, 30));
    EXPECT_FALSE(printer.EndJob());
    CProbe::onDraw = [](int) { thePrintAbortFlag = 1; };
    EXPECT_FALSE(printer.PrintLabels(doc, 5));
    EXPECT_FALSE(printer.EndJob());
    log.CloseDatabase();

    const QStringList rows =
        logRows(db, QStringLiteral("\"User\", \"Template\", Quantity, Copies, Printer"));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("maria|Shelf label|1|30|Label printer"),
                                 QStringLiteral("maria|Shelf label|1|30|Label printer")}));
}

// --- The printer record of label files ---------------------------------------

TEST_F(PrinterTest, TheDevModeBlockKeepsItsLayout)
{
    const QByteArray block = printerFixture(QStringLiteral("devmode_a5_landscape.bin"));
    const auto dm = CDevMode::Read(block);
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->dmDeviceName, QStringLiteral("HP LaserJet 4"));
    EXPECT_EQ(dm->dmSize, 156);
    EXPECT_EQ(dm->dmOrientation, 2);
    EXPECT_EQ(dm->dmPaperSize, 11);
    EXPECT_EQ(dm->dmPaperLength, 2100);
    EXPECT_EQ(dm->dmPaperWidth, 1480);
    EXPECT_EQ(dm->dmCopies, 3);
    EXPECT_EQ(dm->dmDefaultSource, 4);
    EXPECT_EQ(dm->dmFormName, QStringLiteral("A5"));
    EXPECT_TRUE(dm->DriverExtra.isEmpty()); // public fields only

    // Written again: the same public part, no private part.
    const QByteArray written = dm->Write();
    ASSERT_EQ(written.size(), 156);
    QByteArray expected = block.left(156);
    qToLittleEndian<quint16>(0, expected.data() + 38); // dmDriverExtra
    EXPECT_EQ(written.left(60), expected.left(60));
    EXPECT_EQ(written.mid(70, 32), expected.mid(70, 32));
    EXPECT_EQ(*CDevMode::Read(written), *dm);

    // A short early public part reads; blocks whose size fields disagree
    // with their length, or that end inside them, are refused.
    const auto early = CDevMode::Read(printerFixture(QStringLiteral("devmode_short.bin")));
    ASSERT_TRUE(early);
    EXPECT_EQ(early->dmDeviceName, QStringLiteral("Old printer"));
    EXPECT_TRUE(early->dmFormName.isEmpty());
    EXPECT_FALSE(CDevMode::Read(printerFixture(QStringLiteral("devmode_bad_length.bin"))));
    EXPECT_FALSE(CDevMode::Read(printerFixture(QStringLiteral("devmode_cut.bin"))));
    EXPECT_FALSE(CDevMode::Read(block.left(block.size() - 1)));
    EXPECT_FALSE(CDevMode::Read(block + QByteArray(1, '\0')));
    EXPECT_FALSE(CDevMode::Read(QByteArray()));

    // A long name is cut to 31 bytes and a terminator.
    CDevMode longName;
    longName.dmDeviceName = QStringLiteral("A printer with a very long queue name indeed");
    EXPECT_EQ(CDevMode::Read(longName.Write())->dmDeviceName, longName.dmDeviceName.left(31));
}

TEST_F(PrinterTest, SavedRecordsAreSynthesisedAndReadBack)
{
    ASSERT_TRUE(printer.SetOrientation(2));
    ASSERT_TRUE(printer.SelectBin(QStringLiteral("Manual Feed")));
    const QByteArray bytes = storeRecord(printer);

    // int32 length, the block, three names, platform id 2, the flag.
    ASSERT_GE(bytes.size(), 4 + 156);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData()), 156);
    const QByteArray block = bytes.mid(4, 156);
    EXPECT_EQ(qFromLittleEndian<quint16>(block.constData() + 36), 156);
    EXPECT_EQ(qFromLittleEndian<quint16>(block.constData() + 38), 0);
    EXPECT_EQ(QByteArray(block.constData()), QByteArray("Label printer"));
    EXPECT_EQ(qFromLittleEndian<qint16>(block.constData() + 44), 2);
    EXPECT_EQ(qFromLittleEndian<qint16>(block.constData() + 56), 4);
    QByteArray tail;
    auto str = [](const char* s) { return QByteArray(1, char(strlen(s))) + QByteArray(s); };
    tail += str("Fake") + str("Label printer") + str("FAKE:");
    tail += QByteArray("\x02\x00\x00\x00\x01\x00\x00\x00", 8);
    EXPECT_EQ(bytes.mid(4 + 156), tail);

    prefs.StorePrinterSettings = false;
    EXPECT_EQ(storeRecord(printer).right(4), QByteArray("\x00\x00\x00\x00", 4));

    // Another program reads it back: the same settings.
    CPrinter other;
    other.SetBackend(&backend);
    other.SetPaper(&paper);
    loadRecord(other, bytes, 609);
    EXPECT_EQ(other.DeviceName(), QStringLiteral("Label printer"));
    EXPECT_EQ(other.Orientation(), 2);
    EXPECT_EQ(other.DevMode()->dmDefaultSource, 4);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrinterTest, LabelFilesFromOtherMachinesApplyWhatTheyCan)
{
    struct Case
    {
        const char* file;
        int version;
        QString device;
        int orientation;
        int paperSize;
        int source;
        int copies;
        bool warned;
    };
    const QString label = QStringLiteral("Label printer");
    const QString hp = QStringLiteral("HP LaserJet 4");
    for (const Case& c : {
             // The named printer is installed (in other letter case): its
             // settings take the record's public fields.
             Case{"record_v609_other_printer.bin", 609, hp, 2, 11, 4, 3, false},
             // Settings not stored: the current printer, only turned.
             Case{"record_v609_flag_off.bin", 609, label, 2, 9, 1, 1, false},
             // A printer that is not installed: the current one, turned.
             Case{"record_v609_missing_printer.bin", 609, label, 2, 9, 1, 1, false},
             // A block whose lengths disagree: refused, with the warning.
             Case{"record_v609_bad_length.bin", 609, label, 1, 9, 1, 1, true},
             // Before 420 there is no flag: the settings apply.
             Case{"record_v300.bin", 300, hp, 2, 11, 4, 3, false},
             // 210 to 249: orientation, printer, paper and bin.
             Case{"record_v230.bin", 230, hp, 2, 11, 4, 1, false},
             // Before 210: the orientation only.
             Case{"record_v200.bin", 200, label, 2, 9, 1, 1, false},
         }) {
        SCOPED_TRACE(c.file);
        CPrinter target;
        target.SetBackend(&backend);
        target.SetPaper(&paper);
        messages.messages.clear();
        ASSERT_TRUE(target.EnsureDC());
        loadRecord(target, printerFixture(QString::fromLatin1(c.file)), c.version);
        EXPECT_EQ(target.DeviceName(), c.device);
        ASSERT_NE(target.DevMode(), nullptr);
        EXPECT_EQ(target.Orientation(), c.orientation);
        EXPECT_EQ(target.DevMode()->dmPaperSize, c.paperSize);
        EXPECT_EQ(target.DevMode()->dmDefaultSource, c.source);
        EXPECT_EQ(target.DevMode()->dmCopies, c.copies);
        EXPECT_NE(target.PrinterDC(), nullptr);
        EXPECT_FALSE(target.HasNativeDriver());
        if (c.warned) {
            ASSERT_EQ(messages.messages.size(), 1);
            EXPECT_EQ(messages.messages[0].style, unsigned(platform::MB_ICONWARNING));
            EXPECT_TRUE(messages.messages[0].text.startsWith(QStringLiteral(
                "The printer settings stored in this label cannot be re-applied to your "
                "Label printer printer driver")));
            EXPECT_TRUE(messages.messages[0].text.endsWith(
                QStringLiteral("for the new version of this driver.")));
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
}

TEST_F(PrinterTest, ARecordCutShortIsAnArchiveError)
{
    ASSERT_TRUE(printer.EnsureDC());
    const CDevMode before = *printer.DevMode();
    EXPECT_THROW(
        loadRecord(printer, printerFixture(QStringLiteral("record_v609_truncated.bin")), 609),
        platform::ArchiveError);
    QByteArray negative("\xff\xff\xff\xff", 4);
    EXPECT_THROW(loadRecord(printer, negative, 609), platform::ArchiveError);
    EXPECT_EQ(*printer.DevMode(), before);
}

// --- The template block --------------------------------------------------------

TEST_F(PrinterTest, TheTemplateBlockEscapesThePrinterNames)
{
    platform::FakePrinter odd = FakePrintBackend::makePrinter(QStringLiteral("Lab \"A\" & <B>"));
    odd.info.driver = QStringLiteral("Make & Model");
    odd.info.isDefault = true;
    backend.addPrinter(odd);
    ASSERT_TRUE(printer.SetOrientation(2));
    TemplateWriter out;
    printer.WriteTemplate(out);
    EXPECT_EQ(out.bytes(), QByteArray("<printer>\r\n\r\n"
                                      "  <driver=\"Make &amp; Model\"/>\r\n"
                                      "  <device=\"Lab &quot;A&quot; &amp; &lt;B&gt;\"/>\r\n"
                                      "  <port=\"FAKE:\"/>\r\n"
                                      "  <orientation=\"2\"/>\r\n"
                                      "\r\n</printer>\r\n\r\n"));
}

// --- The element model through the printer -------------------------------------

TEST_F(PrinterTest, RotateLabelOnAPortraitPrinterMovesATopLeftBoxToTheTopRight)
{
    RegisterModelElementClasses();
    theElementList.DeleteAll();
    theUndoCtrl.Clear();
    ASSERT_TRUE(printer.EnsureDC());
    ASSERT_EQ(printer.Orientation(), 1);
    services::setPrinter(&printer);
    // The 70 x 35 mm label as the element model sees it.
    struct LabelSize : PaperService
    {
        int LabelWidth() const override { return 700; }
        int LabelHeight() const override { return 350; }
    } labelSize;
    services::setPaper(&labelSize);

    auto* box = static_cast<CBox*>(theElementList.CreateElement("CBox"));
    ASSERT_NE(box, nullptr);
    box->SetRect(nullptr, Rect(0, 0, 200, 100));
    box->UpdateBounds(nullptr);
    const Rect before = box->Bounds;
    ASSERT_EQ(before.left, 0);
    ASSERT_EQ(before.top, 0);

    theElementList.RotateLabel(nullptr);
    const CElement* turned = theElementList.GetAt(0);
    EXPECT_EQ(turned->Bounds.top, 0);
    EXPECT_NEAR(turned->Bounds.right, 700, 2); // at the label's right-hand edge
    EXPECT_NEAR(turned->Bounds.width(), before.height(), 2);
    EXPECT_NEAR(turned->Bounds.height(), before.width(), 2);

    ASSERT_TRUE(theUndoCtrl.Undo(nullptr));
    EXPECT_EQ(theElementList.GetAt(0)->Bounds, before);
    EXPECT_FALSE(theUndoCtrl.CanUndo());

    services::setPaper(nullptr);
    services::setPrinter(nullptr);
    theUndoCtrl.Clear();
    theElementList.DeleteAll();
}

// Margins from a file may be extreme: the label's place is clamped, never wrapped round.
TEST_F(PrinterTest, ExtremeMarginsClampTheLabelPlace)
{
    tagPAPERINFO s = sheet3x8();
    s.LeftMargin = std::numeric_limits<int>::max();
    s.TopMargin = std::numeric_limits<int>::min();
    useStock(s);
    ASSERT_TRUE(printer.SetOrientation(1));
    EXPECT_EQ(printer.GetLabelPosition(5),
              QPoint(std::numeric_limits<int>::max(), std::numeric_limits<int>::min() + 350));
    const QPoint origin = printer.GetLabelOrigin();
    EXPECT_GT(origin.x(), 0);
    EXPECT_EQ(origin.y(), std::numeric_limits<int>::min());
}

// Print logging counts as on when its settings cannot be read; as the log has nowhere to go,
// the print is refused and says why instead of printing unlogged.
TEST_F(PrinterTest, APrintThatCannotBeLoggedIsNotPrinted)
{
    const QString store = platform::Profile::adminFile();
    testing_support::writeFile(store, QByteArray("[Print Logging]\nmode=0\n\0", 24));
    CPrintLog log;
    log.ReadSettings();
    EXPECT_EQ(log.Mode(), CPrintLog::LogAll);
    EXPECT_TRUE(log.CannotLog().contains(store)) << log.CannotLog().toStdString();
    printer.SetPrintLog(&log);
    useStock(sheet3x8());
    EXPECT_FALSE(printer.PrintLabels(doc, 2));
    printer.SetPrintLog(nullptr);
    EXPECT_FALSE(printer.JobOpen());
    EXPECT_TRUE(backend.jobs().empty());
    EXPECT_TRUE(CProbe::hits.empty());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, log.CannotLog());
    QFile::remove(store);

    // Readable settings print and log as before.
    log.ReadSettings();
    EXPECT_TRUE(log.CannotLog().isEmpty());
}
