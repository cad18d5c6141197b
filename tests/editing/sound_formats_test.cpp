// Edits and effects on sound in every format the editor cuts, checked sample
// by sample against the source: lossless sound keeps every sample outside
// the deleted stretch and none inside it, Vorbis and Opus are cut to the
// sample, MP3 and AAC within one frame; the format, bit depth, tags and cover
// picture stay.
#include <cmath>

#include "audio/silence_support.hpp"
#include "editing/cut_recipes.hpp"
#include "editing/edit_support.hpp"
#include "platform/files.hpp"

using namespace edit_support;

namespace {

enum class Cut { Lossless, ExactLossy, Frame };

struct Case {
    std::string name;  // the file's name, its extension the format's
    int rate;
    int channels;
    std::vector<std::string> encode;
    bool cover;
    Cut cut;
    int frame = 0;  // samples of one frame, where the cut copies frames
};

class SoundFormatsTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("formats");
        cover = dir / "cover.png";
        ASSERT_EQ(run_program({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=32x32", "-frames:v",
                               "1", cover.string()}),
                  0);
    }
    // Three seconds whose every sample differs from its neighbours, tagged;
    // with `pause` digital silence from 1.0 to 2.0 s.
    fs::path make(const Case& c, bool pause = false) {
        const std::string quiet = pause ? "*gt(abs(t-1.5),0.5)" : "";
        const std::string left = "(0.4*sin(2*PI*(300+150*t)*t)+0.1*sin(2*PI*3001*t))" + quiet;
        const std::string right = "(0.3*sin(2*PI*(500+90*t)*t)+0.1*sin(2*PI*2203*t))" + quiet;
        const std::string src = "aevalsrc=exprs='" + (c.channels == 2 ? left + "|" + right : left) +
                                "':s=" + std::to_string(c.rate) + ":d=3";
        const fs::path out = dir / c.name;
        std::vector<std::string> a{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", src};
        if (c.cover) a.insert(a.end(), {"-i", cover.string(), "-map", "0:a", "-map", "1:v", "-c:v", "copy",
                                        "-disposition:v:0", "attached_pic"});
        a.insert(a.end(), c.encode.begin(), c.encode.end());
        a.insert(a.end(), {"-metadata", "title=Ispitni naslov", "-metadata", "artist=Kelvora proba", out.string()});
        EXPECT_EQ(run_program(a), 0) << c.name;
        return out;
    }
    void open(const fs::path& p) {
        testing_support::load_and_wait(frame, p.string());
        ASSERT_EQ(frame->original_path, p.string());
    }
    bool wait_status(const std::string& text) {
        bool ok = pump_until([&] { return status_of(*frame) == text; }, std::chrono::seconds(120));
        if (!ok) ADD_FAILURE() << "status is \"" << status_of(*frame) << "\", waited for \"" << text << "\"";
        return ok;
    }
    void expect_same_kind(const Facts& was, const Facts& now) {
        EXPECT_EQ(now.format(), was.format());
        EXPECT_EQ(own_tags(now.tags), own_tags(was.tags));
        EXPECT_EQ(now.cover, was.cover);
    }
    // The result against the samples wanted: identical where the cut is
    // lossless, the exact length (or the declared one) and the same sound
    // where it is exact but lossy, within `frames` frames where frames are
    // copied.
    void expect_samples(const Case& c, const std::vector<int32_t>& want, const std::vector<int32_t>& got,
                        long long frames, bool only_silence_after) {
        switch (c.cut) {
            case Cut::Lossless:
                EXPECT_EQ(first_difference(want, got), -1)
                    << "samples " << got.size() / c.channels << ", expected " << want.size() / c.channels;
                break;
            case Cut::ExactLossy: {
                // Decoded to the exact length; or, where ffmpeg's decoder
                // hands on the encoder's padding after the last granule, that
                // granule is exact and only silence follows it.
                ASSERT_GE(got.size(), want.size());
                if (got.size() != want.size())
                    EXPECT_EQ(declared_samples(frame->filepath), static_cast<long long>(want.size()) / c.channels);
                if (only_silence_after) {
                    double tail = 0;
                    for (size_t i = want.size(); i < got.size(); ++i) tail = std::max(tail, std::fabs(double(got[i])));
                    EXPECT_LT(tail, 1e-4 * 2147483648.0) << "only silence may follow the declared end";
                }
                // Sound shifted by a few samples against the source would
                // not come near this.
                EXPECT_GT(snr_db(want, got), 15.0);
                break;
            }
            case Cut::Frame:
                EXPECT_LE(std::llabs(static_cast<long long>(got.size()) - static_cast<long long>(want.size())),
                          frames * c.frame * c.channels);
                break;
        }
    }
    // Deletes in..out and compares the result with the source.
    void delete_and_compare(const Case& c, double in, double out) {
        const Facts was = facts_of(frame->filepath);
        const auto source = samples_of(frame->filepath);
        ASSERT_FALSE(source.empty());
        frame->marker_in = in;
        frame->marker_out = out;
        frame->on_delete_seg(ev);
        ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
        const Facts now = facts_of(frame->filepath);
        expect_same_kind(was, now);
        const auto got = samples_of(frame->filepath);
        const long long a = std::llround(in * c.rate), b = std::llround(out * c.rate);
        const auto want = without(source, a, b, c.channels);
        expect_samples(c, want, got, 1, true);
    }

    fs::path dir, cover;
    wxCommandEvent ev;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all{
        {"pcm16_11k.wav", 11025, 1, {"-c:a", "pcm_s16le"}, false, Cut::Lossless},
        {"pcm24_11k.wav", 11025, 1, {"-c:a", "pcm_s24le"}, false, Cut::Lossless},
        {"pcm16_48k.wav", 48000, 2, {"-c:a", "pcm_s16le"}, false, Cut::Lossless},
        {"pcm24_48k.wav", 48000, 2, {"-c:a", "pcm_s24le"}, false, Cut::Lossless},
        {"flac16.flac", 44100, 2, {"-c:a", "flac", "-sample_fmt", "s16"}, true, Cut::Lossless},
        {"flac24.flac", 48000, 1, {"-c:a", "flac", "-sample_fmt", "s32"}, false, Cut::Lossless},
        {"vorbis.ogg", 44100, 2, {"-c:a", "libvorbis", "-q:a", "4"}, false, Cut::ExactLossy},
        {"opus.ogg", 48000, 2, {"-c:a", "libopus", "-b:a", "96k"}, false, Cut::ExactLossy},
        {"id3.mp3", 22050, 1, {"-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "3"}, true, Cut::Frame, 576},
        {"tags.m4a", 44100, 2, {"-c:a", "aac", "-b:a", "128k"}, true, Cut::Frame, 1024},
    };
    return all;
}

}  // namespace

TEST_F(SoundFormatsTest, DeleteIsExactAndAnEffectKeepsFormatTagsAndCover) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const fs::path src = make(c);
        open(src);
        const Facts original = facts_of(frame->filepath);
        EXPECT_EQ(own_tags(original.tags).count("title"), 1u) << "the fixture carries its tags";
        EXPECT_EQ(original.cover, c.cover);
        delete_and_compare(c, 0.7734, 1.9012);

        // An effect on a stretch and one on the whole file keep the format,
        // the bit depth and the tags.
        frame->marker_in = 0.5;
        frame->marker_out = 1.0;
        frame->on_bassboost(ev);
        ASSERT_TRUE(wait_status("Bass boost završen. Izmene primenjene."));
        expect_same_kind(original, facts_of(frame->filepath));
        frame->marker_in.reset();
        frame->marker_out.reset();
        frame->on_compress(ev);
        ASSERT_TRUE(wait_status("Kompresija završena. Izmene primenjene."));
        expect_same_kind(original, facts_of(frame->filepath));
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }
}

