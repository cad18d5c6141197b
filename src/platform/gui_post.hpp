#pragma once
// Calls from worker threads to the GUI thread. Posted calls run in the order
// posted; a call whose owner is gone (its alive token expired) is dropped.
#include <functional>
#include <memory>

namespace platform {

void post_to_gui(std::function<void()> fn);

// Runs `fn` on the GUI thread only if `owner` is still alive by then.
void post_to_gui(std::weak_ptr<void> owner, std::function<void()> fn);

bool on_gui_thread();

}  // namespace platform
