// The audio effects on real media through a real MainFrame: each result is
// measured with ffmpeg, each refusal leaves the working copy alone.
#include <gtk/gtk.h>
#include <wx/msgdlg.h>

#include <cmath>

#include "audio/fx_support.hpp"
#include "media/media_test_support.hpp"
#include "platform/accessibility.hpp"
#include "support/dialogs.hpp"

using namespace fx_support;

namespace {

class FxTest : public FrameTest {
protected:
    // The base class sets up first; the media made by a test then goes to a scratch folder of its
    // own.
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("fx");
    }
    void open(const fs::path& p) {
        testing_support::load_and_wait(frame, p.string());
        ASSERT_EQ(frame->original_path, p.string());
    }
    // Runs the event loop until the status line is exactly `text`, for at most two minutes. A text
    // that is already showing passes at once, so a test that expects the same text again has to
    // overwrite the status first.
    bool wait_status(const std::string& text) {
        bool ok = pump_until([&] { return status_of(*frame) == text; }, std::chrono::seconds(120));
        if (!ok) ADD_FAILURE() << "status is \"" << status_of(*frame) << "\", waited for \"" << text << "\"";
        return ok;
    }
    // The raw label, with the "&" of the underlined letter and the shortcut after the tab, which
    // is why the expected texts carry both.
    std::string undo_label() { return u8(frame->GetMenuBar()->FindItem(frame->id_undo)->GetItemLabel()); }
    // Asked from the frame at each call and not remembered, so the checks follow the frame if it
    // moves to another file.
    fs::path work() const { return frame->filepath; }

    fs::path dir;
    // The handlers are called directly, without a menu, and this blank event stands in as their
    // argument.
    wxCommandEvent ev;
};

// The noise question, checked and answered with `answer`.
class ExpectDenoise : public wxExpectModalBase<wxMessageDialog> {
public:
    explicit ExpectDenoise(int answer) : m_answer(answer) {}

protected:
    // Runs in place of showing the dialog, and the value returned is what the caller gets from
    // ShowModal(). Yes carries the milder level, No the stronger one, and wxNO_DEFAULT makes the
    // stronger one the default.
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(u8(dlg->GetCaption()), "Uklanjanje šuma");
        EXPECT_EQ(u8(dlg->GetMessage()),
                  "Blagi: čisti laki šum i šuštanje, glas ostaje prirodan.\nJači: agresivnije čišćenje za bučne "
                  "snimke, može blago zagluhnuti glas.\n\nKoji nivo čišćenja šuma?");
        EXPECT_EQ(u8(dlg->GetYesLabel()), "Blagi");
        EXPECT_EQ(u8(dlg->GetNoLabel()), "Jači");
        EXPECT_EQ(u8(dlg->GetCancelLabel()), "Otkaži");
        long style = dlg->GetMessageDialogStyle();
        EXPECT_TRUE(style & wxNO_DEFAULT);
        EXPECT_TRUE(style & wxICON_QUESTION);
        return m_answer;
    }

private:
    int m_answer;
};

}  // namespace

