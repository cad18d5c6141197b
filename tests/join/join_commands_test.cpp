// Joining on real media through a real MainFrame: a guest inserted at each
// position, from the editor's segment or from a file manager's copy, guests
// in another format, and several files joined into one.
#include <gtk/gtk.h>
#include <wx/clipbrd.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/dataobj.h>

#include "editing/edit_support.hpp"
#include "media/texts.hpp"
#include "platform/clipboard.hpp"
#include "support/dialogs.hpp"
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "app/wx_text.hpp"

using namespace edit_support;

namespace {

// 12 s: 300 Hz for 6 s, then 2500 Hz.
fs::path make_host(const fs::path& dir, const std::string& name, const std::vector<std::string>& extra = {}) {
    // The change of pitch at 6 s marks a place inside the host, so a test can tell which part of
    // it lies before and after an inserted guest, and not merely that the file grew longer.
    return make_media(dir, name,
                      {"aevalsrc=exprs='0.5*sin(2*PI*t*if(lt(t,6),300,2500))':s=44100:d=12"}, extra);
}
// 5 s of 1000 Hz.
fs::path make_guest(const fs::path& dir, const std::string& name, int rate = 44100,
                    const std::vector<std::string>& extra = {}) {
    return make_media(dir, name, {"aevalsrc=exprs='0.5*sin(2*PI*t*1000)':s=" + std::to_string(rate) + ":d=5"},
                      extra);
}

// Puts only the GNOME Files format on the clipboard, as GNOME Files does.
void gnome_copy(const std::string& path) {
    ASSERT_TRUE(wxTheClipboard->Open());
    // The format is a line with the action followed by the file's URI. The clipboard takes
    // ownership of the object in `SetData`, so it must not be deleted here.
    auto* obj = new wxCustomDataObject(wxDataFormat("x-special/gnome-copied-files"));
    std::string text = "copy\n" + platform::file_uri(path);
    obj->SetData(text.size(), text.data());
    wxTheClipboard->SetData(obj);
    wxTheClipboard->Close();
}

// Drives the join commands on a real frame and offers two ways to wait for them: `join_at` waits
// for the busy flag to drop, `wait_done` for the completion text. Both leave the checking of the
// result to the caller.
class JoinTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("join");
        // The clipboard belongs to the desktop and not to the frame, so files left there by an
        // earlier test could otherwise be taken as the guest.
        platform::put_files_on_clipboard({});
    }
    void open(const fs::path& p) { testing_support::load_and_wait(frame, p.string()); }
    bool wait_status(const std::string& text) {
        // The failure is recorded here with both texts, because the caller's own assertion would
        // only report a false value.
        bool ok = pump_until([&] { return status_of(*frame) == text; }, std::chrono::seconds(120));
        if (!ok) ADD_FAILURE() << "status is \"" << status_of(*frame) << "\", waited for \"" << text << "\"";
        return ok;
    }
    // Joins at `pozicija` and waits for the end of the chain.
    void join_at(const std::string& pozicija) {
        // Clearing the label first means that a completion text seen afterwards comes from this
        // join and not from the one before. The wait ends as soon as the busy flag is down,
        // whether the join succeeded or not, so callers still have to check the status.
        frame->lbl_status->SetLabel("");
        frame->on_spoji(ev, pozicija);
        ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }, std::chrono::seconds(120)));
    }
    // Which tone sounds around each second in `at`.
    std::vector<int> tones(const std::vector<double>& at) {
        std::vector<int> out;
        for (double s : at) out.push_back(tone_at(frame->filepath, s));
        return out;
    }
    // Builds the text from the duration the frame holds at the time of the call, so it is only
    // meaningful once the join has finished.
    std::string done_status() { return "Spajanje završeno. Novo trajanje: " + seconds_to_hms(frame->duration); }
    // Waits for the completion status, which names the new duration.
    bool wait_done() {
        // Compares only the beginning, because what follows differs between a single insertion and
        // a join of several files.
        bool ok = pump_until([&] { return status_of(*frame).rfind("Spajanje završeno.", 0) == 0; },
                             std::chrono::seconds(120));
        if (!ok) ADD_FAILURE() << "status is \"" << status_of(*frame) << "\"";
        return ok;
    }

    fs::path dir;
    wxCommandEvent ev;
};

}  // namespace


