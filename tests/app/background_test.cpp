// Work for the open document beside the window: the work runs off the
// window's thread, its answer on it, only for the same document, and the
// one-edit flag is free again however the work ends.
#include <wx/app.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/background.hpp"
#include "app/main_frame.hpp"
#include "platform/gui_post.hpp"
#include "support/gate.hpp"
#include "support/harness.hpp"

using namespace testing_support;

namespace {

// Starts work through app::for_document on the fixture's frame and checks where the work and its
// answer run, when the answer is dropped and when the flag _obrada_u_toku falls. The lambdas leave
// what they saw in a shared Seen. Where the order matters, a Gate holds the worker: the test pumps
// events until the gate is reached, checks or changes the frame, releases the gate and pumps again
// until the outcome shows.
class Background : public FrameTest {};

// What one run saw, written by the worker and by the window's side.
struct Seen {
    // Starts as true, so that a worker that never stored its own result fails the check. Atomic
    // because the worker writes it while the window's thread may read.
    std::atomic<bool> work_on_gui{true};
    std::atomic<bool> worked{false};
    // Plain fields are enough here: they are written in callbacks meant for the window's thread,
    // which is also the thread that reads them.
    bool done_ran = false;
    bool done_on_gui = false;
    bool busy_during_work = false;
    int value = 0;
    bool stale_ran = false;
    int stale_value = 0;
};

TEST_F(Background, AnswerForTheSameDocumentRunsOnTheWindowThread) {
    struct Case {
        app::OneEdit guard;
        bool busy_while_running;
    };
    for (const Case& c : {Case{app::OneEdit::hold, true}, Case{app::OneEdit::leave, false}}) {
        SCOPED_TRACE(c.busy_while_running ? "hold" : "leave");
        frame->_obrada_u_toku = false;
        // Shared ownership, copied into the lambdas: a failed ASSERT leaves the test at once, and
        // the worker may still be using both objects.
        auto seen = std::make_shared<Seen>();
        auto gate = std::make_shared<Gate>();
        app::for_document(
            *frame, c.guard,
            [seen, gate] {
                seen->work_on_gui = platform::on_gui_thread();
                gate->wait();
                seen->worked = true;
                return 42;
            },
            [seen, f = frame](int v) {
                seen->done_ran = true;
                seen->done_on_gui = platform::on_gui_thread();
                seen->busy_during_work = f->_obrada_u_toku;
                seen->value = v;
            });
        // Only once the worker stands at the gate do the checks below describe the state during
        // the work.
        ASSERT_TRUE(pump_until([&] { return gate->was_reached(); }));
        // The window keeps answering while the work waits.
        pump_for(50);
        EXPECT_EQ(frame->_obrada_u_toku, c.busy_while_running);
        EXPECT_FALSE(seen->done_ran);
        gate->release();
        ASSERT_TRUE(pump_until([&] { return seen->done_ran; }));
        EXPECT_FALSE(seen->work_on_gui.load());
        EXPECT_TRUE(seen->done_on_gui);
        EXPECT_EQ(seen->value, 42);
        // The flag is free by the time the answer runs, so that it may start the edit.
        EXPECT_FALSE(seen->busy_during_work);
        EXPECT_FALSE(frame->_obrada_u_toku);
    }
}

TEST_F(Background, WorkWithoutResultCallsDoneWithoutOne) {
    auto seen = std::make_shared<Seen>();
    app::for_document(
        *frame, app::OneEdit::hold, [seen] { seen->worked = true; }, [seen] { seen->done_ran = true; });
    ASSERT_TRUE(pump_until([&] { return seen->done_ran; }));
    EXPECT_TRUE(seen->worked.load());
    EXPECT_FALSE(frame->_obrada_u_toku);
}

TEST_F(Background, AnswerForAnOlderDocumentIsDroppedAndTheFlagFreed) {
    for (bool with_stale : {false, true}) {
        SCOPED_TRACE(with_stale ? "with clean-up" : "dropped");
        auto seen = std::make_shared<Seen>();
        auto gate = std::make_shared<Gate>();
        auto work = [seen, gate] {
            gate->wait();
            seen->worked = true;
            return 7;
        };
        auto done = [seen](int) { seen->done_ran = true; };
        if (with_stale)
            app::for_document(*frame, app::OneEdit::hold, work, done, [seen](int v) {
                seen->stale_ran = true;
                seen->stale_value = v;
            });
        else
            app::for_document(*frame, app::OneEdit::hold, work, done);
        ASSERT_TRUE(pump_until([&] { return gate->was_reached(); }));
        // Another document is opened meanwhile.
        ++frame->_generacija;
        gate->release();
        // No answer signals the end here, so the falling flag does; the extra pumping after it
        // gives a wrongly delivered answer time to show.
        ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }));
        pump_for(50);
        EXPECT_TRUE(seen->worked.load());
        EXPECT_FALSE(seen->done_ran);
        EXPECT_EQ(seen->stale_ran, with_stale);
        if (with_stale) {
            EXPECT_EQ(seen->stale_value, 7);
        }
    }
}

TEST_F(Background, WorkThatThrowsFreesTheFlagAndAnswersNothing) {
    auto seen = std::make_shared<Seen>();
    app::for_document(
        *frame, app::OneEdit::hold,
        []() -> int { throw std::runtime_error("probe failed"); }, [seen](int) { seen->done_ran = true; });
    // Checked before any event is pumped: the call itself has to raise the flag.
    EXPECT_TRUE(frame->_obrada_u_toku);
    ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }));
    pump_for(50);
    EXPECT_FALSE(seen->done_ran);
}

TEST_F(Background, WindowGoneBeforeTheAnswerDropsIt) {
    auto seen = std::make_shared<Seen>();
    auto gate = std::make_shared<Gate>();
    app::for_document(
        *frame, app::OneEdit::hold,
        [seen, gate] {
            gate->wait();
            seen->worked = true;
            return 1;
        },
        [seen](int) { seen->done_ran = true; });
    ASSERT_TRUE(pump_until([&] { return gate->was_reached(); }));
    EXPECT_TRUE(frame->_obrada_u_toku);
    frame->_zatvaranje = true;
    // Destroy() on a top-level window only queues the deletion; the pumping below lets it happen
    // before the gate opens. The pointer is cleared so that nothing uses it afterwards.
    frame->Destroy();
    frame = nullptr;
    pump_for(50);
    gate->release();
    // The worker sets this itself, so it can be awaited with no window left to answer.
    ASSERT_TRUE(pump_until([&] { return seen->worked.load(); }));
    // The answer would touch the destroyed window: it never runs.
    pump_for(100);
    EXPECT_FALSE(seen->done_ran);
}

}  // namespace
