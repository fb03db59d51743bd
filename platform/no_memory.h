#pragma once

#include <memory>
#include <new>
#include <utility>

namespace platform {

// Shows the programs' "insufficient memory" message (63000).
void ReportNoMemory();

// Runs work; when memory runs out it says so and returns false, leaving the
// caller to undo what it had begun.
template <class Work> bool tryRun(Work&& work)
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const std::bad_alloc&) {
        ReportNoMemory();
        return false;
    }
}

// std::make_unique that reports running out of memory and returns nullptr.
template <class T, class... Args> std::unique_ptr<T> tryMake(Args&&... args)
{
    std::unique_ptr<T> made;
    tryRun([&] { made = std::make_unique<T>(std::forward<Args>(args)...); });
    return made;
}

} // namespace platform
