// Video edits that copy the untouched picture: delete, trim and the removal
// of marked errors on real H.264, HEVC, VP8 and VP9 files, checked frame by frame
// against the source, and the streams that take the one-pass recipe.
#include <wx/textctrl.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/wx_text.hpp"
#include "editing/edit_support.hpp"

using namespace edit_support;

namespace {

constexpr double FRAME = 0.04;  // the fixtures run at 25 fps

std::string font_file() {
    std::string out;
    run_program({"fc-match", "-f", "%{file}", "Liberation Sans"}, &out);
    return out;
}

// A picture that shows its frame number, a sound that beeps at every whole
// second, keyframes every 2 s and two B-frames between references.
fs::path counted_video(const fs::path& dir, const std::string& name, const std::string& size, int seconds,
                       const std::vector<std::string>& video_codec,
                       const std::vector<std::string>& sound_codec = {"-c:a", "aac", "-b:a", "128k"}) {
    std::string picture = "testsrc2=size=" + size + ":rate=25:duration=" + std::to_string(seconds) +
                          ",drawtext=fontfile=" + font_file() + ":text=%{n}:fontsize=48:x=10:y=10:fontcolor=white:box=1";
    std::string sound = "sine=frequency=500:beep_factor=6:sample_rate=48000:duration=" + std::to_string(seconds);
    std::vector<std::string> extra{"-map", "0:v", "-map", "1:a"};
    extra.insert(extra.end(), video_codec.begin(), video_codec.end());
    extra.insert(extra.end(), {"-pix_fmt", "yuv420p"});
    extra.insert(extra.end(), sound_codec.begin(), sound_codec.end());
    return make_media(dir, name, {picture, sound}, extra);
}

const std::vector<std::string> X264{"-c:v", "libx264", "-preset", "veryfast", "-g", "50", "-keyint_min", "50",
                                    "-sc_threshold", "0", "-bf", "2"};
// A keyframe every 2 s, as the H.264 fixtures; no hidden frames, so the
// untouched frames show the packets' own pictures.
const std::vector<std::string> VP8{"-c:v", "libvpx", "-g", "50", "-keyint_min", "50", "-b:v", "800k",
                                   "-deadline", "realtime", "-cpu-used", "8"};
const std::vector<std::string> VP9{"-c:v", "libvpx-vp9", "-g", "50", "-keyint_min", "50", "-b:v", "600k",
                                   "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1"};
const std::vector<std::string> X265{"-c:v", "libx265", "-preset", "veryfast", "-x265-params",
                                    "keyint=50:min-keyint=50:scenecut=0:bframes=2:open-gop=0:log-level=error"};

// Source stretches that survive cutting `cuts` (result times, one after
// another) out of a file of `length` seconds.
std::vector<std::pair<double, double>> surviving(double length,
                                                 const std::vector<std::pair<double, double>>& cuts) {
    // A cut starts and ends at the first frame at or after its marker.
    auto on_frame = [](double x) { return std::ceil(x / FRAME - 1e-6) * FRAME; };
    std::vector<std::pair<double, double>> kept{{0.0, length}};
    for (auto [in, out] : cuts) {
        in = on_frame(in);
        out = on_frame(out);
        std::vector<std::pair<double, double>> next;
        double at = 0;  // result time at the start of each kept stretch
        for (auto [a, b] : kept) {
            double len = b - a;
            // The part of [at, at+len) outside [in, out).
            if (in > at) next.emplace_back(a, a + std::min(len, in - at));
            if (out < at + len) next.emplace_back(a + std::max(0.0, out - at), b);
            at += len;
        }
        kept = next;
    }
    return kept;
}

// The kept stretches of the source's picture, one after another, as the
// result should show them (a paste shows a stretch twice).
std::string expected_picture(const std::vector<std::pair<double, double>>& kept) {
    std::string g = "[1:v]split=" + std::to_string(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) g += "[i" + std::to_string(i) + "]";
    g += ";";
    for (size_t i = 0; i < kept.size(); ++i) {
        // A frame is kept when a <= t < b.
        g += "[i" + std::to_string(i) + "]trim=start=" + std::to_string(kept[i].first - 1e-4) +
             ":end=" + std::to_string(kept[i].second - 1e-4) + ",setpts=PTS-STARTPTS[s" + std::to_string(i) + "];";
    }
    for (size_t i = 0; i < kept.size(); ++i) g += "[s" + std::to_string(i) + "]";
    // Both sides on one time base, frame by frame, so the comparison pairs
    // the n-th frames.
    g += "concat=n=" + std::to_string(kept.size()) + ":v=1:a=0,settb=1/25,setpts=N[s]";
    return g;
}

struct FrameCompare {
    int frames = 0;          // in the result
    int source_frames = 0;   // kept in the source
    int identical = 0;       // decoded exactly as in the source
    double worst_psnr = 1e9;
    std::vector<double> changed_at;  // result times of frames that are not identical
};

// The result's frames against the kept frames of the source, one by one.
FrameCompare compare_frames(const fs::path& source, const fs::path& result,
                            const std::vector<std::pair<double, double>>& kept) {
    FrameCompare c;
    fs::path stats = source.parent_path() / (result.filename().string() + ".psnr");
    std::string err;
    run_program({"ffmpeg", "-v", "error", "-i", result.string(), "-i", source.string(), "-filter_complex",
                 expected_picture(kept) + ";[0:v]settb=1/25,setpts=N[r];[r][s]psnr=stats_file=" + stats.string(),
                 "-f", "null", "-"},
                nullptr, &err);
    std::ifstream in(stats);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, std::regex("psnr_avg:(\\S+)"))) continue;
        int n = c.frames++;
        if (m[1] == "inf") {
            ++c.identical;
        } else {
            c.worst_psnr = std::min(c.worst_psnr, std::stod(m[1]));
            c.changed_at.push_back(n * FRAME);
        }
    }
    std::string out;
    run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                 "stream=nb_read_frames", "-of", "csv=p=0", result.string()},
                &out);
    c.frames = std::atoi(out.c_str());
    for (auto [a, b] : kept)
        c.source_frames += static_cast<int>(std::ceil(b / FRAME - 1e-6) - std::ceil(a / FRAME - 1e-6));
    return c;
}

