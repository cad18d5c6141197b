// The record of the open document and the offer of interrupted work, inside
// one real window (the kills from outside are in session_fault_test.cpp).
#include <sys/wait.h>
#include <unistd.h>
#include <wx/stattext.h>

#include <filesystem>
#include <fstream>

#include "app/main_frame.hpp"
#include "app/session_record.hpp"
#include "app/unsaved_dialog.hpp"
#include "app/wx_text.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/temp_files.hpp"
#include "support/dialogs.hpp"
#include "support/harness.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

std::optional<app::SessionRecord> record_in(const fs::path& dir) {
    auto text = platform::read_file(dir / platform::kSessionRecord);
    return text ? app::parse_session_record(*text) : std::nullopt;
}

// The offer of interrupted work, checked and answered with `answer`.
class ExpectRecovery : public wxExpectModalBase<UnsavedDialog> {
public:
    ExpectRecovery(int answer, std::string file) : m_answer(answer), m_file(std::move(file)) {}

protected:
    int OnInvoked(UnsavedDialog* dlg) const override {
        EXPECT_EQ(u8(dlg->GetTitle()), "Prekinuta sesija");
        const std::string q = label_text(dlg->pitanje);
        const std::string start =
            "Kelvora je prekinuta pre nego što su izmene sačuvane. Vratiti izmene datoteke " + m_file + " (";
        EXPECT_EQ(q.substr(0, start.size()), start) << q;
        EXPECT_EQ(q.substr(q.size() - 2), ")?");
        EXPECT_EQ(label_text(dlg->btn_sacuvaj), "&Vrati izmene");
        EXPECT_EQ(label_text(dlg->btn_nemoj), "&Odbaci izmene");
        EXPECT_EQ(label_text(dlg->btn_otkazi), "&Kasnije");
        EXPECT_TRUE(dlg->btn_sacuvaj->HasFocus() || dlg->btn_sacuvaj == dlg->GetDefaultItem());
        return m_answer;
    }

private:
    int m_answer;
    std::string m_file;
};

class SessionTest : public FrameTest {};

// A reboot does not wipe the state folder, and /tmp would hold a working copy
// in memory: the run's folder is made there, private, and an ended run's
// folder with a record outlives the clean-up of leftovers.
TEST(SessionFolder, LivesInTheStateFolderAndOutlivesTheCleanUp) {
    const fs::path state = scratch_dir("state");
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    platform::set_temp_parent({});
    const fs::path dir = platform::temp_dir();
    EXPECT_EQ(dir.parent_path(), state / "kelvora" / "sessions");
    for (const auto& d : {state / "kelvora", state / "kelvora" / "sessions", dir})
        EXPECT_EQ(fs::status(d).permissions() & fs::perms::all, fs::perms::owner_all) << d;
    EXPECT_TRUE(platform::owner_running(dir));

    auto ended = platform::ChildProcess::spawn({"true"});
    ended->wait();
    const fs::path with_record = dir.parent_path() / ("kelvora-" + std::to_string(ended->pid()) + "-Qw3rty");
    const fs::path without = dir.parent_path() / ("kelvora-" + std::to_string(ended->pid()) + "-Zx9cvb");
    for (const auto& d : {with_record, without}) fs::create_directories(d);
    std::ofstream(with_record / platform::kSessionRecord) << "x";
    EXPECT_FALSE(platform::owner_running(with_record));
    platform::remove_stale_temp_dirs();
    EXPECT_TRUE(fs::exists(with_record));
    EXPECT_FALSE(fs::exists(without));
    EXPECT_TRUE(fs::exists(dir));

    platform::remove_temp_dir();
    if (old) ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_STATE_HOME");
    platform::set_temp_parent(scratch_dir("tmp-after-state"));
}

