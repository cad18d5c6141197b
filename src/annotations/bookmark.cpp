// The bookmark file beside the opened file: written by Ctrl+F2, read when
// the file is opened, deleted once F2 has used it.
#include <filesystem>

#include "annotations/annotation_paths.hpp"
#include "app/main_frame.hpp"
#include "platform/files.hpp"

std::optional<std::string> MainFrame::_putanja_obelezivaca() const {
    return annotations::annotation_path(original_path, annotations::OBELEZIVAC_SUFFIX);
}

void MainFrame::_sacuvaj_obelezivac() {
    auto path = _putanja_obelezivaca();
    if (!path) return;
    // A failed write keeps the old file; nothing is reported.
    std::string text = annotations::format_bookmark(_play_pos);
    if (!text.empty()) platform::write_file_atomic(*path, text);
}

std::optional<double> MainFrame::_ucitaj_obelezivac() const {
    auto path = _putanja_obelezivaca();
    if (!path) return std::nullopt;
    // The file holds one short line: anything big is not a bookmark.
    std::error_code ec;
    auto size = std::filesystem::file_size(*path, ec);
    if (ec || size > 4096) return std::nullopt;
    auto text = platform::read_file(*path);
    if (!text) return std::nullopt;
    return annotations::parse_bookmark(*text);
}