// Result times at which a beep starts.
std::vector<double> beeps(const fs::path& file) {
    std::string err;
    run_program({"ffmpeg", "-hide_banner", "-nostats", "-i", file.string(), "-vn", "-af",
                 // A narrow band around the beep: the click of a cut in the
                 // tone has little energy there.
                 "bandpass=f=3000:width_type=q:w=20,bandpass=f=3000:width_type=q:w=20,"
                 "silencedetect=noise=-30dB:d=0.01", "-f", "null", "-"},
                nullptr, &err);
    std::vector<double> out;
    std::regex re("silence_end: ([0-9.]+)");
    // A silence that lasts to the end is reported as ending there.
    const double end = probe_duration(file).value_or(0) - 0.1;
    for (auto it = std::sregex_iterator(err.begin(), err.end(), re); it != std::sregex_iterator(); ++it) {
        double at = std::stod((*it)[1]);
        // The beep at 0 s has no silence before it; a sound encoder's
        // priming may still show one just after the start.
        if (at > 0.1 && at < end) out.push_back(at);
    }
    return out;
}

// Where the source's beeps (every whole second) should be heard: when the
// result shows the frame they belong to (`times`: the result's frames).
std::vector<double> expected_beeps(const std::vector<std::pair<double, double>>& kept,
                                   const std::vector<double>& times) {
    std::vector<double> out;
    size_t base = 0;
    for (auto [a, b] : kept) {
        const double first = std::ceil(a / FRAME - 1e-6);  // the range's first frame
        for (int s = static_cast<int>(std::ceil(a - 1e-6)); s < b - 0.05; ++s) {
            const size_t i = base + static_cast<size_t>(std::llround(s / FRAME - first));
            if (s > 0 && i < times.size()) out.push_back(times[i] - times.front());
        }
        base += static_cast<size_t>(std::llround(std::ceil(b / FRAME - 1e-6) - first));
    }
    return out;
}

// Kept source frames (by number) as ranges of source seconds.
std::vector<std::pair<double, double>> frame_ranges(const std::vector<int>& kept) {
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i == 0 || kept[i] != kept[i - 1] + 1)
            out.emplace_back(kept[i] * FRAME, (kept[i] + 1) * FRAME);
        else
            out.back().second = (kept[i] + 1) * FRAME;
    }
    return out;
}

