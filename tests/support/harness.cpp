/*
 * Drives the wx event loop by hand for the tests, runs child programs and builds the private
 * folders and main window the fixtures need. Waiting for the interface goes through pump_until and
 * pump_for, which dispatch events on the calling thread, so they belong on the GUI thread.
 * Children run in two ways: run_program blocks until the exit and dispatches nothing meanwhile,
 * while BackgroundProgram::wait keeps pumping, as a child that acts on the test's own windows
 * needs. Folders from scratch_dir share one root, deleted at process exit.
 */
#include "support/harness.hpp"

#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/uiaction.h>

#include "support/dialogs.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "platform/files.hpp"
#include "platform/system_sound.hpp"
#include "platform/temp_files.hpp"
#include "platform/tone.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace testing_support {

namespace {
fs::path root_scratch() {
    // Deliberately leaked: the exit handler below runs after static destructors.
    static const fs::path* root = [] {
        // mkdtemp rewrites the X's in place, so it needs this writable string.
        std::string templ = (fs::temp_directory_path() / "kelvora-tests-XXXXXX").string();
        char* made = ::mkdtemp(templ.data());
        // When mkdtemp fails the path has a fixed name and does not exist yet; create_directories
        // in scratch_dir makes it.
        auto* p = new fs::path(made ? fs::path(made) : fs::temp_directory_path() / "kelvora-tests");
        // Registered inside the initializer, so only once. The handler's own call to root_scratch
        // finds the static already set, and the error_code overload keeps a failed removal from
        // throwing during exit.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(root_scratch(), ec);
        });
        return p;
    }();
    return *root;
}
// Shared by all names, so two folders never collide: "play" and then "run" could give play-1 and
// run-2.
std::atomic<int> g_counter{0};
}  // namespace

void pump_for(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (wxTheApp) wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last round, so that even a wait of 0 ms dispatches what is queued.
    if (wxTheApp) wxTheApp->Yield(true);
}

// The condition is tested before any event is dispatched: if it already holds, nothing is pumped.
// At the time-out it is tested once more, so a result that arrived during the last sleep still
// counts.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        if (wxTheApp) {
            // Yield(true) quietly does nothing inside another yield; this call still delivers
            // queued events such as CallAfter then.
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

fs::path scratch_dir(const std::string& name) {
    fs::path p = root_scratch() / (name + "-" + std::to_string(++g_counter));
    fs::create_directories(p);
    return p;
}

// Output goes to files rather than pipes, so a talkative child cannot block on a full pipe while
// this thread sits in waitpid. The result is -1 when the program could not be started, with `out`
// and `err` untouched, or when a signal ended it.
int run_program(const std::vector<std::string>& argv, std::string* out, std::string* err) {
    fs::path dir = scratch_dir("run");
    fs::path out_file = dir / "out", err_file = dir / "err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would stay unreaped and
    // `status` would keep its 0, which reads as success.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (out) *out = platform::read_file(out_file).value_or("");
    if (err) *err = platform::read_file(err_file).value_or("");
    fs::remove_all(dir);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path make_media(const fs::path& dir, const std::string& name, const std::vector<std::string>& lavfi_inputs,
                    const std::vector<std::string>& extra_args) {
    std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
    for (const auto& in : lavfi_inputs) {
        argv.insert(argv.end(), {"-f", "lavfi", "-i", in});
    }
    // ffmpeg applies options to the file that follows them, so these must stand after the inputs
    // and before the output name.
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    fs::path out = dir / name;
    argv.push_back(out.string());
    std::string err;
    int rc = run_program(argv, nullptr, &err);
    // Not fatal: the test is marked as failed but goes on with the returned path.
    EXPECT_EQ(rc, 0) << "ffmpeg fixture " << name << ": " << err;
    return out;
}

std::optional<double> probe_duration(const fs::path& file) {
    std::string out;
    int rc = run_program({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                          "default=noprint_wrappers=1:nokey=1", file.string()},
                         &out);
    if (rc != 0) return std::nullopt;
    try {
        // Parses the leading number and ignores the newline after it; text that is no number
        // throws and becomes nullopt.
        return std::stod(out);
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<double> frame_times(const fs::path& file) {
    std::string out;
    run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time", "-of",
                 "csv=p=0", file.string()},
                &out);
    std::vector<double> t;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) t.push_back(std::stod(line));
    // Packets come in decoding order, which differs from display order with B-frames: 0, 0.6, 0.2,
    // 0.4 becomes 0, 0.2, 0.4, 0.6.
    std::sort(t.begin(), t.end());
    return t;
}

// Both sinks hold `this`, so the recorder must stay at its address, and the destructor has to
// replace them before the vectors go.
SoundRecorder::SoundRecorder() {
    platform::set_tone_sink([this](int hz, int ms) { tones.emplace_back(hz, ms); });
    platform::set_system_sound_sink([this](bool error) { alerts.push_back(error); });
}

SoundRecorder::~SoundRecorder() {
    // Tests never play real sounds: keep a sink that discards.
    platform::set_tone_sink([](int, int) {});
    platform::set_system_sound_sink([](bool) {});
}

void ProgramDirTest::SetUp() {
    prog_dir = scratch_dir("prog");
    // A copy, so a test may change its catalogues without touching the source tree.
    fs::copy(fs::path(KELVORA_SOURCE_DIR) / "lang", prog_dir / "lang", fs::copy_options::recursive);
    platform::set_program_dir(prog_dir);
    platform::set_temp_parent(scratch_dir("tmp"));
    load_language("sr");
}

