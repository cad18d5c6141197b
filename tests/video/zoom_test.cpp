// Zoom of a selection: the dialog speaks its value; the chain enlarges the
// selection only and leaves the sound alone.
#include <gtk/gtk.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/wx_text.hpp"
#include "platform/accessibility.hpp"
#include "support/dialogs.hpp"
#include "video/video_support.hpp"
#include "video/zoom_dialog.hpp"

using namespace video_support;

namespace {

// The name the screen reader hears for the slider: that of its inner scale.
std::string scale_name(wxSlider* s) {
    std::function<GtkWidget*(GtkWidget*)> find = [&](GtkWidget* w) -> GtkWidget* {
        if (GTK_IS_SCALE(w)) return w;
        if (!GTK_IS_CONTAINER(w)) return nullptr;
        GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
        GtkWidget* found = nullptr;
        for (GList* c = kids; c && !found; c = c->next) found = find(GTK_WIDGET(c->data));
        g_list_free(kids);
        return found;
    };
    GtkWidget* scale = find(static_cast<GtkWidget*>(s->GetHandle()));
    if (!scale) return "<no scale>";
    const char* n = atk_object_get_name(gtk_widget_get_accessible(scale));
    return n ? n : "";
}

// Answers the zoom dialog: moves the slider to `value`, then OK (or cancel).
class ExpectZoom : public wxExpectModalBase<ZoomDialog> {
public:
    explicit ExpectZoom(int value, int id = wxID_OK) : m_value(value), m_id(id) {}

protected:
    int OnInvoked(ZoomDialog* dlg) const override {
        dlg->postavi(m_value);
        return m_id;
    }

private:
    int m_value, m_id;
};

class ZoomTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        dir = scratch_dir("zoom");
    }
    void zoom(double in, double out, int value) {
        frame->marker_in = in;
        frame->marker_out = out;
        frame->lbl_status->SetLabel("");
        wxTEST_DIALOG(frame->on_uvecaj(ev), ExpectZoom(value));
        ASSERT_TRUE(pump_until([&] { return !frame->_obrada_u_toku && !status_of(*frame).empty(); },
                               std::chrono::seconds(180)));
    }
    fs::path dir;
    wxCommandEvent ev;
};

}  // namespace

TEST_F(ZoomTest, DialogSpeaksTheValueAsTheSliderMoves) {
    ZoomDialog dlg(frame, "00:00:05", "00:00:10");
    EXPECT_EQ(u8(dlg.GetTitle()), "Uvećaj označeno");
    EXPECT_EQ(dlg.vrednost(), 150);
    EXPECT_EQ(scale_name(dlg.slider), "Stepen uvećanja 1.50x");
    EXPECT_EQ(u8(dlg.polje->GetValue()), "Odabrano: 1.50x");
    EXPECT_EQ(platform::accessible_name(dlg.polje), "Odabrana vrednost");

    // Keys move it as a user moves it: the arrow by one step.
    dlg.Show();
    dlg.Raise();
    dlg.slider->SetFocus();
    pump_until([&] { return dlg.slider->HasFocus(); }, std::chrono::seconds(3));
    wxUIActionSimulator sim;
    sim.Char(WXK_RIGHT);
    pump_until([&] { return dlg.vrednost() != 150; }, std::chrono::seconds(3));
    EXPECT_EQ(dlg.vrednost(), 151);
    EXPECT_EQ(u8(dlg.polje->GetValue()), "Uvećanje: 1.51x");
    EXPECT_EQ(scale_name(dlg.slider), "Uvećanje: 1.51x");

    dlg.postavi(275);
    EXPECT_EQ(u8(dlg.polje->GetValue()), "Uvećanje: 2.75x");
    EXPECT_EQ(scale_name(dlg.slider), "Uvećanje: 2.75x");
    EXPECT_DOUBLE_EQ(dlg.faktor(), 2.75);
    dlg.Hide();
}

