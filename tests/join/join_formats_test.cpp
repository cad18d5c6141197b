// Several sound files joined into one, in every format whose sound the
// editor writes: counted sample by sample against the inputs, in the first
// file's format and with its tags.
#include <cmath>

#include "editing/edit_support.hpp"
#include "support/dialogs.hpp"

using namespace edit_support;

namespace {

struct JoinCase {
    std::string ext;
    int rate, channels;
    std::vector<std::string> encode;
    bool lossless;
    int frame = 0;  // samples of one MP3 frame
};

class JoinFormatsTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("joinformats");
    }
    // `seconds` of sound whose samples all differ, with a title of its own.
    fs::path make(const JoinCase& c, const std::string& name, double seconds, int hz, const std::string& title) {
        std::string expr = "0.4*sin(2*PI*(" + std::to_string(hz) + "+60*t)*t)+0.1*sin(2*PI*2999*t)";
        if (c.channels == 2) expr += "|0.3*sin(2*PI*(" + std::to_string(hz + 211) + "+40*t)*t)";
        const fs::path out = dir / (name + c.ext);
        std::vector<std::string> a{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   "aevalsrc=" + expr + ":s=" + std::to_string(c.rate) + ":d=" + std::to_string(seconds)};
        a.insert(a.end(), c.encode.begin(), c.encode.end());
        a.insert(a.end(), {"-metadata", "title=" + title, "-metadata", "artist=Kelvora proba", out.string()});
        EXPECT_EQ(run_program(a), 0) << out;
        return out;
    }
    fs::path dir;
};

}  // namespace

TEST_F(JoinFormatsTest, TwoFilesBecomeOneWithEverySampleAndTheFirstFilesTags) {
    const std::vector<JoinCase> cases{
        {".wav", 11025, 1, {"-c:a", "pcm_s16le"}, true},
        {".wav", 48000, 2, {"-c:a", "pcm_s24le"}, true},
        {".flac", 44100, 2, {"-c:a", "flac", "-sample_fmt", "s16"}, true},
        {".flac", 48000, 1, {"-c:a", "flac", "-sample_fmt", "s32"}, true},
        {".ogg", 44100, 2, {"-c:a", "libvorbis", "-q:a", "4"}, false},
        {".mp3", 44100, 2, {"-c:a", "libmp3lame", "-b:a", "128k"}, false, 1152},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext + " " + std::to_string(c.rate) + " " + c.encode[1] + " " + c.encode.back());
        const fs::path a = make(c, "prvi", 1.3, 300, "Prvi deo"), b = make(c, "drugi", 1.7, 700, "Drugi deo");
        const fs::path out = dir / ("spojeno" + c.ext);
        frame->lbl_status->SetLabel("");
        wxTEST_DIALOG(frame->_spoji_vise({a.string(), b.string()}),
                      ExpectFileDialog(wxString::FromUTF8(out.string())));
        ASSERT_TRUE(pump_until([&] { return status_of(*frame).rfind("Spajanje završeno.", 0) == 0; },
                               std::chrono::seconds(120)))
            << status_of(*frame);
        const Facts first = facts_of(a), now = facts_of(out);
        EXPECT_EQ(now.format(), first.format());
        EXPECT_EQ(own_tags(now.tags), own_tags(first.tags));
        auto want = samples_of(a);
        const auto second = samples_of(b);
        want.insert(want.end(), second.begin(), second.end());
        const auto got = samples_of(out);
        if (c.lossless) {
            EXPECT_EQ(first_difference(want, got), -1)
                << "samples " << got.size() / c.channels << ", expected " << want.size() / c.channels;
        } else if (c.frame == 0) {
            // Vorbis is written again to the sample: its length as declared.
            ASSERT_GE(got.size(), want.size());
            if (got.size() != want.size())
                EXPECT_EQ(declared_samples(out), static_cast<long long>(want.size()) / c.channels);
            EXPECT_GT(snr_db(want, got), 15.0);
        } else {
            // Copied frames: the seam carries the first file's padding and
            // the second's encoder delay as silence, within two frames.
            EXPECT_LE(std::llabs(static_cast<long long>(got.size()) - static_cast<long long>(want.size())),
                      2LL * c.frame * c.channels)
                << "samples " << got.size() / c.channels << ", expected " << want.size() / c.channels;
        }
        fs::remove(out);
    }
}
