#include "platform/cups_scheduler.h"

#include <QCoreApplication>

#include <cerrno>

namespace platform {

namespace {

// A connection idle for longer than this is opened afresh before its next use: the scheduler
// may have closed it meanwhile (it closes idle clients).
constexpr qint64 ConnectionReuseMs = 5000;

constexpr int kDefaultSilenceSeconds = 60;
constexpr int kDefaultQueueWaitSeconds = 600;

int secondsFromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int given = qEnvironmentVariableIntValue(name, &ok);
    return ok && given > 0 ? given : fallback;
}

} // namespace

int PrintSilenceSeconds()
{
    static const int seconds =
        secondsFromEnvironment("TAVELLE_PRINT_SILENCE_SECONDS", kDefaultSilenceSeconds);
    return seconds;
}

int QueueWaitSeconds()
{
    static const int seconds =
        secondsFromEnvironment("TAVELLE_QUEUE_WAIT_SECONDS", kDefaultQueueWaitSeconds);
    return seconds;
}

QString WaitText(int seconds)
{
    if (seconds % 60 == 0)
        return seconds == 60
                   ? QCoreApplication::translate("platform::CupsPrintBackend", "a minute")
                   : QCoreApplication::translate("platform::CupsPrintBackend", "%1 minutes")
                         .arg(seconds / 60);
    return QCoreApplication::translate("platform::CupsPrintBackend", "%1 seconds").arg(seconds);
}

bool schedulerAnswers(http_t* http, QString* serverDefault)
{
    serverDefault->clear();
    if (!http)
        return false;
    httpSetTimeout(http, SchedulerTimeout, nullptr, nullptr);
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    // Only the name: the whole description of the default queue is some 9 KB, which the
    // library reads a field at a time (two system calls each) when it comes after the header.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    ipp_t* response = cupsDoRequest(http, request, "/");
    const bool answered = response != nullptr;
    if (ipp_attribute_t* name = ippFindAttribute(response, "printer-name", IPP_TAG_NAME))
        *serverDefault = QString::fromUtf8(ippGetString(name, 0, nullptr));
    ippDelete(response);
    return answered;
}

QByteArray printerUri(const QByteArray& queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.constData());
    return QByteArray(uri);
}

QString lastCupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

http_t* SchedulerConnection::get()
{
    if (m_http && (!m_used.isValid() || m_used.elapsed() > ConnectionReuseMs))
        drop();
    if (!m_http) {
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              int(SchedulerTimeout * 1000), nullptr);
        m_silent = false;
        setJobTimeout();
    }
    m_used.start();
    return m_http;
}

int SchedulerConnection::onSilence(http_t*, void* self)
{
    // Called when the scheduler has said nothing for the whole limit: the request fails.
    static_cast<SchedulerConnection*>(self)->m_silent = true;
    return 0;
}

void SchedulerConnection::setJobTimeout()
{
    if (m_http)
        httpSetTimeout(m_http, PrintSilenceSeconds(), onSilence, this);
}

QString SchedulerConnection::failureReason() const
{
    if (m_silent)
        return QCoreApplication::translate("platform::CupsPrintBackend",
                                           "the print system did not answer within %1")
            .arg(WaitText(PrintSilenceSeconds()));
    return lastCupsError();
}

bool SchedulerConnection::connectionLost(http_t* http) const
{
    if (m_silent)
        return false;
    if (!http)
        return true;
    // The library says "service unavailable" when it cannot connect again; a connection reset
    // or closed under a request fails it with the system's error.
    if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return true;
    switch (httpError(http)) {
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ENOTCONN:
    case ENOENT:
        return true;
    default:
        return false;
    }
}

void SchedulerConnection::drop()
{
    if (m_http)
        httpClose(m_http);
    m_http = nullptr;
}

} // namespace platform