TEST_F(FxTest, ClickRemovalOnEveryFormatKeepsTheLengthAndUndoes) {
    const struct {
        const char* name;
        bool video;
    } files[] = {{"a.mp3", false}, {"a.wav", false}, {"a.flac", false}, {"a.m4a", false},
                 {"v.mp4", true},  {"voice.mp4", false}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::vector<std::string> inputs{"sine=f=440:d=3"};
        std::vector<std::string> extra;
        if (f.video) inputs.push_back("testsrc2=size=160x120:rate=10:duration=3");
        // Goes by the extension and not by `video`: voice.mp4 gets the same options but has no
        // picture for the video encoder to work on.
        if (fs::path(f.name).extension() == ".mp4") extra = {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"};
        open(make_media(dir, f.name, inputs, extra));
        const std::string before = bytes_of(work());
        const double len = probe_duration(work()).value_or(0);
        const std::string video_codec = probe_entry(work(), "v:0", "stream=codec_name");
        // Forgets the tones of earlier files, so that the comparison below sees just the two of
        // this run.
        sounds.tones.clear();
        frame->on_boost(ev);
        ASSERT_TRUE(wait_status("Uklanjanje klikova završeno. Izmene primenjene."));
        // Encoding a lossy format again may pad the ends a little, hence a tolerance of 0.1 s and
        // not an exact match.
        EXPECT_NEAR(probe_duration(work()).value_or(0), len, 0.1);
        EXPECT_EQ(probe_entry(work(), "v:0", "stream=codec_name"), video_codec) << "the picture is copied";
        // No markers: the whole file was used, and the markers say so.
        EXPECT_EQ(frame->marker_in, 0.0);
        EXPECT_EQ(frame->marker_out, frame->duration);
        EXPECT_TRUE(frame->modified);
        EXPECT_FALSE(frame->_obrada_u_toku);
        EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 100}, {1000, 200}}));
        EXPECT_NE(log_of(*frame).find("[0:a]adeclick,adeclip[aout]"), std::string::npos);
        EXPECT_EQ(undo_label(), "&Poništi: Ukloni klik\tCtrl+Z");
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
        frame->on_undo(ev);
        EXPECT_EQ(status_of(*frame), "Poništeno: Ukloni klik");
        // Compared inside EXPECT_TRUE so that a mismatch does not print two whole media files.
        EXPECT_TRUE(bytes_of(work()) == before);
    }
}

TEST_F(FxTest, NormalizationBringsTheSelectionToMinus16AndLeavesTheRest) {
    // One level on either side of the target: -35 has to be raised by 19 LU, -6 lowered by 10.
    for (double lufs : {-35.0, -6.0}) {
        SCOPED_TRACE(lufs);
        open(make_loudness(dir, "n" + std::to_string(int(-lufs)) + ".wav", lufs, 9));
        // Covers 0.5 to 2.5 s, clear of the selection that starts at 3 s. Measured before the
        // edit, to be compared afterwards.
        const double head = mean_db(work(), 0.5, 2.0);
        frame->marker_in = 3.0;
        frame->marker_out = 7.0;
        frame->on_normalize(ev);
        ASSERT_TRUE(wait_status("Normalizacija završena. Izmene primenjene."));
        // Measures 3.2 to 6.8 s, 0.2 s inside each marker, so that the joins at the edges do not
        // count.
        EXPECT_NEAR(lufs_of(work(), 3.2, 3.6), -16.0, 1.0);
        EXPECT_NEAR(mean_db(work(), 0.5, 2.0), head, 0.2) << "before the selection nothing changed";
        EXPECT_NEAR(lufs_of(work(), 7.3, 1.5), lufs, 1.0) << "after the selection nothing changed";
        EXPECT_NEAR(probe_duration(work()).value_or(0), 9.0, 0.05);
        // FFmpeg's loudnorm can put out 192 kHz in its dynamic mode; the editor must bring the
        // result back to the rate of the recording.
        EXPECT_EQ(probe_entry(work(), "a:0", "stream=sample_rate"), "44100");
        EXPECT_NE(log_of(*frame).find("  Izmerena glasnoća: "), std::string::npos);
        EXPECT_EQ(undo_label(), "&Poništi: Normalizacija\tCtrl+Z");
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }
}

namespace {
// Global because the observer is a plain function without a place for state. The test empties it
// before each clip.
std::vector<std::string> g_said;
void note_said(const std::string& text) { g_said.push_back(text); }
}  // namespace