TEST_F(SoundFormatsTest, TrimCopyPasteAndErrorRemovalAreSampleExact) {
    for (const auto& c : {cases()[3], cases()[4]}) {
        SCOPED_TRACE(c.name);
        open(make(c));
        const Facts original = facts_of(frame->filepath);
        const auto source = samples_of(frame->filepath);
        const int ch = c.channels;
        auto at = [&](double s) { return std::llround(s * c.rate); };
        auto slice = [&](long long from, long long to) {
            return std::vector<int32_t>(source.begin() + from * ch, source.begin() + to * ch);
        };

        // Copy 0.4123..1.0777 and paste it at 2.2222.
        frame->marker_in = 0.4123;
        frame->marker_out = 1.0777;
        frame->on_kopiraj_seg(ev);
        ASSERT_TRUE(wait_status("Segment kopiran u clipboard. Možete ga zalepiti u Kelvora ili Explorer."));
        const auto clip = slice(at(0.4123), at(1.0777));
        EXPECT_EQ(first_difference(clip, samples_of(frame->_clipboard_tmp)), -1) << "the clip";
        frame->_play_pos = 2.2222;
        frame->on_zalepi_seg(ev);
        ASSERT_TRUE(pump_until([&] { return status_of(*frame).rfind("Segment zalepljen", 0) == 0; },
                               std::chrono::seconds(120)))
            << status_of(*frame);
        auto want = slice(0, at(2.2222));
        want.insert(want.end(), clip.begin(), clip.end());
        const auto rest = slice(at(2.2222), static_cast<long long>(source.size()) / ch);
        want.insert(want.end(), rest.begin(), rest.end());
        EXPECT_EQ(first_difference(want, samples_of(frame->filepath)), -1) << "the paste";
        expect_same_kind(original, facts_of(frame->filepath));
        frame->on_undo(ev);

        // Trim keeps exactly the selection.
        frame->marker_in = 0.3001;
        frame->marker_out = 2.6543;
        frame->on_trim(ev);
        ASSERT_TRUE(wait_status("Trim završen. Izmene primenjene."));
        EXPECT_EQ(first_difference(slice(at(0.3001), at(2.6543)), samples_of(frame->filepath)), -1) << "the trim";
        expect_same_kind(original, facts_of(frame->filepath));
        frame->on_undo(ev);

        // The removal of marked errors keeps exactly what lies between them.
        frame->_izvrsi_brisanje_gresaka_audio(frame->filepath, platform::path_ext(frame->filepath),
                                              {{0.0, 0.5511}, {0.9876, 3.0}});
        ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku; }, std::chrono::seconds(120)));
        want = slice(0, at(0.5511));
        const auto tail = slice(at(0.9876), static_cast<long long>(source.size()) / ch);
        want.insert(want.end(), tail.begin(), tail.end());
        EXPECT_EQ(first_difference(want, samples_of(frame->filepath)), -1) << "the error removal";
        expect_same_kind(original, facts_of(frame->filepath));
    }
}

