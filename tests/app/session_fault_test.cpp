// The real editor, ended from outside (SIGKILL, SIGTERM, SIGINT) and started
// again: the unsaved work comes back as it was. Keys are real X key events
// (xdotool); what the editor holds is read from the record in its folder.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/session_record.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"
#include "support/harness.hpp"

using namespace testing_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Two files get the same result when their bytes match, wherever they lie: sha256sum prints 64 hex
// digits and then the file name, and the cut at 64 drops the name.
std::string file_digest(const fs::path& p) {
    std::string out;
    run_program({"sha256sum", p.string()}, &out);
    return out.substr(0, 64);
}

// Polls `done` every 50 ms. The extra call after the deadline catches a condition that came true
// during the last sleep, and gives a zero limit one check. The limit is not exact: a slow `done`,
// such as one that runs xdotool, can overrun it.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

// One user's machine: a home with its state folder, and the editor installed
// in a folder of its own (its settings live beside it).
class SessionFault : public ::testing::Test {
protected:
    // Leaves everything ready for start(): the program copied beside its language files and
    // settings. Nothing runs yet, so a test can still prepare its media first.
    void SetUp() override {
        home = scratch_dir("fault-home");
        prog = scratch_dir("fault-prog");
        fs::copy_file(fs::path(KELVORA_BINARY_DIR) / "kelvora", prog / "kelvora");
        fs::copy(fs::path(KELVORA_SOURCE_DIR) / "lang", prog / "lang", fs::copy_options::recursive);
        // Must agree with XDG_STATE_HOME in start(): folder_of() looks here for what the started
        // editor writes below `state`. If one of the two paths changes alone, no record is ever
        // found.
        sessions = home / "state" / "kelvora" / "sessions";
        // English, whatever the machine's locale: the keys below answer its
        // texts.
        std::ofstream(prog / "settings.ini") << "[opste]\njezik=en\n";
    }

    // Each editor started in one test gets the same home and state folder. That is how a later
    // start finds what a killed one left behind, and how two editors can meet in the third test.
    // The dummy SDL driver needs no sound card.
    std::shared_ptr<platform::ChildProcess> start(const std::vector<std::string>& args = {}) {
        platform::SpawnOptions o;
        o.env = {{"HOME", home.string()},
                 {"XDG_STATE_HOME", (home / "state").string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"SDL_AUDIODRIVER", "dummy"}};
        std::vector<std::string> argv{(prog / "kelvora").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto p = platform::ChildProcess::spawn(argv, o);
        EXPECT_TRUE(p);
        return p;
    }

    // The visible windows of `pid` whose title starts with `title`.
    static std::string window(pid_t pid, const std::string& title, std::chrono::milliseconds limit = 60s) {
        // Stays empty when the limit passes, and the callers rely on that: a long limit with a
        // non-empty result proves a window came, a short limit with an empty result proves that
        // none did.
        std::string found;
        wait_for(
            [&] {
                std::string ids;
                // The search is bound to one process, because a test may have two or three editors
                // open with the same title.
                run_program({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, &ids);
                std::istringstream lines(ids);
                for (std::string id; std::getline(lines, id);) {
                    std::string name;
                    run_program({"xdotool", "getwindowname", id}, &name);
                    // Searching backwards from position 0 can match at position 0 alone, so this
                    // is a "starts with" test: a title that goes on after "Kelvora" still counts.
                    if (name.rfind(title, 0) == 0) {
                        found = id;
                        return true;
                    }
                }
                return false;
            },
            limit);
        return found;
    }

    static void keys(const std::string& wid, const std::vector<std::string>& keys) {
        // The keys below are sent without a window number and so go to whatever has the focus.
        // --sync waits until the focus has really moved; without it the first key could land in
        // another window.
        run_program({"xdotool", "windowfocus", "--sync", wid});
        for (const auto& k : keys) {
            run_program({"xdotool", "key", "--clearmodifiers", k});
            // Gives the editor time to act on one key before the next arrives. This is a pause,
            // not a proof: callers that depend on the effect wait for the record as well.
            std::this_thread::sleep_for(150ms);
        }
    }

    // Finds the folder by the process number in its name. The dash after the number matters:
    // without it process 12 would also match "kelvora-123-…". With the error code passed in, a
    // sessions folder that does not exist yet gives an empty loop and an empty path instead of an
    // exception.
    fs::path folder_of(pid_t pid) const {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(sessions, ec))
            if (e.path().filename().string().rfind("kelvora-" + std::to_string(pid) + "-", 0) == 0) return e.path();
        return {};
    }

    // Empty in three cases: no folder, no record in it, or a record the parser refuses. A polling
    // caller can treat them alike, as "not there yet".
    std::optional<app::SessionRecord> record_of(pid_t pid) const {
        fs::path dir = folder_of(pid);
        if (dir.empty()) return std::nullopt;
        auto text = platform::read_file(dir / platform::kSessionRecord);
        return text ? app::parse_session_record(*text) : std::nullopt;
    }

    // Waits until the editor's record says what `want` checks.
    app::SessionRecord wait_record(pid_t pid, const std::function<bool(const app::SessionRecord&)>& want) {
        // Kept outside the polling so that the last record read survives a timeout. The message
        // can then tell a missing record from one with the wrong content.
        std::optional<app::SessionRecord> r;
        bool ok = wait_for([&] {
            r = record_of(pid);
            return r && want(*r);
        });
        EXPECT_TRUE(ok) << "record of " << pid << (r ? "" : " missing");
        // After a timeout the test has already failed; the fallback record lets it run on without
        // reading an empty optional.
        return r.value_or(app::SessionRecord{});
    }

    // Opens `media`, makes `edits` fade edits and waits for each.
    std::shared_ptr<platform::ChildProcess> editor_with_edits(const fs::path& media, size_t edits, std::string* wid) {
        auto ed = start({media.string()});
        *wid = window(ed->pid(), "Kelvora");
        EXPECT_FALSE(wid->empty());
        // A working copy named in the record shows that the file has been loaded. Keys sent
        // earlier would find nothing to edit.
        wait_record(ed->pid(), [](const auto& r) { return !r.work.empty(); });
        // Alternates two edits: for three edits the keys are R, U, R. Each round waits until the
        // undo stack has grown to `i`, since the editor turns down an edit while another one is
        // still running.
        for (size_t i = 1; i <= edits; ++i) {
            keys(*wid, {i % 2 ? "ctrl+shift+r" : "ctrl+shift+u"});
            wait_record(ed->pid(), [i](const auto& r) { return r.undo.size() == i && r.modified; });
        }
        return ed;
    }

    // Looks at the top level alone and throws if the folder is missing, so call it for a folder
    // that is known to exist.
    static std::set<std::string> files_in(const fs::path& dir) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    }