TEST_F(FxTest, AShortClipLandsWithinOneLuOrSaysItCouldNot) {
    // Clips of about 2.5 s: loudnorm alone makes them far quieter. A spoken
    // sentence (a speech synthesizer's, soft and loud) can be brought to the
    // target; a faint tone under full-scale clicks cannot without clipping,
    // and then the editor must say so and keep the recording.
    struct Case {
        const char* name;
        std::vector<std::string> make;  // the program that writes {file}
        bool reachable;
    };
    const std::string text = "Dobar dan, ovo je kratak snimak.";
    // In the click clip the large term is on while t mod 0.5 is below 0.0002 s, which is about 9
    // samples at 44100 Hz, twice a second. The peaks are already at 0.99, so there is hardly any
    // room to raise the faint tone between them.
    const Case cases[] = {
        {"soft.wav", {"espeak-ng", "-a", "25", "-w", "{file}", text}, true},
        {"loud.wav", {"espeak-ng", "-a", "200", "-w", "{file}", text}, true},
        {"clicks.wav",
         {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
          "aevalsrc=exprs='0.005*sin(2*PI*440*t)+0.99*lt(mod(t\\,0.5)\\,0.0002)':s=44100:d=2.5", "{file}"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path raw = dir / c.name;
        auto argv = c.make;
        // `argv` is a copy, so the placeholder in the table stays as it is.
        for (auto& a : argv)
            if (a == "{file}") a = raw.string();
        ASSERT_EQ(run_program(argv), 0);
        open(raw);
        const double before_lufs = lufs_of(work(), 0, 10);
        const std::string before = bytes_of(work());
        const size_t entries = frame->_undo_stek.size();
        // Emptied after the file has been opened, so that what is said while loading does not
        // stand first in the list.
        g_said.clear();
        platform::set_speech_observer(note_said);
        frame->on_normalize(ev);
        // The result is not known beforehand, so the wait is for the end of the job and for some
        // status, not for one text.
        ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku && status_of(*frame) != ""; },
                               std::chrono::seconds(120)));
        // A last turn of the event loop lets an announcement that is still queued arrive before
        // the observer is taken away.
        pump_for(50);
        platform::set_speech_observer(nullptr);
        const std::string status = status_of(*frame);
        // The key is answered by the phase it starts, the end by the result.
        ASSERT_GE(g_said.size(), 2u);
        EXPECT_EQ(g_said.front(), "Analiza glasnoće…");
        EXPECT_EQ(g_said.back(), status);
        EXPECT_EQ(platform::accessible_name(frame->lbl_progress), "") << "nothing stale after the job";
        // A reachable clip has to take this branch, as the other one fails it. The click clip may
        // take either: what counts is that the status agrees with the measured result.
        if (status == "Normalizacija završena. Izmene primenjene.") {
            EXPECT_NEAR(lufs_of(work(), 0, 10), -16.0, 1.0) << "success is said only within 1 LU, from " << before_lufs;
            EXPECT_EQ(frame->_undo_stek.size(), entries + 1);
            // The two fallback values differ on purpose of the comparison: if neither file could
            // be probed, 0 against -1 still fails.
            EXPECT_NEAR(probe_duration(work()).value_or(0), probe_duration(raw).value_or(-1), 0.001);
        } else {
            // A miss must leave things as before: the same bytes, no undo step and an unmodified
            // file.
            EXPECT_FALSE(c.reachable) << status;
            EXPECT_TRUE(status.starts_with("Greška: Cilj od -16 LUFS nije dostignut")) << status;
            EXPECT_TRUE(bytes_of(work()) == before) << "a result that misses the target is not kept";
            EXPECT_EQ(frame->_undo_stek.size(), entries);
            EXPECT_FALSE(frame->modified);
        }
        EXPECT_NE(log_of(*frame).find("  Glasnoća rezultata: "), std::string::npos);
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }
}

