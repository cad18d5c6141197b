// Finding a place by ear, through real keys on a real window: fine steps
// and the snippet each plays (captured from the tone device by SDL's disk
// driver), jumps between the pauses of spoken words, and hearing a cut.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/main_frame.hpp"
#include "media/job_runner.hpp"
#include "platform/accessibility.hpp"
#include "platform/tone.hpp"
#include "playback/listening_commands.hpp"
#include "playback/pause_map.hpp"
#include "playback/snippet_player.hpp"
#include "support/harness.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

std::vector<std::string>& spoken() {
    static std::vector<std::string> list;
    return list;
}
void observe(const std::string& text) { spoken().push_back(text); }

// Raw 16-bit samples of a file (its first channel), as ffmpeg decodes them.
std::vector<int16_t> decode(const fs::path& file, int channels) {
    std::string out;
    EXPECT_EQ(run_program({"ffmpeg", "-v", "error", "-i", file.string(), "-f", "s16le", "-ac",
                           std::to_string(channels), "-ar", "44100", "-"},
                          &out),
              0);
    std::vector<int16_t> all(out.size() / 2);
    std::memcpy(all.data(), out.data(), all.size() * 2);
    std::vector<int16_t> first;
    for (size_t i = 0; i < all.size(); i += channels) first.push_back(all[i]);
    return first;
}

// Where in `source` (searched around `expected`) the `piece` lies, and how
// far from equal it is there (mean absolute difference per sample).
struct Match {
    long offset = -1;
    double error = 1e9;
};
Match find_in(const std::vector<int16_t>& source, const int16_t* piece, size_t n, long expected, long radius) {
    Match best;
    for (long o = std::max(0L, expected - radius); o <= expected + radius; ++o) {
        if (static_cast<size_t>(o) + n > source.size()) break;
        double sum = 0;
        for (size_t i = 0; i < n; ++i) sum += std::abs(int(source[o + i]) - int(piece[i]));
        if (sum / n < best.error) best = {o, sum / n};
    }
    return best;
}

// The runs of sound in a capture, between stretches of digital silence.
std::vector<std::pair<size_t, size_t>> sounding_runs(const std::vector<int16_t>& s, size_t min_gap = 200) {
    std::vector<std::pair<size_t, size_t>> runs;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == 0) ++i;
        if (i >= s.size()) break;
        size_t start = i, zeros = 0, last = i;
        for (; i < s.size(); ++i) {
            if (s[i] == 0) {
                if (++zeros >= min_gap) break;
            } else {
                zeros = 0;
                last = i;
            }
        }
        runs.emplace_back(start, last + 1);
    }
    return runs;
}

class ListeningTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("ear");
        platform::set_speech_observer(&observe);
    }
    void TearDown() override {
        platform::set_speech_observer(nullptr);
        if (frame) frame->_stop_ffplay();
        stop_capture();
        FrameTest::TearDown();
    }
    void focus() {
        focus_frame(frame);
        frame->panel->SetFocus();
        pump_for(150);
    }
    // A real key; returns what was spoken because of it.
    std::vector<std::string> press(int key, int mods = wxMOD_NONE, int wait_ms = 150) {
        spoken().clear();
        wxUIActionSimulator sim;
        sim.Char(key, mods);
        pump_until([] { return !spoken().empty(); }, std::chrono::milliseconds(1500));
        pump_for(wait_ms);
        return spoken();
    }
    bool pauses_known() {
        return pump_until([&] { return frame->_pauze_poznate; }, std::chrono::seconds(60));
    }
    // Everything SDL's disk driver plays from now on, of this process and
    // of its children, collected through a FIFO. The tone device of this
    // process keeps writing until the process ends, so the reader drains
    // the FIFO on its own, holding its own state, after the test.
    struct CaptureState {
        std::mutex mu;
        std::string raw;
        std::atomic<bool> stop{false};
    };
    void start_capture() {
        capture = dir / "captured.fifo";
        ASSERT_EQ(::mkfifo(capture.c_str(), 0600), 0);
        state = std::make_shared<CaptureState>();
        std::thread([st = state, path = capture] {
            while (!st->stop) {
                int fd = ::open(path.c_str(), O_RDONLY);
                if (fd < 0) break;
                char buf[65536];
                ssize_t n;
                while ((n = ::read(fd, buf, sizeof buf)) > 0) {
                    if (st->stop) continue;
                    std::lock_guard lock(st->mu);
                    st->raw.append(buf, static_cast<size_t>(n));
                }
                ::close(fd);
            }
        }).detach();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    }
    void stop_capture() {
        if (!state) return;
        state->stop = true;
        int fd = ::open(capture.c_str(), O_WRONLY | O_NONBLOCK);  // wakes a reader waiting for a writer
        if (fd >= 0) ::close(fd);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
    }
    // The captured samples (the first of `channels`).
    std::vector<int16_t> captured(int channels) {
        std::lock_guard lock(state->mu);
        const std::string& raw = state->raw;
        std::vector<int16_t> out;
        for (size_t i = 0; i + 2 * channels <= raw.size(); i += 2 * channels) {
            int16_t s;
            std::memcpy(&s, raw.data() + i, 2);
            out.push_back(s);
        }
        return out;
    }
    // A sound that never rests and never repeats: a slow chirp over a
    // constant offset, so every stretch of it is found at one place only.
    fs::path chirp(const std::string& name, double seconds) {
        return make_media(dir, name,
                          {"aevalsrc=0.3*sin(2*PI*(200+30*t)*t)+0.05:s=44100:d=" + std::to_string(seconds)},
                          {"-ac", "1", "-c:a", "pcm_s16le"});
    }

    fs::path dir, capture;
    std::shared_ptr<CaptureState> state;
};

