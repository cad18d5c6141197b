// MainFrame's members of the media engine that only hand over to the recipes.
#include <filesystem>

#include "app/main_frame.hpp"
#include "media/encoding.hpp"
#include "media/ffmpeg_tools.hpp"

std::optional<std::string> MainFrame::_ffplay_path() { return ffplay_path(); }

std::vector<std::string> MainFrame::_kodek_za_ext(const std::string& ext, const std::string& src, bool stream_copy) {
    std::string e = lower_ext(ext);
    bool h264_row = !(is_audio_ext(e) || e == ".webm" || e == ".avi" || e == ".vob");
    // The bit-rate probes run only for the row that uses them.
    std::string crf = h264_row ? crf_for_source(src) : "22";
    return kodek_za_ext(e, crf, stream_copy);
}

std::string MainFrame::_tip_fajla(const std::string& ext) { return tip_fajla(ext); }

bool MainFrame::_zvucni_fajl() {
    if (auto picture = has_picture(filepath)) return !*picture;
    return is_audio_ext(lower_ext(std::filesystem::path(filepath).extension().string()));
}