TEST_F(FxTest, AutomaticRepairReachesEachDecisionRowAndLandsOnMinus16) {
    // One case for each decision: too quiet, too loud, and in order. The last one also covers the
    // run without markers and an MP3.
    const struct {
        double lufs;
        bool selection;  // 3..7 s of 9, else the whole file
        const char* line;
    } cases[] = {
        {-35.0, true, "  → Snimak je PRETIHO — primenjujem pojačanje + normalizaciju + šum"},
        {-6.0, true, "  → Snimak je PREGLASNO — primenjujem normalizaciju + kompresiju"},
        {-20.0, false, "  → Glasnoća je uredna — primenjujem normalizaciju + blagi šum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lufs);
        // A selection is measured in a WAV: an MP3 that is encoded again
        // loses up to a decibel of so quiet a tone outside the selection too.
        open(make_loudness(dir, "r" + std::to_string(int(-c.lufs)) + (c.selection ? ".wav" : ".mp3"), c.lufs, 9));
        const std::string before = bytes_of(work());
        // The tail is read from 7.5 to 8.5 s, after the selection ends at 7 s. Both values are
        // taken from the untouched working copy.
        const double head = mean_db(work(), 0.5, 2.0), tail = mean_db(work(), 7.5, 1.0);
        if (c.selection) {
            frame->marker_in = 3.0;
            frame->marker_out = 7.0;
        }
        const size_t entries = frame->_undo_stek.size();
        sounds.tones.clear();
        frame->on_auto_fix(ev);
        // Checked straight after the call, before any event is handled: the handler returns while
        // the work goes on, and the flag must already be up to keep other edits out.
        EXPECT_TRUE(frame->_obrada_u_toku) << "the analysis holds the working copy";
        ASSERT_TRUE(wait_status("Automatska obrada završena. Izmene primenjene."));
        const std::string log = log_of(*frame);
        EXPECT_NE(log.find(c.selection ? "Automatska obrada: 00:00:03 – 00:00:07" : "Automatska obrada: ceo fajl"),
                  std::string::npos);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_NE(log.find("  Dinamički opseg: "), std::string::npos);
        if (c.selection) {
            EXPECT_NEAR(lufs_of(work(), 3.0, 4.0), -16.0, 1.0);
            EXPECT_NEAR(mean_db(work(), 0.5, 2.0), head, 0.2) << "before the selection nothing changed";
            EXPECT_NEAR(mean_db(work(), 7.5, 1.0), tail, 0.2) << "after the selection nothing changed";
        } else {
            EXPECT_NEAR(lufs_of(work(), 0.0, 9.0), -16.0, 1.0);
        }
        EXPECT_NEAR(probe_duration(work()).value_or(0), 9.0, 0.1);
        // The run is made of an analysis and several effects, yet it counts as one edit: a single
        // undo must bring back the very bytes from before.
        EXPECT_EQ(probe_entry(work(), "a:0", "stream=sample_rate"), "44100");
        // One run, one undo entry, restoring the very bytes.
        EXPECT_EQ(frame->_undo_stek.size(), entries + 1);
        EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 100}, {1000, 200}}));
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
        frame->on_undo(ev);
        EXPECT_EQ(status_of(*frame), "Poništeno: Automatska korekcija");
        EXPECT_TRUE(bytes_of(work()) == before);
        // The next case may be the one for the whole file, which has to start without markers.
        frame->marker_in.reset();
        frame->marker_out.reset();
    }
}

