// Sound or video is what a file holds, whatever its name: Ogg audio named
// .oga and a Matroska file with sound alone are edited as sound, a cover
// picture makes no video, and a picture-only command refuses them.
#include "editing/edit_support.hpp"

using namespace edit_support;

TEST_F(FrameTest, EveryCommandTakesTheKindFromTheProbedStreams) {
    wxCommandEvent ev;
    const fs::path dir = scratch_dir("kind");
    const fs::path tones = make_tones(dir, "tones.wav", false, 30);
    const fs::path cover = make_media(dir, "cover.png", {"testsrc2=size=64x64:duration=1"}, {"-frames:v", "1"});
    struct Row {
        const char* name;
        std::vector<std::string> convert;  // ffmpeg arguments after the inputs
        bool sound;
    };
    const Row rows[] = {
        {"tones.oga", {"-map", "0:a", "-c:a", "libvorbis"}, true},
        {"tones.opus", {"-map", "0:a", "-c:a", "libopus"}, true},
        {"tones.mkv", {"-map", "0:a", "-c:a", "libvorbis"}, true},
        {"cover.mp3", {"-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "mjpeg", "-disposition:v",
                       "attached_pic"},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path file = dir / row.name;
        std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y", "-i", tones.string(), "-i", cover.string()};
        argv.insert(argv.end(), row.convert.begin(), row.convert.end());
        argv.push_back(file.string());
        ASSERT_EQ(run_program(argv), 0);
        load_and_wait(frame, file.string());
        EXPECT_EQ(frame->_zvucni_fajl(), row.sound);

        // A picture command refuses sound before anything happens.
        const size_t entries = frame->_undo_stek.size();
        frame->on_brightness(ev);
        EXPECT_EQ(label_text(frame->lbl_status), "Ovaj efekat radi samo na video datotekama.");
        EXPECT_EQ(frame->_undo_stek.size(), entries);

        // An effect, in the container's own sound codec, keeps the length.
        frame->on_bassboost(ev);
        ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }, std::chrono::seconds(120)));
        EXPECT_EQ(label_text(frame->lbl_status), "Bass boost završen. Izmene primenjene.");
        EXPECT_NEAR(probe_duration(frame->filepath).value_or(0), 30.0, 0.05);

        // And a delete works on it as on any sound file.
        frame->marker_in = 10.0;
        frame->marker_out = 20.0;
        frame->on_delete_seg(ev);
        ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }, std::chrono::seconds(120)));
        EXPECT_EQ(label_text(frame->lbl_status), "Segment obrisan. Izmene primenjene.");
        EXPECT_NEAR(probe_duration(frame->filepath).value_or(0), 20.0, 0.15);
        EXPECT_EQ(tone_at(frame->filepath, 5.0), LOW);
        EXPECT_EQ(tone_at(frame->filepath, 11.0), HIGH);

        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }
}
