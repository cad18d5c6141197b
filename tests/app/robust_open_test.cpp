// Opening under faults: a temporary folder without room or write access,
// and special files in the open dialog. The open document always stays.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/stattext.h>

#include <filesystem>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "platform/files.hpp"
#include "platform/temp_files.hpp"
#include "support/dialogs.hpp"
#include "support/harness.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

std::string status(MainFrame* f) { return label_text(f->lbl_status); }

// The open dialog and the working copy.
class RobustOpen : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("ro");
        first = make_media(dir, "first.wav", {"sine=duration=1"});
        testing_support::load_and_wait(frame, first.string());
        ASSERT_EQ(frame->original_path, first.string());
        work = frame->filepath;
        title = u8(frame->GetTitle());
        sounds.alerts.clear();
    }
    void TearDown() override {
        platform::set_temp_parent(scratch_dir("tmp"));
        if (!mounted.empty()) ::umount2(mounted.c_str(), MNT_DETACH);
        FrameTest::TearDown();
    }
    // The document opened in SetUp is still the one shown.
    void expect_first_kept() {
        EXPECT_EQ(frame->original_path, first.string());
        EXPECT_EQ(frame->filepath, work);
        EXPECT_TRUE(fs::exists(work));
        EXPECT_EQ(u8(frame->GetTitle()), title);
        EXPECT_EQ(label_text(frame->lbl_file), "Datoteka: first.wav");
    }
    fs::path dir, first;
    std::string work, title, mounted;
};

TEST_F(RobustOpen, ANamedPipeChosenInTheOpenDialogIsRefusedAtOnce) {
    fs::path fifo = dir / "pipe.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    wxCommandEvent ev;
    // Before, this waited for ever for a writer to the pipe.
    wxTEST_DIALOG(frame->on_open(ev), ExpectFileDialog(wxs(fifo.string())));
    EXPECT_EQ(status(frame), "Greška pri otvaranju: nije obična datoteka");
    EXPECT_EQ(sounds.alerts, std::vector<bool>{true});
    expect_first_kept();

    // A device as well.
    testing_support::load_and_wait(frame, "/dev/zero");
    EXPECT_EQ(status(frame), "Greška pri otvaranju: nije obična datoteka");
    expect_first_kept();
}

TEST_F(RobustOpen, NoWorkingCopyMeansNoOpenAndTheOpenedFileIsNeverEdited) {
    // A temporary folder nobody may write to (root may write to a folder
    // without write bits, but not below /sys).
    fs::path locked = geteuid() == 0 ? fs::path("/sys") : scratch_dir("locked");
    if (geteuid() != 0) fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    platform::set_temp_parent(locked);
    auto second = make_media(dir, "second.wav", {"sine=duration=1"});
    std::string before = platform::read_file(second).value_or("");
    testing_support::load_and_wait(frame, second.string());
    // The private folder itself cannot be made there: no name in a shared
    // folder is used instead.
    EXPECT_EQ(status(frame), "Datoteka nije otvorena: privremena fascikla ne može da se napravi.");
    expect_first_kept();

    // A Delete now works on the first file's working copy, never on second.wav.
    EXPECT_NE(frame->filepath, second.string());
    EXPECT_EQ(platform::read_file(second).value_or("?"), before);
    if (geteuid() != 0) fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(RobustOpen, AFullTemporaryFolderIsNamedAsTheReason) {
    // A 64 KiB file system, where the kernel lets this process make one.
    fs::path small = scratch_dir("small");
    if (::mount("kelvora-test", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << platform::errno_text(errno);
    mounted = small.string();
    platform::set_temp_parent(small);
    auto big = make_media(dir, "big.wav", {"sine=duration=3"}, {"-ac", "2", "-ar", "44100"});
    testing_support::load_and_wait(frame, big.string());
    EXPECT_EQ(status(frame),
              "Datoteka nije otvorena: radna kopija nije napravljena (nema mesta u privremenoj fascikli).");
    expect_first_kept();
    // Nothing half-copied stays behind to fill the disk.
    size_t files = 0;
    for (auto& e : fs::recursive_directory_iterator(small))
        if (e.is_regular_file() && e.path().filename() != "owner") ++files;  // the run's own mark stays
    EXPECT_EQ(files, 0u);
}

}  // namespace
