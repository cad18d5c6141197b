// Trimming the silent edges, inserting a pause and removing the pauses, on
// real media through a real MainFrame; results measured with ffmpeg.
#include "audio/silence_support.hpp"
#include "i18n/catalogue.hpp"
#include "media/ffmpeg_tools.hpp"

using namespace silence_support;

namespace {
using Tones = std::vector<std::pair<int, int>>;
}

// Runs the whole cycle of trim, measurement and undo for each format, because lossy and lossless
// files and video keep time with different precision.
TEST_F(SilenceTest, EdgeTrimCutsThreeSecondsAtBothEndsOfEveryKind) {
    for (std::string ext : {".wav", ".mp3", ".flac", ".mp4"}) {
        SCOPED_TRACE(ext);
        // Sound from 3 s to 9 s of 12 s.
        open(make_sound(dir, "edges" + ext, "between(t,3,9)", 12, ext == ".mp4"));
        // Kept so that undo can be held to the exact bytes and not just to the same length.
        const std::string before = bytes_of(frame->filepath);
        const double dur_before = dur();
        sounds.tones.clear();
        frame->on_auto_trim(ev);
        // The message alone is not enough: an undo and the next open follow, so the one-edit guard
        // must be down as well.
        ASSERT_TRUE(pump_until([&] { return status_of(*frame).starts_with("Auto-trim završen.") && !frame->_obrada_u_toku; },
                               std::chrono::seconds(120)))
            << status_of(*frame);
        // Exact figures are asked only of the lossless formats. MP3 and AAC work in whole frames
        // with padding, which can move the measured edges a little.
        if (ext == ".wav" || ext == ".flac") EXPECT_EQ(status_of(*frame), "Auto-trim završen. Početak: -3.0s. Kraj: -3.0s.");
        // 12 s less 3 s at each end leaves 6 s.
        EXPECT_NEAR(dur(), 6.0, 0.1);
        EXPECT_NEAR(probe_duration(frame->filepath).value_or(0), 6.0, 0.1);
        // Nothing silent is left at either end, and the sound itself is whole.
        for (auto [s, e] : silences(frame->filepath)) ADD_FAILURE() << "silence left " << s << "-" << e;
        EXPECT_TRUE(frame->modified);
        // One start and one finish tone, in that order and nothing else. Inserting and removing
        // pauses are held to the same pair.
        EXPECT_EQ(sounds.tones, (Tones{{880, 100}, {1000, 200}}));
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
        // Gives queued interface events a turn before the undo label is read.
        pump_for(20);
        EXPECT_EQ(undo_label(), "&Poništi: Auto-trim tišine\tCtrl+Z");
        frame->on_undo(ev);
        EXPECT_TRUE(bytes_of(frame->filepath) == before);
        EXPECT_NEAR(dur(), dur_before, 0.01);
    }
}

TEST_F(SilenceTest, EdgeTrimWithNothingToCut) {
    // Sound throughout, and a short pause 3 s before the end with sound after
    // it: that sound is part of the recording and stays.
    open(make_sound(dir, "full.wav", "not(between(t,9,9.3))", 12));
    const std::string before = bytes_of(frame->filepath);
    const size_t entries = frame->_undo_stek.size();
    frame->on_auto_trim(ev);
    ASSERT_TRUE(wait_status("Nema tišine za uklanjanje na ivicama."));
    EXPECT_TRUE(bytes_of(frame->filepath) == before);
    // The trim takes its snapshot before it knows whether there is anything to cut, so the count
    // grows by one even here. Pause removal differs: with no result it adds no entry.
    EXPECT_EQ(frame->_undo_stek.size(), entries + 1) << "the snapshot taken at the start stays";
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});

    // Silence only at the start: the report has the start part alone.
    open(make_sound(dir, "lead.wav", "gte(t,1.5)", 8));
    frame->on_auto_trim(ev);
    ASSERT_TRUE(wait_status("Auto-trim završen. Početak: -1.5s."));
    // The 1.5 s lead comes off the 8 s file. With no silence at the end, the message has no end
    // part either.
    EXPECT_NEAR(dur(), 6.5, 0.05);
}

