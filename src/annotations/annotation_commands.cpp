// The errors file and the cue point file beside the opened media file.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>

#include "annotations/annotation_files.hpp"
#include "annotations/annotation_paths.hpp"
#include "app/main_frame.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "platform/files.hpp"
#include "platform/gui_post.hpp"

namespace fs = std::filesystem;

std::optional<std::string> MainFrame::_putanja_greske() const {
    return annotations::annotation_path(original_path, annotations::GRESKE_SUFFIX);
}

std::optional<std::string> MainFrame::_putanja_oznake() const {
    return annotations::annotation_path(original_path, annotations::OZNAKE_SUFFIX);
}

namespace {

// Files up to this size are read at once; bigger ones off the window's thread.
constexpr std::uintmax_t CITA_SE_ODMAH = 1u << 20;
// No more of a list file is read: far beyond NAJVISE_UNOSA entries.
constexpr std::uintmax_t NAJVISE_BAJTOVA = 16u << 20;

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

// The first NAJVISE_BAJTOVA of a file, cut after its last whole line there
// (*odseceno tells); nothing when it cannot be read.
std::optional<std::string> procitaj_pocetak(const std::string& path, bool* odseceno) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    std::string text(ec ? NAJVISE_BAJTOVA + 1 : std::min<std::uintmax_t>(size, NAJVISE_BAJTOVA) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<size_t>(in.gcount()));
    *odseceno = text.size() > NAJVISE_BAJTOVA;
    if (*odseceno) text.resize(text.rfind('\n', NAJVISE_BAJTOVA) + 1);  // npos + 1 == 0
    return text;
}

template <class T>
struct Ucitavanje {
    MainFrame* f;
    std::string path;
    std::vector<T> MainFrame::*lista;
    std::optional<std::vector<T>> MainFrame::*sa_diska;
    const char* sta;
};

// What a file gave becomes the list (after a big file, read while the user
// could already add to the list, it joins the list), and the user hears once
// what came of it.
template <class T>
void primi(const Ucitavanje<T>& u, std::optional<Procitano<T>> r, bool zdruzi) {
    MainFrame* f = u.f;
    std::string ime = fs::path(u.path).filename().string();
    if (!r) {
        f->*u.sa_diska = std::vector<T>{};
        f->_status(fmt(t("Datoteka {0} nije mogla da se pročita. Ostaje nepromenjena dok ne izmenite listu."), ime),
                   true, "greska");
        return;
    }
    auto& lista = f->*u.lista;
    if (!r->lista.empty()) {
        std::vector<T> ucitane = r->lista;
        if (zdruzi) ucitane.insert(ucitane.end(), lista.begin(), lista.end());
        if constexpr (std::is_same_v<T, double>) std::sort(ucitane.begin(), ucitane.end());
        lista = std::move(ucitane);
    }
    if (r->potpuno()) {
        // These two reports stay untranslated.
        if (!r->lista.empty())
            f->_status("Učitano " + std::to_string(r->lista.size()) + " " + u.sta + " iz prethodne sesije.", false);
        return;
    }
    f->*u.sa_diska = r->lista;
    if (r->skraceno)
        f->_status(fmt(t("Datoteka {0} ima previše unosa: učitano je prvih {1}. Ostaje nepromenjena dok ne izmenite "
                         "listu."),
                       ime, r->lista.size()),
                   true, "greska");
    else
        f->_status(fmt(t("Iz datoteke {0} učitano {1}, a {2} redova nije moglo da se pročita. Datoteka ostaje "
                         "nepromenjena dok ne izmenite listu."),
                       ime, r->lista.size(), r->preskoceno),
                   true, "greska");
}

template <class T, class Parse>
void ucitaj(MainFrame* f, const std::optional<std::string>& path, Parse procitaj, std::vector<T> MainFrame::*lista,
            std::optional<std::vector<T>> MainFrame::*sa_diska, const char* sta) {
    if (!path) return;
    std::error_code ec;
    auto status = fs::status(*path, ec);
    if (ec || !fs::is_regular_file(status)) return;  // no file: nothing to load
    Ucitavanje<T> u{f, *path, lista, sa_diska, sta};
    auto size = fs::file_size(*path, ec);
    auto citaj = [path = *path, procitaj]() -> std::optional<Procitano<T>> {
        bool odseceno = false;
        auto tekst = procitaj_pocetak(path, &odseceno);
        if (!tekst) return std::nullopt;
        Procitano<T> r = procitaj(*tekst);
        r.skraceno = r.skraceno || odseceno;
        return r;
    };
    if (!ec && size <= CITA_SE_ODMAH) {
        primi(u, citaj(), false);
        return;
    }
    // Until the big file is read it counts as not read: an exit meanwhile
    // leaves it alone.
    f->*sa_diska = std::vector<T>{};
    ++f->_liste_u_ucitavanju;
    const auto gen = f->_generacija;
    const std::string original = f->original_path;
    platform::in_background(f->alive_token(), citaj, [u, gen, original](std::optional<Procitano<T>> r) {
        MainFrame* f = u.f;
        if (gen != f->_generacija || original != f->original_path) return;
        --f->_liste_u_ucitavanju;
        primi(u, std::move(r), true);
    });
}

}  // namespace

void MainFrame::_sacuvaj_greske_i_oznake() {
    if (original_path.empty() || _liste_u_ucitavanju > 0) return;
    // A file that held more than its list is rewritten only once the user
    // has changed that list.
    if (!_greske_sa_diska || *_greske_sa_diska != greske) {
        upisi_ili_obrisi(_putanja_greske(), greske.empty(), tekst_gresaka(greske));
        _greske_sa_diska.reset();
    }
    if (!_oznake_sa_diska || *_oznake_sa_diska != oznake) {
        upisi_ili_obrisi(_putanja_oznake(), oznake.empty(), tekst_oznaka(oznake));
        _oznake_sa_diska.reset();
    }
}

void MainFrame::_ucitaj_greske_i_oznake() {
    _greske_sa_diska.reset();
    _oznake_sa_diska.reset();
    _liste_u_ucitavanju = 0;
    if (original_path.empty()) return;
    ucitaj(this, _putanja_greske(), procitaj_greske, &MainFrame::greske, &MainFrame::_greske_sa_diska, "grešaka");
    ucitaj(this, _putanja_oznake(), procitaj_oznake, &MainFrame::oznake, &MainFrame::_oznake_sa_diska, "oznaka");
}
