#pragma once
// Calls from worker threads to the GUI thread. Posted calls run in the order
// posted; a call whose owner is gone (its alive token expired) is dropped.
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace platform {

void post_to_gui(std::function<void()> fn);

// Runs `fn` on the GUI thread only if `owner` is still alive by then.
void post_to_gui(std::weak_ptr<void> owner, std::function<void()> fn);

bool on_gui_thread();

// Runs `work` on a worker thread of its own and hands its result to `done`
// on the GUI thread (`done()` for work without one), only if `owner` is
// still alive by then. For reading and parsing that could hold the window
// up; ffmpeg jobs go through the runner. Work for the open document goes
// through app::for_document, which adds the document check.
template <class Work, class Done>
void in_background(std::weak_ptr<void> owner, Work work, Done done) {
    std::thread([owner = std::move(owner), work = std::move(work), done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            post_to_gui(owner, [done = std::move(done)]() mutable { done(); });
        } else {
            auto result = std::make_shared<decltype(work())>(work());
            post_to_gui(owner, [done = std::move(done), result]() mutable { done(std::move(*result)); });
        }
    }).detach();
}

// Runs `work` on a worker thread of its own whose end nobody waits for:
// warming a cache, deleting files the window has let go of.
template <class Work>
void detached(Work work) {
    std::thread(std::move(work)).detach();
}

}  // namespace platform