// The sound as 48 kHz mono samples.
std::vector<float> samples(const fs::path& file) {
    const fs::path raw = file.parent_path() / (file.filename().string() + ".f32");
    run_program({"ffmpeg", "-v", "error", "-y", "-i", file.string(), "-vn", "-ac", "1", "-ar", "48000", "-f", "f32le",
                 raw.string()});
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> out;
    float x;
    while (in.read(reinterpret_cast<char*>(&x), sizeof x)) out.push_back(x);
    return out;
}

// The loudness of the difference of two sounds over [from, to) seconds,
// against the first one's, in dB (-inf: identical).
double difference_db(const std::vector<float>& a, const std::vector<float>& b, double from, double to) {
    double diff = 0, sig = 0;
    for (size_t i = static_cast<size_t>(from * 48000); i < static_cast<size_t>(to * 48000) && i < a.size() && i < b.size(); ++i) {
        diff += (a[i] - b[i]) * (a[i] - b[i]);
        sig += a[i] * a[i];
    }
    if (diff == 0) return -INFINITY;
    return 10 * std::log10(diff / std::max(sig, 1e-12));
}

std::string decode_errors(const fs::path& file) {
    std::string err;
    run_program({"ffmpeg", "-v", "error", "-i", file.string(), "-f", "null", "-"}, nullptr, &err);
    return err;
}

class SmartCutTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("smartcut");
    }
    fs::path open_copy(const fs::path& fixture) {
        testing_support::load_and_wait(frame, fixture.string());
        EXPECT_NE(frame->filepath, fixture.string());
        // The source as it was, for the comparisons.
        fs::path keep = dir / ("source-" + fixture.filename().string());
        fs::copy_file(fixture, keep, fs::copy_options::overwrite_existing);
        return keep;
    }
    bool wait_status(const std::string& text) {
        bool ok = pump_until([&] { return status_of(*frame) == text && !frame->_obrada_u_toku; },
                             std::chrono::seconds(240));
        if (!ok) ADD_FAILURE() << "status is \"" << status_of(*frame) << "\", waited for \"" << text << "\"";
        return ok;
    }
    void delete_range(double in, double out) {
        frame->marker_in = in;
        frame->marker_out = out;
        frame->on_delete_seg(ev);
        ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
    }
    std::string log() { return u8(frame->txt_log->GetValue()); }
    // Frame-exact length, every frame the right one, the beeps with their
    // pictures, nothing a decoder complains about. Where the sound was
    // copied, each edit may hold a frame before a cut up to 3/4 of a frame
    // longer (`edits`: how many edits made the result).
    void expect_exact_cut(const fs::path& source, double source_length,
                          const std::vector<std::pair<double, double>>& kept, int edits = 1) {
        const fs::path result = frame->filepath;
        FrameCompare c = compare_frames(source, result, kept);
        EXPECT_EQ(c.frames, c.source_frames);
        EXPECT_GE(c.worst_psnr, 40.0);
        EXPECT_GT(c.identical, 0);
        // Frames only change next to a cut: the picture between cuts is copied.
        double at = 0;
        std::vector<double> seams;
        for (auto [a, b] : kept) {
            if (a > 0) seams.push_back(at);
            at += b - a;
            if (b < source_length) seams.push_back(at);
        }
        for (double t : c.changed_at) {
            bool near = false;
            for (double s : seams) near = near || std::abs(t - s) <= 2.1;  // one GOP
            EXPECT_TRUE(near) << "re-encoded frame at " << t << " s, far from every cut";
        }
        const auto times = frame_times(result);
        ASSERT_EQ(times.size(), static_cast<size_t>(c.source_frames));
        // The editor's length is the picture's, within a frame of its frames.
        EXPECT_NEAR(frame->duration.value_or(0), times.back() + FRAME - times.front(), 0.03);
        EXPECT_NEAR(frame->duration.value_or(0), c.source_frames * FRAME, edits * 0.75 * FRAME + 1e-3);
        auto heard = beeps(result);
        auto want = expected_beeps(kept, times);
        ASSERT_EQ(heard.size(), want.size()) << ::testing::PrintToString(heard) << " / " << ::testing::PrintToString(want);
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(heard[i], want[i], FRAME) << "beep " << i;
        EXPECT_EQ(decode_errors(result), "");
        // The pieces' decode times run on at every seam: the join needed
        // to move none of them.
        EXPECT_EQ(log().find("Non-monotonous DTS"), std::string::npos) << log();
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }

    fs::path dir;
    wxCommandEvent ev;
};

}  // namespace