TEST_F(SilenceTest, InsertAPauseIntoEveryKind) {
    for (std::string ext : {".mp3", ".wav", ".flac", ".ogg", ".m4a", ".mp4"}) {
        SCOPED_TRACE(ext);
        const bool video = ext == ".mp4";
        open(make_sound(dir, "tone" + ext, "1", 6, video));
        const std::string before = bytes_of(frame->filepath);
        const double d0 = dur();
        // The pause goes in at the play position, which is set directly, without playing.
        frame->_play_pos = 3.0;
        std::string field, spoken;
        sounds.tones.clear();
        {
            // The slider counts hundredths of a second, so 250 stands for 2.50 s. The text shown
            // and the text spoken are captured separately, as both must follow the value.
            wxTEST_DIALOG(frame->on_dodaj_tisinu(ev), ExpectSlider(250, wxID_OK, &field, &spoken));
        }
        EXPECT_EQ(field, "Trajanje tišine: 2.50 sekundi");
        EXPECT_EQ(spoken, "Trajanje tišine: 2.50 sekundi");
        // Checked before any events are pumped, so the guard must be up by the time the handler
        // returns.
        EXPECT_TRUE(frame->_obrada_u_toku) << "the edit holds the one-edit guard from the start";
        ASSERT_TRUE(wait_status("Tišina dodana."));
        EXPECT_NEAR(dur(), d0 + 2.5, 0.12);
        // Exactly one silent stretch, where the cursor was.
        auto quiet = silences(frame->filepath);
        // An ASSERT, because the next lines index the first element and would read past an empty
        // list.
        ASSERT_EQ(quiet.size(), 1u);
        EXPECT_NEAR(quiet[0].first, 3.0, 0.1);
        EXPECT_NEAR(quiet[0].second, 5.5, 0.1);
        if (video) {
            // Still one picture and one sound stream, in the original order.
            EXPECT_EQ(probe(frame->filepath, {"-show_entries", "stream=codec_type"}), "video\naudio");
            // A black picture over the pause.
            std::string err;
            // blackdetect reports on stderr, hence the null for standard output. d=1 ignores black
            // stretches shorter than a second.
            run_program({"ffmpeg", "-hide_banner", "-nostats", "-i", frame->filepath, "-an", "-vf",
                         "blackdetect=d=1:pix_th=0.1", "-f", "null", "-"},
                        nullptr, &err);
            std::smatch m;
            ASSERT_TRUE(std::regex_search(err, m, std::regex("black_start:([\\d.]+) black_end:([\\d.]+)"))) << err;
            EXPECT_NEAR(std::stod(m[1]), 3.0, 0.15);
            EXPECT_NEAR(std::stod(m[2]), 5.5, 0.15);
        }
        EXPECT_TRUE(frame->modified);
        EXPECT_EQ(sounds.tones, (Tones{{880, 100}, {1000, 200}}));
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
        pump_for(20);
        EXPECT_EQ(undo_label(), "&Poništi: Dodavanje tišine\tCtrl+Z");
        frame->on_undo(ev);
        EXPECT_TRUE(bytes_of(frame->filepath) == before);
    }
}