TEST_F(SoundFormatsTest, RealFilesFromOtherTools) {
    // A speech sample at 16 kHz (PCM) and a desktop sound in Vorbis.
    const fs::path real = fs::path(KELVORA_SOURCE_DIR) / "tests/fixtures/sounds";
    struct Real {
        std::string file, as;
        int rate, channels;
        Cut cut;
        double in, out;
    };
    for (const Real& r : {Real{"speech-dispatcher-test.wav", "speech.wav", 16000, 1, Cut::Lossless, 0.15, 0.3217},
                          Real{"complete.oga", "complete.ogg", 44100, 2, Cut::ExactLossy, 0.3, 0.6789}}) {
        SCOPED_TRACE(r.file);
        const fs::path copy = dir / r.as;
        fs::copy_file(real / r.file, copy, fs::copy_options::overwrite_existing);
        open(copy);
        delete_and_compare({r.as, r.rate, r.channels, {}, false, r.cut}, r.in, r.out);
    }
}

TEST_F(SoundFormatsTest, AWebmKeepsItsCreationTimeThroughADeleteAndAnEffect) {
    const fs::path src = dir / "screencast.webm";
    ASSERT_EQ(run_program({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=4",
                           "-f", "lavfi", "-i", "sine=f=440:d=4", "-c:v", "libvpx", "-deadline", "realtime", "-c:a",
                           "libvorbis", "-metadata", "creation_time=2024-05-06T07:08:09Z", "-metadata",
                           "title=Snimak ekrana", src.string()}),
              0);
    open(src);
    const Facts original = facts_of(frame->filepath);
    ASSERT_EQ(original.tags.count("creation_time"), 1u);
    frame->marker_in = 1.0;
    frame->marker_out = 2.0;
    frame->on_delete_seg(ev);
    ASSERT_TRUE(wait_status("Segment obrisan. Izmene primenjene."));
    EXPECT_EQ(own_tags(facts_of(frame->filepath).tags), own_tags(original.tags));
    frame->marker_in.reset();
    frame->marker_out.reset();
    frame->on_bassboost(ev);
    ASSERT_TRUE(wait_status("Bass boost završen. Izmene primenjene."));
    EXPECT_EQ(own_tags(facts_of(frame->filepath).tags), own_tags(original.tags));
}