TEST_F(ZoomTest, TheSelectionIsEnlargedAndNothingElseChanges) {
    const fs::path src = make_tones(dir, "z.mp4", true, 20);
    testing_support::load_and_wait(frame, src.string());
    sounds.tones.clear();
    zoom(5.0, 10.0, 200);
    ASSERT_EQ(status_of(*frame), "Uvećavanje završeno (2.00x).");
    EXPECT_EQ(sounds.tones, (std::vector<std::pair<int, int>>{{880, 100}, {1000, 200}}));
    EXPECT_EQ(frame->_undo_stek.back().opis, "Uvećavanje označenog dela");
    const fs::path out = frame->filepath;
    EXPECT_NEAR(frame->duration.value_or(0), 20.0, 0.15);
    EXPECT_EQ(picture_size(out).w, 160);
    EXPECT_EQ(picture_size(out).h, 120);
    // Outside the selection the picture is the source's; inside it is not.
    EXPECT_GT(psnr(out, src, 0.5, 4.0), 30.0);
    EXPECT_GT(psnr(out, src, 10.5, 9.0), 30.0);
    EXPECT_LT(psnr(out, src, 5.5, 4.0), 22.0);
    // The sound: the same tones at the same levels.
    for (double at : {2.0, 7.0, 12.0, 17.0}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(tone_at(out, at), tone_at(src, at));
        EXPECT_NEAR(band_db(out, at, tone_at(src, at)), band_db(src, at, tone_at(src, at)), 1.0);
    }
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(ZoomTest, SoundFilesAreRejoinedAndEdgesNeedNoPieces) {
    const fs::path src = make_tones(dir, "z.mp3", false, 20);
    testing_support::load_and_wait(frame, src.string());
    const double dur = frame->duration.value_or(0);
    zoom(0.05, dur - 0.03, 150);  // both markers at the edges: the selection alone
    EXPECT_EQ(status_of(*frame), "Uvećavanje završeno (1.50x).");
    EXPECT_NEAR(frame->duration.value_or(0), dur - 0.08, 0.1);
    EXPECT_EQ(tone_at(frame->filepath, 5.0), LOW);
    EXPECT_EQ(tone_at(frame->filepath, 15.0), MID);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

TEST_F(ZoomTest, CancelOrMissingMarkersChangeNothing) {
    testing_support::load_and_wait(frame, make_tones(dir, "z.mp4", true, 20).string());
    const std::string before = bytes_of(frame->filepath);
    sounds.tones.clear();
    // Without markers no dialog opens (an unexpected one would fail the test).
    frame->on_uvecaj(ev);
    EXPECT_TRUE(frame->_undo_stek.empty());
    frame->marker_in = 5.0;
    frame->marker_out = 10.0;
    wxTEST_DIALOG(frame->on_uvecaj(ev), ExpectZoom(200, wxID_CANCEL));
    EXPECT_TRUE(frame->_undo_stek.empty());
    EXPECT_TRUE(sounds.tones.empty());
    EXPECT_FALSE(frame->_obrada_u_toku);
    EXPECT_TRUE(bytes_of(frame->filepath) == before);
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}

// A phone video is stored sideways with a rotation tag; the player turns it
// upright. The zoomed result must play upright at the same size throughout.
TEST_F(ZoomTest, ARotatedPhoneVideoStaysUprightAndWhole) {
    const fs::path flat = make_tones(dir, "flat.mp4", true, 20);
    const fs::path phone = dir / "phone.mp4";
    ASSERT_EQ(run_program({"ffmpeg", "-v", "error", "-y", "-i", flat.string(), "-c", "copy", "-metadata:s:v:0",
                           "rotate=90", phone.string()}),
              0);
    ASSERT_NE(rotation_of(phone), "");
    testing_support::load_and_wait(frame, phone.string());
    zoom(5.0, 10.0, 200);
    ASSERT_EQ(status_of(*frame), "Uvećavanje završeno (2.00x).");
    const fs::path out = frame->filepath;
    EXPECT_NEAR(frame->duration.value_or(0), 20.0, 0.15);
    // As it plays: upright, 120 wide and 160 high, before, in and after the selection.
    for (double at : {2.0, 7.0, 15.0}) {
        SCOPED_TRACE(at);
        const Grey g = grey_frame(out, at);
        EXPECT_EQ(g.w, 120);
        EXPECT_EQ(g.h, 160);
        EXPECT_EQ(g.px.size(), 120u * 160u);
    }
    EXPECT_GT(psnr(out, phone, 0.5, 4.0), 30.0);
    EXPECT_GT(psnr(out, phone, 10.5, 9.0), 30.0);
    EXPECT_LT(psnr(out, phone, 5.5, 4.0), 22.0);
    for (double at : {2.0, 7.0, 12.0, 17.0}) EXPECT_EQ(tone_at(out, at), tone_at(phone, at)) << at;
    EXPECT_EQ(stray_temp_files(*frame), std::vector<std::string>{});
}
