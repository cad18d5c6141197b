// Text overlay, audio bed and subtitles on real media through a real
// MainFrame; every result is measured from the decoded pictures and sound.
#include <gtk/gtk.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/choice.h>
#include <wx/uiaction.h>
#include <wx/panel.h>
#include <wx/msgdlg.h>

#include <functional>

#include "app/wx_text.hpp"
#include "editing/edit_support.hpp"
#include "support/dialogs.hpp"
#include "video/overlay_dialogs.hpp"
#include "video/overlay_recipes.hpp"

using namespace edit_support;

// A dialog of ours answered by a function that sets its controls.
template <class D>
class ExpectDo : public wxExpectModalBase<D> {
public:
    explicit ExpectDo(std::function<int(D*)> f) : f_(std::move(f)) {}

protected:
    // Takes the place of the modal loop: what the function returns is what the command gets from
    // ShowModal, so wxID_OK lets it go on and wxID_CANCEL makes it stop. The function has to
    // return an int, so it can use EXPECT_ checks but not ASSERT_ ones, which return without a
    // value.
    int OnInvoked(D* d) const override { return f_(d); }

private:
    std::function<int(D*)> f_;
};

namespace {

// One grey picture, decoded at `at` seconds, as 8-bit luma.
std::string gray_frame(const fs::path& file, double at) {
    std::string out;
    // With -ss before -i FFmpeg seeks in the input first, then decodes one picture. The raw output
    // has no header and no row padding, so pixel (x, y) is byte y * width + x, and a 320x240
    // picture is 76800 bytes.
    run_program({"ffmpeg", "-v", "error", "-ss", std::to_string(at), "-i", file.string(), "-frames:v", "1", "-f",
                 "rawvideo", "-pix_fmt", "gray", "-"},
                &out);
    return out;
}

// The largest luma difference inside rows [from, to) of two 320-wide frames.
int max_diff(const std::string& a, const std::string& b, int from, int to) {
    int m = 0;
    for (int y = from; y < to; ++y)
        for (int x = 0; x < 320; ++x) {
            size_t i = static_cast<size_t>(y) * 320 + x;
            // 999 is more than the 255 by which two 8-bit values can differ, so an empty picture
            // cannot pass as an unchanged one.
            if (i >= a.size() || i >= b.size()) return 999;
            // Plain char may be signed: 0x7F and 0x80 would then read as 127 and -128 and differ
            // by 255 instead of 1.
            m = std::max(m, std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i]))));
        }
    return m;
}

double mean_luma(const std::string& f) {
    // An empty picture has no mean; -1 lies outside the luma range and avoids a division by zero.
    if (f.empty()) return -1;
    double s = 0;
    // The unsigned loop variable keeps bright pixels at 128 to 255 where a signed char would make
    // them negative.
    for (unsigned char c : f) s += c;
    return s / f.size();
}

// Gives each test its own source files in a scratch folder and the steps they share: make a clip,
// open it, run a command, wait for its closing status. Tests measure frame->filepath, which
// changes under the command, so a reference picture has to be decoded before the command runs.
class OverlayTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("ovl");
    }
    // A grey 320x240 video with a tone, `seconds` long.
    fs::path grey_video(const std::string& name, int seconds = 3) {
        // The width of 320 is built into max_diff. The picture is one constant grey, so a single
        // reference frame serves for any moment of the clip, and the 1000 Hz tone can be told from
        // the 300 Hz beds by its band.
        return make_media(dir, name,
                          {"color=c=gray:s=320x240:r=10:d=" + std::to_string(seconds),
                           "sine=frequency=1000:sample_rate=44100:duration=" + std::to_string(seconds)},
                          {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    }
    void open(const fs::path& p) {
        testing_support::load_and_wait(frame, p.string());
        // The frame must work on a copy of its own, not on the source file. A failing ASSERT here
        // leaves only this helper, not the calling test.
        ASSERT_NE(frame->filepath, p.string());
    }
    bool wait_status(const std::string& text) {
        // The command finishes while events are being pumped, so the wait has to run the event
        // loop. The whole status text must match, so a progress message does not end the wait.
        bool ok = pump_until([&] { return status_of(*frame) == text; }, std::chrono::seconds(120));
        // Reports the status that was really there; the returned false then lets the caller stop
        // with ASSERT_TRUE before it measures a result that never came.
        if (!ok) ADD_FAILURE() << "status is \"" << status_of(*frame) << "\", waited for \"" << text << "\"";
        return ok;
    }
    // Takes raw bytes, since tests need exact CR LF line ends, code page 1250 letters and control
    // characters in their files.
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = dir / name;
        platform::write_file_atomic(p, bytes);
        return p;
    }
    fs::path dir;
    wxCommandEvent ev;
};

}  // namespace