// Spoken words at known places, made by a speech synthesizer.
struct SpeechFixture {
    fs::path file;
    std::vector<double> starts, ends;
    double duration = 0;
};

SpeechFixture make_speech(const fs::path& dir, const std::string& name, double level) {
    const std::vector<std::string> words{"cat", "table", "paper", "dog", "window", "seven"};
    const std::vector<double> gaps{0.45, 0.6, 0.8, 0.5, 0.7};
    SpeechFixture f;
    std::vector<std::string> args{"ffmpeg", "-v", "error", "-y"};
    std::vector<double> lengths;
    for (size_t i = 0; i < words.size(); ++i) {
        const fs::path raw = dir / ("raw" + std::to_string(i) + ".wav");
        const fs::path word = dir / ("word" + std::to_string(i) + ".wav");
        EXPECT_EQ(run_program({"espeak-ng", "-w", raw.string(), words[i]}), 0) << "espeak-ng is needed";
        // Without the synthesizer's own silence the word starts at its first sample.
        EXPECT_EQ(run_program({"ffmpeg", "-v", "error", "-y", "-i", raw.string(), "-af",
                               "silenceremove=start_periods=1:start_threshold=-60dB,areverse,"
                               "silenceremove=start_periods=1:start_threshold=-60dB,areverse,aresample=44100",
                               "-ac", "1", word.string()}),
                  0);
        lengths.push_back(probe_duration(word).value_or(0));
        args.insert(args.end(), {"-i", word.string()});
    }
    f.starts.push_back(0.5);
    for (size_t i = 0; i + 1 < words.size(); ++i) f.starts.push_back(f.starts[i] + lengths[i] + gaps[i]);
    for (size_t i = 0; i < words.size(); ++i) f.ends.push_back(f.starts[i] + lengths[i]);
    f.duration = f.ends.back() + 0.6;
    const std::string n = std::to_string(words.size());
    args.insert(args.end(), {"-f", "lavfi", "-i", "anoisesrc=c=pink:a=0.003:r=44100:d=" + std::to_string(f.duration)});
    std::string graph;
    for (size_t i = 0; i < words.size(); ++i)
        graph += "[" + std::to_string(i) + "]adelay=" + std::to_string(std::lround(f.starts[i] * 1000)) +
                 ":all=1[d" + std::to_string(i) + "];";
    for (size_t i = 0; i < words.size(); ++i) graph += "[d" + std::to_string(i) + "]";
    graph += "[" + n + "]amix=inputs=" + std::to_string(words.size() + 1) +
             ":normalize=0:duration=longest,volume=" + std::to_string(level) + ",atrim=0:" +
             std::to_string(f.duration) + "[a]";
    f.file = dir / name;
    args.insert(args.end(), {"-filter_complex", graph, "-map", "[a]", "-ac", "1", "-ar", "44100", f.file.string()});
    EXPECT_EQ(run_program(args), 0);
    return f;
}

