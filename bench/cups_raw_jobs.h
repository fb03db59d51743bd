#pragma once

// The scheduler's own floor for a run of jobs: each job a bare Create-Job and
// Send-Document on one connection, as the printing benchmarks compare with.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfoList>
#include <QString>
#include <QThread>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <unistd.h>

// Whether the test scheduler is there (scripts/cups-test-server); the benchmark is skipped
// without it.
inline bool haveScheduler(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") ||
        qEnvironmentVariableIsEmpty("TAVELLE_CUPS_PRINTER")) {
        state.SkipWithError("no test scheduler (scripts/cups-test-server start)");
        return false;
    }
    return true;
}

// The test scheduler's queue (scripts/cups-test-server).
inline QString testQueue()
{
    return qEnvironmentVariable("TAVELLE_CUPS_PRINTER", QStringLiteral("tavelle-capture"));
}

// The documents the test queue's capturing backend kept, one a job, the newest first.
inline QFileInfoList capturedJobs()
{
    const QDir capture(qEnvironmentVariable("TAVELLE_CUPS_CAPTURE"));
    return capture.entryInfoList({QStringLiteral("job-*.pdf")}, QDir::Files, QDir::Time);
}

// Waits (up to two minutes) until the scheduler has no job left to process, so that a timed
// run does not share it with the jobs an earlier run left queued; false when it stays busy.
// Then drops the finished jobs the test queue keeps (its history): every job costs the scheduler
// more as that history grows (1,000 jobs took 6.1 s with 12,800 kept and 2.8 s with none), so
// two runs compared must meet it equally empty, or the later one pays for the earlier one's jobs.
inline bool waitUntilIdle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 120000) {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(std::max(n, 0), jobs);
        if (n == 0) {
            const QByteArray queue = testQueue().toUtf8();
            return cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), CUPS_JOBID_ALL, 1) <=
                   IPP_STATUS_OK_CONFLICTING;
        }
        QThread::msleep(200);
    }
    return false;
}

// Seconds for `jobs` jobs of the PDF, each a Create-Job and a Send-Document
// on one connection, nothing else; negative on failure.
inline double rawJobs(const QString& pdf, int jobs, const QString& queueName)
{
    if (!waitUntilIdle())
        return -1;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                30000, nullptr);
    if (!http)
        return -1;
    const QByteArray queue = queueName.toUtf8();
    const QByteArray uri = "ipp://localhost/printers/" + queue;
    const QByteArray resource = "/printers/" + queue;
    const int fd = ::open(QFile::encodeName(pdf).constData(), O_RDONLY);
    bool ok = fd >= 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; ok && i < jobs; ++i) {
        ipp_t* create = ippNewRequest(IPP_OP_CREATE_JOB);
        ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     uri.constData());
        ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ipp_t* created = cupsDoRequest(http, create, resource.constData());
        ipp_attribute_t* id =
            created ? ippFindAttribute(created, "job-id", IPP_TAG_INTEGER) : nullptr;
        const int job = id ? ippGetInteger(id, 0) : 0;
        ippDelete(created);
        ipp_t* send = ippNewRequest(IPP_OP_SEND_DOCUMENT);
        ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        ippAddInteger(send, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
        ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     CUPS_FORMAT_PDF);
        ippAddBoolean(send, IPP_TAG_OPERATION, "last-document", 1);
        ok = job > 0 && ::lseek(fd, 0, SEEK_SET) == 0;
        ipp_t* sent = ok ? cupsDoIORequest(http, send, resource.constData(), fd, -1) : nullptr;
        if (!ok)
            ippDelete(send);
        ok = sent && ippGetStatusCode(sent) <= IPP_STATUS_OK_CONFLICTING;
        ippDelete(sent);
    }
    const double s = timer.nsecsElapsed() / 1e9;
    if (fd >= 0)
        ::close(fd);
    httpClose(http);
    return ok ? s : -1;
}
