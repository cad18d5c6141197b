/*
 * Turns the plain-text guide into one HTML page, and a file path into a file URL. help_page_html
 * works in two passes: it first cuts the guide at its headings into blocks of raw lines, then
 * writes each block's heading and paragraphs. Guide lines and page texts are escaped once, as they
 * enter the page, so the blocks must hold unescaped text. No state is kept between calls.
 */
#include "help/help_page.hpp"

#include <cctype>
#include <vector>

namespace help {

namespace {

constexpr std::string_view kStyle =
    "body { font-family: Arial, sans-serif; font-size: 16px; max-width: 860px; "
    "margin: 40px auto; padding: 0 20px; background: #1a1a1a; color: #e8e8e8; } "
    "h1 { font-size: 2em; border-bottom: 2px solid #4a9eff; padding-bottom: 8px; color: #4a9eff; } "
    "h2 { font-size: 1.3em; margin-top: 28px; color: #aad4ff; } "
    "p, li { line-height: 1.7; } "
    "ul { padding-left: 1.6em; } "
    "kbd { background: #333; border: 1px solid #666; border-radius: 3px; "
    "padding: 1px 6px; font-family: monospace; font-size: 0.92em; color: #fff; }";

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The result is a view into the caller's text, not a copy, so that text must outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view rtrim(std::string_view s) {
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// "10. Audio efekti meni" and "3. Prvo označi…" are section headings;
// "1 sekunda unazad: …" is not.
bool is_section_heading(std::string_view line) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) return false;
    // The full stop and blank must both lie in the first six bytes: "10. Audio" has them at index
    // 2, while "1 seku" has none. A full stop later in a sentence does not count.
    std::string_view head = line.substr(0, 6);
    return head.find(". ") != std::string_view::npos;
}

// Level 0 is the introduction without a heading, 1 becomes an H1 and 2 an H2.
struct Block {
    int level = 0;
    std::string heading;
    std::vector<std::string> lines;
};

}  // namespace

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input means that the "&" of an inserted reference is not escaped again.
    // The bytes of non-ASCII UTF-8 letters match no case and pass through unchanged.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#x27;"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string file_url(std::string_view path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (char ch : path) {
        // Where char is signed, a non-ASCII byte is negative and would index outside the hex
        // table. As unsigned, the two bytes of "č", C4 and 8D, give "%C4%8D".
        auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string help_page_html(std::string_view guide, const PageTexts& texts) {
    // The list starts with the untitled block, so blocks.back() is valid even when the first line
    // is no heading.
    std::vector<Block> blocks(1);
    std::string_view rest = trim(guide);
    while (true) {
        size_t nl = rest.find('\n');
        std::string_view line = rtrim(rest.substr(0, nl));
        // The match is exact apart from trailing blanks: a translated guide must contain these two
        // lines just as the catalogue translates them, or they end up as paragraph text.
        if (line == texts.first_top || line == texts.second_top) {
            blocks.push_back({1, std::string(line), {}});
        } else if (is_section_heading(line)) {
            blocks.push_back({2, std::string(line), {}});
        } else {
            blocks.back().lines.emplace_back(line);
        }
        // The last line has no line break after it, so the loop ends only once that line has been
        // stored.
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }

    std::string body;
    for (const auto& block : blocks) {
        if (block.level == 1) body += "<h1>" + html_escape(block.heading) + "</h1>";
        if (block.level == 2) body += "<h2>" + html_escape(block.heading) + "</h2>";
        std::vector<std::string> gathered;
        // Writes the gathered lines as one paragraph: "a" and "b" become "<p>a<br>b</p>". Called
        // with nothing gathered it writes nothing, so repeated blank lines leave no empty
        // paragraphs.
        auto close = [&] {
            if (gathered.empty()) return;
            body += "<p>";
            for (size_t i = 0; i < gathered.size(); ++i) body += (i ? "<br>" : "") + gathered[i];
            body += "</p>";
            gathered.clear();
        };
        for (const auto& line : block.lines) {
            if (trim(line).empty()) {
                close();
            } else {
                gathered.push_back(html_escape(line));
            }
        }
        // A block need not end in a blank line, so its last paragraph is written here.
        close();
    }

    std::string page;
    page += "<!DOCTYPE html>\n";
    page += "<html lang=\"" + html_escape(texts.lang) + "\">\n";
    page += "<head><meta charset=\"UTF-8\">\n";
    page += "<title>" + html_escape(texts.app_name) + " \xE2\x80\x94 " + html_escape(texts.help_word) + "</title>\n";
    page += "<style>" + std::string(kStyle) + "</style>\n";
    page += "</head>\n";
    page += "<body>\n";
    // One main landmark holds the whole guide, so that landmark navigation
    // and page checkers find it.
    page += "<main>" + body + "</main>\n";
    page += "</body>\n";
    page += "</html>";
    return page;
}

}  // namespace help
