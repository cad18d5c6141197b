/*
 * Converts between paths and "file:" URIs and moves lists of them through the clipboard. Writing
 * offers one list in two formats inside a composite object; reading tries the formats in turn and
 * sends both through parse_uri_list. That works for the GNOME text too, because its leading
 * operation line is no "file:" URI and drops out. The clipboard has to be opened before use and
 * closed on each path after that.
 */
#include "platform/clipboard.hpp"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <cctype>

namespace platform {

namespace {
const char* const kUriList = "text/uri-list";
const char* const kGnomeFiles = "x-special/gnome-copied-files";

// Takes an unsigned char because isalnum is undefined for negative values. "/" counts as
// unreserved so that path separators stay readable.
bool unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // The bound keeps both hex digits inside the text. A "%" without two hex digits after it
        // is copied as it stands, so "100%" survives. Decoded bytes are not scanned again: "%2541"
        // becomes "%41", not "A".
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// A local path for a "file:" URI ("file:///p", "file://localhost/p", or
// "file:/p" as some file managers write it), or "" for anything else. A %00
// would cut the path short at the first system call: such a URI is refused.
std::string uri_to_path(std::string_view uri) {
    constexpr std::string_view scheme = "file:";
    if (uri.size() < scheme.size()) return {};
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return {};
    std::string_view rest = uri.substr(scheme.size());
    if (rest.rfind("//", 0) == 0) {
        rest.remove_prefix(2);
        // Removes nine of the ten matched characters, so the slash that starts the path remains.
        // Any other host leaves a rest without a leading slash and is refused below.
        if (rest.rfind("localhost/", 0) == 0) rest.remove_prefix(9);
    }
    if (rest.empty() || rest.front() != '/') return {};
    std::string path = percent_decode(rest);
    // Tested after decoding, since only then does a %00 show up as a NUL byte.
    if (path.find('\0') != std::string::npos) return {};
    return path;
}
}  // namespace

std::string file_uri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    // Works byte by byte, and unsigned so that the shift gives an index from 0 to 15. A blank,
    // byte 0x20, becomes "%20".
    for (unsigned char c : path) {
        if (unreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::vector<std::string> parse_uri_list(std::string_view text) {
    std::vector<std::string> paths;
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    size_t start = 0;
    // "<=" lets an empty text or an empty last line pass through once; the missing line end then
    // breaks the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0' || line.back() == ' '))
            line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (!line.empty() && line.front() != '#') {
            std::string p = uri_to_path(line);
            if (!p.empty()) paths.push_back(std::move(p));
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return paths;
}

// Every entry, the last one included, ends with CRLF.
std::string uri_list_text(const std::vector<std::string>& paths) {
    std::string s;
    for (const auto& p : paths) s += file_uri(p) + "\r\n";
    return s;
}

std::string gnome_copied_files_text(const std::vector<std::string>& paths) {
    std::string s = "copy";
    // The line feed goes before each URI, so the text has no line end after the last one.
    for (const auto& p : paths) s += "\n" + file_uri(p);
    return s;
}

bool put_files_on_clipboard(const std::vector<std::string>& paths) {
    if (!wxTheClipboard->Open()) return false;
    // The composite takes over the objects added to it, and the clipboard takes over the
    // composite, so nothing is deleted here.
    auto* composite = new wxDataObjectComposite();
    // The same format as wxFileDataObject (text/uri-list), but encoded here:
    // wxFileDataObject converts names through the locale, which loses
    // non-ASCII letters in the C locale.
    auto* uris = new wxCustomDataObject(wxDataFormat(kUriList));
    std::string list = uri_list_text(paths);
    uris->SetData(list.size(), list.data());
    auto* gnome = new wxCustomDataObject(wxDataFormat(kGnomeFiles));
    std::string g = gnome_copied_files_text(paths);
    gnome->SetData(g.size(), g.data());
    // True marks this as the preferred format.
    composite->Add(uris, true);
    composite->Add(gnome);
    bool ok = wxTheClipboard->SetData(composite);
    wxTheClipboard->Close();
    return ok;
}

std::vector<std::string> files_on_clipboard() {
    std::vector<std::string> paths;
    if (!wxTheClipboard->Open()) return paths;
    for (const char* format : {kUriList, kGnomeFiles}) {
        wxDataFormat f(format);
        if (!wxTheClipboard->IsSupported(f)) continue;
        wxCustomDataObject data(f);
        if (!wxTheClipboard->GetData(data)) continue;
        // Built with the explicit size, since the data need not end with a NUL.
        std::string text(static_cast<const char*>(data.GetData()), data.GetSize());
        paths = parse_uri_list(text);
        // A format that is present but yields no local file does not end the search; the next one
        // is still tried.
        if (!paths.empty()) break;
    }
    wxTheClipboard->Close();
    return paths;
}

}  // namespace platform