namespace {

// Bits of one stored sample: a PCM codec's width, else the stream's own.
int depth(const Facts& f) {
    if (f.codec.rfind("pcm_", 0) == 0) {
        int bits = 0;
        for (size_t i = 5; i < f.codec.size() && std::isdigit(static_cast<unsigned char>(f.codec[i])); ++i)
            bits = bits * 10 + (f.codec[i] - '0');
        return bits;
    }
    try {
        return std::stoi(f.bits);
    } catch (...) {
        return 0;
    }
}

// The samples of the source with `n` frames of digital silence at frame `at`.
std::vector<int32_t> with_pause(const std::vector<int32_t>& s, long long at, long long n, int channels) {
    std::vector<int32_t> r(s.begin(), s.begin() + at * channels);
    r.insert(r.end(), static_cast<size_t>(n * channels), 0);
    r.insert(r.end(), s.begin() + at * channels, s.end());
    return r;
}

// The pauses ffmpeg finds as the editor looks for them (-50 dB, `min` s).
std::vector<std::pair<double, double>> pauses_in(const fs::path& file, double min) {
    std::string err;
    run_program({"ffmpeg", "-hide_banner", "-nostats", "-i", file.string(), "-af",
                 "silencedetect=noise=-50dB:d=" + std::to_string(min), "-f", "null", "-"},
                nullptr, &err);
    std::vector<std::pair<double, double>> out;
    size_t at = 0;
    while ((at = err.find("silence_start: ", at)) != std::string::npos) {
        const double a = std::stod(err.substr(at + 15));
        const size_t e = err.find("silence_end: ", at);
        if (e == std::string::npos) break;
        out.emplace_back(a, std::stod(err.substr(e + 13)));
        at = e;
    }
    return out;
}

// The lossless, Vorbis and MP3 rows of the format table.
std::vector<Case> pause_cases() {
    std::vector<Case> out;
    for (const auto& c : cases())
        if (c.name != "opus.ogg" && c.name != "tags.m4a") out.push_back(c);
    return out;
}

}  // namespace

TEST_F(SoundFormatsTest, InsertedSilenceHasExactlyItsLengthAndTheTrackKeepsItsFormat) {
    for (const auto& c : pause_cases()) {
        SCOPED_TRACE(c.name);
        open(make(c));
        const Facts was = facts_of(frame->filepath);
        const auto source = samples_of(frame->filepath);
        ASSERT_FALSE(source.empty());
        frame->_play_pos = 1.2345;
        {
            wxTEST_DIALOG(frame->on_dodaj_tisinu(ev), silence_support::ExpectSlider(37));
        }
        ASSERT_TRUE(wait_status("Tišina dodana."));
        expect_same_kind(was, facts_of(frame->filepath));
        const auto got = samples_of(frame->filepath);
        const long long at = std::llround(1.2345 * c.rate), n = std::llround(0.37 * c.rate);
        const auto want = with_pause(source, at, n, c.channels);
        // The seams before and after the pause, each within a frame, and the
        // pause's own encoder delay, which copied frames carry as a little
        // more silence, within one more.
        expect_samples(c, want, got, 3, false);
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
        // Undone, the working copy is the source again.
        frame->on_undo(ev);
        EXPECT_EQ(first_difference(source, samples_of(frame->filepath)), -1);
    }
}

TEST_F(SoundFormatsTest, PauseRemovalCutsExactlyWhatWasFoundAndKeepsTheFormat) {
    for (const auto& c : pause_cases()) {
        SCOPED_TRACE(c.name);
        open(make(c, true));
        const Facts was = facts_of(frame->filepath);
        const auto source = samples_of(frame->filepath);
        const auto found = pauses_in(frame->filepath, 0.5);
        ASSERT_EQ(found.size(), 1u);
        {
            wxTEST_DIALOG(frame->on_ukloni_tisinu(ev), silence_support::ExpectSlider(50));
        }
        ASSERT_TRUE(wait_status("Tišina uklonjena. Obrisano 1 tihih delova."));
        expect_same_kind(was, facts_of(frame->filepath));
        const auto got = samples_of(frame->filepath);
        const long long a = std::llround(found[0].first * c.rate), b = std::llround(found[0].second * c.rate);
        const auto want = without(source, a, b, c.channels);
        expect_samples(c, want, got, 2, false);
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
    }
}

