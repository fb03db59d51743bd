#pragma once

#include "document/sign_data.h"
#include "model/file_search.h"
#include "model/image.h"
#include "platform/messages.h"

#include <QString>

#include <optional>

class DatabaseDialogs;
class PrinterDialogs;

// Opens a label and prints it without a window, as "/p file" and "/pt file
// printer" and the print station do, on the named printer (the default
// printer when none is given; an empty name is an error), with the label's
// own settings (orientation, paper, bin) and through the printer object like
// any job, so the print log records it. It prints what the data-entry pane's
// Print All prints with nobody there: variables take their values at print
// time (incrementing numbers advance and are saved, dates are today's),
// prompted entries their defaults, and a label with a data source prints
// one label (or the record's copies) per record of the link's selection, in
// order, in one run. A label whose fields are missing from its data, or that needs an
// entry typed in, prints nothing. Messages go to stderr. Returns the
// process's exit status: 0 when the label was printed, 1 when it was not.
int PrintLabelFile(const QString& file, const std::optional<QString>& printerName,
                   CSignData& document);

// The first element or variable of the open label that must be typed in at
// print time and has no default value; empty when none.
QString EntryNeedingTypedData();

// Writes every message to stderr instead of showing it, and answers with
// the choice that goes on least: OK for a notice, No or Cancel for a question.
class StderrMessageSink : public platform::MessageSink
{
public:
    StderrMessageSink();
    ~StderrMessageSink() override;
    StderrMessageSink(const StderrMessageSink&) = delete;
    StderrMessageSink& operator=(const StderrMessageSink&) = delete;

    // A question is answered with its cautious choice and not written: the
    // run's last line says what came of it.
    int show(const platform::Message& message) override;
    void note(const QString& text) override;
    // Writes one line "<program>: <text>" to stderr.
    static void Report(const QString& text);
    // Why the run went wrong as far as it was told while this sink lived: the
    // last line written, else what the last question stated before it asked
    // (its first sentence); empty when neither.
    QString LastReason() const;

private:
    platform::MessageSink* m_previous;
};

// What a command-line print holds from its start to the end of the program, so that no
// window ever opens: every message goes to stderr, a missing file is reported and left out,
// no print window, dialog or progress dialog is installed, and the database layer asks for
// no password (its errors go to stderr).
class HeadlessRun
{
public:
    HeadlessRun();
    ~HeadlessRun();
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

private:
    StderrMessageSink m_sink;
    MissingFileHandler m_previousHandler;
    PrinterDialogs* m_previousPrinterDialogs;
    DatabaseDialogs* m_previousDatabaseDialogs;
    CSignData::ProgressMaker m_previousLabelProgress;
    CImage::ProgressMaker m_previousPictureProgress;
};