// Tone bursts: 1.5 s of sound, then 0.5 s of silence, over and over, long
// enough that its analysis takes a while.
fs::path make_bursts(const fs::path& dir, const std::string& name, int seconds) {
    return make_media(dir, name, {"sine=frequency=300:sample_rate=44100:duration=" + std::to_string(seconds)},
                      {"-af", "volume=enable='gt(mod(t,2),1.5)':volume=0", "-ac", "1", "-c:a", "pcm_s16le"});
}

// The silence analyses (ffmpeg children of this process) that still run.
int analyses_running() {
    int n = 0;
    const std::string me = std::to_string(::getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "stat");
        std::string pid, comm, state, ppid;
        if (!(in >> pid >> comm >> state >> ppid)) continue;
        if (comm != "(ffmpeg)" || ppid != me || state == "Z") continue;
        std::ifstream cmd(entry.path() / "cmdline");
        std::string args((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
        if (args.find("silencedetect") != std::string::npos) ++n;
    }
    return n;
}

// What a fresh analysis of `file` finds.
std::vector<playback::Pause> fresh_analysis(const std::string& file) {
    std::vector<std::string> args{"ffmpeg"};
    for (auto& a : playback::pause_analysis_args(file)) args.push_back(a);
    std::string err;
    EXPECT_EQ(run_program(args, nullptr, &err), 0);
    return playback::pauses_from_output(err, probe_duration(file));
}

}  // namespace

// Down visits every word's start and Up comes back the same way; Ctrl+Down
// and Ctrl+Up land on every pause; a loud and a quiet recording alike.
// A delete in the middle moves the pauses to what a fresh analysis finds.
TEST_F(ListeningTest, JumpsVisitEveryWordAndPauseOfSpeech) {
    for (double level : {1.0, 0.05}) {
        SCOPED_TRACE("level " + std::to_string(level));
        auto speech = make_speech(dir, "speech" + std::to_string(std::lround(level * 100)) + ".wav", level);
        load_and_wait(frame, speech.file.string());
        focus();
        ASSERT_TRUE(pauses_known());
        // Every pause there is, and no other: before the first word, between
        // the words, after the last one.
        ASSERT_EQ(frame->_pauze.size(), speech.starts.size() + 1);
        for (size_t i = 0; i < frame->_pauze.size(); ++i) {
            const double start = i == 0 ? 0.0 : speech.ends[i - 1];
            const double end = i < speech.starts.size() ? speech.starts[i] : speech.duration;
            EXPECT_NEAR(frame->_pauze[i].first, start, 0.03) << "pause " << i;
            EXPECT_NEAR(frame->_pauze[i].second, end, 0.03) << "pause " << i;
        }

        press(WXK_HOME, wxMOD_CONTROL);
        auto said = press(WXK_DOWN);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0], "Zvuk od 0,5 s, posle pauze od 0,5 s.");
        EXPECT_NEAR(frame->_play_pos, speech.starts[0], 0.03);
        for (size_t i = 1; i < speech.starts.size(); ++i) {
            press(WXK_DOWN);
            EXPECT_NEAR(frame->_play_pos, speech.starts[i], 0.03) << "word " << i;
        }
        const double last = frame->_play_pos;
        EXPECT_EQ(press(WXK_DOWN), std::vector<std::string>{"Nema dalje pauze."});
        EXPECT_EQ(frame->_play_pos, last);
        for (size_t i = speech.starts.size() - 1; i-- > 0;) {
            press(WXK_UP);
            EXPECT_NEAR(frame->_play_pos, speech.starts[i], 0.03) << "back to word " << i;
        }
        EXPECT_EQ(press(WXK_UP), std::vector<std::string>{"Nema ranije pauze."});

        press(WXK_HOME, wxMOD_CONTROL);
        for (size_t i = 0; i < speech.ends.size(); ++i) {
            said = press(WXK_DOWN, wxMOD_CONTROL);
            EXPECT_NEAR(frame->_play_pos, speech.ends[i], 0.03) << "pause after word " << i;
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0].rfind("Pauza od ", 0), 0u) << said[0];
        }
        EXPECT_EQ(press(WXK_DOWN, wxMOD_CONTROL), std::vector<std::string>{"Nema dalje pauze."});
        for (size_t i = speech.ends.size() - 1; i-- > 0;) {
            press(WXK_UP, wxMOD_CONTROL);
            EXPECT_NEAR(frame->_play_pos, speech.ends[i], 0.03) << "back to the pause after word " << i;
        }
        press(WXK_UP, wxMOD_CONTROL);
        EXPECT_EQ(frame->_play_pos, 0.0) << "the pause before the first word";

        // Delete from the middle of a pause to the middle of the next one,
        // taking a word with it: the pauses move, no new analysis runs.
        const unsigned long analyses = frame->_pauze_analiza;
        frame->marker_in = (speech.ends[1] + speech.starts[2]) / 2;
        frame->marker_out = (speech.ends[2] + speech.starts[3]) / 2;
        press(WXK_DELETE);
        ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku && !frame->marker_in; }));
        ASSERT_TRUE(pauses_known());
        EXPECT_EQ(frame->_pauze_analiza, analyses);
        ASSERT_TRUE(frame->_pauze_sada());
        auto fresh = fresh_analysis(frame->filepath);
        ASSERT_EQ(frame->_pauze.size(), fresh.size());
        ASSERT_EQ(fresh.size(), speech.starts.size());
        for (size_t i = 0; i < fresh.size(); ++i) {
            EXPECT_NEAR(frame->_pauze[i].first, fresh[i].first, 0.01) << "pause " << i;
            EXPECT_NEAR(frame->_pauze[i].second, fresh[i].second, 0.01) << "pause " << i;
        }
        frame->modified = false;  // the next recording opens without the question
    }
}