    // The exact content a session folder should have according to its record. Compared with
    // files_in(), it shows a lost snapshot as well as a leftover. Steps without a file are
    // skipped, and the set merges a working copy that several steps name.
    static std::set<std::string> named_by(const app::SessionRecord& r) {
        std::set<std::string> names{platform::kSessionRecord, "owner", r.work};
        for (const auto* s : {&r.undo, &r.redo})
            for (const auto& e : *s)
                for (const auto& n : {e.fajl, e.radna_kopija})
                    if (!n.empty()) names.insert(n);
        return names;
    }

    // Starts the editor again and answers its offer with `answer` (a key).
    std::shared_ptr<platform::ChildProcess> restart_answering(const std::string& answer) {
        // Started without a file name, so anything the new editor holds afterwards comes from the
        // interrupted session.
        auto ed = start();
        std::string dlg = window(ed->pid(), "Interrupted session");
        EXPECT_FALSE(dlg.empty()) << "no offer";
        if (!dlg.empty()) keys(dlg, {answer});
        return ed;
    }

    // Sends the signal and returns the exit code, which for a process killed by SIGKILL is
    // expected as 128 + 9 = 137. An editor that ignores the signal for 30 s is killed and reported
    // as -1, a value none of the tests expects, so that it does not live on into later tests.
    static int end_with(const std::shared_ptr<platform::ChildProcess>& ed, int sig) {
        ed->kill(sig);
        auto rc = ed->wait_for(30s);
        if (!rc) {
            ed->kill(SIGKILL);
            return -1;
        }
        return *rc;
    }

    fs::path home, prog, sessions;
};

