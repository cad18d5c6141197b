#pragma once
// Where the annotations of an opened media file live: beside it, named after
// its path without the last extension (so a.mp4 and a.mkv share them).
// Always the opened file, never the working copy.
#include <optional>
#include <string>
#include <string_view>

namespace annotations {

inline constexpr std::string_view GRESKE_SUFFIX = ".Greske.txt";
inline constexpr std::string_view OZNAKE_SUFFIX = ".Oznake.txt";
inline constexpr std::string_view OBELEZIVAC_SUFFIX = ".Obelezivac.txt";

// The opened file's path without its last extension followed by `suffix`;
// nothing without an opened file.
std::optional<std::string> annotation_path(const std::string& original_path, std::string_view suffix);

// The bookmark file: one line with the position, three decimals (empty for
// a position no file may hold, see ispravno_vreme).
std::string format_bookmark(double seconds);
// The whole file stripped of white space as one time within ispravno_vreme.
std::optional<double> parse_bookmark(std::string_view text);

}  // namespace annotations
