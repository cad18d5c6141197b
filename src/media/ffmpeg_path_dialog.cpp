/*
 * Lets the user type or browse for the path of ffmpeg in a modal dialog and stores it through
 * _ffmpeg_write_ini. A path that is empty or names no regular file is reported and not stored, so
 * the old setting stays.
 */
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "media/ffmpeg_tools.hpp"
#include "platform/accessibility.hpp"

void MainFrame::on_podesi_ffmpeg_putanju(wxCommandEvent&) {
    // With no usable stored path this look-up searches for ffmpeg and stores what it finds, even
    // if the dialog is then cancelled.
    std::string current = ffmpeg_path().value_or("");

    wxDialog dlg(this, wxID_ANY, wxs(t("Putanja do FFmpeg-a")));
    dlg.SetFont(GetFont());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(&dlg, wxID_ANY,
                                   wxs(t("Putanja do ffmpeg:") + "\n" +
                                       t("(Npr: /usr/bin/ffmpeg)")));
    sizer->Add(label, 0, wxLEFT | wxTOP, 10);
    auto* field = new wxTextCtrl(&dlg, wxID_ANY, wxs(current), wxDefaultPosition, wxSize(480, -1));
    field->SetName("ffmpeg_path");
    // Orca reads the field by this name when it takes the focus.
    platform::set_accessible_name(field, t("Putanja do ffmpeg:"));
    sizer->Add(field, 0, wxEXPAND | wxALL, 8);
    auto* browse = new wxButton(&dlg, wxID_ANY, wxs(t("Pretraži…")));
    sizer->Add(browse, 0, wxLEFT | wxBOTTOM, 8);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(&dlg, wxID_OK, wxs(t("Sačuvaj")));
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(&dlg, wxID_CANCEL, wxs(t("Otkaži"))));
    buttons->Realize();
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    dlg.SetSizerAndFit(sizer);
    dlg.CentreOnParent();

    // The captures stay valid because the button can only be pressed while ShowModal below runs,
    // when dlg and its child field still exist.
    browse->Bind(wxEVT_BUTTON, [&dlg, field](wxCommandEvent&) {
        wxFileDialog fd(&dlg, wxs(t("Pronađi ffmpeg")), "", "",
                        wxs("ffmpeg|ffmpeg|" + t("Sve datoteke") + "|*"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (fd.ShowModal() == wxID_OK) {
            field->SetValue(fd.GetPath());
            field->SetFocus();
        }
    });

    // Cancelling ends here, before anything typed is checked or written.
    if (dlg.ShowModal() != wxID_OK) return;

    std::string path = u8(field->GetValue());
    // White space around a pasted path is cut off, so " /usr/bin/ffmpeg\n" becomes
    // "/usr/bin/ffmpeg"; text of white space alone becomes empty and is refused below.
    size_t a = path.find_first_not_of(" \t\r\n");
    path = a == std::string::npos ? "" : path.substr(a, path.find_last_not_of(" \t\r\n") - a + 1);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        _status(t("Putanja nije ispravna ili fajl ne postoji."), true, "greska");
        return;
    }
    media::_ffmpeg_write_ini(path);
    _status(fmt(t("FFmpeg putanja sačuvana: {0}"), path));
}