void ProgramDirTest::TearDown() {
    platform::remove_temp_dir();
    // Undoes a language switch made by the test before the next one starts.
    load_language("sr");
}

void FrameTest::SetUp() {
    ProgramDirTest::SetUp();
    frame = new MainFrame();
    pump_until([&] { return frame->IsShown(); }, std::chrono::seconds(5));
    pump_for(50);
}

void FrameTest::TearDown() {
    if (frame) {
        frame->_zatvaranje = true;
        frame->Destroy();
        frame = nullptr;
        // wx defers the deletion of a top-level window to the event loop, so it is pumped here,
        // before the base class removes the temporary folder.
        pump_for(30);
    }
    ProgramDirTest::TearDown();
}

void load_and_wait(MainFrame* frame, const std::string& path) {
    frame->_load(path);
    // Gives up after the default 60 s without failing the test; callers check the outcome
    // themselves.
    pump_until([&] { return !frame->otvaranje_u_toku(); });
}

std::string label_text(wxWindow* w) { return u8(w->GetLabel()); }

std::vector<std::string>& unexpected_dialogs() {
    static std::vector<std::string> list;
    return list;
}

}  // namespace testing_support

namespace testing_support {

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv) {
    out_ = scratch_dir("bg") / "out";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in order: descriptor 1 must already be the output file when it is
    // duplicated. Sharing one open file keeps the two streams from overwriting each other.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&fa);
}

BackgroundProgram::~BackgroundProgram() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
}

bool BackgroundProgram::running() {
    // `status_` stays -1 until the child is reaped. After that waitpid must not be called again,
    // since the system may reuse the pid.
    if (pid_ <= 0 || status_ != -1) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = st;
        return false;
    }
    return true;
}

std::string BackgroundProgram::output() const { return platform::read_file(out_).value_or(""); }

int BackgroundProgram::wait(std::chrono::milliseconds timeout) {
    pump_until([&] { return !running(); }, timeout);
    if (running()) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        return -1;
    }
    // After a failed start `status_` is still -1, whose low seven bits are all set, so WIFEXITED
    // is false and the result is -1.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace testing_support

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace testing_support {

void focus_frame(wxWindow* frame) {
    auto* top = static_cast<GtkWidget*>(frame->GetHandle());
    GdkWindow* gdk = gtk_widget_get_window(top);
    if (!gdk) return;
    unsigned long xid = gdk_x11_window_get_xid(gdk);
    // Run in the background because GTK must handle the focus event while xdotool waits for it.
    BackgroundProgram xdotool({"xdotool", "windowfocus", "--sync", std::to_string(xid)});
    xdotool.wait(std::chrono::seconds(10));
    pump_until([&] { return gtk_window_is_active(GTK_WINDOW(top)); }, std::chrono::seconds(5));
    pump_for(100);
}

wxWindow* gtk_focus_of(wxWindow* frame) {
    auto* top = static_cast<GtkWidget*>(frame->GetHandle());
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
    if (!focus) return nullptr;
    for (wxWindow* w : frame->GetChildren()) {
        std::vector<wxWindow*> stack{w};
        while (!stack.empty()) {
            wxWindow* cur = stack.back();
            stack.pop_back();
            // In a composite control the focus may sit on an inner widget rather than the outer
            // handle, so both are compared. The walk starts at the children: focus on the frame
            // itself gives nullptr.
            if (static_cast<GtkWidget*>(cur->GetHandle()) == focus || cur->GetConnectWidget() == focus) return cur;
            for (wxWindow* c : cur->GetChildren()) stack.push_back(c);
        }
    }
    return nullptr;
}

}  // namespace testing_support

namespace testing_support {
// Under Xvfb there is no window manager: the dialog gets the keyboard only
// when we hand it over.
void focus_top_level(wxWindow* w) {
    GtkWidget* widget = GTK_WIDGET(w->GetHandle());
    gtk_window_present(GTK_WINDOW(widget));
    if (GdkWindow* gw = gtk_widget_get_window(widget)) gdk_window_focus(gw, GDK_CURRENT_TIME);
    pump_for(150);
}

// Shows `dlg` modally and presses `keys` once it is up; returns the result
// of ShowModal.
int show_and_press(wxDialog& dlg, const std::function<void(wxUIActionSimulator&)>& keys) {
    // A real modal loop: the harness's guard against unexpected dialogs stands aside.
    ++active_test_hooks();
    // Lowers the count on every way out, including an exception from ShowModal.
    struct Restore {
        ~Restore() { --active_test_hooks(); }
    } restore;
    bool pressed = false;
    // Queued now but run by the modal loop that ShowModal starts, so the dialog is up by then. The
    // captured references stay valid because ShowModal does not return before this handler does.
    dlg.CallAfter([&] {
        focus_top_level(&dlg);
        pump_for(100);
        wxUIActionSimulator sim;
        keys(sim);
        pressed = true;
        // A dialog that did not react must not hang the test.
        pump_for(1500);
        // A dialog closed by the keys is no longer modal, and its own result stands.
        if (dlg.IsModal()) dlg.EndModal(wxID_ABORT);
    });
    int rc = dlg.ShowModal();
    EXPECT_TRUE(pressed);
    return rc;
}

}  // namespace testing_support
