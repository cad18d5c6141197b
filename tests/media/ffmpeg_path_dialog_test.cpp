/*
 * Drives the frame's FFmpeg path dialog and compares what it shows with what ends up in
 * kelvora.ini. The tests open it through on_podesi_ffmpeg_putanju under wxTEST_DIALOG;
 * ExpectPathDialog copies the controls' texts into a SeenDialog, fills in the field and closes the
 * dialog with a given id. Afterwards the status label, the recorded alerts and the stored path are
 * checked. Files, environment and ini must be in place before the dialog opens, because its own
 * look-up may already store a path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "i18n/ini.hpp"
#include "app/config.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/media_test_support.hpp"
#include "platform/accessibility.hpp"
#include "platform/files.hpp"
#include "support/dialogs.hpp"
#include "support/harness.hpp"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// Holds copies of the texts, since the checks run after the dialog has closed. The two lists are
// appended to, so each expectation needs a fresh object.
struct SeenDialog {
    std::string title, field_text, field_name;
    std::vector<std::string> buttons, labels;
};

// Answers the FFmpeg path dialog: optionally presses "Pretraži…" (whose file
// dialog the next expectation answers), types `text` unless empty, and closes
// it with `id`.
class ExpectPathDialog : public wxExpectModalBase<wxDialog> {
public:
    ExpectPathDialog(SeenDialog* seen, std::string text, int id, bool browse = false)
        : m_seen(seen), m_text(std::move(text)), m_id(id), m_browse(browse) {}

protected:
    int OnInvoked(wxDialog* dlg) const override {
        m_seen->title = u8(dlg->GetTitle());
        wxTextCtrl* field = nullptr;
        wxButton* browse = nullptr;
        // Looks at direct children only and tells them apart by their class, as the controls have
        // no ids known to the test.
        for (auto* child : dlg->GetChildren()) {
            if (auto* b = dynamic_cast<wxButton*>(child)) {
                m_seen->buttons.push_back(u8(b->GetLabel()));
                // Matched by the Serbian caption; under another language browse stays null and the
                // press below is skipped.
                if (u8(b->GetLabel()) == "Pretraži…") browse = b;
            } else if (auto* t = dynamic_cast<wxTextCtrl*>(child)) {
                field = t;
            } else if (auto* s = dynamic_cast<wxStaticText*>(child)) {
                m_seen->labels.push_back(u8(s->GetLabel()));
            }
        }
        // Without a text field there is nothing to answer, so the dialog is cancelled and
        // field_text stays empty.
        if (!field) return wxID_CANCEL;
        m_seen->field_text = u8(field->GetValue());
        m_seen->field_name = platform::accessible_name(field);
        if (m_browse && browse) {
            wxCommandEvent ev(wxEVT_BUTTON, browse->GetId());
            ev.SetEventObject(browse);
            // ProcessEvent runs the handler before it returns, so the nested file dialog has been
            // opened and answered by the time the field is read again.
            browse->GetEventHandler()->ProcessEvent(ev);
            m_seen->field_text = u8(field->GetValue());
        }
        // Typing comes after browsing and would overwrite the browsed path; tests of the browse
        // button therefore pass an empty text.
        if (!m_text.empty()) field->SetValue(wxs(m_text));
        // The id becomes the result of ShowModal; no button is pressed for it.
        return m_id;
    }

private:
    SeenDialog* m_seen;
    std::string m_text;
    int m_id;
    bool m_browse;
};

// Reads the ini directly, not through the look-up, which could itself store something. A missing
// or unparsable file gives no value.
std::optional<std::string> stored_path(const fs::path& prog_dir) {
    auto text = platform::read_file(prog_dir / "kelvora.ini");
    if (!text) return std::nullopt;
    auto ini = parse_ini(*text, config_dialect());
    return ini ? ini->get("FFmpeg", "path") : std::nullopt;
}

}  // namespace

TEST_F(FrameTest, FfmpegPathDialogSavesAnExistingFile) {
    media_testing::EnvGuard env;
    // An empty search path, no FFMPEG_PATH and no ini leave the look-up without a find, so the
    // field must start empty.
    env.set_path(scratch_dir("empty").string());
    env.set_ffmpeg_path(std::nullopt);
    fs::remove(prog_dir / "kelvora.ini");
    fs::path chosen = media_testing::stand_in(scratch_dir("tools") / "ffmpeg");

    SeenDialog seen;
    wxCommandEvent ev;
    // The blanks and the line feed around the path must be gone from both the status text and the
    // stored value.
    wxTEST_DIALOG(frame->on_podesi_ffmpeg_putanju(ev), ExpectPathDialog(&seen, "  " + chosen.string() + " \n", wxID_OK));
    EXPECT_EQ(seen.title, "Putanja do FFmpeg-a");
    EXPECT_EQ(seen.field_text, "") << "nothing found: an empty field";
    // The accessible name is just the label's first line, without the example in brackets.
    EXPECT_EQ(seen.field_name, "Putanja do ffmpeg:");
    // GTK orders the standard buttons its own way (Cancel before OK).
    std::sort(seen.buttons.begin(), seen.buttons.end());
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"Otkaži", "Pretraži…", "Sačuvaj"}));
    ASSERT_EQ(seen.labels.size(), 1u);
    EXPECT_EQ(seen.labels[0], "Putanja do ffmpeg:\n(Npr: /usr/bin/ffmpeg)");
    EXPECT_EQ(label_text(frame->lbl_status), "FFmpeg putanja sačuvana: " + chosen.string());
    EXPECT_EQ(stored_path(prog_dir), chosen.string());
    ASSERT_FALSE(sounds.alerts.empty());
    EXPECT_FALSE(sounds.alerts.back());

    // Next time the field shows the stored path.
    SeenDialog again;
    wxTEST_DIALOG(frame->on_podesi_ffmpeg_putanju(ev), ExpectPathDialog(&again, "", wxID_CANCEL));
    EXPECT_EQ(again.field_text, chosen.string());
}

TEST_F(FrameTest, FfmpegPathDialogRefusesFoldersAndMissingFiles) {
    fs::path folder = scratch_dir("folder");
    ffmpeg_path();  // the dialog's own look-up stores what it finds
    // Taken after the look-up, so that a path stored by it is not mistaken for a change made by a
    // refused entry. A missing file counts as empty text.
    std::string before = platform::read_file(prog_dir / "kelvora.ini").value_or("");
    wxCommandEvent ev;
    // A folder, a file in a folder that does not exist, and blanks. The blanks are not an empty
    // string, so ExpectPathDialog does type them.
    for (const std::string& bad : {folder.string(), (folder / "nope" / "ffmpeg").string(), std::string("   ")}) {
        SeenDialog seen;
        // Cleared in each round, so that the alert found below belongs to this entry.
        sounds.alerts.clear();
        wxTEST_DIALOG(frame->on_podesi_ffmpeg_putanju(ev), ExpectPathDialog(&seen, bad, wxID_OK));
        EXPECT_EQ(label_text(frame->lbl_status), "Putanja nije ispravna ili fajl ne postoji.") << bad;
        ASSERT_FALSE(sounds.alerts.empty());
        EXPECT_TRUE(sounds.alerts.back());
    }
    EXPECT_EQ(platform::read_file(prog_dir / "kelvora.ini").value_or(""), before);

    // Cancel changes nothing and says nothing.
    frame->_status("x", false);
    SeenDialog seen;
    // This file would be accepted with OK, so Cancel alone explains that nothing is stored.
    fs::path other = media_testing::stand_in(scratch_dir("tools") / "ffmpeg");
    wxTEST_DIALOG(frame->on_podesi_ffmpeg_putanju(ev), ExpectPathDialog(&seen, other.string(), wxID_CANCEL));
    EXPECT_EQ(label_text(frame->lbl_status), "x");
    EXPECT_EQ(platform::read_file(prog_dir / "kelvora.ini").value_or(""), before);
}

TEST_F(FrameTest, FfmpegPathDialogBrowse) {
    fs::path chosen = media_testing::stand_in(scratch_dir("tools") / "ffmpeg");
    SeenDialog seen;
    wxCommandEvent ev;
    // The expectations are used in the order the dialogs open: first the path dialog, then the
    // file dialog raised from inside it.
    wxTEST_DIALOG(frame->on_podesi_ffmpeg_putanju(ev), ExpectPathDialog(&seen, "", wxID_OK, true),
                  ExpectFileDialog(wxs(chosen.string())));
    EXPECT_EQ(seen.field_text, chosen.string());
    EXPECT_EQ(stored_path(prog_dir), chosen.string());
}
