// Every command that re-encodes the picture of a WebM working copy writes
// what WebM takes (VP9 with Vorbis or Opus) and keeps the file whole.
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <functional>

#include "support/dialogs.hpp"
#include "video/overlay_dialogs.hpp"
#include "video/video_support.hpp"
#include "video/zoom_dialog.hpp"

using namespace video_support;

namespace {

// Answers the zoom dialog with OK after setting 150, which is in hundredths: the zoom row's status
// then reads "1.50x".
class ExpectZoomValue : public wxExpectModalBase<ZoomDialog> {
protected:
    int OnInvoked(ZoomDialog* dlg) const override {
        dlg->postavi(150);
        return wxID_OK;
    }
};

// Types a title and accepts, so the overlay command gets text to draw without a user.
class ExpectTitle : public wxExpectModalBase<overlay::TextDialog> {
protected:
    int OnInvoked(overlay::TextDialog* d) const override {
        d->txt->SetValue("Naslov");
        return wxID_OK;
    }
};

// Returns the bare codec name of the stream that `stream` selects, such as "v:0". The trailing
// line break is cut off so that the result compares equal to "vp9"; with no such stream it is
// empty.
std::string codec_of(const fs::path& f, const char* stream) {
    std::string out;
    run_program({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", "stream=codec_name", "-of",
                 "default=noprint_wrappers=1:nokey=1", f.string()},
                &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// One command to try: `run` starts it, and `status` is the exact text expected once it ends.
struct Row {
    const char* name;
    std::function<void(MainFrame*)> run;
    const char* status;
    double length;  // of the result
};

}  // namespace

TEST_F(FrameTest, PictureCommandsOnWebMWriteVp9AndKeepTheSound) {
    wxCommandEvent ev;
    const fs::path dir = scratch_dir("webm");
    // Six seconds of picture and tone; the realtime settings trade quality for a quick encode.
    const fs::path src = make_media(dir, "clip.webm",
                                    {"testsrc2=size=160x120:rate=10:duration=6", "sine=frequency=440:duration=6"},
                                    {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-c:a",
                                     "libvorbis"});
    const Row rows[] = {
        {"brightness", [&](MainFrame* f) { f->on_brightness(ev); }, "Auto osvetljenje završeno. Izmene primenjene.",
         6.0},
        {"rotation", [&](MainFrame* f) { f->on_rotate(ev, 90); }, "Rotacija 90° završena. Izmene primenjene.", 6.0},
        {"orientation", [&](MainFrame* f) { f->on_auto_orient(ev); }, "Orijentacija ispravljena. Izmene primenjene.",
         6.0},
        {"zoom",
         [&](MainFrame* f) {
             f->marker_in = 2.0;
             f->marker_out = 4.0;
             wxTEST_DIALOG(f->on_uvecaj(ev), ExpectZoomValue());
         },
         "Uvećavanje završeno (1.50x).", 6.0},
        {"text overlay", [&](MainFrame* f) { wxTEST_DIALOG(f->on_dodaj_tekst(ev), ExpectTitle()); }, "Tekst dodat.",
         6.0},
        {"speed",
         [&](MainFrame* f) {
             // Two of the six seconds play at double speed and take one, so the result lasts 6 - 2
             // + 1 = 5.
             f->marker_in = 2.0;
             f->marker_out = 4.0;
             f->on_speed(ev, 2.0);
         },
         "Ubrzavanje 2.0x završeno. Izmene primenjene.", 5.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Loading the source again keeps one row's result from feeding the next.
        load_and_wait(frame, src.string());
        // An empty label lets the wait below take any text as this command's own, not one left
        // from loading.
        frame->lbl_status->SetLabel("");
        row.run(frame);
        // A timeout ends the whole test, so later rows do not run.
        ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku && !status_of(*frame).empty(); },
                               std::chrono::seconds(240)));
        EXPECT_EQ(status_of(*frame), row.status);
        EXPECT_EQ(codec_of(frame->filepath, "v:0"), "vp9");
        const std::string sound = codec_of(frame->filepath, "a:0");
        EXPECT_TRUE(sound == "vorbis" || sound == "opus") << sound;
        // A failed probe counts as 0 and fails here. The tolerance still tells 5 seconds from an
        // unchanged 6.
        EXPECT_NEAR(probe_duration(frame->filepath).value_or(0), row.length, 0.25);
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }
}
