// The errors file and the cue point file beside the opened media file.
#include <string>

#include "annotations/annotation_files.hpp"
#include "annotations/annotation_paths.hpp"
#include "app/main_frame.hpp"
#include "platform/files.hpp"

std::optional<std::string> MainFrame::_putanja_greske() const {
    return annotations::annotation_path(original_path, annotations::GRESKE_SUFFIX);
}

std::optional<std::string> MainFrame::_putanja_oznake() const {
    return annotations::annotation_path(original_path, annotations::OZNAKE_SUFFIX);
}

namespace {

// An empty list removes its file; a failure either way is ignored, and the
// lists in memory stay as they are.
void upisi_ili_obrisi(const std::optional<std::string>& path, bool prazno, const std::string& tekst) {
    if (!path) return;
    if (prazno) {
        platform::remove_quietly(*path);
        return;
    }
    platform::write_file_atomic(*path, tekst);
}

}  // namespace

void MainFrame::_sacuvaj_greske_i_oznake() {
    if (original_path.empty()) return;
    upisi_ili_obrisi(_putanja_greske(), greske.empty(), tekst_gresaka(greske));
    upisi_ili_obrisi(_putanja_oznake(), oznake.empty(), tekst_oznaka(oznake));
}

void MainFrame::_ucitaj_greske_i_oznake() {
    if (original_path.empty()) return;
    // A list comes back only when its file gave at least one entry; these
    // two reports stay untranslated.
    auto ucitaj = [this](const std::optional<std::string>& path, auto procitaj, auto& lista, const char* sta) {
        if (!path) return;
        auto tekst = platform::read_file(*path);
        if (!tekst) return;
        auto ucitane = procitaj(*tekst);
        if (!ucitane || ucitane->empty()) return;
        lista = std::move(*ucitane);
        _status("Učitano " + std::to_string(lista.size()) + " " + sta + " iz prethodne sesije.", false);
    };
    ucitaj(_putanja_greske(), procitaj_greske, greske, "grešaka");
    ucitaj(_putanja_oznake(), procitaj_oznake, oznake, "oznaka");
}
