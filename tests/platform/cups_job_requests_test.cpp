// Which of the scheduler's refusals of a new job mean its job limit (the job waits for the
// queue) and which refuse the job; a scheduler that never answers a job's request.
#include "platform/cups_job_requests.h"

#include "support/deadline.h"
#include "support/print_to.h"
#include "support/test_support.h"

#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

TEST(JobRequests, OnlyTheSchedulersJobLimitHoldsAJobBack)
{
    const struct
    {
        ipp_status_t status;
        const char* reason;
        bool limit;
    } rows[] = {
        // CUPS at MaxJobs, MaxJobsPerPrinter or MaxJobsPerUser.
        {IPP_STATUS_ERROR_NOT_POSSIBLE, "Too many active jobs.", true},
        {IPP_STATUS_ERROR_NOT_POSSIBLE, "too many jobs for printer", true},
        // Schedulers that have a status for it.
        {IPP_STATUS_ERROR_TOO_MANY_JOBS, "", true},
        {IPP_STATUS_ERROR_BUSY, "Server busy", true},
        // Refusals of the job itself.
        {IPP_STATUS_ERROR_NOT_POSSIBLE, "Quota limit reached.", false},
        {IPP_STATUS_ERROR_NOT_POSSIBLE, "", false},
        {IPP_STATUS_ERROR_FORBIDDEN, "Too many active jobs.", false},
        {IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, "Destination \"q\" is not accepting jobs.", false},
        {IPP_STATUS_ERROR_NOT_FOUND, "The printer or class does not exist.", false},
        {IPP_STATUS_OK, "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << ippErrorString(row.status) << " " << row.reason);
        EXPECT_EQ(platform::JobRequests::atJobLimit(row.status, QString::fromUtf8(row.reason)),
                  row.limit);
    }
}

// A print system that takes connections and never answers: a local socket that listens and is
// never read. A job's request on the run's connection fails at the silence limit, saying so.
TEST(SilentScheduler, AJobsRequestEndsAtTheSilenceLimit)
{
    constexpr int kSilenceSeconds = 2;
    qputenv("TAVELLE_PRINT_SILENCE_SECONDS", QByteArray::number(kSilenceSeconds));
    if (platform::PrintSilenceSeconds() != kSilenceSeconds)
        GTEST_SKIP() << "the silence limit was read before this test set it: run the test in a "
                        "process of its own, as ctest does";
    const QByteArray path =
        QFile::encodeName(testing_support::makeFolder(QStringLiteral("silent")) + "/cups.sock");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path) << path.constData();
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    const auto closeIt = qScopeGuard([listening] { ::close(listening); });
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    ASSERT_EQ(::listen(listening, 4), 0);
    cupsSetServer(path.constData());
    const auto restore = qScopeGuard([] { cupsSetServer(nullptr); });

    platform::JobRequests requests("silent", "Silence", {},
                                   std::make_shared<platform::SchedulerConnection>());
    bool started = true;
    {
        const testing_support::Deadline deadline(
            "a job's request to a print system that never answers (the silence limit of the "
            "run's connection)",
            std::chrono::seconds(10 * kSilenceSeconds));
        requests.reconnect();
        ASSERT_NE(requests.http(), nullptr) << "the socket took no connection";
        started = requests.startJob();
    }
    EXPECT_FALSE(started);
    EXPECT_EQ(requests.error().message,
              QStringLiteral("The print system took no new job: the print system did not "
                             "answer within 2 seconds"))
        << "the request did not end for the silence limit";
}

} // namespace
