// What every edit chain that replaces the working copy shares: the end of the
// busy state, the document generation check, and the rename of the result.
#include <cerrno>
#include <cstdio>

#include "app/main_frame.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "platform/files.hpp"
#include "media/texts.hpp"
#include "media/ffmpeg_tools.hpp"

bool MainFrame::_kraj_obrade(unsigned long generacija, const std::string& stale_output) {
    _obrada_u_toku = false;
    if (generacija == _generacija) return true;
    // Another document is open by now: this result belongs to none.
    if (!stale_output.empty()) platform::remove_quietly(stale_output);
    return false;
}

bool MainFrame::_ugradi_rezultat(unsigned long generacija, int rc, const std::string& err,
                                 const std::string& result) {
    if (!_kraj_obrade(generacija, result)) return false;
    if (rc != 0) {
        platform::remove_quietly(result);
        _ffmpeg_error(err);
        return false;
    }
    return _zameni_radnu_kopiju(result);
}

void MainFrame::_osvezi_trajanje() {
    duration = ffprobe_duration(filepath);
    _set_label(lbl_duration, fmt(t("Trajanje: {0}"), seconds_to_hms(duration)));
}

bool MainFrame::_zameni_radnu_kopiju(const std::string& result) {
    if (std::rename(result.c_str(), filepath.c_str()) == 0) return true;
    std::string err = platform::errno_text(errno);
    platform::remove_quietly(result);
    _status(fmt(t("Greška pri zameni: {0}"), err), true, "greska");
    return false;
}