TEST_F(OverlayTest, TextOneLineIsBurntInOnlyWhereItStands) {
    open(grey_video("clip.mp4"));
    const std::string before = gray_frame(frame->filepath, 1.0);
    // Tones made while the clip was loading must not count in the exact list compared below.
    sounds.tones.clear();
    // The defaults are read before anything is set. The typed text has blank lines around it and
    // blanks at both ends of its one real line, so it must still give a single caption.
    wxTEST_DIALOG(frame->on_dodaj_tekst(ev), ExpectDo<overlay::TextDialog>([](overlay::TextDialog* d) {
                      EXPECT_EQ(label_text(d->lbl_trajanje), "Trajanje videa: 00:00:03");
                      EXPECT_EQ(d->font(), "Arial");
                      EXPECT_EQ(d->size(), 36);
                      // Everything the filter syntax treats specially, and Serbian letters.
                      d->txt->SetValue(wxs("\n  Marko's: a, b; [c] 100% \\ čćžšđ  \n\n"));
                      return wxID_OK;
                  }));
    ASSERT_TRUE(wait_status("Tekst dodat."));
    const std::string after = gray_frame(frame->filepath, 1.0);
    // The row ranges below hold only for this picture size. Bottom placement ends the text 60
    // pixels above the edge, at row 240 - 60 = 180, so the letters fall within rows 130 to 180.
    ASSERT_EQ(after.size(), 320u * 240u);
    // Bottom centre: the text's rows change, the top of the picture does not.
    EXPECT_GT(max_diff(before, after, 130, 180), 60);
    // Burning text in means encoding the picture again, which shifts luma a little everywhere; a
    // limit of 24 lets that pass, while letters must differ by more than 60.
    EXPECT_LT(max_diff(before, after, 0, 100), 24);
    EXPECT_TRUE(frame->modified);
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 100}, {1000, 200}}));
    // One command makes one undo step.
    EXPECT_EQ(frame->_undo_stek.size(), 1u);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(OverlayTest, TextThreeLinesFollowInEqualThirdsFromACodePage1250File) {
    open(grey_video("clip.mp4"));
    const std::string before = gray_frame(frame->filepath, 0.5);
    // "Čaša\nĐak\nŠuma" in code page 1250, with blank lines between.
    const fs::path txt = write("tekst.txt", "\xC8" "a\x9A" "a\r\n\r\n\xD0" "ak\r\n\x8A" "uma\r\n");
    wxTEST_DIALOG(frame->on_dodaj_tekst(ev), ExpectDo<overlay::TextDialog>([&](overlay::TextDialog* d) {
                      std::string failed;
                      EXPECT_TRUE(d->load_files({txt.string()}, &failed));
                      // The letters are decoded, CR LF becomes LF and the last line end is
                      // trimmed, but the blank line inside stays in the box. It is dropped later,
                      // when the text is cut into captions, so there are three captions and not
                      // four.
                      EXPECT_EQ(u8(d->txt->GetValue()), "Čaša\n\nĐak\nŠuma");
                      d->ch_pozicija->SetSelection(1);  // top centre
                      return wxID_OK;
                  }));
    ASSERT_TRUE(wait_status("Tekst dodat."));
    // Three captions over 3 s stand at 0-1, 1-2 and 2-3 s; the samples are taken in the middle of
    // each, away from the changes.
    const std::string f1 = gray_frame(frame->filepath, 0.5), f2 = gray_frame(frame->filepath, 1.5),
                      f3 = gray_frame(frame->filepath, 2.5);
    // Each third shows a caption at the top, each a different one.
    for (const auto* f : {&f1, &f2, &f3}) {
        // Top placement starts the text at row 60, so the letters lie in the upper half and rows
        // 160 to 240 must stay grey.
        EXPECT_GT(max_diff(before, *f, 0, 120), 60);
        EXPECT_LT(max_diff(before, *f, 160, 240), 24);
    }
    // Neighbouring captions are compared with each other too, since one caption left standing for
    // the whole clip would pass the loop above.
    EXPECT_GT(max_diff(f1, f2, 0, 120), 60);
    EXPECT_GT(max_diff(f2, f3, 0, 120), 60);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{}) << "the caption scripts go too";
}