TEST_F(SilenceTest, InsertAtTheEdgesAndRefusals) {
    open(make_sound(dir, "tone.mp3", "1", 5));
    // At the start: the result begins with the pause.
    frame->_play_pos = 0.0;
    {
        // 100 is one second, so the 5 s tone becomes 6 s with silence from 0 to 1.
        wxTEST_DIALOG(frame->on_dodaj_tisinu(ev), ExpectSlider(100));
    }
    ASSERT_TRUE(wait_status("Tišina dodana."));
    auto quiet = silences(frame->filepath);
    ASSERT_EQ(quiet.size(), 1u);
    EXPECT_NEAR(quiet[0].first, 0.0, 0.05);
    EXPECT_NEAR(quiet[0].second, 1.0, 0.1);
    // At the end: appended.
    frame->_play_pos = dur();
    {
        wxTEST_DIALOG(frame->on_dodaj_tisinu(ev), ExpectSlider(50));
    }
    ASSERT_TRUE(wait_status("Tišina dodana."));
    // 5 s of tone, 1 s at the front and 0.5 s at the end.
    EXPECT_NEAR(dur(), 6.5, 0.12);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});

    // A cancelled dialog changes nothing and leaves no undo entry.
    const std::string before = bytes_of(frame->filepath);
    const size_t entries = frame->_undo_stek.size();
    std::string title;
    {
        wxTEST_DIALOG(frame->on_dodaj_tisinu(ev), ExpectSlider(0, wxID_CANCEL, nullptr, nullptr, &title));
    }
    EXPECT_EQ(title, "Dodaj tišinu");
    // A cancelled dialog leaves no message to wait for, so this gives a wrongly started job time
    // to show itself.
    pump_for(100);
    EXPECT_EQ(frame->_undo_stek.size(), entries);
    EXPECT_TRUE(bytes_of(frame->filepath) == before);
    EXPECT_FALSE(frame->_obrada_u_toku);

    // No file.
    wxCommandEvent e;
    // Comes last because it takes the file away from the frame. No dialog is expected below, so
    // each command has to refuse before it asks for a length.
    frame->filepath.clear();
    frame->on_dodaj_tisinu(e);
    EXPECT_EQ(status_of(*frame), "Nema otvorene datoteke.");
    frame->on_ukloni_tisinu(e);
    EXPECT_EQ(status_of(*frame), "Nema otvorene datoteke.");
    frame->on_auto_trim(e);
    EXPECT_EQ(status_of(*frame), "Nema otvorene datoteke.");
}

TEST_F(SilenceTest, RemoveLongPausesKeepShortOnes) {
    // Sound 0-3, a 3 s pause, sound 6-8, a 0.5 s pause, sound 8.5-11.
    const std::string sound = "not(between(t,3,6))*not(between(t,8,8.5))";
    for (std::string ext : {".wav", ".mp3", ".mp4"}) {
        SCOPED_TRACE(ext);
        open(make_sound(dir, "pauses" + ext, sound, 11, ext == ".mp4"));
        const std::string before = bytes_of(frame->filepath);
        std::string field;
        sounds.tones.clear();
        {
            // 100 sets a minimum of 1.00 s, which lies between the two pauses of 3 s and 0.5 s.
            wxTEST_DIALOG(frame->on_ukloni_tisinu(ev), ExpectSlider(100, wxID_OK, &field));
        }
        EXPECT_EQ(field, "Minimalno trajanje tišine: 1.00 sekundi");
        ASSERT_TRUE(wait_status("Tišina uklonjena. Obrisano 1 tihih delova."));
        // Only the 3 s pause goes: 11 - 3 = 8 s.
        EXPECT_NEAR(dur(), 8.0, 0.15);
        // The limit of 0.3 s lets the half-second pause be found.
        auto quiet = silences(frame->filepath, 0.3);
        ASSERT_EQ(quiet.size(), 1u) << "the 0.5 s pause stays";
        // The kept pause began at 8 s and moves forward by the 3 s removed before it.
        EXPECT_NEAR(quiet[0].first, 5.0, 0.12);
        EXPECT_NEAR(quiet[0].second - quiet[0].first, 0.5, 0.1);
        EXPECT_EQ(sounds.tones, (Tones{{880, 100}, {1000, 200}}));
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
        pump_for(20);
        EXPECT_EQ(undo_label(), "&Poništi: Uklanjanje tišine\tCtrl+Z");
        frame->on_undo(ev);
        EXPECT_TRUE(bytes_of(frame->filepath) == before);
    }
}

TEST_F(SilenceTest, RemoveWithNothingToRemove) {
    open(make_sound(dir, "full.wav", "1", 4));
    const size_t entries = frame->_undo_stek.size();
    {
        wxTEST_DIALOG(frame->on_ukloni_tisinu(ev), ExpectSlider(100));
    }
    ASSERT_TRUE(wait_status("Nije pronađena tišina duža od zadate vrednosti."));
    // The search comes before the snapshot here, so finding nothing leaves the undo history as it
    // was.
    EXPECT_EQ(frame->_undo_stek.size(), entries);

    // With silence throughout, removal would leave an empty recording, so the command reports that
    // and keeps the file.
    open(make_sound(dir, "silent.wav", "0", 4));
    const size_t entries2 = frame->_undo_stek.size();
    {
        wxTEST_DIALOG(frame->on_ukloni_tisinu(ev), ExpectSlider(100));
    }
    ASSERT_TRUE(wait_status("Ceo fajl je tišina — ništa nije sačuvano."));
    EXPECT_EQ(frame->_undo_stek.size(), entries2);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});

    // Cancelled: nothing starts.
    {
        wxTEST_DIALOG(frame->on_ukloni_tisinu(ev), ExpectSlider(0, wxID_CANCEL));
    }
    EXPECT_FALSE(frame->_obrada_u_toku);
}