TEST_F(SessionTest, RecordFollowsEveryChangeOfTheDocument) {
    auto src = make_media(scratch_dir("rec"), "a.wav", {"sine=frequency=440:duration=3"});
    load_and_wait(frame, src.string());
    const fs::path dir = platform::temp_dir();
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);

    // The working copy lives in the run's folder, beside its record.
    ASSERT_TRUE(pump_until([&] { return record_in(dir).has_value(); }, std::chrono::seconds(10)));
    auto r = record_in(dir);
    EXPECT_EQ(r->opened, src.string());
    EXPECT_EQ(dir / r->work, fs::path(frame->filepath));
    EXPECT_FALSE(r->modified);

    wxCommandEvent ev;
    frame->_play_pos = 1.0;
    frame->on_mark_in(ev);
    ASSERT_TRUE(pump_until([&] {
        auto x = record_in(dir);
        return x && x->marker_in == frame->marker_in && x->undo.size() == 1;
    }, std::chrono::seconds(10)));

    frame->on_fadein(ev);
    ASSERT_TRUE(pump_until([&] {
        auto x = record_in(dir);
        return !frame->_obrada_u_toku && x && x->undo.size() == 2 && x->modified;
    }));
    r = record_in(dir);
    EXPECT_EQ(r->undo.back().opis, "Pojačaj");
    EXPECT_TRUE(fs::exists(dir / r->undo.back().fajl));
    EXPECT_EQ(r->undo.back().radna_kopija, r->work);

    frame->on_undo(ev);
    ASSERT_TRUE(pump_until([&] {
        auto x = record_in(dir);
        return x && x->undo.size() == 1 && x->redo.size() == 1;
    }, std::chrono::seconds(10)));

    // Closed: nothing of the document is left to offer.
    frame->_zatvori_fajl();
    ASSERT_TRUE(pump_until([&] { return !fs::exists(dir / platform::kSessionRecord); }, std::chrono::seconds(10)));
}

// A process number that no process has now.
pid_t dead_pid() {
    auto child = platform::ChildProcess::spawn({"true"});
    child->wait();
    return child->pid();
}

// The folder of an ended run: its working copy (the file `content`), one
// undo step with its snapshot, and a record.
fs::path ended_session(pid_t pid, const fs::path& content, bool modified) {
    fs::path dir = platform::sessions_parent() / ("kelvora-" + std::to_string(pid) + "-Ab3dE9");
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all);
    fs::copy_file(content, dir / "k1_5.work.wav");
    fs::copy_file(content, dir / "k2_6.bak.wav");
    std::ofstream(dir / "k3_7.scratch.wav") << "left by a job that was cut off";
    app::SessionRecord r;
    r.opened = "/home/ana/a.wav";
    r.work = "k1_5.work.wav";
    r.modified = modified;
    r.cursor = 1.5;
    r.duration = 3.0;
    r.marker_in = 0.5;
    r.marker_out = 2.0;
    r.oznake = {1.0, 2.5};
    r.greske = {{0.25, 0.75}};
    UndoEntry e;
    e.opis = "Pojačaj";
    e.fajl = "k2_6.bak.wav";
    e.radna_kopija = "k1_5.work.wav";
    e.duration = 3.0;
    r.undo = {e};
    platform::write_file_atomic(dir / platform::kSessionRecord, app::write_session_record(r));
    return dir;
}

