#pragma once
// Texts are UTF-8 std::string everywhere; convert only at the wxWidgets
// boundary (an implicit conversion would lose non-ASCII letters in the C locale).
#include <string>
#include <wx/string.h>

inline wxString wxs(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }
inline std::string u8(const wxString& s) {
    auto buf = s.utf8_str();
    return std::string(buf.data(), buf.length());
}
