// Every edit whose job fails on a file that is no media: the failure dialog,
// the working copy untouched, no file left behind, and the history exactly as
// before (undo list, redo list, modified state), so Ctrl+Z and Ctrl+Y and the
// question at exit never speak of an edit that did not happen.
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <functional>

#include "audio/silence_support.hpp"
#include "video/overlay_dialogs.hpp"

using namespace silence_support;

namespace {

// Plays the user at the text overlay dialog. While wxTEST_DIALOG runs with this expectation, the
// dialog is not shown: OnInvoked runs in its place and its return value becomes the result of
// ShowModal.
class ExpectText : public wxExpectModalBase<overlay::TextDialog> {
protected:
    int OnInvoked(overlay::TextDialog* d) const override {
        d->txt->SetValue("Naslov");
        return wxID_OK;
    }
};

// Only the descriptions, in stack order, are compared before and after a row; the other fields of
// an entry play no part in the check.
std::vector<std::string> descriptions(const std::vector<UndoEntry>& stek) {
    std::vector<std::string> out;
    for (const auto& e : stek) out.push_back(e.opis);
    return out;
}

// Pumps events until the busy flag drops; false if that takes more than 60 seconds.
bool idle(MainFrame* f) { return pump_until([&] { return !f->_obrada_u_toku; }, std::chrono::seconds(60)); }

// `run` has to wait for the job's end itself, because the checks after it read the frame's state
// at once.
struct Row {
    const char* name;
    const char* file;
    // Runs the command, answering its dialogs and the failure dialog.
    std::function<void(MainFrame*)> run;
};

}  // namespace

