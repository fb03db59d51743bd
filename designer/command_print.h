#pragma once

#include "platform/messages.h"

#include <QString>

class CCommandLine;
class CSignData;

// Printing from the command line, without a window: "/p file" prints one
// copy of the label on the default printer, "/pt file printer" on the named
// one, each with the label's own settings (orientation, paper, bin) and
// through the printer object like any job, so the print log records it.
// Messages go to stderr. Returns the process's exit status: 0 when the
// label was printed, 1 when it was not.
int PrintFromCommandLine(const CCommandLine& commandLine, CSignData& document);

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
