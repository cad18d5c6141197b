// The job chain: steps in order, a failure anywhere reported once and every
// temporary file gone, the working copy replaced only at the end.
#include <wx/msgdlg.h>

#include "editing/edit_support.hpp"
#include "editing/job_chain.hpp"
#include "media/job_runner.hpp"
#include "support/dialogs.hpp"
#include "support/gate.hpp"

using namespace edit_support;

namespace {

// Each test starts with a 20 second WAV open in the frame, hands a chain to _pokreni_lanac and
// pumps events until the chain's `done` or `failed` callback sets a local flag. The callbacks hold
// those flags by reference, so a test must not return normally while its chain could still call
// them.
class JobChainTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("chain");
        // 20 seconds is the shortest file make_tones allows, and its length differs from every
        // result built here, so an installed result shows in the probed duration.
        testing_support::load_and_wait(frame, make_tones(dir, "t.wav", false, 20).string());
        ASSERT_FALSE(frame->filepath.empty());
    }
    void TearDown() override {
        // A test that stopped at a failed assertion may leave a check waiting in the gate on
        // another thread. It is released before the base class takes the frame down.
        gate.release();
        FrameTest::TearDown();
    }
    // `ext` includes the dot; ffmpeg picks the output format by it.
    std::string fresh(const std::string& ext) { return platform::fresh_temp_path(ext).string(); }
    // Arguments without the program name. `-ss` stands after the input, so it drops the first
    // `from` seconds of the generated tone: the output lasts `len - from` seconds, which is `len`
    // for the calls here, as they pass 0.
    editing::Args sine(double from, double len, const std::string& out) {
        return {"-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=" + std::to_string(len), "-ss",
                std::to_string(from), out};
    }
    fs::path dir;
    Gate gate;
};

}  // namespace