TEST_F(SmartCutTest, DeleteInA1080pMp4CopiesTheUntouchedPicture) {
    fs::path source = open_copy(counted_video(dir, "hd.mp4", "1920x1080", 6, X264));
    delete_range(2.5, 3.3);
    EXPECT_NE(log().find("Pametni rez: kopirano"), std::string::npos) << log();
    EXPECT_NE(log().find("Zvuk je kopiran bez ponovnog kodiranja"), std::string::npos) << log();
    EXPECT_NE(log().find("Nepromenjeni delovi su spojeni direktno iz izvora."), std::string::npos) << log();
    expect_exact_cut(source, 6.0, surviving(6.0, {{2.5, 3.3}}));
    // The frame before the cut (the last of 2.48 s) stays on screen a
    // little longer: the picture from 3.32 s comes `held` later, and so does
    // its sound.
    const auto times = frame_times(frame->filepath);
    const double held = times[63] - times[0] - 2.52;
    EXPECT_GE(held, -1e-4);
    EXPECT_LT(held, 0.75 * FRAME);
    // The sound is the source's own, sample for sample, up to the packet
    // edge before the cut (about 2.517 s) and again a packet after the
    // bridge that is encoded across the cut (it ends by about 2.6 s), moved
    // by the hold: to the sample, where the picture's own time base rounds
    // it to a few microseconds. The bridge sits on its samples too: one
    // sample off would leave the 500 Hz tone's difference at about -24 dB.
    const auto source_sound = samples(source), result_sound = samples(frame->filepath);
    auto shifted = [&](long shift) {
        // The cut is on the frames: 2.52 s and 3.32 s.
        std::vector<float> e(source_sound.begin(), source_sound.begin() + 120960);
        e.insert(e.end(), source_sound.begin() + 159360 - shift, source_sound.end());  // less the hold
        return e;
    };
    const long nearest = std::lround(held * 48000);
    long shift = nearest;
    for (long k = nearest - 5; k <= nearest + 5; ++k)
        if (difference_db(shifted(k), result_sound, 2.7, 3.0) < difference_db(shifted(shift), result_sound, 2.7, 3.0))
            shift = k;
    const auto expected = shifted(shift);
    EXPECT_EQ(difference_db(expected, result_sound, 0.0, 2.515), -INFINITY);
    // The cut itself jumps within the tone's period, which a lossy encoder
    // smears over a few ms; after it the bridge is the kept sound.
    EXPECT_LT(difference_db(expected, result_sound, 2.53, 2.61), -30.0) << "the bridge after the cut";
    EXPECT_EQ(difference_db(expected, result_sound, 2.61, 5.0), -INFINITY) << "after the bridge";
}

TEST_F(SmartCutTest, FiveDeletesInARowLeaveTheUntouchedStretchesIdentical) {
    fs::path source = open_copy(counted_video(dir, "five.mp4", "320x240", 16, X264));
    const std::vector<std::pair<double, double>> cuts{{1.3, 1.7}, {5.1, 6.3}, {0.0, 0.5}, {9.7, 10.5}, {3.22, 3.5}};
    // Which source frames remain: a cut takes the frames shown from its
    // start until its end, on the timeline of the file as it is then.
    std::vector<int> kept(400);
    for (int i = 0; i < 400; ++i) kept[static_cast<size_t>(i)] = i;
    for (auto [in, out] : cuts) {
        const auto times = frame_times(frame->filepath);
        ASSERT_EQ(times.size(), kept.size());
        std::vector<int> next;
        for (size_t i = 0; i < kept.size(); ++i)
            if (times[i] < in - 5e-7 || times[i] >= out - 5e-7) next.push_back(kept[i]);
        const double before = frame->duration.value_or(0);
        delete_range(in, out);
        // Every edit is exact to a frame on its own.
        EXPECT_NEAR(frame->duration.value_or(0), before - static_cast<double>(kept.size() - next.size()) * FRAME,
                    0.75 * FRAME + 1e-3);
        kept = next;
    }
    expect_exact_cut(source, 16.0, frame_ranges(kept), static_cast<int>(cuts.size()));
}

