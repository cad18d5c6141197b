#pragma once
// Placeholder filling for interface texts: "{0}", "{1}", … are replaced by
// the arguments in order. Texts are UTF-8 std::string throughout the program.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

std::string fmt_list(std::string_view tmpl, const std::vector<std::string>& args);

namespace detail {
inline std::string to_text(const std::string& s) { return s; }
inline std::string to_text(std::string_view s) { return std::string(s); }
inline std::string to_text(const char* s) { return s; }
inline std::string to_text(int v) { return std::to_string(v); }
inline std::string to_text(long v) { return std::to_string(v); }
inline std::string to_text(long long v) { return std::to_string(v); }
inline std::string to_text(unsigned v) { return std::to_string(v); }
inline std::string to_text(unsigned long v) { return std::to_string(v); }
}  // namespace detail

template <typename... Args>
std::string fmt(std::string_view tmpl, const Args&... args) {
    return fmt_list(tmpl, std::vector<std::string>{detail::to_text(args)...});
}
