#pragma once
// Holds a worker thread at a point of the test's choosing until released, so
// that a test can act while the work "runs".
#include <condition_variable>
#include <mutex>

namespace testing_support {

struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool reached = false;
    bool open = false;
    // On the worker: says it has arrived, then waits for the release.
    int wait() {
        std::unique_lock lock(m);
        reached = true;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
        return 0;
    }
    void release() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    bool was_reached() {
        std::lock_guard lock(m);
        return reached;
    }
};

}  // namespace testing_support