TEST_F(SmartCutTest, TrimAndErrorRemovalAreFrameExact) {
    fs::path source = open_copy(counted_video(dir, "trim.mp4", "320x240", 10, X264));
    frame->marker_in = 2.3;
    frame->marker_out = 7.7;
    frame->on_trim(ev);
    ASSERT_TRUE(wait_status("Trim završen. Izmene primenjene."));
    expect_exact_cut(source, 10.0, {{2.3, 7.7}});

    frame->on_undo(ev);
    frame->greske = {{1.3, 2.7}, {5.1, 6.3}};
    frame->on_greske_brisi(ev);
    ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku && frame->greske.empty(); },
                           std::chrono::seconds(240)));
    expect_exact_cut(source, 10.0, {{0.0, 1.3}, {2.7, 5.1}, {6.3, 10.0}});
}

TEST_F(SmartCutTest, MkvMovAndHevcTakeTheSmartPathToo) {
    struct Row {
        const char* name;
        std::vector<std::string> codec;
    };
    for (const Row& r : {Row{"h264.mkv", X264}, Row{"h264.mov", X264}, Row{"hevc.mp4", X265}, Row{"hevc.mkv", X265}}) {
        SCOPED_TRACE(r.name);
        fs::path source = open_copy(counted_video(dir, r.name, "320x240", 8, r.codec));
        frame->txt_log->Clear();
        // Matroska keeps milliseconds and may start the picture a little
        // late: markers between frames cut the same frames everywhere.
        delete_range(2.51, 4.71);
        EXPECT_NE(log().find("Pametni rez: kopirano"), std::string::npos) << log();
        // AAC packets are copied from MP4 and MOV; Matroska's millisecond
        // times do not place them exactly, so its sound is encoded again.
        const bool mkv = std::string(r.name).ends_with(".mkv");
        EXPECT_EQ(log().find("Zvuk je kopiran bez ponovnog kodiranja") != std::string::npos, !mkv) << log();
        // The join reads H.264 in MP4 and MOV straight from the working
        // copy; the untouched picture of the others is copied into pieces
        // first (and no join is tried in vain).
        const bool h264 = r.codec == X264;
        EXPECT_EQ(log().find("spojeni direktno iz izvora") != std::string::npos, !mkv && h264) << log();
        EXPECT_EQ(log().find("kopiraju se posebno"), std::string::npos) << log();
        expect_exact_cut(source, 8.0, surviving(8.0, {{2.51, 4.71}}));
    }
}

TEST_F(SmartCutTest, WebmAndMatroskaVp8AndVp9CopyTheUntouchedPicture) {
    struct Row {
        const char* name;
        std::vector<std::string> picture, sound;
        const char* codec;        // of the result's picture
        const char* sound_codec;  // of its sound
    };
    const std::vector<std::string> opus{"-c:a", "libopus", "-b:a", "96k"}, vorbis{"-c:a", "libvorbis"};
    for (const Row& r : {Row{"vp8.webm", VP8, opus, "vp8", "opus"}, Row{"vp9.webm", VP9, vorbis, "vp9", "vorbis"},
                         Row{"vp9.mkv", VP9, opus, "vp9", "opus"}}) {
        SCOPED_TRACE(r.name);
        // Opus's encoder delay starts the picture a few milliseconds late:
        // markers between frames cut the same frames all the same.
        fs::path source = open_copy(counted_video(dir, r.name, "320x240", 8, r.picture, r.sound));
        frame->txt_log->Clear();
        delete_range(2.51, 4.71);
        EXPECT_NE(log().find("Pametni rez: kopirano"), std::string::npos) << log();
        EXPECT_EQ(log().find("Obrada cele slike"), std::string::npos) << log();
        expect_exact_cut(source, 8.0, surviving(8.0, {{2.51, 4.71}}));
        std::string codecs;
        run_program({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                     frame->filepath},
                    &codecs);
        EXPECT_EQ(codecs, std::string(r.codec) + "\n" + r.sound_codec + "\n");
    }
}

