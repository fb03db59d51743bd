#pragma once

#include "model/file_search.h"
#include "platform/messages.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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

// A command-line print ends by its deadline: a print system that takes calls and never
// finishes them must not keep the program running for ever. At the deadline the program
// writes why to stderr and ends at once with status 1.
class PrintDeadline
{
public:
    static constexpr std::chrono::seconds Limit{300};

    explicit PrintDeadline(const QString& file, std::chrono::seconds limit = Limit);
    ~PrintDeadline();
    PrintDeadline(const PrintDeadline&) = delete;
    PrintDeadline& operator=(const PrintDeadline&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// What a command-line print holds from its start to the end of the program, so that no
// window ever opens: every message goes to stderr, a missing file is reported and left out.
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
};