// Goes round the whole way once: edit, kill, restore, undo to the start, redo to the end, save,
// and a last start that has nothing to offer.
TEST_F(SessionFault, KilledWhileIdleComesBackWithItsUndoAndSaves) {
    fs::path media = make_media(scratch_dir("fault-idle"), "song.wav", {"sine=frequency=440:duration=4"});
    const std::string original = file_digest(media);
    std::string wid;
    auto ed = editor_with_edits(media, 3, &wid);
    keys(wid, {"ctrl+z"});
    // Three edits and one undo leave 2 steps to undo and 1 to redo, so the session is not a plain
    // row of edits.
    wait_record(ed->pid(), [](const auto& r) { return r.undo.size() == 2 && r.redo.size() == 1; });
    // These keys bring the undo stack from 2 to 4 and leave an end marker below 3.0 in a tone of 4
    // s. The markers are compared again after the restart.
    keys(wid, {"ctrl+shift+q", "Right", "Right", "ctrl+shift+e"});
    const app::SessionRecord before = wait_record(
        ed->pid(), [](const auto& r) { return r.undo.size() == 4 && r.marker_out && *r.marker_out < 3.0; });
    const fs::path first_dir = folder_of(ed->pid());
    // Taken before the restart, because the first folder and its working copy are gone once the
    // work has been restored.
    const std::string edited = file_digest(first_dir / before.work);
    // Without a real difference between the two digests, the undo and redo checks further down
    // would pass without proving anything.
    ASSERT_NE(edited, original);

    EXPECT_EQ(end_with(ed, SIGKILL), 128 + SIGKILL);

    auto again = restart_answering("Return");
    app::SessionRecord back =
        wait_record(again->pid(), [](const auto& r) { return r.modified && r.undo.size() == 4; });
    // The restored work lives in a new folder, named after the new process, while the old folder
    // must have disappeared.
    const fs::path dir = folder_of(again->pid());
    EXPECT_FALSE(fs::exists(first_dir));
    EXPECT_EQ(file_digest(dir / back.work), edited);
    EXPECT_EQ(back.opened, media.string());
    EXPECT_EQ(back.marker_in, before.marker_in);
    EXPECT_EQ(back.marker_out, before.marker_out);
    EXPECT_EQ(back.undo, before.undo);
    EXPECT_EQ(files_in(dir), named_by(back));

    // Undo goes back to the opened file's bytes, redo forward again.
    std::string main_wid = window(again->pid(), "Kelvora");
    // The test comes before the decrement, so the body sees n = 3, 2, 1, 0: the size the undo
    // stack must have after each key. With an unsigned counter, a loop written with `n >= 0` would
    // never end.
    for (size_t n = 4; n-- > 0;) {
        keys(main_wid, {"ctrl+z"});
        wait_record(again->pid(), [n](const auto& r) { return r.undo.size() == n; });
    }
    EXPECT_EQ(file_digest(dir / back.work), original);
    for (size_t n = 1; n <= 4; ++n) {
        keys(main_wid, {"ctrl+y"});
        wait_record(again->pid(), [n](const auto& r) { return r.undo.size() == n; });
    }
    EXPECT_EQ(file_digest(dir / back.work), edited);

    // Saved as any save: the opened file gets the edits, nothing is left unsaved.
    keys(main_wid, {"ctrl+s"});
    // The key returns before the save is done. Once the record says "not modified" the opened file
    // can be compared.
    wait_record(again->pid(), [](const auto& r) { return !r.modified; });
    EXPECT_EQ(file_digest(media), edited);
    // With nothing unsaved, SIGTERM ends the editor with 0 and takes its folder along. The third
    // test shows the other side, where unsaved work keeps the folder.
    EXPECT_EQ(end_with(again, SIGTERM), 0);
    EXPECT_TRUE(folder_of(again->pid()).empty());

    // Nothing unsaved: nothing is offered.
    auto third = start();
    // The main window is awaited first, so that the 4 s for the missing offer start when the
    // editor is already up.
    EXPECT_FALSE(window(third->pid(), "Kelvora").empty());
    EXPECT_TRUE(window(third->pid(), "Interrupted session", 4s).empty());
    EXPECT_EQ(end_with(third, SIGTERM), 0);
}

// The children the editor started (their process numbers) running `comm`.
std::vector<pid_t> children_named(pid_t parent, const std::string& comm) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        // Entries of /proc that are no process, or a process that ends during the scan, give an
        // empty text here and are skipped by the test for parentheses.
        std::string stat = platform::read_file(e.path() / "stat").value_or("");
        // The program name stands in parentheses and may itself hold spaces or parentheses, hence
        // the first "(" and the last ")". From "812 (ffmpeg) S 640 …" the text after `close + 2`
        // is "S 640 …", which gives state S and parent 640.
        size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && stat.substr(open + 1, close - open - 1) == comm)
            out.push_back(static_cast<pid_t>(std::stol(e.path().filename().string())));
    }
    return out;
}

