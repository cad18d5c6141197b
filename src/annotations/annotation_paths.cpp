/*
 * Derives annotation file names from the media path and converts the bookmark position to and from
 * its text.
 */
#include "annotations/annotation_paths.hpp"

#include <filesystem>

#include "annotations/annotation_files.hpp"

namespace annotations {

std::optional<std::string> annotation_path(const std::string& original_path, std::string_view suffix) {
    if (original_path.empty()) return std::nullopt;
    std::filesystem::path p(original_path);
    // Only the last extension goes: a.b.mp4 becomes a.b.
    p.replace_extension();
    return p.string() + std::string(suffix);
}

std::string format_bookmark(double seconds) {
    std::string s = tri_decimale(seconds);
    return s.empty() ? s : s + "\n";
}

std::optional<double> parse_bookmark(std::string_view text) {
    auto v = procitaj_broj(text);
    if (!v || !ispravno_vreme(*v)) return std::nullopt;
    // Adding 0.0 turns -0 into plain 0, so no sign is written back.
    return *v + 0.0;
}

}  // namespace annotations