TEST_F(JobChainTest, SplicesThePiecesThatAreThereAndInstallsTheResult) {
    // `missing` gets a name but no job writes it.
    const std::string a = fresh(".wav"), b = fresh(".wav"), missing = fresh(".wav"), list = fresh(".txt"),
                      r = fresh(".wav");
    std::vector<editing::SplicePiece> pieces{
        {a, sine(0, 2, a), 2.0, false},
        {missing, {}, std::nullopt, true},  // an optional piece nobody wrote
        {b, sine(0, 3, b), 3.0, false},
    };
    auto chain = editing::splice_chain(pieces, list, {"-c", "copy"}, r);
    bool done = false;
    chain.done = [&](const std::string&) { done = true; };
    frame->_pokreni_lanac(std::move(chain));
    // The busy flag is up as soon as the call returns, before any event is pumped.
    EXPECT_TRUE(frame->_obrada_u_toku);
    ASSERT_TRUE(pump_until([&] { return done; }));
    EXPECT_FALSE(frame->_obrada_u_toku);
    // 2 s + 3 s = 5 s: the absent piece adds nothing and does not stop the splice. A failed probe
    // counts as 0 and fails the check.
    EXPECT_NEAR(probe_duration(frame->filepath).value_or(0), 5.0, 0.05);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

// In both cases the second of three steps fails, after the first has had its turn at writing `a`.
// So there is a file to clean up and a later step that must not leave its output behind.
TEST_F(JobChainTest, FailuresLeaveTheWorkingCopyAndNoFiles) {
    const std::string before = bytes_of(frame->filepath);
    struct Case {
        const char* what;
        bool job_fails;  // else a step refuses to build its arguments
    };
    for (const Case& c : {Case{"failing job", true}, Case{"refusing step", false}}) {
        SCOPED_TRACE(c.what);
        const std::string a = fresh(".wav"), b = fresh(".wav"), r = fresh(".wav");
        editing::Chain chain;
        chain.steps.push_back({sine(0, 1, a), {}, 1.0});
        if (c.job_fails) {
            // ffmpeg exits with an error on a filter name it does not know.
            chain.steps.push_back({{"-y", "-i", a, "-af", "nosuchfilter", b}, {}, std::nullopt});
        } else {
            // A step with a function in place of arguments builds them when its turn comes.
            // Returning false stops the chain before a job starts, and `why` becomes the text of
            // the status line.
            chain.steps.push_back({{}, [](const std::string&, editing::Args&, std::string& why) {
                                        why = "no room";
                                        return false;
                                    }, std::nullopt});
        }
        // Would write the result if the chain went on after the failure; the stray file check at
        // the end would then find it.
        chain.steps.push_back({sine(0, 1, r), {}, std::nullopt});
        chain.temp_files = {a, b};
        chain.result = r;
        bool done = false, failed = false;
        chain.done = [&](const std::string&) { done = true; };
        chain.failed = [&] { failed = true; };
        // A failed job opens a message dialog, while a refusing step only writes the status line.
        // wxTEST_DIALOG fails when its dialog does not come, so the two cases need separate
        // branches.
        if (c.job_fails) {
            wxTEST_DIALOG(frame->_pokreni_lanac(std::move(chain));
                          ASSERT_TRUE(pump_until([&] { return failed; })), wxExpectModal<wxMessageDialog>(wxID_OK));
            EXPECT_EQ(status_of(*frame), "Greška pri obradi.");
        } else {
            frame->_pokreni_lanac(std::move(chain));
            ASSERT_TRUE(pump_until([&] { return failed; }));
            EXPECT_EQ(status_of(*frame), "Greška: no room");
        }
        EXPECT_FALSE(done);
        EXPECT_FALSE(frame->_obrada_u_toku);
        EXPECT_TRUE(bytes_of(frame->filepath) == before);
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }
}

// Starts a chain, replaces the document under it, then lets the job end and checks that its result
// reaches neither the new file nor the `done` callback.
TEST_F(JobChainTest, AResultForAnEarlierDocumentIsDropped) {
    const std::string r = fresh(".wav");
    editing::Chain chain;
    chain.steps.push_back({sine(0, 2, r), {}, std::nullopt});
    chain.result = r;
    bool done = false;
    chain.done = [&](const std::string&) { done = true; };
    frame->_pokreni_lanac(std::move(chain));
    // Another document comes while the job runs (exit, or a test, can do
    // this): the close ends the old one at once, the open takes a moment.
    frame->_obrada_u_toku = false;
    wxCommandEvent ev;
    frame->on_close_file(ev);
    testing_support::load_and_wait(frame, make_tones(dir, "other.wav", false, 20).string());
    // Read after the new document has loaded, so a late install of the old result would show as a
    // difference.
    const std::string other = bytes_of(frame->filepath);
    ASSERT_TRUE(pump_until([&] { return running_ffmpeg_jobs() == 0; }));
    // The job's process has ended, but its completion may still be queued as an event. Without
    // this pumping the checks below could pass before a wrong install had its chance.
    pump_for(200);
    EXPECT_FALSE(done);
    EXPECT_TRUE(bytes_of(frame->filepath) == other);
    EXPECT_FALSE(fs::exists(r));
}

// Holds the chain between the finished job and the installation, and switches documents in that
// gap. The gate makes the order certain, where the test before this one leaves it to timing.
TEST_F(JobChainTest, ADocumentSwitchedDuringTheCheckKeepsTheNewOneAndLeavesNoFile) {
    const std::string r = fresh(".wav");
    // Kept aside because frame->filepath changes with the document.
    const std::string old_work = frame->filepath;
    editing::Chain chain;
    chain.steps.push_back({sine(0, 2, r), {}, std::nullopt});
    chain.result = r;
    // Runs after the steps and off the main thread, which goes on pumping events below. An empty
    // optional means the check found nothing wrong with the result.
    chain.check = [this]() -> std::optional<std::string> {
        gate.wait();
        return std::nullopt;
    };
    bool done = false, failed = false;
    chain.done = [&](const std::string&) { done = true; };
    chain.failed = [&] { failed = true; };
    frame->_pokreni_lanac(std::move(chain));
    // From here the check has begun and cannot end before the gate is released.
    ASSERT_TRUE(pump_until([&] { return gate.was_reached(); }));
    // The old document's working copy is deleted in the background before
    // the held result reaches its place.
    frame->_obrada_u_toku = false;
    wxCommandEvent ev;
    frame->on_close_file(ev);
    // Waits for the deletion, so that the old path is certainly empty when the held result moves
    // on.
    ASSERT_TRUE(pump_until([&] { return !fs::exists(old_work); }, std::chrono::seconds(10)));
    testing_support::load_and_wait(frame, make_tones(dir, "other.wav", false, 20).string());
    const std::string other = bytes_of(frame->filepath);
    gate.release();
    // Renamed where the old working copy was, then removed from there.
    ASSERT_TRUE(pump_until([&] { return !fs::exists(r) && !fs::exists(old_work); }, std::chrono::seconds(20)));
    pump_for(200);
    EXPECT_FALSE(done);
    // A dropped result is no failure either: neither callback runs.
    EXPECT_FALSE(failed);
    EXPECT_FALSE(frame->_obrada_u_toku);
    EXPECT_TRUE(bytes_of(frame->filepath) == other);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(JobChainTest, ASideJobRunsBesideTheNextStepsAndTheJoinWaitsForIt) {
    // The second pass works on the file the first one installed, so `before` is read inside the
    // loop.
    for (bool side_fails : {false, true}) {
        SCOPED_TRACE(side_fails ? "the side job fails" : "both succeed");
        const std::string before = bytes_of(frame->filepath);
        const std::string slow = fresh(".wav"), quick = fresh(".wav"), list = fresh(".txt"), r = fresh(".wav");
        editing::Chain chain;
        // The side job takes longer than the step after it: the join must wait.
        editing::Args side = {"-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-af",
                              side_fails ? "nosuchfilter" : "arealtime=speed=4", slow};
        editing::ChainStep s{side, {}, {}};
        // The chain starts this step and goes on to the next one without waiting for it.
        s.side_job = true;
        chain.steps.push_back(s);
        chain.steps.push_back({sine(0, 1, quick), {}, 1.0});
        // The list is written when the join's turn comes. `-safe 0` lets ffmpeg's concat reader
        // accept the absolute paths in it.
        editing::ChainStep join{{}, [&, slow, quick, list, r](const std::string&, editing::Args& args, std::string& why) {
                                    if (!write_concat_list(list, {slow, quick}, &why)) return false;
                                    args = {"-y", "-f", "concat", "-safe", "0", "-i", list, "-c", "copy", r};
                                    return true;
                                }, std::nullopt};
        // Without this flag the join could read `slow` while it is still being written.
        join.after_side_jobs = true;
        chain.steps.push_back(join);
        chain.temp_files = {slow, quick, list};
        chain.result = r;
        bool done = false, failed = false;
        chain.done = [&](const std::string&) { done = true; };
        chain.failed = [&] { failed = true; };
        if (side_fails) {
            wxTEST_DIALOG(frame->_pokreni_lanac(std::move(chain));
                          ASSERT_TRUE(pump_until([&] { return failed; })), wxExpectModal<wxMessageDialog>(wxID_OK));
            EXPECT_FALSE(done);
            EXPECT_TRUE(bytes_of(frame->filepath) == before);
        } else {
            frame->_pokreni_lanac(std::move(chain));
            ASSERT_TRUE(pump_until([&] { return done; }));
            // 3 s from the side job + 1 s from the quick step = 4 s; a join that did not wait
            // would come out shorter or fail.
            EXPECT_NEAR(probe_duration(frame->filepath).value_or(0), 4.0, 0.05) << "both pieces joined";
        }
        EXPECT_FALSE(frame->_obrada_u_toku);
        ASSERT_TRUE(pump_until([&] { return running_ffmpeg_jobs() == 0; }));
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }
}

TEST_F(JobChainTest, AtMostThreeSideJobsRunAtOnceAndAFailureWaitsForTheOthers) {
    for (bool first_fails : {false, true}) {
        SCOPED_TRACE(first_fails ? "the first side job fails" : "all succeed");
        // The pause analysis that an opened or changed file starts is no job of this chain.
        ASSERT_TRUE(pump_until([&] { return frame->_pauze_poznate && running_ffmpeg_jobs() == 0; }));
        const std::string before = bytes_of(frame->filepath);
        editing::Chain chain;
        std::vector<std::string> pieces;
        // The steps come out as side, side, quick, side, side, side, join. With five side jobs, a
        // chain that ignored the limit would go above three.
        for (int i = 0; i < 5; ++i) {
            pieces.push_back(fresh(".wav"));
            // Each takes about a second; the first one fails at once when asked to.
            editing::Args a = {"-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-af",
                               i == 0 && first_fails ? "nosuchfilter" : "arealtime=speed=2", pieces.back()};
            editing::ChainStep s{a, {}, {}};
            s.side_job = true;
            chain.steps.push_back(s);
            if (i == 1) {
                // A quick step of the chain's own between them: after it the
                // chain goes on while a side job still runs.
                pieces.push_back(fresh(".wav"));
                chain.steps.push_back({sine(0, 1, pieces.back()), {}, 1.0});
            }
        }
        const std::string list = fresh(".txt"), r = fresh(".wav");
        // Takes the list of pieces by copy, in playing order, the quick one third.
        editing::ChainStep join{{}, [&, pieces, list, r](const std::string&, editing::Args& args, std::string& why) {
                                    std::vector<fs::path> paths(pieces.begin(), pieces.end());
                                    if (!write_concat_list(list, paths, &why)) return false;
                                    args = {"-y", "-f", "concat", "-safe", "0", "-i", list, "-c", "copy", r};
                                    return true;
                                }, std::nullopt};
        join.after_side_jobs = true;
        chain.steps.push_back(join);
        chain.temp_files = pieces;
        chain.temp_files.push_back(list);
        chain.result = r;
        bool done = false, failed = false;
        // 99 is a count the chain cannot reach, so a `failed` callback that never ran cannot pass
        // for zero running jobs.
        size_t most = 0, running_at_failure = 99;
        chain.done = [&](const std::string&) { done = true; };
        chain.failed = [&] {
            failed = true;
            running_at_failure = running_ffmpeg_jobs();
        };
        // Called again and again while events are pumped, so it samples the running jobs as well
        // as telling when to stop. A peak between two samples goes unseen.
        auto watch = [&] {
            most = std::max(most, running_ffmpeg_jobs());
            return done || failed;
        };
        if (first_fails) {
            wxTEST_DIALOG(frame->_pokreni_lanac(std::move(chain)); ASSERT_TRUE(pump_until(watch)),
                          wxExpectModal<wxMessageDialog>(wxID_OK));
            EXPECT_FALSE(done);
            // The one beside it ran to its end first; the ones after the
            // failure never started.
            EXPECT_EQ(running_at_failure, 0u);
            EXPECT_TRUE(bytes_of(frame->filepath) == before);
        } else {
            frame->_pokreni_lanac(std::move(chain));
            ASSERT_TRUE(pump_until(watch));
            // Five side jobs of 2 s and the quick one of 1 s: 5 × 2 + 1 = 11 s.
            EXPECT_NEAR(probe_duration(frame->filepath).value_or(0), 11.0, 0.05) << "all six joined";
        }
        EXPECT_LE(most, 3u);
        // The upper bound alone would also hold for jobs run one after another; two seen at once
        // shows that they overlap.
        EXPECT_GE(most, 2u);
        EXPECT_FALSE(frame->_obrada_u_toku);
        ASSERT_TRUE(pump_until([&] { return running_ffmpeg_jobs() == 0; }));
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }
}
