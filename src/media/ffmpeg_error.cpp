/*
 * Shows a failed FFmpeg run in a modal error dialog, cut down to an excerpt, then reports a short
 * failure text through _status once the dialog is closed.
 */
#include <wx/msgdlg.h>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/ffmpeg_error_recipes.hpp"

void MainFrame::_ffmpeg_error(const std::string& err) {
    std::string excerpt = ffmpeg_error_excerpt(err);
    wxMessageDialog dlg(this, wxs(fmt(t("FFmpeg greška:\n\n{0}"), excerpt)), wxs(t("Greška")), wxOK | wxICON_ERROR);
    dlg.ShowModal();
    _status(t("Greška pri obradi."), true, "greska");
}
