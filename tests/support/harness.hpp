#pragma once
// Shared test helpers: the event pump, a private program directory, recorded
// tones and alert sounds, media fixtures made with ffmpeg, and the dialog hook.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class MainFrame;

namespace testing_support {

// Runs the wx event loop until `done()` holds or `timeout` passes; returns done().
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(60));
// Runs pending events for about `ms` milliseconds.
void pump_for(int ms);

// A fresh folder for one test, removed at the end of the test process.
std::filesystem::path scratch_dir(const std::string& name = "t");

// Runs a program (no shell) and returns its exit code; stdout/stderr captured.
int run_program(const std::vector<std::string>& argv, std::string* out = nullptr, std::string* err = nullptr);

// Generates a media file with ffmpeg -f lavfi into `dir`. `lavfi_inputs` are
// the -f lavfi sources ("sine=frequency=440:duration=5", "testsrc2=size=160x120:rate=10:duration=5").
std::filesystem::path make_media(const std::filesystem::path& dir, const std::string& name,
                                 const std::vector<std::string>& lavfi_inputs,
                                 const std::vector<std::string>& extra_args = {});

// Probes a file's duration with ffprobe (nullopt when there is none).
std::optional<double> probe_duration(const std::filesystem::path& file);
// The times of a file's picture frames in display order (its stream's own times).
std::vector<double> frame_times(const std::filesystem::path& file);

// Records every tone and alert sound while alive.
struct SoundRecorder {
    SoundRecorder();
    ~SoundRecorder();
    std::vector<std::pair<int, int>> tones;
    std::vector<bool> alerts;  // true = error sound
};

// A test fixture with a private program directory (kelvora.ini, settings.ini,
// lang/ with the repository's catalogues) and a private temporary folder.
class ProgramDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path prog_dir;
};

// ProgramDirTest plus a real MainFrame (destroyed at the end).
class FrameTest : public ProgramDirTest {
protected:
    void SetUp() override;
    void TearDown() override;
    MainFrame* frame = nullptr;
    SoundRecorder sounds;
};

// Opens `path` in `frame` as the open dialog does and runs the event loop
// until the working copy is made and the document shown (or refused).
void load_and_wait(MainFrame* frame, const std::string& path);

// Reading the wx labels as UTF-8.
std::string label_text(class wxWindow* w);

// Unexpected modal dialogs are cancelled and recorded here (the hook fails
// the test that met them).
std::vector<std::string>& unexpected_dialogs();

}  // namespace testing_support

namespace testing_support {
// A program running beside the test (no shell) whose output is collected in a
// file; the test keeps pumping its own event loop meanwhile.
class BackgroundProgram {
public:
    explicit BackgroundProgram(const std::vector<std::string>& argv);
    ~BackgroundProgram();
    bool running();
    std::string output() const;
    // Pumps the event loop until the program ends (or the time-out kills it).
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    int pid_ = -1;
    int status_ = -1;
    std::filesystem::path out_;
};
}  // namespace testing_support

namespace testing_support {
// Gives the frame the X input focus (there is no window manager under Xvfb)
// and waits until GTK reports it active.
void focus_frame(class wxWindow* frame);
// The wx window that holds the GTK keyboard focus of `frame`'s window.
class wxWindow* gtk_focus_of(class wxWindow* frame);
}  // namespace testing_support
