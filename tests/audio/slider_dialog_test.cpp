// The slider dialog as a user meets it: keys move the value, and the words
// for each value reach the field and the screen reader's name of the slider.
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/slider.h>
#include <wx/uiaction.h>

#include "audio/silence_support.hpp"
#include "audio/silence_recipes.hpp"

using namespace silence_support;

namespace {

SliderDialogSetup setup() {
    SliderDialogSetup s;
    s.title = "Dodaj tišinu";
    s.size = wxSize(440, 260);
    s.prompts = {"Pozicija: 00:00:03", "Trajanje tišine u sekundama (0.01 do 60.00):"};
    s.slider_name = "Trajanje tišine";
    s.min = 1;
    s.max = 6000;
    s.value = 100;
    s.line_step = 1;
    s.page_step = 100;
    s.field_text = "Odabrano: 1.00 s";
    s.value_text = [](int v) { return "Trajanje tišine: " + audio::slider_value_words(v); };
    s.ok_label = "Dodaj";
    s.ok_colour = wxColour(0, 153, 76);
    s.cancel_label = "Otkaži";
    return s;
}

void press(int key) {
    wxUIActionSimulator sim;
    sim.Char(key);
    pump_for(150);
}

}  // namespace

TEST_F(SilenceTest, SliderDialogSpeaksEachValue) {
    auto* d = new SliderDialog(frame, setup());
    EXPECT_EQ(d->spoken_name(), "Trajanje tišine");
    EXPECT_EQ(d->field_value(), "Odabrano: 1.00 s");
    EXPECT_EQ(d->ok->GetBackgroundColour(), wxColour(0, 153, 76));
    EXPECT_EQ(d->cancel->GetBackgroundColour(), wxColour(80, 80, 80));
    EXPECT_EQ(d->GetFont().GetPointSize(), 18);

    d->Show();
    GtkWidget* widget = GTK_WIDGET(d->GetHandle());
    gtk_window_present(GTK_WINDOW(widget));
    if (GdkWindow* gw = gtk_widget_get_window(widget)) gdk_window_focus(gw, GDK_CURRENT_TIME);
    d->slider->SetFocus();
    pump_for(200);

    press(WXK_RIGHT);
    EXPECT_EQ(d->value(), 101);
    EXPECT_EQ(d->field_value(), "Trajanje tišine: 1.01 sekundi");
    EXPECT_EQ(d->spoken_name(), "Trajanje tišine: 1.01 sekundi");
    for (int i = 0; i < 96; ++i) {
        wxUIActionSimulator sim;
        sim.Char(WXK_LEFT);
    }
    pump_for(300);
    EXPECT_EQ(d->value(), 5);
    EXPECT_EQ(d->spoken_name(), "Trajanje tišine: 50 milisekundi");
    press(WXK_END);
    EXPECT_EQ(d->value(), 6000);
    EXPECT_EQ(d->field_value(), "Trajanje tišine: 60.00 sekundi");
    press(WXK_HOME);
    EXPECT_EQ(d->value(), 1);
    EXPECT_EQ(d->spoken_name(), "Trajanje tišine: 10 milisekundi");
    d->Destroy();
    pump_for(50);
}

TEST_F(SilenceTest, SliderDialogEnterAcceptsEscapeCancels) {
    for (auto [key, want] : {std::pair{WXK_RETURN, wxID_OK}, std::pair{WXK_ESCAPE, wxID_CANCEL}}) {
        SliderDialog d(frame, setup());
        int got = -1;
        d.CallAfter([&] {
            pump_for(200);
            GtkWidget* widget = GTK_WIDGET(d.GetHandle());
            if (GdkWindow* gw = gtk_widget_get_window(widget)) gdk_window_focus(gw, GDK_CURRENT_TIME);
            d.slider->SetFocus();
            pump_for(100);
            wxUIActionSimulator sim;
            sim.Char(WXK_RIGHT);
            sim.Char(key);
        });
        ++active_test_hooks();  // a real modal loop: the keys answer it
        got = d.ShowModal();
        --active_test_hooks();
        EXPECT_EQ(got, want);
        EXPECT_EQ(d.value(), 101);
    }
}