TEST_F(SessionTest, InterruptedWorkIsOfferedRestoredDiscardedOrKept) {
    auto src = make_media(scratch_dir("offer"), "a.wav", {"sine=frequency=440:duration=3"});
    const fs::path dir = ended_session(dead_pid(), src, true);

    // "Kasnije": the folder stays for the next start.
    bool vraceno = true;
    wxTEST_DIALOG(vraceno = frame->ponudi_oporavak(), ExpectRecovery(wxID_CANCEL, "a.wav"));
    EXPECT_FALSE(vraceno);
    EXPECT_TRUE(fs::exists(dir / "k1_5.work.wav"));
    EXPECT_TRUE(frame->filepath.empty());

    // "Vrati izmene": exactly that state, in this run's own folder.
    wxTEST_DIALOG(vraceno = frame->ponudi_oporavak(), ExpectRecovery(wxID_YES, "a.wav"));
    EXPECT_TRUE(vraceno);
    EXPECT_FALSE(fs::exists(dir));
    const fs::path own = platform::temp_dir();
    EXPECT_EQ(fs::path(frame->filepath), own / "k1_5.work.wav");
    EXPECT_EQ(frame->original_path, "/home/ana/a.wav");
    EXPECT_TRUE(frame->modified);
    EXPECT_EQ(frame->marker_in, 0.5);
    EXPECT_EQ(frame->marker_out, 2.0);
    EXPECT_EQ(frame->oznake, (std::vector<double>{1.0, 2.5}));
    EXPECT_EQ(frame->greske.size(), 1u);
    EXPECT_EQ(frame->_play_pos, 1.5);
    ASSERT_EQ(frame->_undo_stek.size(), 1u);
    EXPECT_EQ(fs::path(frame->_undo_stek[0].fajl), own / "k2_6.bak.wav");
    EXPECT_FALSE(fs::exists(own / "k3_7.scratch.wav"));
    EXPECT_EQ(label_text(frame->lbl_status), "Vraćene izmene datoteke a.wav. Trajanje 00:00:03. Izmene nisu sačuvane.");
    // The record now belongs to this run.
    ASSERT_TRUE(pump_until([&] {
        auto r = record_in(own);
        return r && r->modified && r->undo.size() == 1;
    }, std::chrono::seconds(10)));

    // "Odbaci izmene": the folder goes.
    const fs::path other = ended_session(dead_pid(), src, true);
    wxTEST_DIALOG(vraceno = frame->ponudi_oporavak(), ExpectRecovery(wxID_NO, "a.wav"));
    EXPECT_FALSE(vraceno);
    EXPECT_FALSE(fs::exists(other));
}

TEST_F(SessionTest, NothingUnsavedOrStillRunningIsNeverOffered) {
    auto src = make_media(scratch_dir("none"), "a.wav", {"sine=frequency=440:duration=1"});
    // Nothing unsaved: removed without a question.
    const fs::path saved = ended_session(dead_pid(), src, false);
    EXPECT_FALSE(frame->ponudi_oporavak());
    EXPECT_FALSE(fs::exists(saved));

    // A running editor's folder (here a living process) is not touched.
    auto living = platform::ChildProcess::spawn({"sleep", "30"});
    const fs::path running = ended_session(living->pid(), src, true);
    EXPECT_FALSE(frame->ponudi_oporavak());
    EXPECT_TRUE(fs::exists(running / platform::kSessionRecord));

    // The same process number held by a later process: its recorded start
    // differs, so the owner has ended and the work is offered.
    std::ofstream(running / "owner") << living->pid() << " 1 not-this-boot\n";
    bool vraceno = true;
    wxTEST_DIALOG(vraceno = frame->ponudi_oporavak(), ExpectRecovery(wxID_NO, "a.wav"));
    EXPECT_FALSE(fs::exists(running));
    living->kill();
    living->wait();
    EXPECT_TRUE(unexpected_dialogs().empty());
}

TEST_F(SessionTest, DamagedRecordIsSpokenAndItsFolderKept) {
    auto src = make_media(scratch_dir("dmg"), "a.wav", {"sine=frequency=440:duration=1"});
    const fs::path dir = ended_session(dead_pid(), src, true);
    auto text = *platform::read_file(dir / platform::kSessionRecord);
    // A power cut in the middle of the write.
    std::ofstream(dir / platform::kSessionRecord, std::ios::trunc) << text.substr(0, text.size() / 2);
    sounds.alerts.clear();
    EXPECT_FALSE(frame->ponudi_oporavak());
    fs::path aside = dir;
    aside += ".damaged";
    EXPECT_TRUE(fs::exists(aside / "k1_5.work.wav"));
    EXPECT_EQ(label_text(frame->lbl_status),
              "Zapis prekinute sesije je oštećen i preskočen; fascikla je sačuvana: " + aside.string());
    EXPECT_EQ(sounds.alerts, std::vector<bool>{true});
    // Never asked about again.
    EXPECT_FALSE(frame->ponudi_oporavak());
    EXPECT_TRUE(fs::exists(aside));
}

}  // namespace