TEST_F(FxTest, AutomaticRepairMeasuresTheSelectionAlone) {
    // A loud first third (-6 LUFS) before a quiet selection (-35 LUFS): the
    // selection is judged quiet and brought to -16, the loud part is kept.
    const double loud = -6.0 + 21.8, quiet = -35.0 + 21.8;
    // eval=frame has the volume worked out anew for each frame. By default it is worked out once,
    // and the step at 3 s would never happen.
    open(make_media(dir, "mixed.wav",
                    {"sine=f=440:d=9,volume='if(lt(t,3)," + std::to_string(std::pow(10.0, loud / 20)) + "," +
                     std::to_string(std::pow(10.0, quiet / 20)) + ")':eval=frame"},
                    {"-ac", "2"}));
    const double head = mean_db(work(), 0.5, 2.0);
    frame->marker_in = 3.0;
    frame->marker_out = 9.0;
    frame->on_auto_fix(ev);
    ASSERT_TRUE(wait_status("Automatska obrada završena. Izmene primenjene."));
    // Had the loud third been measured too, it would have pulled the loudness up and the recording
    // would not be judged too quiet.
    EXPECT_NE(log_of(*frame).find("  → Snimak je PRETIHO — primenjujem pojačanje + normalizaciju + šum"),
              std::string::npos)
        << log_of(*frame);
    EXPECT_NEAR(lufs_of(work(), 3.0, 6.0), -16.0, 1.0);
    EXPECT_NEAR(mean_db(work(), 0.5, 2.0), head, 0.2);
}

TEST_F(FxTest, EveryEffectKeepsTheSampleRate) {
    // A WAV that declares no channel layout ("2 channels") and a FLAC at 48 kHz.
    const struct {
        const char* name;
        const char* rate;
    } files[] = {{"k.wav", "22050"}, {"k.flac", "48000"}};
    using Cmd = void (MainFrame::*)(wxCommandEvent&);
    // The order matters. Each effect works on the result of the one before, and stereo to mono
    // must come before mono to stereo: the first is refused on a mono file, and the second then
    // has a mono file to widen.
    const struct {
        Cmd cmd;
        const char* status;
    } effects[] = {
        {&MainFrame::on_auto_fix, "Automatska obrada završena. Izmene primenjene."},
        {&MainFrame::on_normalize, "Normalizacija završena. Izmene primenjene."},
        {&MainFrame::on_boost, "Uklanjanje klikova završeno. Izmene primenjene."},
        {&MainFrame::on_bassboost, "Bass boost završen. Izmene primenjene."},
        {&MainFrame::on_compress, "Kompresija završena. Izmene primenjene."},
        {&MainFrame::on_fadeout, "Postepeno utišavanje završeno. Izmene primenjene."},
        {&MainFrame::on_fadein, "Postepeno pojačavanje završeno. Izmene primenjene."},
        {&MainFrame::on_stereo_to_mono, "Stereo u mono završeno. Izmene primenjene."},
        {&MainFrame::on_mono_to_stereo, "Mono u stereo završeno. Izmene primenjene."},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        open(make_media(dir, f.name, {"sine=f=440:d=2,volume=-10dB"}, {"-ac", "2", "-ar", f.rate}));
        ASSERT_EQ(probe_entry(work(), "a:0", "stream=sample_rate"), f.rate);
        for (const auto& e : effects) {
            SCOPED_TRACE(e.status);
            // A placeholder text, so that the wait cannot be met by a status left over from an
            // earlier command.
            frame->_status("x", false);
            (frame->*e.cmd)(ev);
            ASSERT_TRUE(wait_status(e.status));
            EXPECT_EQ(probe_entry(work(), "a:0", "stream=sample_rate"), f.rate);
        }
        // Kept out of the table because it asks a question, which has to be answered while the
        // handler runs.
        wxTEST_DIALOG(frame->on_denoise(ev), ExpectDenoise(wxID_NO));
        ASSERT_TRUE(wait_status("Uklanjanje šuma završeno (Jači). Izmene primenjene."));
        EXPECT_EQ(probe_entry(work(), "a:0", "stream=sample_rate"), f.rate);
        // After all ten edits in a row the length may be off by 0.05 s in total, so small losses
        // that add up are noticed.
        EXPECT_NEAR(probe_duration(work()).value_or(0), 2.0, 0.05);
    }
}