TEST_F(SilenceTest, SliderValuesSpeakTheUnitsOfTheCurrentLanguage) {
    open(make_sound(dir, "units.wav", "1", 2));
    // Below one second the value is given in milliseconds, from there on in seconds with two
    // decimals: 50 becomes 500 ms and 150 becomes 1.50 s.
    const struct {
        const char* lang;
        int value;
        const char* words;
    } cases[] = {
        {"en", 150, "Minimum silence length: 1.50 s"},
        {"en", 50, "Minimum silence length: 500 ms"},
        {"de", 150, "Mindestlänge der Stille: 1.50 s"},
        {"sr", 50, "Minimalno trajanje tišine: 500 milisekundi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        load_language(c.lang);
        std::string field, spoken;
        {
            // Cancelled each time, since only the wording matters and no edit should start.
            wxTEST_DIALOG(frame->on_ukloni_tisinu(ev), ExpectSlider(c.value, wxID_CANCEL, &field, &spoken));
        }
        EXPECT_EQ(field, c.words);
        EXPECT_EQ(spoken, c.words);
    }
    // The language outlasts the loop, and other tests compare Serbian texts. The checks above are
    // EXPECTs, so a wrong text does not skip this line.
    load_language("sr");
}

TEST_F(SilenceTest, SecondCommandWhileOneRunsIsRefused) {
    open(make_sound(dir, "edges.wav", "between(t,3,9)", 12));
    frame->on_auto_trim(ev);
    // The refusals below mean something only while the first trim is running, so the test stops
    // here if it is not. No events are pumped until all three have been tried.
    ASSERT_TRUE(frame->_obrada_u_toku);
    frame->on_auto_trim(ev);
    EXPECT_EQ(status_of(*frame), "Sačekajte da se završi obrada u toku.");
    // No slider is expected here or for the pause removal, so the refusal has to come before the
    // dialog.
    frame->on_dodaj_tisinu(ev);
    EXPECT_EQ(status_of(*frame), "Sačekajte da se završi obrada u toku.");
    frame->on_ukloni_tisinu(ev);
    EXPECT_EQ(status_of(*frame), "Sačekajte da se završi obrada u toku.");
    // The refused commands must not disturb the running trim, which still cuts 12 s down to 6.
    ASSERT_TRUE(pump_until([&] { return status_of(*frame).starts_with("Auto-trim završen."); }, std::chrono::seconds(60)));
    EXPECT_NEAR(dur(), 6.0, 0.05);
}

TEST_F(SilenceTest, MissingFfmpegStopsBeforeAnythingChanges) {
    // The fixture is made first, while ffmpeg can still be found.
    open(make_sound(dir, "edges.wav", "between(t,3,9)", 12));
    const size_t entries = frame->_undo_stek.size();
    const char* old_path = std::getenv("PATH");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::string saved = old_path ? old_path : "";
    // Both ways to the program are closed: the stored path names a file that does not exist, and
    // PATH is reduced to the test's own directory.
    media::_ffmpeg_write_ini((dir / "no-such-ffmpeg").string());
    setenv("PATH", dir.c_str(), 1);
    frame->on_auto_trim(ev);
    EXPECT_EQ(status_of(*frame), "FFmpeg nije pronađen.");
    {
        // Pause removal asks for its length first and looks for ffmpeg only after OK, so the
        // slider is expected, unlike for the trim.
        wxTEST_DIALOG(frame->on_ukloni_tisinu(ev), ExpectSlider(100));
    }
    EXPECT_EQ(status_of(*frame), "FFmpeg nije pronađen.");
    // Put back before the remaining checks, because later tests run ffmpeg through PATH.
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(frame->_undo_stek.size(), entries);
    EXPECT_FALSE(frame->_obrada_u_toku);
    EXPECT_TRUE(sounds.alerts.size() >= 2 && sounds.alerts.back());
}