// A jump asked while the analysis still runs says so once and lands when
// the pauses are known.
TEST_F(ListeningTest, JumpBeforeThePausesAreKnownWaitsForThem) {
    auto speech = make_speech(dir, "early.wav", 1.0);
    load_and_wait(frame, speech.file.string());
    focus();
    // The analysis of this document is forgotten; the next jump starts it anew.
    frame->_pauze_fajl.clear();
    frame->_pauze_poznate = false;
    frame->_pauze_u_toku = false;
    spoken().clear();
    wxUIActionSimulator sim;
    sim.Char(WXK_DOWN);
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(pump_until([&] { return frame->_pauze_poznate && !frame->_pauze_skok_ceka; }));
    pump_for(200);
    ASSERT_EQ(spoken().size(), 2u);
    EXPECT_EQ(spoken()[0], "Tražim pauze… 0 %");
    EXPECT_EQ(spoken()[1], "Zvuk od 0,5 s, posle pauze od 0,5 s.");
    EXPECT_NEAR(frame->_play_pos, speech.starts[0], 0.03);
}

// A newer analysis stops the one still running: one ffmpeg is left, and
// the stopped one's result never lands, not even later.
TEST_F(ListeningTest, ASupersededAnalysisIsStopped) {
    auto longer = make_bursts(dir, "long.wav", 900);
    auto speech = make_speech(dir, "short.wav", 1.0);
    load_and_wait(frame, longer.string());
    ASSERT_TRUE(pump_until([&] { return frame->_pauze_u_toku && analyses_running() == 1; }, std::chrono::seconds(20)));
    const unsigned long first = frame->_pauze_analiza;
    load_and_wait(frame, speech.file.string());
    EXPECT_GT(frame->_pauze_analiza, first);
    ASSERT_TRUE(pump_until([&] { return analyses_running() <= 1; }, std::chrono::seconds(5)))
        << "the first analysis still runs";
    ASSERT_TRUE(pauses_known());
    const auto found = frame->_pauze;
    EXPECT_EQ(found.size(), speech.starts.size() + 1);
    // As long again as the long file's analysis could take: nothing changes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < until) {
        pump_for(200);
        ASSERT_EQ(frame->_pauze, found);
        ASSERT_EQ(analyses_running(), 0);
    }
    EXPECT_EQ(running_ffmpeg_jobs(), 0u);
    // Closing the file stops its analysis as well.
    frame->_pauze_fajl.clear();
    frame->_pauze_poznate = false;
    frame->_pauze_u_toku = false;
    load_and_wait(frame, longer.string());
    ASSERT_TRUE(pump_until([&] { return frame->_pauze_u_toku && analyses_running() == 1; }, std::chrono::seconds(20)));
    frame->_zatvori_fajl();
    EXPECT_TRUE(pump_until([&] { return analyses_running() == 0; }, std::chrono::seconds(5)));
    EXPECT_FALSE(frame->_pauze_poznate);
}