TEST_F(OverlayTest, ATextFileWithALineTooLongForOneArgumentIsRefusedAndTheBoxKept) {
    open(grey_video("clip.mp4"));
    // The first line is short and fine; the second, at 40000 characters, is over the limit of
    // 32768 named in the message and is enough to refuse the whole file.
    const fs::path txt = write("dugo.txt", "kratko\n" + std::string(40000, 'x') + "\n");
    wxTEST_DIALOG(frame->on_dodaj_tekst(ev), ExpectDo<overlay::TextDialog>([&](overlay::TextDialog* d) {
                      // The box is filled before the load, so that a refused file can be seen to
                      // leave the typed text alone.
                      d->txt->SetValue("moj tekst");
                      std::string problem;
                      EXPECT_FALSE(d->load_files({txt.string()}, &problem));
                      EXPECT_EQ(problem, "Datoteka dugo.txt ima predugačak red (najviše 32768 znakova).");
                      EXPECT_EQ(u8(d->txt->GetValue()), "moj tekst");
                      return wxID_CANCEL;
                  }));
}

TEST_F(OverlayTest, TextRefusalsAndCancelChangeNothing) {
    open(make_media(dir, "song.mp3", {"sine=frequency=440:duration=2"}));
    // Called outside wxTEST_DIALOG: the refusal must come before any dialog opens, because the
    // hook in the test's main turns an unexpected one into a failure.
    frame->on_dodaj_tekst(ev);
    EXPECT_EQ(status_of(*frame), "Dodavanje teksta nije dostupno za audio datoteke.");
    frame->on_dodaj_titl(ev);
    EXPECT_EQ(status_of(*frame), "Dodavanje titla nije dostupno za audio datoteke.");

    open(grey_video("clip.mp4", 1));
    const std::string bytes = bytes_of(frame->filepath);
    // With the label emptied, an empty status after Cancel shows that the command wrote nothing at
    // all.
    frame->lbl_status->SetLabel("");
    wxTEST_DIALOG(frame->on_dodaj_tekst(ev), ExpectDo<overlay::TextDialog>([](overlay::TextDialog*) { return wxID_CANCEL; }));
    EXPECT_EQ(status_of(*frame), "");
    wxTEST_DIALOG(frame->on_dodaj_tekst(ev), ExpectDo<overlay::TextDialog>([](overlay::TextDialog* d) {
                      // Lines of blanks and tabs count as empty, so OK with this text is the same
                      // as OK with no text.
                      d->txt->SetValue(" \n\t ");
                      return wxID_OK;
                  }));
    EXPECT_EQ(status_of(*frame), "Nisi uneo tekst.");
    // After both the Cancel and the refusal there is no undo step, no modified mark and not one
    // changed byte.
    EXPECT_TRUE(frame->_undo_stek.empty());
    EXPECT_FALSE(frame->modified);
    EXPECT_TRUE(bytes_of(frame->filepath) == bytes);

    // A second command while one runs is refused.
    frame->_obrada_u_toku = true;
    frame->on_dodaj_tekst(ev);
    EXPECT_EQ(status_of(*frame), "Sačekajte da se završi obrada u toku.");
    frame->on_dodaj_audio(ev);
    EXPECT_EQ(status_of(*frame), "Sačekajte da se završi obrada u toku.");
    // The flag was set by hand with no job behind it, so nothing else would clear it.
    frame->_obrada_u_toku = false;
}

