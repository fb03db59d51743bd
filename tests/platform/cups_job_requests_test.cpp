// Which of the scheduler's refusals of a new job mean its job limit (the job waits for the
// queue) and which refuse the job.
#include "platform/cups_job_requests.h"

#include <gtest/gtest.h>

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

} // namespace
