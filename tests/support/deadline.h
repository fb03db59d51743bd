#pragma once

// A call the test makes in its own thread that may never return (a statement
// whose limit is gone, a load that waits on a pipe) cannot be given up by the
// test itself. A Deadline around it ends the process past its limit, saying
// what did not end, so the run fails with a reason instead of at the runner's
// time-out.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class Deadline
{
public:
    Deadline(std::string what, std::chrono::seconds limit)
        : m_what(std::move(what)), m_watch([this, limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (m_done.wait_for(lock, limit, [this] { return m_over; }))
                  return;
              std::fprintf(stderr, "FAILED: %s did not end within %lld s\n", m_what.c_str(),
                           static_cast<long long>(limit.count()));
              std::fflush(stderr);
              std::_Exit(1);
          })
    {
    }
    ~Deadline()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_over = true;
        }
        m_done.notify_one();
        m_watch.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    std::thread m_watch;
};

} // namespace testing_support