TEST_F(SoundFormatsTest, ExportOfASelectionKeepsBitDepthAndCutsToTheSample) {
    struct Export {
        Case c;
        std::string to;    // the chosen file's extension
        bool same_codec;   // the same codec, else the same kind (PCM ↔ FLAC) at the same depth
    };
    const auto& all = cases();
    const std::vector<Export> exports{
        {all[0], ".flac", false}, {all[1], ".flac", false}, {all[2], ".flac", false}, {all[3], ".flac", false},
        {all[4], ".wav", false},  {all[5], ".wav", false},  {all[6], ".oga", true},
    };
    for (const auto& x : exports) {
        const Case& c = x.c;
        SCOPED_TRACE(c.name + " to " + x.to);
        open(make(c));
        const Facts was = facts_of(frame->filepath);
        const auto source = samples_of(frame->filepath);
        const fs::path dest = dir / ("izvoz" + x.to);
        frame->marker_in = 0.4321;
        frame->marker_out = 2.1098;
        frame->_do_cut(dest.string());
        ASSERT_TRUE(pump_until([&] { return status_of(*frame).rfind("Izmene sačuvane. Trajanje:", 0) == 0; },
                               std::chrono::seconds(120)))
            << status_of(*frame);
        const Facts now = facts_of(dest);
        if (x.same_codec) {
            EXPECT_EQ(now.format(), was.format());
        } else {
            EXPECT_EQ(depth(now), depth(was)) << now.format() << " from " << was.format();
            EXPECT_EQ(now.rate, was.rate);
            EXPECT_EQ(now.channels, was.channels);
        }
        EXPECT_EQ(own_tags(now.tags), own_tags(was.tags));
        const long long a = std::llround(0.4321 * c.rate), b = std::llround(2.1098 * c.rate);
        const std::vector<int32_t> want(source.begin() + a * c.channels, source.begin() + b * c.channels);
        const auto got = samples_of(dest);
        if (c.cut == Cut::Lossless) {
            EXPECT_EQ(first_difference(want, got), -1)
                << "samples " << got.size() / c.channels << ", expected " << want.size() / c.channels;
        } else {
            ASSERT_GE(got.size(), want.size());
            if (got.size() != want.size()) EXPECT_EQ(declared_samples(dest), static_cast<long long>(want.size()) / c.channels);
            EXPECT_GT(snr_db(want, got), 15.0);
        }
        // Nothing of the export's own left beside the file.
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    }
    // An MP3 into a WAV is another kind: the sound is decoded, at its rate.
    const Case& mp3 = all[8];
    open(make(mp3));
    const fs::path dest = dir / "izvoz_mp3.wav";
    frame->marker_in = 0.5;
    frame->marker_out = 2.5;
    frame->_do_cut(dest.string());
    ASSERT_TRUE(pump_until([&] { return status_of(*frame).rfind("Izmene sačuvane. Trajanje:", 0) == 0; },
                           std::chrono::seconds(120)))
        << status_of(*frame);
    const Facts now = facts_of(dest);
    EXPECT_EQ(now.codec, "pcm_s16le");
    EXPECT_EQ(now.rate, "22050");
    EXPECT_EQ(now.channels, "1");
}

TEST_F(SoundFormatsTest, InsertAndExportOnARealRecording) {
    // The speech sample of another tool (16 kHz PCM): a pause goes in, and a
    // selection goes out to a FLAC, both to the sample.
    const fs::path copy = dir / "speech.wav";
    fs::copy_file(fs::path(KELVORA_SOURCE_DIR) / "tests/fixtures/sounds/speech-dispatcher-test.wav", copy,
                  fs::copy_options::overwrite_existing);
    open(copy);
    const Facts was = facts_of(frame->filepath);
    const auto source = samples_of(frame->filepath);
    const int ch = std::stoi(was.channels), rate = std::stoi(was.rate);
    frame->_play_pos = 0.2713;
    {
        wxTEST_DIALOG(frame->on_dodaj_tisinu(ev), silence_support::ExpectSlider(50));
    }
    ASSERT_TRUE(wait_status("Tišina dodana."));
    expect_same_kind(was, facts_of(frame->filepath));
    const auto padded = with_pause(source, std::llround(0.2713 * rate), rate / 2, ch);
    EXPECT_EQ(first_difference(padded, samples_of(frame->filepath)), -1);

    const fs::path dest = dir / "govor.flac";
    frame->marker_in = 0.1234;
    frame->marker_out = 0.9876;
    frame->_do_cut(dest.string());
    ASSERT_TRUE(pump_until([&] { return status_of(*frame).rfind("Izmene sačuvane. Trajanje:", 0) == 0; },
                           std::chrono::seconds(120)))
        << status_of(*frame);
    EXPECT_EQ(depth(facts_of(dest)), 16);
    const std::vector<int32_t> want(padded.begin() + std::llround(0.1234 * rate) * ch,
                                    padded.begin() + std::llround(0.9876 * rate) * ch);
    EXPECT_EQ(first_difference(want, samples_of(dest)), -1);
}