TEST_F(SessionFault, KilledDuringAnEditComesBackAsBeforeItThenCtrlCEndsWith130) {
    // The long clip gives the ffmpeg job time to be seen in /proc before it ends.
    fs::path media =
        make_media(scratch_dir("fault-busy"), "long.wav", {"sine=frequency=300:duration=240"}, {"-ac", "2"});
    std::string wid;
    auto ed = editor_with_edits(media, 1, &wid);
    const app::SessionRecord before = wait_record(ed->pid(), [](const auto& r) { return r.undo.size() == 1; });
    const fs::path first_dir = folder_of(ed->pid());
    const std::string edited = file_digest(first_dir / before.work);

    keys(wid, {"ctrl+shift+u"});
    std::vector<pid_t> jobs;
    // The condition also fills `jobs`. They have to be collected while the editor lives, as an
    // orphan gets another parent and would no longer be found. The assertion guards `jobs[0]`
    // below.
    ASSERT_TRUE(wait_for([&] { return !(jobs = children_named(ed->pid(), "ffmpeg")).empty(); }, 30s));
    EXPECT_EQ(end_with(ed, SIGKILL), 128 + SIGKILL);
    // The orphaned job would go on writing its scratch file.
    for (pid_t job : jobs) ::kill(job, SIGKILL);
    wait_for([&] { return !fs::exists("/proc/" + std::to_string(jobs[0])); }, 10s);

    auto again = restart_answering("Return");
    app::SessionRecord back = wait_record(again->pid(), [](const auto& r) { return r.modified; });
    const fs::path dir = folder_of(again->pid());
    // The edit that was cut off leaves no trace: one undo step, and the bytes from after the first
    // edit.
    EXPECT_EQ(back.undo, before.undo);
    EXPECT_EQ(file_digest(dir / back.work), edited);
    EXPECT_EQ(files_in(dir), named_by(back));  // no scratch file of the cut-off edit

    // Ctrl+C: ends at once with 130, the unsaved work kept for the next start.
    EXPECT_EQ(end_with(again, SIGINT), 130);
    EXPECT_EQ(files_in(dir), named_by(back));
    auto third = restart_answering("Escape");  // "Later"
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(end_with(third, SIGHUP), 0);
    // Putting the answer off must leave the folder of the previous editor as it was, even after
    // the third one has ended.
    EXPECT_TRUE(fs::exists(dir / platform::kSessionRecord));
}

TEST_F(SessionFault, TerminatedKeepsTheWorkDecliningRemovesItAndASecondEditorTakesNothing) {
    fs::path media = make_media(scratch_dir("fault-term"), "talk.wav", {"sine=frequency=500:duration=3"});
    std::string wid;
    auto ed = editor_with_edits(media, 1, &wid);
    const fs::path first_dir = folder_of(ed->pid());
    EXPECT_EQ(end_with(ed, SIGTERM), 0);
    // Exit code 0 does not mean there was nothing to keep. If the record were missing here, the
    // wait for the folder to vanish would succeed without the answer having done anything.
    ASSERT_TRUE(fs::exists(first_dir / platform::kSessionRecord));

    // "Discard changes" (Alt+D) deletes the folder.
    auto again = restart_answering("alt+d");
    EXPECT_TRUE(wait_for([&] { return !fs::exists(first_dir); }, 30s));

    // A second editor beside one with unsaved changes offers nothing.
    std::string wid2;
    // From here on three editors share one state folder: `again` with its work discarded, `busy`
    // with an unsaved edit, and `beside`, which must see that the session of `busy` belongs to a
    // running process.
    auto busy = editor_with_edits(media, 1, &wid2);
    const fs::path busy_dir = folder_of(busy->pid());
    auto beside = start();
    window(beside->pid(), "Kelvora");
    EXPECT_TRUE(window(beside->pid(), "Interrupted session", 4s).empty());
    EXPECT_TRUE(fs::exists(busy_dir / platform::kSessionRecord));
    for (auto* p : {&again, &busy, &beside}) EXPECT_EQ(end_with(*p, SIGTERM), 0);
}

TEST_F(SessionFault, CutShortRecordIsSkippedAndKept) {
    fs::path media = make_media(scratch_dir("fault-cut"), "cut.wav", {"sine=frequency=600:duration=3"});
    std::string wid;
    auto ed = editor_with_edits(media, 2, &wid);
    const fs::path dir = folder_of(ed->pid());
    EXPECT_EQ(end_with(ed, SIGKILL), 128 + SIGKILL);
    std::string text = *platform::read_file(dir / platform::kSessionRecord);
    // Keeps the first two thirds, 600 of 900 bytes for example, so the closing check sum line is
    // lost. The stream is a temporary and closes at the end of the statement, so the short record
    // is in place before the next start.
    std::ofstream(dir / platform::kSessionRecord, std::ios::trunc) << text.substr(0, text.size() * 2 / 3);

    auto again = start();
    window(again->pid(), "Kelvora");
    fs::path aside = dir;
    // `+=` lengthens the last name of the path, giving a folder beside the old one; `/=` would
    // have named an entry inside it. The damaged record must still be there, so that nothing is
    // thrown away unasked.
    aside += ".damaged";
    EXPECT_TRUE(wait_for([&] { return fs::exists(aside / platform::kSessionRecord); }, 30s));
    EXPECT_TRUE(window(again->pid(), "Interrupted session", 3s).empty());
    EXPECT_EQ(end_with(again, SIGTERM), 0);
}

}  // namespace
