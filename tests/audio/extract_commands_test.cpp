// Extracting the sound and writing a smaller copy: new files where the user
// asks, and the document left exactly as it was.
#include <algorithm>

#include "audio/silence_support.hpp"

using namespace silence_support;

namespace {

// What an export has to leave alone. `bytes` holds the whole working copy, so a change that keeps
// the file's size still shows, while the undo history is compared by its depth.
struct DocumentState {
    std::string bytes;
    size_t undo = 0;
    bool modified = false;
    std::optional<double> in, out;
};

DocumentState state_of(const MainFrame& f) {
    // The braces fill the members in the order they are declared, so a member added to or moved in
    // DocumentState has to be matched here.
    return {bytes_of(f.filepath), f._undo_stek.size(), f.modified, f.marker_in, f.marker_out};
}

void expect_same(const DocumentState& a, const DocumentState& b) {
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both media files into the test log
    // on a mismatch.
    EXPECT_TRUE(a.bytes == b.bytes) << "the working copy changed";
    EXPECT_EQ(a.undo, b.undo);
    EXPECT_EQ(a.modified, b.modified);
    EXPECT_EQ(a.in, b.in);
    EXPECT_EQ(a.out, b.out);
}

// Directory iteration has no fixed order, so the names are sorted before they are compared.
// Comparing with the full list also catches a temporary file left beside the result.
std::vector<std::string> files_in(const fs::path& d) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST_F(SilenceTest, ExtractTheSoundOfASelection) {
    open(make_sound(dir, "clip.mp4", "1", 10, true));
    frame->marker_in = 2.0;
    frame->marker_out = 7.0;
    const auto before = state_of(*frame);
    const fs::path out_dir = scratch_dir("extract-out");
    // Cleared so that the comparison below sees the tones of this export alone.
    sounds.tones.clear();
    {
        // No extension: MP3.
        wxTEST_DIALOG(frame->on_extract_audio(ev), ExpectFileDialog(wxs((out_dir / "zvuk").string())));
    }
    // The job ends while events are being pumped, and the status text is the sign that it did. The
    // name in it shows that ".mp3" was added to the typed "zvuk".
    ASSERT_TRUE(pump_until([&] { return status_of(*frame) == "Zvuk sačuvan kao zvuk.mp3"; }, std::chrono::seconds(60)))
        << status_of(*frame);
    const fs::path mp3 = out_dir / "zvuk.mp3";
    // ffprobe prints the fields in its own order, codec name first, whatever order was asked for.
    // A single line also shows that the picture was left out.
    EXPECT_EQ(probe(mp3, {"-show_entries", "stream=codec_type,codec_name"}), "mp3,audio");
    // Markers at 2 and 7 give 5 s. The tolerance leaves room for MP3's whole frames, and
    // value_or(0) turns a failed probe into a failed check.
    EXPECT_NEAR(probe_duration(mp3).value_or(0), 5.0, 0.1);
    EXPECT_EQ(files_in(out_dir), std::vector<std::string>{"zvuk.mp3"});
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 100}, {1000, 200}}));
    expect_same(state_of(*frame), before);

    // A WAV of the whole file when no markers are set.
    frame->marker_in.reset();
    // From here on the markers differ from those in `before`, so the later exports are judged by
    // their files alone.
    frame->marker_out.reset();
    {
        wxTEST_DIALOG(frame->on_extract_audio(ev), ExpectFileDialog(wxs((out_dir / "all.wav").string())));
    }
    ASSERT_TRUE(pump_until([&] { return status_of(*frame) == "Zvuk sačuvan kao all.wav"; }, std::chrono::seconds(60)));
    EXPECT_EQ(probe(out_dir / "all.wav", {"-show_entries", "stream=codec_name"}), "pcm_s16le");
    EXPECT_NEAR(probe_duration(out_dir / "all.wav").value_or(0), 10.0, 0.1);

    // Ogg Opus takes Opus alone: a named .opus file comes out playable.
    {
        wxTEST_DIALOG(frame->on_extract_audio(ev), ExpectFileDialog(wxs((out_dir / "all.opus").string())));
    }
    ASSERT_TRUE(pump_until([&] { return status_of(*frame) == "Zvuk sačuvan kao all.opus"; }, std::chrono::seconds(60)))
        << status_of(*frame);
    EXPECT_EQ(probe(out_dir / "all.opus", {"-show_entries", "stream=codec_name"}), "opus");
    EXPECT_NEAR(probe_duration(out_dir / "all.opus").value_or(0), 10.0, 0.1);

    // Cancelled: nothing.
    const auto listed = files_in(out_dir);
    {
        wxTEST_DIALOG(frame->on_extract_audio(ev), ExpectFileDialog("", wxID_CANCEL));
    }
    // Nothing will announce that no job started, so a fixed wait gives a wrongly started one time
    // to leave a file.
    pump_for(100);
    EXPECT_EQ(files_in(out_dir), listed);
}