// A jump whose answer lies in the part already analysed answers at once,
// while the analysis runs on; one past it says so once and lands later.
TEST_F(ListeningTest, AJumpAnswersFromWhatTheAnalysisHasFound) {
    auto media = make_bursts(dir, "bursts.wav", 900);
    load_and_wait(frame, media.string());
    focus();
    ASSERT_TRUE(pump_until([&] { return settled_pauses_until(frame) > 6.0; }, std::chrono::seconds(30)));
    frame->_play_pos = 0.0;
    EXPECT_EQ(press(WXK_DOWN), std::vector<std::string>{"Zvuk od 2,0 s, posle pauze od 0,5 s."});
    EXPECT_NEAR(frame->_play_pos, 2.0, 0.03);
    EXPECT_EQ(press(WXK_DOWN, wxMOD_CONTROL), std::vector<std::string>{"Pauza od 3,5 s, traje 0,5 s."});
    EXPECT_NEAR(frame->_play_pos, 3.5, 0.03);
    EXPECT_EQ(press(WXK_UP), std::vector<std::string>{"Zvuk od 2,0 s, posle pauze od 0,5 s."});
    ASSERT_TRUE(frame->_pauze_u_toku) << "the analysis ended before the jumps: make the file longer";
    EXPECT_FALSE(frame->_pauze_poznate);

    // Near the end: the answer is not there yet.
    frame->_play_pos = 880.2;
    auto said = press(WXK_DOWN, wxMOD_NONE, 0);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("Tražim pauze… ", 0), 0u) << said[0];
    spoken().clear();
    ASSERT_TRUE(pump_until([&] { return !frame->_pauze_skok_ceka; }, std::chrono::seconds(120)));
    pump_for(300);
    EXPECT_EQ(spoken(), std::vector<std::string>{"Zvuk od 14 min 42,0 s, posle pauze od 0,5 s."});
    EXPECT_NEAR(frame->_play_pos, 882.0, 0.03);
}

// Ten steps forward from 5.0 s land on 6.0 s exactly; each step's snippet
// is the 0.2 s from the new position, each step back plays the 0.2 s it
// crossed, and Shift steps by 10 ms in a sound file.
TEST_F(ListeningTest, FineStepsPlayTheSoundTheyReach) {
    auto media = chirp("chirp.wav", 12);
    const auto source = decode(media, 1);
    start_capture();
    platform::set_tone_sink({});  // the real tone device, writing to the capture
    load_and_wait(frame, media.string());
    focus();
    pump_for(600);  // the opening's tones have played
    // The whole snippets in the capture so far.
    auto snippets_now = [&] {
        std::vector<std::pair<size_t, size_t>> found;
        for (auto [a, b] : sounding_runs(captured(1)))
            if (b - a > 8000 && b - a < 9000) found.push_back({a, b});
        return found;
    };
    const size_t before = snippets_now().size();
    // A step waits until the snippet of the one before has played (a newer
    // step would cut it off, as it should).
    auto step = [&](int key, int mods) {
        const size_t had = snippets_now().size();
        auto said = press(key, mods, 0);
        EXPECT_TRUE(pump_until([&] { return snippets_now().size() > had; }, std::chrono::seconds(10)));
        return said;
    };
    frame->_play_pos = 5.0;
    std::vector<double> expected_starts;
    const std::string version = [&] {
        struct stat st {};
        ::stat(frame->filepath.c_str(), &st);
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) +
               ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }();
    for (int i = 1; i <= 10; ++i) {
        // After the first step the sound around the cursor is held, and
        // the step plays from memory.
        if (i > 1)
            EXPECT_TRUE(pump_until([&] { return frame->_isecak->holds(version, 5.0 + i / 10.0, 0.2); },
                                   std::chrono::seconds(10)))
                << "step " << i;
        auto said = step('.', wxMOD_NONE);
        ASSERT_EQ(said.size(), 1u);
        expected_starts.push_back(5.0 + i / 10.0);
        EXPECT_NEAR(frame->_play_pos, 5.0 + i / 10.0, 1e-9);
    }
    EXPECT_EQ(frame->_play_pos, 6.0);
    EXPECT_EQ(spoken(), std::vector<std::string>{"6,0 s"});
    step(',', wxMOD_SHIFT);
    EXPECT_DOUBLE_EQ(frame->_play_pos, 5.99);
    expected_starts.push_back(5.79);
    EXPECT_EQ(step(',', wxMOD_NONE), std::vector<std::string>{"5,9 s"});
    EXPECT_DOUBLE_EQ(frame->_play_pos, 5.89);
    expected_starts.push_back(5.69);
    pump_for(300);
    auto cap = captured(1);
    auto snippets = snippets_now();
    ASSERT_EQ(snippets.size() - before, expected_starts.size());
    snippets.erase(snippets.begin(), snippets.begin() + static_cast<long>(before));
    for (size_t i = 0; i < snippets.size(); ++i) {
        auto [a, b] = snippets[i];
        EXPECT_NEAR(double(b - a), 8820.0, 3.0) << "snippet " << i;
        const long want = std::lround(expected_starts[i] * 44100);
        auto m = find_in(source, cap.data() + a, b - a, want, 4410);
        EXPECT_NEAR(double(m.offset), double(want), 3.0) << "snippet " << i;
        EXPECT_LT(m.error, 2.0) << "snippet " << i;
    }
}