TEST_F(OverlayTest, SubtitleCueShowsOnlyDuringItsTimeFromAFolderWithSpecialCharacters) {
    // The copy FFmpeg reads lives in the temporary folder: give it every
    // character the filter syntax treats specially.
    const fs::path odd = dir / "Lectures, Vol. 1 [2024]" / "Marko's talk: č\\%;=";
    // The folder has to exist before it becomes the parent of the temporary files, and it is set
    // before the clip is opened so that the whole run uses it.
    fs::create_directories(odd);
    platform::set_temp_parent(odd);
    open(grey_video("clip.mp4"));
    const std::string before = gray_frame(frame->filepath, 0.5);
    const fs::path srt = write("cue.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nZdravo\r\n");
    // The paths are handed over directly, so the subtitle dialog is the only one to expect and no
    // file dialog comes first.
    wxTEST_DIALOG(frame->_dodaj_titl_fajlove({srt.string()}),
                  ExpectDo<overlay::SubtitleDialog>([](overlay::SubtitleDialog* d) {
                      EXPECT_EQ(d->size(), 24);
                      EXPECT_EQ(d->colour(), 1);
                      d->sl_velicina->SetValue(40);
                      return wxID_OK;
                  }));
    ASSERT_TRUE(wait_status("Titl dodat."));
    // The cue lasts from 1 to 2 s. Before and after it the whole picture must match the grey
    // reference; during it the lower half must differ.
    EXPECT_LT(max_diff(before, gray_frame(frame->filepath, 0.5), 0, 240), 24);
    EXPECT_GT(max_diff(before, gray_frame(frame->filepath, 1.5), 120, 240), 60);
    EXPECT_LT(max_diff(before, gray_frame(frame->filepath, 2.5), 0, 240), 24);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(OverlayTest, SubtitlesFromTwoFilesMergeAndFailureLeavesNothing) {
    open(grey_video("clip.mp4"));
    const std::string before = gray_frame(frame->filepath, 0.5);
    // The two cues leave a gap from 1 to 2 s. Merging keeps the times of both files, so the
    // picture at 1.5 s has to stay empty.
    const fs::path a = write("a.srt", "1\n00:00:00,000 --> 00:00:01,000\nPrvi\n");
    const fs::path b = write("b.srt", "1\n00:00:02,000 --> 00:00:03,000\nDrugi\n");
    wxTEST_DIALOG(frame->_dodaj_titl_fajlove({a.string(), b.string()}),
                  ExpectDo<overlay::SubtitleDialog>([](overlay::SubtitleDialog*) { return wxID_OK; }));
    ASSERT_TRUE(wait_status("Titl dodat."));
    EXPECT_GT(max_diff(before, gray_frame(frame->filepath, 0.5), 120, 240), 60);
    EXPECT_LT(max_diff(before, gray_frame(frame->filepath, 1.5), 0, 240), 24);
    EXPECT_GT(max_diff(before, gray_frame(frame->filepath, 2.5), 120, 240), 60);

    // A file FFmpeg cannot read as subtitles: one error dialog, the working
    // copy byte-identical, nothing left behind.
    const std::string bytes = bytes_of(frame->filepath);
    const fs::path bad = write("bad.srt", std::string(2000, '\x01'));
    {
        // The wait stands inside the macro because the error box appears only when the job fails,
        // and the expected dialogs are answered only while the macro's code runs. They are met in
        // the order listed: first the subtitle dialog, then the message box.
        wxTEST_DIALOG(frame->_dodaj_titl_fajlove({bad.string()});
                      ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }, std::chrono::seconds(60)));
                      , ExpectDo<overlay::SubtitleDialog>([](overlay::SubtitleDialog*) { return wxID_OK; }), wxExpectModal<wxMessageDialog>(wxID_OK));
    }
    EXPECT_EQ(status_of(*frame), "Greška pri obradi.");
    EXPECT_TRUE(bytes_of(frame->filepath) == bytes);
    EXPECT_FALSE(frame->_obrada_u_toku);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(OverlayTest, BedUnderSoundLeadInLevelAndTailAreMeasured) {
    // A 6 s voice at 1000 Hz; a 2 s bed at 300 Hz that must repeat.
    open(make_media(dir, "voice.wav", {"sine=frequency=1000:sample_rate=44100:duration=6"}));
    const fs::path bed = make_media(dir, "bed.wav", {"sine=frequency=300:sample_rate=44100:duration=2"});
    // The bed's own level is the reference for all checks below, so they do not depend on how loud
    // the generated tone is.
    const double bed_db = band_db(bed, 0.5, 300);
    sounds.tones.clear();
    wxTEST_DIALOG(frame->on_dodaj_audio(ev), ExpectFileDialog(wxs(bed.string())),
                  ExpectDo<overlay::BedDialog>([](overlay::BedDialog* d) {
                      EXPECT_EQ(d->level(), 30);
                      EXPECT_EQ(d->after(), 3);
                      d->sl_nivo->SetValue(40);  // half level
                      d->sp_pre->SetValue(2);
                      d->sp_posle->SetValue(2);
                      return wxID_OK;
                  }));
    ASSERT_TRUE(wait_status("Audio podloga dodana."));
    const std::string out = frame->filepath;
    // 2 s of lead-in, 6 s of voice and 2 s of tail make 10 s; the frame's own duration has to
    // follow the new file.
    EXPECT_NEAR(probe_duration(out).value_or(0), 10.0, 0.1);
    EXPECT_NEAR(frame->duration.value_or(0), 10.0, 0.1);
    // Lead-in: the bed alone at full level.
    EXPECT_NEAR(band_db(out, 0.5, 300), bed_db, 1.0);
    // The voice starts at 2 s, so its band must be at least 20 dB below the bed here.
    EXPECT_LT(band_db(out, 0.5, 1000), bed_db - 20);
    // Under the voice at half level (-6 dB), repeated past its 2 s.
    for (double at : {2.5, 5.0, 7.0}) {
        // Slider value 40 of 80 is a factor of 0.5, and 20 * log10(0.5) is about -6 dB. With a 2 s
        // bed these moments fall into its second, third and fourth pass.
        EXPECT_NEAR(band_db(out, at, 300), bed_db - 6.0, 1.0) << at;
        EXPECT_GT(band_db(out, at, 1000), bed_db - 10) << at;
    }
    // Tail: the bed alone at that level.
    EXPECT_NEAR(band_db(out, 8.5, 300), bed_db - 6.0, 1.0);
    // The voice ended at 2 + 6 = 8 s.
    EXPECT_LT(band_db(out, 8.5, 1000), bed_db - 20);
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 100}, {1000, 200}}));
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(OverlayTest, BedUnderVideoWithBlackLeadInAndCancelTakesNothing) {
    open(grey_video("clip.mp4", 3));
    const fs::path bed = make_media(dir, "bed.mp3", {"sine=frequency=300:sample_rate=44100:duration=10"});
    // Cancel comes in the second dialog, after a bed was already chosen.
    wxTEST_DIALOG(frame->on_dodaj_audio(ev), ExpectFileDialog(wxs(bed.string())),
                  ExpectDo<overlay::BedDialog>([](overlay::BedDialog*) { return wxID_CANCEL; }));
    EXPECT_TRUE(frame->_undo_stek.empty());
    // A busy flag left set would refuse the second run below.
    EXPECT_FALSE(frame->_obrada_u_toku);

    wxTEST_DIALOG(frame->on_dodaj_audio(ev), ExpectFileDialog(wxs(bed.string())),
                  ExpectDo<overlay::BedDialog>([](overlay::BedDialog* d) {
                      d->sp_pre->SetValue(1);
                      d->sp_posle->SetValue(1);
                      return wxID_OK;
                  }));
    ASSERT_TRUE(wait_status("Audio podloga dodana."));
    // 1 + 3 + 1 = 5 s. The picture therefore runs from 1 to 4 s, and the samples at 0.5, 2.5 and
    // 4.5 s are the middles of the three parts.
    EXPECT_NEAR(probe_duration(frame->filepath).value_or(0), 5.0, 0.15);
    EXPECT_LT(mean_luma(gray_frame(frame->filepath, 0.5)), 30) << "black lead-in";
    EXPECT_GT(mean_luma(gray_frame(frame->filepath, 2.5)), 90) << "the picture itself";
    EXPECT_LT(mean_luma(gray_frame(frame->filepath, 4.5)), 30) << "black tail";
    // The clip's own 1000 Hz tone must still be heard over the bed.
    EXPECT_GT(band_db(frame->filepath, 2.5, 1000), -40);
    EXPECT_EQ(frame->_undo_stek.size(), 1u);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(OverlayTest, TextKeyRunsTheCommand) {
    // With a sound file open both commands answer with a refusal in the status line, so each key
    // can be recognised without a dialog.
    open(make_media(dir, "song.mp3", {"sine=frequency=440:duration=2"}));
    // The simulator sends real key events, which go to whatever has the focus; the window must be
    // active and the panel focused, with events pumped, before the first key.
    focus_top_level(frame);
    frame->panel->SetFocus();
    pump_for(150);
    const std::pair<int, const char*> keys[] = {
        {'T', "Dodavanje teksta nije dostupno za audio datoteke."},
        {'F', "Dodavanje titla nije dostupno za audio datoteke."},
    };
    for (auto [key, text] : keys) {
        // Emptied for each key, so the text cannot be left over from the one before.
        frame->lbl_status->SetLabel("");
        wxUIActionSimulator sim;
        sim.Char(key, wxMOD_CONTROL | wxMOD_SHIFT);
        pump_for(200);
        EXPECT_EQ(status_of(*frame), text);
    }
    // Ctrl+Shift+P opens the bed's file dialog.
    wxTEST_DIALOG(
        {
            wxUIActionSimulator sim;
            sim.Char('P', wxMOD_CONTROL | wxMOD_SHIFT);
            pump_for(300);
        },
        ExpectFileDialog("", wxID_CANCEL));
}
