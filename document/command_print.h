#pragma once

#include "platform/messages.h"

#include <QString>

#include <optional>

class CSignData;

// Opens a label and prints it without a window, as "/p file" and "/pt file
// printer" and the print station do: one copy on the named printer (the
// default printer when none is given; an empty name is an error), with the label's own settings
// (orientation, paper, bin) and through the printer object like any job, so
// the print log records it. Messages go to stderr. Returns the process's exit
// status: 0 when the label was printed, 1 when it was not.
int PrintLabelFile(const QString& file, const std::optional<QString>& printerName,
                   CSignData& document);

// Writes every message to stderr instead of showing it, and answers with
// the choice that goes on least: OK for a notice, No or Cancel for a question.
class StderrMessageSink : public platform::MessageSink
{
public:
    StderrMessageSink();
    ~StderrMessageSink() override;
    StderrMessageSink(const StderrMessageSink&) = delete;
    StderrMessageSink& operator=(const StderrMessageSink&) = delete;

    int show(const platform::Message& message) override;
    // Writes one line "<program>: <text>" to stderr.
    static void Report(const QString& text);

private:
    platform::MessageSink* m_previous;
};