TEST_F(FrameTest, AFailedEditLeavesTheFileTheHistoryAndTheModifiedStateAsTheyWere) {
    // One empty event serves every handler. The lambdas hold it by reference, which works because
    // they run inside this test body.
    wxCommandEvent ev;
    const Row rows[] = {
        {"delete, video", "bad.mp4",
         [&](MainFrame* f) {
             // The wait stands inside the macro because the failure dialog comes up from pumped
             // events, after the handler has returned, and the expectation lasts only as long as
             // the macro's code. A failed ASSERT here leaves just this lambda; the checks after
             // row.run still run.
             wxTEST_DIALOG(f->on_delete_seg(ev); ASSERT_TRUE(idle(f)), wxExpectModal<wxMessageDialog>(wxID_OK));
         }},
        {"delete, sound", "bad.mp3",
         [&](MainFrame* f) {
             wxTEST_DIALOG(f->on_delete_seg(ev); ASSERT_TRUE(idle(f)), wxExpectModal<wxMessageDialog>(wxID_OK));
         }},
        {"trim", "bad.mp3",
         [&](MainFrame* f) {
             wxTEST_DIALOG(f->on_trim(ev); ASSERT_TRUE(idle(f)), wxExpectModal<wxMessageDialog>(wxID_OK));
         }},
        {"cut to the clipboard", "bad.mp3",
         [&](MainFrame* f) {
             wxTEST_DIALOG(f->on_iseci_seg(ev); ASSERT_TRUE(idle(f)), wxExpectModal<wxMessageDialog>(wxID_OK));
         }},
        {"effect", "bad.mp3",
         [&](MainFrame* f) {
             wxTEST_DIALOG(f->on_bassboost(ev); ASSERT_TRUE(idle(f)), wxExpectModal<wxMessageDialog>(wxID_OK));
         }},
        {"automatic repair", "bad.mp3",
         [&](MainFrame* f) {
             wxTEST_DIALOG(f->on_auto_fix(ev); ASSERT_TRUE(idle(f)), wxExpectModal<wxMessageDialog>(wxID_OK));
         }},
        {"normalization", "bad.mp3",
         [&](MainFrame* f) {
             wxTEST_DIALOG(f->on_normalize(ev); ASSERT_TRUE(idle(f)), wxExpectModal<wxMessageDialog>(wxID_OK));
         }},
        {"speed", "bad.mp3",
         [&](MainFrame* f) {
             wxTEST_DIALOG(f->on_speed(ev, 1.5); ASSERT_TRUE(idle(f)), wxExpectModal<wxMessageDialog>(wxID_OK));
         }},
        {"silence insertion", "bad.mp4",
         [&](MainFrame* f) {
             // Expectations are met in the order given: first the slider dialog, then the failure
             // message.
             wxTEST_DIALOG(f->on_dodaj_tisinu(ev); ASSERT_TRUE(idle(f)), ExpectSlider(100),
                           wxExpectModal<wxMessageDialog>(wxID_OK));
         }},
        {"error removal, sound", "bad.mp3",
         [&](MainFrame* f) {
             wxTEST_DIALOG(f->on_greske_brisi(ev); ASSERT_TRUE(idle(f)), wxExpectModal<wxMessageDialog>(wxID_OK));
         }},
        {"error removal, video", "bad.mp4",
         [&](MainFrame* f) {
             wxTEST_DIALOG(f->on_greske_brisi(ev); ASSERT_TRUE(idle(f)), wxExpectModal<wxMessageDialog>(wxID_OK));
         }},
        {"picture correction", "bad.mp4",
         [&](MainFrame* f) {
             wxTEST_DIALOG(f->on_brightness(ev); ASSERT_TRUE(idle(f)), wxExpectModal<wxMessageDialog>(wxID_OK));
         }},
        {"text overlay, both attempts", "bad.mp4",
         [&](MainFrame* f) {
             // One message dialog is expected after the text dialog. A second failure message
             // would find no expectation left and fail the row.
             wxTEST_DIALOG(f->on_dodaj_tekst(ev); ASSERT_TRUE(idle(f)), ExpectText(),
                           wxExpectModal<wxMessageDialog>(wxID_OK));
         }},
    };
    const fs::path dir = scratch_dir("failed-edit");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path bad = dir / row.file;
        // 4096 letters carry no media header, so only the extension tells sound from video. The
        // file is written anew for each row.
        ASSERT_TRUE(platform::write_file_atomic(bad, std::string(4096, 'x')));
        load_and_wait(frame, bad.string());
        // The letters have no length to probe, so one is set by hand; the markers at 10 and 20 lie
        // within it.
        frame->duration = 30.0;
        // One marked error, so the error removal rows have something to remove. It must still be
        // there after the failure.
        frame->greske = {{2.0, 3.0}};
        // A history on both sides: one marker edit to undo, one to redo.
        frame->_play_pos = 10.0;
        frame->on_mark_in(ev);
        frame->_play_pos = 20.0;
        frame->on_mark_out(ev);
        frame->on_undo(ev);
        // Set directly and not through on_mark_out, because a new marker edit would be recorded in
        // the history that this setup has just arranged.
        frame->marker_out = 20.0;
        frame->modified = false;  // as after a save
        const auto undo = descriptions(frame->_undo_stek);
        const auto redo = descriptions(frame->_redo_stek);
        ASSERT_FALSE(undo.empty());
        // Pins the starting point: exactly one step to redo, with nothing carried over from the
        // row before.
        ASSERT_EQ(redo, std::vector<std::string>{"Završni marker"});
        const std::string before = bytes_of(frame->filepath);

        row.run(frame);
        EXPECT_EQ(status_of(*frame), "Greška pri obradi.");
        // Compared inside EXPECT_TRUE so that a mismatch does not print the whole file.
        EXPECT_TRUE(bytes_of(frame->filepath) == before) << "the working copy changed";
        EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
        EXPECT_EQ(frame->greske, (std::vector<TimeSpan>{{2.0, 3.0}}));
        EXPECT_EQ(descriptions(frame->_undo_stek), undo);
        EXPECT_EQ(descriptions(frame->_redo_stek), redo);
        EXPECT_FALSE(frame->modified);
        // The menu names the step that Ctrl+Y would redo, so its label must survive the failed
        // edit too.
        EXPECT_EQ(u8(frame->GetMenuBar()->FindItem(frame->id_redo)->GetItemLabel()), "&Vrati: Završni marker\tCtrl+Y");
        // The redo step still works.
        frame->on_redo(ev);
        EXPECT_EQ(status_of(*frame), "Vraćeno: Završni marker");
    }
}
