#pragma once
// The system clipboard as a list of copied files: offered as text/uri-list
// (what file managers and most programs read) and as
// x-special/gnome-copied-files (what GNOME Files needs to paste a file).
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "file:///a%20b.mp3" for "/a b.mp3": every byte outside the unreserved set
// and "/" is %-encoded.
std::string file_uri(const std::string& path);

// Paths of the file: entries of a text/uri-list (or of a gnome-copied-files
// text, whose first line is the operation). Copes with CRLF or LF line ends,
// %-encoding, "file://localhost/", "file:/" and a trailing NUL; skips
// comments, blank lines, entries that are not local files and entries whose
// path would hold a NUL byte.
std::vector<std::string> parse_uri_list(std::string_view text);

// The text/uri-list and x-special/gnome-copied-files payloads for `paths`.
std::string uri_list_text(const std::vector<std::string>& paths);
std::string gnome_copied_files_text(const std::vector<std::string>& paths);

// Puts the files on the system clipboard; false when it cannot be opened.
bool put_files_on_clipboard(const std::vector<std::string>& paths);

// The files the system clipboard holds (empty when it holds none or cannot
// be opened). The clipboard is always closed again.
std::vector<std::string> files_on_clipboard();

}  // namespace platform