TEST_F(FxTest, FadesFollowTheSelection) {
    open(make_loudness(dir, "f.wav", -20.0, 6));
    frame->marker_in = 1.0;
    frame->marker_out = 5.0;
    frame->on_fadeout(ev);
    ASSERT_TRUE(wait_status("Postepeno utišavanje završeno. Izmene primenjene."));
    // The fade runs on the selection cut out on its own, with its own clock: it starts at 0 and
    // not at 1, and lasts 5 - 1 = 4 s.
    EXPECT_NE(log_of(*frame).find("afade=t=out:st=0:d=4.000:curve=qsin"), std::string::npos);
    // Compares a piece before the selection with one after it. Both are the same steady tone, so
    // their levels must still agree.
    EXPECT_NEAR(mean_db(work(), 0.2, 0.6), mean_db(work(), 5.2, 0.6), 0.5) << "outside untouched";
    const double a = mean_db(work(), 1.2, 0.5), b = mean_db(work(), 3.0, 0.5), c = mean_db(work(), 4.4, 0.5);
    // The quarter-sine curve falls slowly at first and steeply towards the end, so the second step
    // has to be the larger one: more than 1 dB, then more than 3 dB.
    EXPECT_GT(a, b + 1);
    EXPECT_GT(b, c + 3);
    EXPECT_EQ(undo_label(), "&Poništi: Utišaj\tCtrl+Z");
    // Takes the fade-out back, so that the fade-in is measured on the even tone and not on one
    // that has already been faded.
    frame->on_undo(ev);

    frame->on_fadein(ev);
    ASSERT_TRUE(wait_status("Postepeno pojačavanje završeno. Izmene primenjene."));
    const double d = mean_db(work(), 1.0, 0.5), e = mean_db(work(), 2.8, 0.5), g = mean_db(work(), 4.4, 0.5);
    // The mirror image of the fade-out: the steep part comes first, with more than 3 dB, and the
    // gentle part after it.
    EXPECT_LT(d + 3, e);
    EXPECT_LT(e + 1, g);
    EXPECT_EQ(undo_label(), "&Poništi: Pojačaj\tCtrl+Z");
}

TEST_F(FxTest, StereoToMonoAndBackAndMonoRefused) {
    open(make_loudness(dir, "s.flac", -20.0, 3));
    // Without two channels at the start the first conversion would be refused and the rest would
    // test nothing.
    ASSERT_EQ(probe_entry(work(), "a:0", "stream=channels"), "2");
    frame->on_stereo_to_mono(ev);
    ASSERT_TRUE(wait_status("Stereo u mono završeno. Izmene primenjene."));
    EXPECT_EQ(probe_entry(work(), "a:0", "stream=channels"), "1");
    EXPECT_EQ(undo_label(), "&Poništi: Stereo u mono\tCtrl+Z");

    // Once more on what is mono now: refused, nothing changes.
    const std::string mono = bytes_of(work());
    const size_t entries = frame->_undo_stek.size();
    frame->on_stereo_to_mono(ev);
    // Waited for and not read at once, so the refusal may also come after the handler has
    // returned. The bytes and the undo stack are compared after that.
    ASSERT_TRUE(wait_status("Snimak je već mono. Nema šta da se menja."));
    EXPECT_TRUE(bytes_of(work()) == mono);
    EXPECT_EQ(frame->_undo_stek.size(), entries);
    EXPECT_FALSE(frame->_obrada_u_toku);

    frame->on_mono_to_stereo(ev);
    ASSERT_TRUE(wait_status("Mono u stereo završeno. Izmene primenjene."));
    EXPECT_EQ(probe_entry(work(), "a:0", "stream=channels"), "2");
    EXPECT_EQ(undo_label(), "&Poništi: Mono u stereo\tCtrl+Z");
}