TEST_F(SmartCutTest, OtherStreamsTakeTheOnePassRecipe) {
    struct Row {
        const char* name;
        std::vector<std::string> codec;
        const char* why;  // as the log names it
    };
    // A WebM picture with a transparency plane beside it: libvpx would
    // encode the seams without it.
    for (const Row& r : {Row{"mpeg2.vob", {"-c:v", "mpeg2video", "-f", "vob"}, "container .vob"},
                         Row{"old.wmv", {"-c:v", "wmv2"}, "container .wmv"},
                         Row{"alpha.webm", {"-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-deadline", "realtime",
                                            "-c:a", "libopus"}, "transparency"}}) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> extra{"-map", "0:v", "-map", "1:a"};
        extra.insert(extra.end(), r.codec.begin(), r.codec.end());
        fs::path fixture =
            make_media(dir, r.name, {"testsrc2=size=160x120:rate=25:duration=6", "sine=duration=6"}, extra);
        testing_support::load_and_wait(frame, fixture.string());
        frame->txt_log->Clear();
        delete_range(2.0, 3.0);
        EXPECT_NE(log().find(std::string("Obrada cele slike (") + r.why + ")"), std::string::npos) << log();
        EXPECT_NEAR(probe_duration(frame->filepath).value_or(0), 5.0, 0.15);
        EXPECT_EQ(decode_errors(frame->filepath), "");
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }
}

TEST_F(SmartCutTest, ADamagedStreamTakesTheOnePassRecipeInsteadOfABrokenFile) {
    fs::path fixture = counted_video(dir, "damaged.mp4", "320x240", 8, X264);
    // Garbage in the keyframe that the copy of the second part starts at.
    std::string out;
    run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time,pos,size",
                 "-of", "csv=p=0", fixture.string()},
                &out);
    long long pos = -1, size = 0;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        double pts = 0;
        long long sz = 0, ps = 0;
        if (std::sscanf(line.c_str(), "%lf,%lld,%lld", &pts, &sz, &ps) == 3 && std::abs(pts - 4.0) < 0.01) {
            size = sz;
            pos = ps;
        }
    }
    ASSERT_GT(pos, 0);
    {
        std::fstream f(fixture, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(pos + size / 3);
        std::string junk;
        unsigned x = 12345;
        for (long long i = 0; i < size / 3; ++i) {
            x = x * 1103515245u + 12345u;
            junk.push_back(static_cast<char>(x >> 16));
        }
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    ASSERT_NE(decode_errors(fixture), "") << "the fixture must be damaged";
    testing_support::load_and_wait(frame, fixture.string());
    delete_range(2.5, 3.3);
    // The join that read the stretches straight from the file is done again
    // with copied pieces, and when that fails its check too, in one pass.
    const size_t again = log().find("kopiraju se posebno");
    EXPECT_NE(again, std::string::npos) << log();
    EXPECT_NE(log().find("Pametni rez nije uspeo", again == std::string::npos ? 0 : again), std::string::npos)
        << log();
    EXPECT_EQ(decode_errors(frame->filepath), "");
    EXPECT_NEAR(probe_duration(frame->filepath).value_or(0), 7.2, 0.1);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(SmartCutTest, CopyAndPasteKeepTheFramesOfTheMarkers) {
    fs::path source = open_copy(counted_video(dir, "paste.mp4", "320x240", 8, X264));
    frame->marker_in = 1.51;
    frame->marker_out = 2.71;
    frame->on_kopiraj_seg(ev);
    ASSERT_TRUE(pump_until([&] { return !frame->_clipboard_tmp.empty(); }, std::chrono::seconds(120)));
    ASSERT_TRUE(wait_status("Segment kopiran u clipboard. Možete ga zalepiti u Kelvora ili Explorer."));
    EXPECT_NEAR(frame->_clipboard_trajanje.value_or(0), 1.2, 1e-6);  // 2.72 - 1.52: whole frames
    frame->_play_pos = 5.51;
    frame->txt_log->Clear();
    frame->on_zalepi_seg(ev);
    ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }, std::chrono::seconds(240)));
    EXPECT_EQ(status_of(*frame).rfind("Segment zalepljen na", 0), 0u) << status_of(*frame);
    EXPECT_NE(log().find("Pametni rez: kopirano"), std::string::npos) << log();
    // The copied piece is read straight from the clipboard's file beside
    // the working copy.
    EXPECT_NE(log().find("spojeni direktno iz izvora"), std::string::npos) << log();
    expect_exact_cut(source, 8.0, {{0.0, 5.52}, {1.52, 2.72}, {5.52, 8.0}});
}
