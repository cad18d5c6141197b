/*
 * Replaces numbered placeholders in one left-to-right pass; inserted text is not scanned again, so
 * a "{1}" inside an argument stays literal.
 */
#include "i18n/text_format.hpp"

std::string fmt_list(std::string_view tmpl, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(tmpl.size() + 16);
    for (size_t i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] == '{') {
            size_t close = tmpl.find('}', i + 1);
            // One to three characters may stand between the braces, so std::stoul cannot overflow;
            // "{}", "{1234}" or an index past the arguments is copied as it stands.
            if (close != std::string_view::npos && close > i + 1 && close - i <= 4) {
                std::string_view num = tmpl.substr(i + 1, close - i - 1);
                bool digits = true;
                for (char c : num) digits = digits && c >= '0' && c <= '9';
                if (digits) {
                    size_t idx = std::stoul(std::string(num));
                    if (idx < args.size()) {
                        out += args[idx];
                        i = close;
                        continue;
                    }
                }
            }
        }
        out += tmpl[i];
    }
    return out;
}