// In a video Shift steps by one picture.
TEST_F(ListeningTest, SmallStepIsOnePictureInAVideo) {
    auto media = make_media(dir, "v25.mp4", {"testsrc2=size=160x120:rate=25:duration=4", "sine=frequency=440:duration=4"},
                            {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    load_and_wait(frame, media.string());
    focus();
    ASSERT_TRUE(pump_until([&] { return frame->_trajanje_slike.has_value(); }, std::chrono::seconds(30)));
    frame->_play_pos = 1.0;
    EXPECT_EQ(press('.', wxMOD_SHIFT), std::vector<std::string>{"1,0 s"});
    EXPECT_NEAR(frame->_play_pos, 1.04, 1e-9);
    press(',', wxMOD_SHIFT);
    press(',', wxMOD_SHIFT);
    EXPECT_NEAR(frame->_play_pos, 0.96, 1e-9);
}

// Ctrl+P plays the 2 s before the start marker and then, without a gap, the
// 2 s after the end marker; without both markers it is refused.
TEST_F(ListeningTest, HearingACutPlaysWhatADeleteWouldLeave) {
    auto media = chirp("cut.wav", 12);
    const auto source = decode(media, 2);  // as the player gets it
    load_and_wait(frame, media.string());
    focus();
    frame->marker_in.reset();
    frame->marker_out.reset();
    auto said = press('P', wxMOD_CONTROL);
    EXPECT_FALSE(frame->_playing);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "Postavite oba markera (Ctrl+Shift+Q i Ctrl+Shift+E).");

    start_capture();
    frame->marker_in = 4.0;
    frame->marker_out = 7.0;
    frame->_play_pos = 5.5;
    EXPECT_EQ(press('P', wxMOD_CONTROL), std::vector<std::string>{"Preslušavanje reza"});
    EXPECT_TRUE(frame->_playing);
    ASSERT_TRUE(pump_until([&] { return !frame->_playing; }, std::chrono::seconds(20)));
    EXPECT_EQ(frame->_play_pos, 5.5) << "the cursor stays";
    pump_for(500);
    auto cap = captured(2);
    size_t first = 0;
    while (first < cap.size() && cap[first] == 0) ++first;
    ASSERT_GT(cap.size(), first + 4 * 44100);
    const long n = 44100;  // a second of each stretch is compared, at its start and its end
    auto before = find_in(source, cap.data() + first, n, 2 * 44100, 2205);
    EXPECT_NEAR(double(before.offset), 2.0 * 44100, 2.0);
    EXPECT_LT(before.error, 2.0);
    auto before_end = find_in(source, cap.data() + first + n, n, 3 * 44100, 2205);
    EXPECT_NEAR(double(before_end.offset), 3.0 * 44100, 2.0);
    auto after = find_in(source, cap.data() + first + 2 * n, n, 7 * 44100, 2205);
    EXPECT_NEAR(double(after.offset), 7.0 * 44100, 2.0) << "the second stretch follows without a gap";
    EXPECT_LT(after.error, 2.0);
    auto after_end = find_in(source, cap.data() + first + 3 * n, n, 8 * 44100, 2205);
    EXPECT_NEAR(double(after_end.offset), 8.0 * 44100, 2.0);
    EXPECT_LT(after_end.error, 2.0);
    // Nothing else was played after the two stretches.
    for (size_t i = first + 4 * n + 50; i < cap.size(); ++i) ASSERT_EQ(cap[i], 0) << "at sample " << i;
}
