// Edits and effects on sound in every format the editor cuts, checked sample
// by sample against the source: lossless sound keeps every sample outside
// the deleted stretch and none inside it, Vorbis and Opus are cut to the
// sample, MP3 and AAC within one frame; the format, bit depth, tags and cover
// picture stay.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#include "editing/cut_recipes.hpp"
#include "editing/edit_support.hpp"
#include "platform/files.hpp"

using namespace edit_support;

namespace {

// The decoded samples of the first sound stream, interleaved, as 32-bit
// integers (16- and 24-bit sound exactly; lossy sound as decoded).
std::vector<int32_t> samples_of(const fs::path& file) {
    std::string out;
    run_program({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:a:0", "-f", "s32le", "-c:a", "pcm_s32le",
                 "-"},
                &out);
    std::vector<int32_t> s(out.size() / 4);
    if (!s.empty()) std::memcpy(s.data(), out.data(), s.size() * 4);
    return s;
}

// The samples (per channel) the first sound stream declares it holds.
long long declared_samples(const fs::path& file) {
    std::string out;
    run_program({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=duration_ts", "-of",
                 "default=noprint_wrappers=1:nokey=1", file.string()},
                &out);
    try {
        return std::stoll(out);
    } catch (...) {
        return -1;
    }
}

struct Facts {
    std::string codec, sample_fmt, bits, bits_per_sample;
    std::string rate, channels;
    std::map<std::string, std::string> tags;  // the file's and the sound stream's, keys in lower case
    bool cover = false;
    std::string format() const {
        return codec + " " + sample_fmt + " raw " + bits + " bits " + bits_per_sample + " " + rate + " Hz " +
               channels + " ch";
    }
};

Facts facts_of(const fs::path& file) {
    std::string out;
    run_program({"ffprobe", "-v", "error", "-show_entries",
                 "stream=codec_type,codec_name,sample_fmt,bits_per_raw_sample,bits_per_sample,sample_rate,channels:"
                 "stream_disposition=attached_pic:stream_tags:format_tags",
                 "-of", "default", file.string()},
                &out);
    Facts f;
    std::map<std::string, std::string> section;
    bool audio_seen = false;
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    auto take_tags = [&] {
        for (const auto& [k, v] : section)
            if (k.rfind("TAG:", 0) == 0) f.tags[lower(k.substr(4))] = v;
    };
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        if (line == "[STREAM]" || line == "[FORMAT]") {
            section.clear();
        } else if (line == "[/STREAM]") {
            if (section["codec_type"] == "audio" && !audio_seen) {
                audio_seen = true;
                f.codec = section["codec_name"];
                f.sample_fmt = section["sample_fmt"];
                f.bits = section["bits_per_raw_sample"];
                f.bits_per_sample = section["bits_per_sample"];
                f.rate = section["sample_rate"];
                f.channels = section["channels"];
                take_tags();
            } else if (section["codec_type"] == "video" && section["DISPOSITION:attached_pic"] == "1") {
                f.cover = true;
            }
        } else if (line == "[/FORMAT]") {
            take_tags();
        } else if (auto eq = line.find('='); eq != std::string::npos) {
            section[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return f;
}

// What ffmpeg adds by itself is left out of the comparison.
std::map<std::string, std::string> own_tags(std::map<std::string, std::string> tags) {
    for (const char* k : {"encoder", "major_brand", "minor_version", "compatible_brands", "handler_name",
                          "vendor_id", "language", "duration"})
        tags.erase(k);
    return tags;
}

// Signal-to-error ratio in dB of `got` against `want`.
double snr_db(const std::vector<int32_t>& want, const std::vector<int32_t>& got) {
    double sig = 0, err = 0;
    for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
        const double w = want[i], g = got[i];
        sig += w * w;
        err += (w - g) * (w - g);
    }
    return 10.0 * std::log10(sig / std::max(err, 1.0));
}

std::vector<int32_t> without(const std::vector<int32_t>& s, long long from, long long to, int channels) {
    std::vector<int32_t> r(s.begin(), s.begin() + from * channels);
    r.insert(r.end(), s.begin() + to * channels, s.end());
    return r;
}

// Index of the first difference, or -1.
long long first_difference(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return static_cast<long long>(i);
    return a.size() == b.size() ? -1 : static_cast<long long>(std::min(a.size(), b.size()));
}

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
    // Three seconds whose every sample differs from its neighbours, tagged.
    fs::path make(const Case& c) {
        const std::string left = "0.4*sin(2*PI*(300+150*t)*t)+0.1*sin(2*PI*3001*t)";
        const std::string right = "0.3*sin(2*PI*(500+90*t)*t)+0.1*sin(2*PI*2203*t)";
        const std::string src = "aevalsrc=" + (c.channels == 2 ? left + "|" + right : left) +
                                ":s=" + std::to_string(c.rate) + ":d=3";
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
                double tail = 0;
                for (size_t i = want.size(); i < got.size(); ++i) tail = std::max(tail, std::fabs(double(got[i])));
                EXPECT_LT(tail, 1e-4 * 2147483648.0) << "only silence may follow the declared end";
                // Sound shifted by a few samples against the source would
                // not come near this.
                EXPECT_GT(snr_db(want, got), 15.0);
                break;
            }
            case Cut::Frame:
                EXPECT_LE(std::llabs(static_cast<long long>(got.size()) - static_cast<long long>(want.size())),
                          static_cast<long long>(c.frame) * c.channels);
                break;
        }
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
