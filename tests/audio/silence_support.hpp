#pragma once
// Helpers of the silence and export tests: media with silent stretches where
// the test wants them, measurements made with ffmpeg itself, and the
// expectation that answers a slider dialog.
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include <regex>

#include "app/slider_dialog.hpp"
#include "app/wx_text.hpp"
#include "editing/edit_support.hpp"
#include "media/job_runner.hpp"
#include "support/dialogs.hpp"

namespace silence_support {

using namespace edit_support;

// A stereo 440 Hz tone that sounds where `sound` (an ffmpeg expression in t)
// is true and is digital silence elsewhere; with `video` also a picture.
inline fs::path make_sound(const fs::path& dir, const std::string& name, const std::string& sound, double seconds,
                           bool video = false, std::vector<std::string> extra = {}) {
    const std::string e = "if(" + sound + ",0.5*sin(2*PI*440*t),0)";
    const std::string d = std::to_string(seconds);
    std::vector<std::string> inputs{"aevalsrc=exprs='" + e + "|" + e + "':c=stereo:s=44100:d=" + d};
    if (video) inputs.push_back("testsrc2=size=160x120:rate=10:duration=" + d);
    const std::string ext = fs::path(name).extension().string();
    if (extra.empty()) {
        if (ext == ".mp4" || ext == ".mkv") extra = {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"};
        if (ext == ".m4a") extra = {"-c:a", "aac"};
    }
    return make_media(dir, name, inputs, extra);
}

// The silent stretches (start, end) that ffmpeg's silencedetect finds.
inline std::vector<std::pair<double, double>> silences(const fs::path& file, double min = 0.2) {
    std::string err;
    run_program({"ffmpeg", "-hide_banner", "-nostats", "-i", file.string(), "-vn", "-af",
                 "silencedetect=noise=-50dB:d=" + std::to_string(min), "-f", "null", "-"},
                nullptr, &err);
    std::vector<double> s, e;
    std::regex rs("silence_start: ([-\\d.e+]+)"), re("silence_end: ([-\\d.e+]+)");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), rs); it != std::sregex_iterator(); ++it)
        s.push_back(std::stod((*it)[1]));
    for (auto it = std::sregex_iterator(err.begin(), err.end(), re); it != std::sregex_iterator(); ++it)
        e.push_back(std::stod((*it)[1]));
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i < s.size(); ++i) out.emplace_back(s[i], i < e.size() ? e[i] : -1.0);
    return out;
}

// One probed value of a file ("stream=codec_type" of every stream, etc.).
inline std::string probe(const fs::path& file, const std::vector<std::string>& what) {
    std::vector<std::string> argv{"ffprobe", "-v", "error"};
    argv.insert(argv.end(), what.begin(), what.end());
    argv.insert(argv.end(), {"-of", "csv=p=0", file.string()});
    std::string out;
    run_program(argv, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Answers a slider dialog: moves the slider to `value` and notes what the
// field and the screen reader then hold.
class ExpectSlider : public wxExpectModalBase<SliderDialog> {
public:
    ExpectSlider(int value, int id = wxID_OK, std::string* field = nullptr, std::string* spoken = nullptr,
                 std::string* title = nullptr)
        : value_(value), id_(id), field_(field), spoken_(spoken), title_(title) {}

protected:
    int OnInvoked(SliderDialog* d) const override {
        if (title_) *title_ = u8(d->GetTitle());
        if (value_ > 0) d->set_value(value_);
        if (field_) *field_ = d->field_value();
        if (spoken_) *spoken_ = d->spoken_name();
        return id_;
    }

private:
    int value_, id_;
    std::string *field_, *spoken_, *title_;
};

// Answers a text entry dialog with `text`.
class ExpectTextEntry : public wxExpectModalBase<wxTextEntryDialog> {
public:
    explicit ExpectTextEntry(const std::string& text, int id = wxID_OK) : text_(text), id_(id) {}

protected:
    int OnInvoked(wxTextEntryDialog* d) const override {
        d->SetValue(wxs(text_));
        return id_;
    }

private:
    std::string text_;
    int id_;
};

class SilenceTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("silence");
    }
    void open(const fs::path& p) {
        testing_support::load_and_wait(frame, p.string());
        ASSERT_EQ(frame->original_path, p.string());
    }
    bool wait_status(const std::string& text) {
        bool ok = pump_until([&] { return status_of(*frame) == text && !frame->_obrada_u_toku; },
                             std::chrono::seconds(120));
        if (!ok) ADD_FAILURE() << "status is \"" << status_of(*frame) << "\", waited for \"" << text << "\"";
        return ok;
    }
    bool wait_idle() {
        return pump_until([&] { return !frame->_obrada_u_toku && running_jobs() == 0; }, std::chrono::seconds(120));
    }
    static size_t running_jobs() { return running_ffmpeg_jobs(); }
    std::string undo_label() { return u8(frame->GetMenuBar()->FindItem(frame->id_undo)->GetItemLabel()); }
    double dur() { return frame->duration.value_or(-1); }

    fs::path dir;
    wxCommandEvent ev;
};

}  // namespace silence_support
