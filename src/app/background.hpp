#pragma once
// Work for the open document that runs beside the window: a probe, a check,
// a rename of a big file. The work runs on a worker thread of its own; its
// answer comes back on the window's thread only while the window lives and
// the same document is open. An answer for an older document is dropped (or
// handed to `stale`, which cleans up after it).
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "app/main_frame.hpp"
#include "platform/gui_post.hpp"

namespace app {

// Whether the work holds the one-edit-at-a-time flag until its answer is
// back: an edit that plans with what the work finds holds it, so that no
// other edit changes the working copy meanwhile.
enum class OneEdit { hold, leave };

namespace detail {
template <class Work>
using WorkResult = std::invoke_result_t<Work&>;

// What the worker hands back: the result, or nothing when the work threw.
template <class R>
struct Outcome {
    std::shared_ptr<R> value;
};
template <>
struct Outcome<void> {
    bool ok = false;
};
}  // namespace detail

// Runs `work()` off the window's thread, then `done(result)` (or `done()`
// for work without a result) on it for the same document. With
// OneEdit::hold the busy flag is set now and cleared when the answer comes
// back, whether `done` runs, the document changed or the work threw; a
// window destroyed meanwhile takes its flag with it. `stale(result)` runs
// instead of `done` when another document is open by then.
template <class Work, class Done, class Stale = std::nullptr_t>
void for_document(MainFrame& w, OneEdit guard, Work work, Done done, Stale stale = nullptr) {
    using R = detail::WorkResult<Work>;
    const unsigned long gen = w._generacija;
    const bool hold = guard == OneEdit::hold;
    if (hold) w._obrada_u_toku = true;
    MainFrame* frame = &w;
    auto back = [frame, gen, hold, done = std::move(done),
                 stale = std::move(stale)](detail::Outcome<R> outcome) mutable {
        if (hold) frame->_obrada_u_toku = false;
        bool ok;
        if constexpr (std::is_void_v<R>)
            ok = outcome.ok;
        else
            ok = outcome.value != nullptr;
        // Work that threw has nothing to report: the flag is free again.
        if (!ok) return;
        if (gen != frame->_generacija) {
            if constexpr (!std::is_same_v<Stale, std::nullptr_t>) {
                if constexpr (std::is_void_v<R>)
                    stale();
                else
                    stale(std::move(*outcome.value));
            }
            return;
        }
        if constexpr (std::is_void_v<R>)
            done();
        else
            done(std::move(*outcome.value));
    };
    platform::in_background(w.alive_token(), [work = std::move(work)]() mutable {
        detail::Outcome<R> outcome;
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                outcome.ok = true;
            } else {
                outcome.value = std::make_shared<R>(work());
            }
        } catch (...) {
        }
        return outcome;
    }, std::move(back));
}

}  // namespace app