TEST_F(JoinTest, CopiedSegmentGoesToEachPosition) {
    // The segment copied in one file (its 1000 Hz stretch) goes into another.
    open(make_tones(dir, "a.mp3", false, 24));
    // Cuts out 10 s to 15 s, which gives a 5 s guest. Every position below then adds the same
    // length to the 12 s host.
    frame->marker_in = 10.0;
    frame->marker_out = 15.0;
    frame->on_kopiraj_seg(ev);
    ASSERT_TRUE(wait_status("Segment kopiran u clipboard. Možete ga zalepiti u Kelvora ili Explorer."));
    const std::string clip = frame->_clipboard_tmp;
    const fs::path host = make_host(dir, "b.mp3");

    struct Case {
        const char* pozicija;
        std::optional<double> in, out;
        std::vector<double> at;
        std::vector<int> want;
    };
    // The sampled seconds follow from a 5 s guest in a host that changes pitch at 6 s. With the
    // start marker at 3, the guest fills 3 to 8 and the change moves to 11, so 5.0 is MID, 9.3
    // still LOW and 13.0 HIGH. With the end marker at 9, the guest fills 9 to 14: 7.5 is already
    // HIGH, 11.0 is MID and 15.5 is HIGH again. At the beginning it fills 0 to 5, at the end 12 to
    // 17.
    const Case cases[] = {
        {"marker_in", 3.0, std::nullopt, {1.0, 5.0, 9.3, 13.0}, {LOW, MID, LOW, HIGH}},
        {"marker_out", std::nullopt, 9.0, {2.0, 7.5, 11.0, 15.5}, {LOW, HIGH, MID, HIGH}},
        {"pocetak", std::nullopt, std::nullopt, {2.0, 7.5, 14.0}, {MID, LOW, HIGH}},
        {"kraj", std::nullopt, std::nullopt, {2.0, 8.0, 14.5}, {LOW, HIGH, MID}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pozicija);
        // Reopening the host for each case gives it a fresh 12 s document, and the bytes and undo
        // count taken next are the baseline for that case alone.
        open(host);
        const std::string before = bytes_of(frame->filepath);
        frame->marker_in = c.in;
        frame->marker_out = c.out;
        const size_t undo = frame->_undo_stek.size();
        sounds.tones.clear();
        join_at(c.pozicija);
        // 12 s plus 5 s. The frame's own figure and the one probed from the file are checked
        // separately, since a stale `duration` would otherwise go unnoticed. The margin leaves
        // room for the whole frames that MP3 is cut in.
        EXPECT_NEAR(frame->duration.value_or(0), 17.0, 0.15);
        EXPECT_NEAR(probe_duration(frame->filepath).value_or(0), 17.0, 0.15);
        EXPECT_EQ(status_of(*frame), done_status());
        EXPECT_EQ(tones(c.at), c.want);
        EXPECT_TRUE(frame->modified);
        EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 100}, {1000, 200}}));
        ASSERT_EQ(frame->_undo_stek.size(), undo + 1);
        EXPECT_EQ(frame->_undo_stek.back().opis, "Spajanje");
        // The guest stays for the next insertion; nothing else is left behind.
        EXPECT_TRUE(fs::exists(clip));
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
        frame->on_undo(ev);
        // Undo has to bring back the identical bytes, not merely similar sound. Comparing inside
        // `EXPECT_TRUE` keeps a failure from printing whole audio files.
        EXPECT_TRUE(bytes_of(frame->filepath) == before);
    }
}

