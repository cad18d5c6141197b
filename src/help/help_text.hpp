#pragma once
// The user guide: a plain text in Serbian that the help dialog shows as it is
// and the web help turns into a page with headings. A catalogue may carry a
// translated guide that replaces it.
#include <string>
#include <string_view>

// The built-in Serbian guide.
extern const std::string_view HELP_TEXT;

// The translated guide of the current catalogue when it has one, else HELP_TEXT.
std::string get_help_text();
