/*
 * Cuts a long FFmpeg output down to what fits a dialog: the text is split into lines, and either
 * the lines with an error keyword or the two ends of the output are joined again.
 */
#include "media/ffmpeg_error_recipes.hpp"

#include <array>
#include <string_view>

std::vector<std::string> split_output_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(cur));
            // A moved-from string has no guaranteed content, so it is emptied before the next
            // line.
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur.push_back(c);
        }
    }
    // A text that ends with a line break has no empty last line.
    if (!cur.empty()) lines.push_back(std::move(cur));
    return lines;
}

std::string ffmpeg_error_excerpt(const std::string& err) {
    static constexpr std::array<std::string_view, 16> KEYWORDS{
        "Error", "error", "Invalid", "invalid", "No such", "Conversion failed", "matches no streams", "not found",
        "Could not", "Unable", "failed", "unrecognized", "Option", "Stream", "moov", "filter"};
    auto lines = split_output_lines(err);
    // The pointers lead into lines, which must not change until parts is filled.
    std::vector<const std::string*> kept;
    for (const auto& l : lines) {
        for (auto k : KEYWORDS) {
            if (l.find(k) != std::string::npos) {
                kept.push_back(&l);
                break;
            }
        }
    }
    std::string out;
    std::vector<std::string> parts;
    if (!kept.empty()) {
        for (size_t i = 0; i < kept.size() && i < 30; ++i) parts.push_back(*kept[i]);
    } else {
        for (size_t i = 0; i < lines.size() && i < 15; ++i) parts.push_back(lines[i]);
        parts.push_back("...");
        size_t from = lines.size() > 10 ? lines.size() - 10 : 0;
        for (size_t i = from; i < lines.size(); ++i) parts.push_back(lines[i]);
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += "\n";
        out += parts[i];
    }
    return out;
}