TEST_F(JoinTest, FileCopiedInAFileManagerJoinsAndTheEditorsSegmentComesFirst) {
    open(make_host(dir, "b.mp3"));
    const std::string before = bytes_of(frame->filepath);
    // GNOME Files offers only its own format; the name has an apostrophe and Serbian letters.
    const fs::path guest = make_guest(dir, "Markov uvod's čđž.mp3");
    gnome_copy(guest.string());
    // The URI on the clipboard has to decode back to the exact path, including the space, the
    // apostrophe and the non-ASCII letters.
    EXPECT_EQ(frame->_clipboard_fajl(), guest.string());
    join_at("pocetak");
    EXPECT_EQ(status_of(*frame), done_status());
    EXPECT_NEAR(frame->duration.value_or(0), 17.0, 0.15);
    EXPECT_EQ(tones({2.0, 7.5, 14.0}), (std::vector<int>{MID, LOW, HIGH}));
    EXPECT_TRUE(fs::exists(guest));

    // A segment of the editor wins over the file manager's file.
    frame->on_undo(ev);
    ASSERT_TRUE(bytes_of(frame->filepath) == before);
    // The file manager's copy is still on the clipboard at this point, so two guests compete. This
    // one differs in both length and pitch: 12 + 3 gives 15 s instead of 17, and second 1.0 is
    // HIGH instead of MID.
    const fs::path high = make_media(dir, "high.mp3", {"sine=frequency=2500:duration=3"}, {"-ac", "1"});
    frame->_clipboard_tmp = high.string();
    join_at("pocetak");
    EXPECT_NEAR(frame->duration.value_or(0), 15.0, 0.15);
    EXPECT_EQ(tones({1.0, 5.0}), (std::vector<int>{HIGH, LOW}));
    frame->_clipboard_tmp.clear();
}

TEST_F(JoinTest, RefusalsChangeNothing) {
    wxCommandEvent e;
    // The clipboard is empty here as well, so the message also shows that the check for an open
    // document comes first.
    frame->on_spoji(e, "kraj");
    EXPECT_EQ(status_of(*frame), "Nema otvorene datoteke.");

    open(make_tones(dir, "v.mp4", true, 3));
    const size_t undo = frame->_undo_stek.size();
    frame->on_spoji(e, "pocetak");
    EXPECT_EQ(status_of(*frame),
              "Nema ničega u privremenoj memoriji. Kopirajte ili isecite segment, ili kopirajte fajl u menadžeru "
              "fajlova.");

    const fs::path mp3 = make_guest(dir, "g.mp3");
    platform::put_files_on_clipboard({mp3.string()});
    // Reset after the earlier refusals, so that the single error alert expected below belongs to
    // the mismatch of audio and video. The tones are not cleared again, which lets the last check
    // cover every refusal from here on.
    sounds.tones.clear();
    sounds.alerts.clear();
    frame->on_spoji(e, "pocetak");
    EXPECT_EQ(status_of(*frame),
              "Ne mogu spojiti audio na video. Lepljenje audio na video (ili obrnuto) nije dozvoljeno.");
    EXPECT_EQ(sounds.alerts, std::vector<bool>{true});

    platform::put_files_on_clipboard({(dir / "gone.mp4").string()});
    frame->on_spoji(e, "pocetak");
    EXPECT_EQ(status_of(*frame), "Fajl ne postoji: " + (dir / "gone.mp4").string());

    const fs::path mp4 = make_tones(dir, "g.mp4", true, 2);
    platform::put_files_on_clipboard({mp4.string()});
    // The clipboard now holds a video that suits the host, so only the missing marker can stop the
    // join. Each marker position asks for its own marker.
    frame->marker_in.reset();
    frame->marker_out.reset();
    frame->on_spoji(e, "marker_in");
    EXPECT_EQ(status_of(*frame), "Postavite početni marker (Ctrl+Shift+Q) pre lepljenja.");
    frame->on_spoji(e, "marker_out");
    EXPECT_EQ(status_of(*frame), "Postavite završni marker (Ctrl+Shift+E) pre lepljenja.");

    // One edit at a time.
    frame->_obrada_u_toku = true;
    frame->on_spoji(e, "pocetak");
    EXPECT_EQ(status_of(*frame), "Sačekajte da se završi obrada u toku.");
    // The flag was raised by hand and no running job will lower it, so the test has to.
    frame->_obrada_u_toku = false;

    // Measured against the count taken when the video was opened, so no refusal in between may
    // have added an undo step.
    EXPECT_EQ(frame->_undo_stek.size(), undo);
    EXPECT_TRUE(sounds.tones.empty());
    EXPECT_FALSE(frame->modified);
}

