// Independent tasks 0 .. count - 1 on a few threads. Each task writes only
// its own part of the results, so they do not depend on the thread count.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace regionfuse::segmentation {

// 0 or less: every core.
inline int workerCount(int threads)
{
    if (threads > 0) return threads;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? int(cores) : 1;
}

// Runs task(i) for every i; the first exception a task throws is rethrown
// here once all workers have stopped.
template <class Task>
void parallelFor(size_t count, int threads, const Task& task)
{
    const size_t workers = std::min(count, size_t(workerCount(threads)));
    if (workers <= 1) {
        for (size_t i = 0; i < count; ++i) task(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        for (size_t i = next++; i < count; i = next++) {
            try {
                task(i);
            } catch (...) {
                std::lock_guard<std::mutex> hold(failureLock);
                if (!failure) failure = std::current_exception();
                next = count;
            }
        }
    };
    std::vector<std::thread> pool;
    for (size_t k = 1; k < workers; ++k) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace regionfuse::segmentation
