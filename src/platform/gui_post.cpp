/*
 * Queues closures on the wxWidgets event loop, with the owner overload wrapping the plain one.
 */
#include "platform/gui_post.hpp"

#include <wx/app.h>
#include <wx/thread.h>

namespace platform {

void post_to_gui(std::function<void()> fn) {
    // With no application object, fn is dropped and the caller isn't told.
    if (wxTheApp) wxTheApp->CallAfter(std::move(fn));
}

void post_to_gui(std::weak_ptr<void> owner, std::function<void()> fn) {
    post_to_gui([owner = std::move(owner), fn = std::move(fn)] {
        if (!owner.expired()) fn();
    });
}

bool on_gui_thread() { return wxThread::IsMain(); }

}  // namespace platform