TEST_F(FxTest, DenoiseDialogCancelAndBothLevels) {
    open(make_loudness(dir, "d.m4a", -20.0, 3));
    const std::string before = bytes_of(work());
    const size_t entries = frame->_undo_stek.size();
    frame->_status("x", false);
    // Cancelling must leave no undo step, unchanged bytes and no job in progress.
    wxTEST_DIALOG(frame->on_denoise(ev), ExpectDenoise(wxID_CANCEL));
    EXPECT_EQ(frame->_undo_stek.size(), entries) << "a cancelled dialog leaves no undo entry";
    EXPECT_TRUE(bytes_of(work()) == before);
    EXPECT_FALSE(frame->_obrada_u_toku);

    // The answer picks the filter: Yes runs anlmdn, No runs afftdn, both behind the same high-pass
    // at 80 Hz. The chosen level also shows in the status and in the undo label.
    wxTEST_DIALOG(frame->on_denoise(ev), ExpectDenoise(wxID_YES));
    ASSERT_TRUE(wait_status("Uklanjanje šuma završeno (Blagi). Izmene primenjene."));
    EXPECT_NE(log_of(*frame).find("highpass=f=80,anlmdn=s=3:p=0.002:r=0.02[aout]"), std::string::npos);
    EXPECT_EQ(undo_label(), "&Poništi: Ukloni šum (Blagi)\tCtrl+Z");

    wxTEST_DIALOG(frame->on_denoise(ev), ExpectDenoise(wxID_NO));
    ASSERT_TRUE(wait_status("Uklanjanje šuma završeno (Jači). Izmene primenjene."));
    EXPECT_NE(log_of(*frame).find("highpass=f=80,afftdn=nf=-40:nr=0.70[aout]"), std::string::npos);
    EXPECT_EQ(undo_label(), "&Poništi: Ukloni šum (Jači)\tCtrl+Z");
    EXPECT_NEAR(probe_duration(work()).value_or(0), 3.0, 0.1);
}

TEST_F(FxTest, DenoiseQuestionTakesTheFocusAndIsNamedByItsTitle) {
    // The real GTK dialog, with no window manager to hand it the focus.
    open(make_loudness(dir, "q.wav", -20.0, 2));
    const std::string before = bytes_of(work());
    const size_t entries = frame->_undo_stek.size();
    // Looked at every 20 ms from inside the dialog's own loop.
    struct Look {
        bool active = false;
        std::string name, focused;
        int tries = 0;
    } seen;
    // on_denoise() does not return while the question is open, so the look has to come from a
    // timer that the dialog's own loop serves. `seen` can stay on the stack: the timer removes
    // itself in the same call that closes the dialog.
    g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto* s = static_cast<Look*>(data);
            GtkWidget* question = nullptr;
            GList* tops = gtk_window_list_toplevels();
            for (GList* l = tops; l; l = l->next)
                if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
                    question = GTK_WIDGET(l->data);
            // Frees the list alone; the windows in it belong to GTK.
            g_list_free(tops);
            if (question && gtk_window_is_active(GTK_WINDOW(question))) {
                s->active = true;
                // Copied into a std::string here, because the dialog and its texts are gone by the
                // time they are compared.
                s->name = atk_object_get_name(gtk_widget_get_accessible(question));
                if (GtkWidget* f = gtk_window_get_focus(GTK_WINDOW(question)); f && GTK_IS_BUTTON(f))
                    s->focused = gtk_button_get_label(GTK_BUTTON(f));
            }
            // Looks without success are counted once the question is visible. After 150 of them,
            // about 3 s at 20 ms each, it is cancelled anyway, so a dialog that never gets the
            // keyboard fails the test and does not hang it.
            if (question && (s->active || ++s->tries > 150)) {
                gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
                return G_SOURCE_REMOVE;
            }
            return G_SOURCE_CONTINUE;
        },
        &seen);
    ++active_test_hooks();
    frame->on_denoise(ev);
    --active_test_hooks();
    EXPECT_TRUE(seen.active) << "the question has the keyboard";
    EXPECT_EQ(seen.name, "Uklanjanje šuma");
    EXPECT_EQ(seen.focused, "Jači") << "the default answer has the focus";
    EXPECT_EQ(frame->_undo_stek.size(), entries);
    EXPECT_TRUE(bytes_of(work()) == before);
}