TEST_F(JoinTest, GuestInAnotherFormatIsConvertedToTheHosts) {
    struct Case {
        const char *host, *guest;
        int guest_rate;
    };
    const Case cases[] = {
        {"h.mp3", "g.wav", 44100},        // another codec
        {"h44.mp3", "g48.mp3", 48000},    // another sample rate
        {"h.flac", "g48.flac", 48000},    // a lossless host stays lossless
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guest);
        open(make_host(dir, c.host));
        const fs::path guest = make_guest(dir, c.guest, c.guest_rate);
        platform::put_files_on_clipboard({guest.string()});
        frame->marker_in = 3.0;
        join_at("marker_in");
        EXPECT_EQ(status_of(*frame), done_status());
        // This would also catch a guest taken over without resampling: 5 s recorded at 48000 Hz
        // but played at 44100 lasts about 5.44 s, which puts the total near 17.44 and outside the
        // margin.
        EXPECT_NEAR(frame->duration.value_or(0), 17.0, 0.15);
        // The host's own sound after the guest keeps its pitch.
        EXPECT_EQ(tones({1.0, 5.0, 9.3, 13.0}), (std::vector<int>{LOW, MID, LOW, HIGH}));
        std::string out;
        run_program({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name,sample_rate",
                     "-of", "csv=p=0", frame->filepath},
                    &out);
        // The probe prints codec and rate on one line, for example "mp3,44100". The expected codec
        // follows the host's extension, and the rate is the one `make_host` generates, whatever
        // the guest had.
        EXPECT_EQ(out.substr(0, out.find('\n')),
                  std::string(fs::path(c.host).extension() == ".flac" ? "flac" : "mp3") + ",44100");
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }
}

TEST_F(JoinTest, SeveralMp3FilesJoinInTheGivenOrder) {
    const fs::path a = make_media(dir, "3 treći.mp3", {"sine=frequency=2500:duration=2"});
    const fs::path b = make_media(dir, "Marko's intro.mp3", {"sine=frequency=300:duration=3"});
    const fs::path c = make_media(dir, "šđčćž.mp3", {"sine=frequency=1000:duration=2"});
    const fs::path out = dir / "spojeno.mp3";
    sounds.tones.clear();
    // The dialog answered here is the one asking where to save. The join goes on after the call
    // returns, so the progress label is read first and `wait_done` then pumps events until the
    // end.
    wxTEST_DIALOG(frame->_spoji_vise({a.string(), b.string(), c.string()}),
                  ExpectFileDialog(wxString::FromUTF8(out.string())));
    EXPECT_EQ(label_text(frame->lbl_progress), "Spajanje 3 datoteka…");
    ASSERT_TRUE(wait_done());
    EXPECT_EQ(status_of(*frame), "Spajanje završeno. Spojeno 3 datoteka. Trajanje: " +
                                     seconds_to_hms(probe_duration(out)) + ". Sačuvano: spojeno.mp3");
    EXPECT_NEAR(probe_duration(out).value_or(0), 7.0, 0.15);
    // The order was said before the join was built.
    EXPECT_NE(u8(frame->txt_log->GetValue()).find("Spajam redom: 3 treći.mp3, Marko's intro.mp3, šđčćž.mp3"),
              std::string::npos);
    // The inputs last 2, 3 and 2 s and so occupy 0 to 2, 2 to 5 and 5 to 7. Each sample falls well
    // inside one of them, and the three pitches prove the order.
    EXPECT_EQ(tone_at(out, 0.5), HIGH);
    EXPECT_EQ(tone_at(out, 3.5), LOW);
    EXPECT_EQ(tone_at(out, 5.5), MID);
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 100}, {1000, 200}}));
    // Nothing but the inputs and the output in the folder; no document opened.
    size_t n = 0;
    for (auto& e : fs::directory_iterator(dir)) n += e.is_regular_file();
    // Three inputs and one output.
    EXPECT_EQ(n, 4u);
    EXPECT_TRUE(frame->filepath.empty());
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(JoinTest, NamesWithLineBreaksJoinThroughSafeNames) {
    // A concat list is read line by line: these names would cut their entry.
    const fs::path a = make_media(dir, "prvi\nred.mp3", {"sine=frequency=2500:duration=2"});
    const fs::path b = make_media(dir, "drugi\r.mp3", {"sine=frequency=300:duration=3"});
    const fs::path c = make_media(dir, "\r\ntreći\n'x'.mp3", {"sine=frequency=1000:duration=2"});
    // Lengths and pitches match the previous test, so the same sample points apply and a name cut
    // at its line break would show up as a failed join or a missing part.
    const fs::path out = dir / "spojeno.mp3";
    wxTEST_DIALOG(frame->_spoji_vise({a.string(), b.string(), c.string()}),
                  ExpectFileDialog(wxString::FromUTF8(out.string())));
    ASSERT_TRUE(wait_done());
    EXPECT_NEAR(probe_duration(out).value_or(0), 7.0, 0.15);
    EXPECT_EQ(tone_at(out, 0.5), HIGH);
    EXPECT_EQ(tone_at(out, 3.5), LOW);
    EXPECT_EQ(tone_at(out, 5.5), MID);
    // The inputs are untouched and the links went with the list.
    for (const auto& p : {a, b, c}) EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p))) << p;
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(JoinTest, SeveralMp4FilesKeepPictureAndSoundTogether) {
    open(make_tones(dir, "open.mp3", false, 3));
    // A join of several files works beside the open document, so its path, bytes and undo count
    // are noted now and compared at the end.
    const std::string doc = frame->filepath, doc_bytes = bytes_of(doc);
    const size_t undo = frame->_undo_stek.size();
    const fs::path a = make_tones(dir, "a.mp4", true, 2), b = make_tones(dir, "b.mp4", true, 3);
    const fs::path out = dir / "zbirka.mp4";
    // The name is chosen without an extension, while the result is looked for as `zbirka.mp4`: the
    // join has to add the ending itself.
    wxTEST_DIALOG(frame->_spoji_vise({a.string(), b.string()}),
                  ExpectFileDialog(wxString::FromUTF8((dir / "zbirka").string())));
    ASSERT_TRUE(wait_done());
    EXPECT_NEAR(probe_duration(out).value_or(0), 5.0, 0.15);
    // Picture and sound are measured separately, because the length of the whole file could hide
    // one stream ending early. Each must last 2 + 3 s. A stream that is absent prints no number,
    // and `std::stod` then throws and fails the test.
    for (const char* s : {"v:0", "a:0"}) {
        std::string d;
        run_program({"ffprobe", "-v", "error", "-select_streams", s, "-show_entries", "stream=duration", "-of",
                     "csv=p=0", out.string()},
                    &d);
        EXPECT_NEAR(std::stod(d), 5.0, 0.1) << s;
    }
    // The open document is as it was.
    EXPECT_EQ(frame->filepath, doc);
    EXPECT_TRUE(bytes_of(doc) == doc_bytes);
    EXPECT_EQ(frame->_undo_stek.size(), undo);
}

