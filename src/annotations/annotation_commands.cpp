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
    if (auto path = _putanja_greske()) {
        if (auto tekst = platform::read_file(*path)) {
            auto ucitane = procitaj_greske(*tekst);
            if (ucitane && !ucitane->empty()) {
                greske = std::move(*ucitane);
                _status("Učitano " + std::to_string(greske.size()) + " grešaka iz prethodne sesije.", false);
            }
        }
    }
    if (auto path = _putanja_oznake()) {
        if (auto tekst = platform::read_file(*path)) {
            auto ucitane = procitaj_oznake(*tekst);
            if (ucitane && !ucitane->empty()) {
                oznake = std::move(*ucitane);
                _status("Učitano " + std::to_string(oznake.size()) + " oznaka iz prethodne sesije.", false);
            }
        }
    }
}