TEST_F(FxTest, RefusalsAndOneEditAtATime) {
    // No file.
    for (auto cmd : {&MainFrame::on_auto_fix, &MainFrame::on_normalize, &MainFrame::on_denoise, &MainFrame::on_boost,
                     &MainFrame::on_bassboost, &MainFrame::on_compress, &MainFrame::on_fadeout, &MainFrame::on_fadein,
                     &MainFrame::on_stereo_to_mono, &MainFrame::on_mono_to_stereo}) {
        // Each command has to write the refusal itself; without the reset the text from the one
        // before would do. The noise command is called here without a prepared answer, so it must
        // refuse before it asks.
        frame->_status("x", false);
        (frame->*cmd)(ev);
        EXPECT_EQ(status_of(*frame), "Nema otvorene datoteke.");
    }

    // Markers the wrong way round.
    open(make_loudness(dir, "w.wav", -20.0, 3));
    const std::string before = bytes_of(work());
    frame->marker_in = 2.0;
    frame->marker_out = 1.0;
    // Noted after the markers were set, so any step found later could come from the refused
    // command alone.
    const size_t entries = frame->_undo_stek.size();
    frame->on_bassboost(ev);
    EXPECT_EQ(status_of(*frame), "Početni marker mora biti pre završnog.");
    EXPECT_EQ(frame->_undo_stek.size(), entries);

    // A second command while one runs.
    frame->marker_in.reset();
    frame->marker_out.reset();
    frame->on_compress(ev);
    // The loop below needs a job in progress. It handles no events between the commands, and undo
    // is among them: it must not swap the working copy under a running job either.
    ASSERT_TRUE(frame->_obrada_u_toku);
    for (auto cmd : {&MainFrame::on_auto_fix, &MainFrame::on_normalize, &MainFrame::on_denoise, &MainFrame::on_boost,
                     &MainFrame::on_fadein, &MainFrame::on_stereo_to_mono, &MainFrame::on_undo}) {
        frame->_status("x", false);
        (frame->*cmd)(ev);
        EXPECT_EQ(status_of(*frame), "Sačekajte da se završi obrada u toku.");
    }
    ASSERT_TRUE(wait_status("Kompresija završena. Izmene primenjene."));
    EXPECT_NE(log_of(*frame).find("acompressor=threshold=-18dB:ratio=4:attack=5:release=50:makeup=2[aout]"),
              std::string::npos);
    EXPECT_EQ(undo_label(), "&Poništi: Kompresija\tCtrl+Z");
    // Undo was refused during the job and works again now that it is over.
    frame->on_undo(ev);
    ASSERT_TRUE(bytes_of(work()) == before);

    // No FFmpeg: nothing changes, no undo entry.
    {
        media_testing::EnvGuard env;
        // Closes three ways to FFmpeg: a PATH that leads to an empty folder, no explicit path in
        // the environment, and no settings file that could name one.
        env.set_path(scratch_dir("empty").string());
        env.set_ffmpeg_path(std::nullopt);
        fs::remove(prog_dir / "kelvora.ini");
        // Counted anew, since the compression and its undo have changed the stack since the first
        // count.
        const size_t n = frame->_undo_stek.size();
        for (auto cmd : {&MainFrame::on_auto_fix, &MainFrame::on_normalize, &MainFrame::on_bassboost}) {
            frame->_status("x", false);
            (frame->*cmd)(ev);
            // Read directly after the call: without FFmpeg the refusal comes at once, before any
            // job or undo step is started.
            EXPECT_EQ(status_of(*frame), "FFmpeg nije pronađen.");
        }
        EXPECT_EQ(frame->_undo_stek.size(), n);
        EXPECT_FALSE(frame->_obrada_u_toku);
    }
}
