// The split under faults: parts in a folder that exit empties, and a split
// stopped by opening or closing a file.
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "annotations/annotation_support.hpp"
#include "app/config.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "platform/files.hpp"
#include "platform/temp_files.hpp"
#include "support/dialogs.hpp"
#include "support/harness.hpp"

using namespace testing_support;
using annot_test::ExpectFolder;
namespace fs = std::filesystem;

namespace {

std::string status(MainFrame* f) { return label_text(f->lbl_status); }

int count_parts(const fs::path& dir, const std::string& ext) {
    int n = 0;
    for (int i = 1; i < 100; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d%s", i, ext.c_str());
        if (fs::exists(dir / name)) ++n;
    }
    return n;
}

class RobustSplit : public FrameTest {};

TEST_F(RobustSplit, DefaultFolderIsTheOpenedFilesAndPartsOutliveExit) {
    auto home = scratch_dir("home");
    auto media = make_media(home, "talk.wav", {"sine=duration=3"});
    testing_support::load_and_wait(frame, media.string());
    ASSERT_TRUE(platform::is_temp_path(frame->filepath)) << frame->filepath;
    frame->oznake = {1.0, 2.0};

    // The dialog offers nothing saved; its folder chooser starts where the
    // log says: beside the opened file, not beside the working copy.
    wxCommandEvent ev;
    std::string offered = "?";
    wxTEST_DIALOG(frame->on_podeli_oznake(ev), ExpectFolder(home.string(), wxID_OK, &offered));
    EXPECT_EQ(offered, "");
    std::string log = u8(frame->txt_log->GetValue());
    EXPECT_NE(log.find("Podrazumevana fascikla iz ini: " + home.string() + "\n"), std::string::npos) << log;
    ASSERT_TRUE(pump_until([&] { return status(frame).starts_with("Datoteka podeljena"); })) << status(frame);
    EXPECT_EQ(ucitaj_config().get("Podesavanja", "podeli_fascikla"), home.string());

    // Exit as the application does: the frame closes, the private folder goes.
    fs::path temp = platform::temp_dir();
    frame->Close(true);
    frame = nullptr;
    pump_for(50);
    platform::remove_temp_dir();
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(count_parts(home, ".wav"), 3);
}

TEST_F(RobustSplit, AFolderInsideTheTemporaryFolderIsNeitherOfferedNorUsed) {
    auto home = scratch_dir("home2");
    testing_support::load_and_wait(frame, make_media(home, "a.mp3", {"sine=duration=2"}).string());
    frame->oznake = {1.0};
    auto inside = (platform::temp_dir() / "delovi").string();

    // Remembered by an older version: not offered.
    frame->_cfg.set("Podesavanja", "podeli_fascikla", platform::temp_dir().string());
    wxCommandEvent ev;
    std::string offered = "?";
    wxTEST_DIALOG(frame->on_podeli_oznake(ev), ExpectFolder(inside, wxID_OK, &offered));
    EXPECT_EQ(offered, "");
    std::string log = u8(frame->txt_log->GetValue());
    EXPECT_NE(log.find("Podrazumevana fascikla iz ini: " + home.string() + "\n"), std::string::npos) << log;

    // Typed in: refused, nothing written, nothing remembered.
    EXPECT_EQ(status(frame), "Privremena fascikla se briše pri izlasku. Izaberi drugu fasciklu.");
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_NE(ucitaj_config().get("Podesavanja", "podeli_fascikla"), inside);
    EXPECT_NE(ucitaj_config().get("Podesavanja", "podeli_fascikla"), platform::temp_dir().string());
}

TEST_F(RobustSplit, ClosingTheFileStopsTheSplitAndSaysHowManyPartsWereWritten) {
    auto home = scratch_dir("home3");
    testing_support::load_and_wait(frame, make_media(home, "long.wav", {"sine=duration=3"}).string());
    frame->oznake = {0.5, 1.0, 1.5, 2.0, 2.5};
    auto target = scratch_dir("parts3");
    wxCommandEvent ev;
    wxTEST_DIALOG(frame->on_podeli_oznake(ev), ExpectFolder(target.string()));
    EXPECT_EQ(label_text(frame->lbl_progress), "Deljenje na 6 delova…");

    // The first part's job runs; closing the file ends the split after it.
    frame->on_close_file(ev);
    ASSERT_TRUE(pump_until([&] { return status(frame).starts_with("Deljenje prekinuto"); }, std::chrono::seconds(30)))
        << status(frame);
    pump_for(300);  // no further part starts
    int written = count_parts(target, ".wav");
    EXPECT_LT(written, 6);
    EXPECT_EQ(status(frame), "Deljenje prekinuto: upisano " + std::to_string(written) + " od 6 delova.");
    EXPECT_EQ(frame->gauge->GetValue(), 0);
    EXPECT_EQ(label_text(frame->lbl_progress), "");
    EXPECT_FALSE(sounds.alerts.empty());
}

}  // namespace