TEST_F(JoinTest, SeveralFilesRefusalsAndCancels) {
    const fs::path a = make_guest(dir, "a.mp3"), b = make_guest(dir, "b.mp3");
    // No dialog is expected around this call: a single file is refused before a name is asked for.
    frame->_spoji_vise({a.string()});
    EXPECT_EQ(status_of(*frame), "Izaberi najmanje dve datoteke za spajanje.");
    // Emptied so that the check after both cancels can show that neither wrote a message. The
    // first cancel is in the dialog that picks the inputs, the second in the one that names the
    // output.
    frame->lbl_status->SetLabel("");
    sounds.tones.clear();
    wxTEST_DIALOG(frame->on_spoji_vise(ev), ExpectFileDialog("", wxID_CANCEL));
    wxTEST_DIALOG(frame->_spoji_vise({a.string(), b.string()}), ExpectFileDialog("", wxID_CANCEL));
    pump_for(200);
    EXPECT_EQ(status_of(*frame), "");
    EXPECT_TRUE(sounds.tones.empty());
    EXPECT_FALSE(fs::exists(dir / "spojeno.mp3"));

    // A failed join leaves no file under the chosen name.
    const fs::path bad = dir / "bad.mp3";
    platform::write_file_atomic(bad, "not audio at all");
    {
        // Two dialogs are answered in the order listed: the file dialog during the call, then the
        // error message. The message comes up only while events are being pumped, so the wait has
        // to be inside the macro with the call.
        wxTEST_DIALOG(frame->_spoji_vise({bad.string(), a.string()});
                      pump_until([&] { return status_of(*frame) == "Greška pri obradi."; }),
                      ExpectFileDialog(wxString::FromUTF8((dir / "x.mp3").string())),
                      wxExpectModal<wxMessageDialog>(wxID_OK));
    }
    EXPECT_EQ(status_of(*frame), "Greška pri obradi.");
    EXPECT_FALSE(fs::exists(dir / "x.mp3"));
    // The temporary name beside the target must be gone too, not just the target.
    EXPECT_FALSE(fs::exists(dir / "x.mp3.tmp.mp3"));
}

