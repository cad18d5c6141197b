#pragma once
// The web form of the user guide: a page whose headings a screen reader can
// jump between. Plain text in, HTML out; no toolkit.
#include <string>
#include <string_view>

namespace help {

// &, <, >, " as named references, ' as &#x27;.
std::string html_escape(std::string_view text);

// A file URL for an absolute path: "file://" and the path with every byte
// outside the unreserved set and "/" percent-encoded (blanks, non-ASCII
// letters, "#", "?", "%").
std::string file_url(std::string_view path);

struct PageTexts {
    std::string lang;          // the lang attribute
    std::string app_name;      // first part of the title
    std::string help_word;     // second part of the title
    std::string first_top;     // the two lines that become H1 headings
    std::string second_top;
};

// The ten-line page: the guide split into an untitled introduction, the two
// top headings (H1) and the numbered sections (H2), each block's lines
// gathered into paragraphs that blank lines separate, inside one <main>.
std::string help_page_html(std::string_view guide, const PageTexts& texts);

}  // namespace help