TEST_F(SilenceTest, FailedExtractionLeavesNoBrokenFile) {
    open(make_sound(dir, "clip.mp4", "1", 4, true));
    const fs::path out_dir = scratch_dir("extract-fail");
    // An existing good file of that name is not replaced by a broken one:
    // a video-only source makes the job fail.
    ASSERT_TRUE(platform::write_file_atomic(out_dir / "keep.mp3", "good"));
    fs::path silent_video = make_media(dir, "pic.mp4", {"testsrc2=size=160x120:rate=10:duration=3"},
                                       {"-c:v", "libx264", "-preset", "ultrafast"});
    // This replaces the clip with sound. The new source has no audio stream, so an audio-only
    // export has nothing to write.
    testing_support::load_and_wait(frame, silent_video.string());
    {
        // The wait stands inside the macro because the error box opens only when the job fails,
        // and the macro answers dialogs only while its own code runs.
        wxTEST_DIALOG(frame->on_extract_audio(ev);
                      ASSERT_TRUE(pump_until([&] { return status_of(*frame) == "Greška pri obradi."; },
                                             std::chrono::seconds(60)));
                      , ExpectFileDialog(wxs((out_dir / "keep.mp3").string())), wxExpectModal<wxMessageDialog>(wxID_OK));
    }
    // "good" is no real MP3, so even a partial overwrite would show. The listing below then proves
    // that the failed job's temporary file is gone too.
    EXPECT_EQ(bytes_of(out_dir / "keep.mp3"), "good");
    EXPECT_EQ(files_in(out_dir), std::vector<std::string>{"keep.mp3"});
}

TEST_F(SilenceTest, ShrinkAutomaticallyAndToATargetSize) {
    // A lossless picture: plenty to save.
    open(make_sound(dir, "big.mp4", "1", 6, true, {"-c:v", "libx264", "-qp", "0", "-preset", "ultrafast", "-c:a", "aac"}));
    // Without markers the whole file is the selection (and gets its markers).
    ASSERT_TRUE(frame->_check_markers_ili_sve());
    // Taken after the markers are set, otherwise their appearance would count as a change made by
    // the export.
    const auto before = state_of(*frame);
    const auto original_size = fs::file_size(frame->filepath);
    const fs::path out_dir = scratch_dir("shrink-out");
    {
        // Yes takes the automatic quality and goes straight to the file name. No, used further
        // down, asks for a size first.
        wxTEST_DIALOG(frame->on_shrink(ev), wxExpectModal<wxMessageDialog>(wxID_YES),
                      ExpectFileDialog(wxs((out_dir / "small.mp4").string())));
    }
    ASSERT_TRUE(pump_until([&] { return status_of(*frame).starts_with("Sačuvano. Veličina: "); },
                           std::chrono::seconds(120)))
        << status_of(*frame);
    // The message gives whole megabytes, so this small result reads as 0.
    EXPECT_EQ(status_of(*frame), "Sačuvano. Veličina: 0 MB.");
    const fs::path small = out_dir / "small.mp4";
    EXPECT_LT(fs::file_size(small), original_size);
    EXPECT_EQ(probe(small, {"-show_entries", "stream=codec_name"}), "h264\naac");
    EXPECT_NEAR(probe_duration(small).value_or(0), 6.0, 0.15);
    expect_same(state_of(*frame), before);

    // A typed size that is not a number is refused.
    {
        // The decimal comma is refused with a message box. No file dialog is expected, so going on
        // to ask for a name would fail the test.
        wxTEST_DIALOG(frame->on_shrink(ev), wxExpectModal<wxMessageDialog>(wxID_NO), ExpectTextEntry("700,5"),
                      wxExpectModal<wxMessageDialog>(wxID_OK));
    }
    // A typed size: the bit-rate mode (at least 200 kb/s of picture).
    frame->lbl_status->SetLabel("");
    {
        wxTEST_DIALOG(frame->on_shrink(ev), wxExpectModal<wxMessageDialog>(wxID_NO), ExpectTextEntry("0.1"),
                      ExpectFileDialog(wxs((out_dir / "target.mp4").string())));
    }
    // The label was emptied before this run because the first export's message begins the same way
    // and would end the wait at once.
    ASSERT_TRUE(pump_until([&] { return status_of(*frame).starts_with("Sačuvano. Veličina: "); },
                           std::chrono::seconds(120)));
    // 0.1 MB over 6 s is about 136 kb/s, which leaves some 8 kb/s after 128 for the sound, so the
    // floor of 200 applies.
    EXPECT_NE(u8(frame->txt_log->GetValue()).find("Cilj: 0 MB, video bitrate: 200 kbps"), std::string::npos);
    EXPECT_NEAR(probe_duration(out_dir / "target.mp4").value_or(0), 6.0, 0.15);
    // Cancel at the first question: nothing.
    {
        wxTEST_DIALOG(frame->on_shrink(ev), wxExpectModal<wxMessageDialog>(wxID_CANCEL));
    }
    EXPECT_EQ(files_in(out_dir), (std::vector<std::string>{"small.mp4", "target.mp4"}));
    expect_same(state_of(*frame), before);
}

TEST_F(SilenceTest, ShrinkASoundFileKeepsItsFormat) {
    open(make_sound(dir, "talk.mp3", "1", 5, false, {"-c:a", "libmp3lame", "-b:a", "320k"}));
    const fs::path out_dir = scratch_dir("shrink-mp3");
    {
        wxTEST_DIALOG(frame->on_shrink(ev), wxExpectModal<wxMessageDialog>(wxID_YES),
                      ExpectFileDialog(wxs((out_dir / "talk.mp3").string())));
    }
    ASSERT_TRUE(pump_until([&] { return status_of(*frame).starts_with("Sačuvano. Veličina: "); },
                           std::chrono::seconds(60)))
        << status_of(*frame);
    EXPECT_EQ(probe(out_dir / "talk.mp3", {"-show_entries", "stream=codec_name"}), "mp3");
    // At 320 kb/s five seconds take about 200 kB, and at the 128 kb/s used for shrinking about 80
    // kB.
    EXPECT_LT(fs::file_size(out_dir / "talk.mp3"), fs::file_size(frame->filepath));
}