namespace {
// Sends the commands as real key presses instead of calling the handlers, which checks the
// shortcuts as well. The base set-up has to run first because it creates the frame that is then
// given the focus; simulated keys go to whichever window holds it.
class JoinKeysTest : public JoinTest {
protected:
    void SetUp() override {
        JoinTest::SetUp();
        focus_top_level(frame);
        frame->panel->SetFocus();
        pump_for(150);
    }
    void press(int key) {
        // An empty label ensures that a status read afterwards was caused by this key. The short
        // pump is enough for a refusal or a dialog; after a key that starts a join, callers still
        // need `wait_done`.
        frame->lbl_status->SetLabel("");
        wxUIActionSimulator sim;
        sim.Char(key, wxMOD_CONTROL | wxMOD_SHIFT);
        pump_for(200);
    }
};
}  // namespace

TEST_F(JoinKeysTest, KeysReachEachPosition) {
    open(make_host(dir, "b.wav"));
    frame->_clipboard_tmp = make_guest(dir, "g.wav").string();
    // With a guest present but no markers set, the two refusals tell the keys apart: H asks for
    // the end marker and J for the start marker. K and B need no marker and join at the end and at
    // the beginning.
    press('H');
    EXPECT_EQ(status_of(*frame), "Postavite završni marker (Ctrl+Shift+E) pre lepljenja.");
    press('J');
    EXPECT_EQ(status_of(*frame), "Postavite početni marker (Ctrl+Shift+Q) pre lepljenja.");
    press('K');
    ASSERT_TRUE(wait_done());
    EXPECT_EQ(status_of(*frame), done_status());
    EXPECT_EQ(tones({14.5}), std::vector<int>{MID});
    press('B');
    ASSERT_TRUE(wait_done());
    // The second insertion builds on the first: 12 + 5 + 5 s. The guest now fills 0 to 5 and the
    // host's low stretch follows from 5 to 11, which is where 7.5 falls.
    EXPECT_NEAR(frame->duration.value_or(0), 22.0, 0.05);
    EXPECT_EQ(tones({2.0, 7.5}), (std::vector<int>{MID, LOW}));
    frame->_clipboard_tmp.clear();
    // Ctrl+Shift+D asks for the files to join.
    {
        // The macro reports a failure if no file dialog appears, so cancelling it is all the check
        // this key needs.
        wxTEST_DIALOG(press('D'), ExpectFileDialog("", wxID_CANCEL));
    }
}

TEST_F(JoinTest, VideoGuestOfAnotherSizeIsFittedToTheHost) {
    // The guest differs from the host in picture size and frame rate, so its streams have to be
    // converted before the two can be joined.
    open(make_tones(dir, "h.mp4", true, 4));
    const fs::path guest = make_media(dir, "g.mp4",
                                      {"testsrc2=size=320x240:rate=25:duration=2", "sine=frequency=1000:duration=2"},
                                      {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-ar", "48000"});
    platform::put_files_on_clipboard({guest.string()});
    join_at("kraj");
    ASSERT_EQ(status_of(*frame), done_status());
    // The seams of a 10 frames/s picture may add up to two frames.
    EXPECT_NEAR(frame->duration.value_or(0), 6.0, 0.25);
    std::string out;
    run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of",
                 "csv=p=0", frame->filepath},
                &out);
    // The host's picture size must win over the guest's 320 by 240. The guest follows the 4 s
    // host, so second 4.5 lies inside it and must carry its 1000 Hz tone.
    EXPECT_EQ(out.substr(0, out.find('\n')), "160,120");
    EXPECT_EQ(tone_at(frame->filepath, 4.5), MID);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}
