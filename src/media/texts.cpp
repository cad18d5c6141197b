/*
 * Turns doubles into decimal and clock texts. num_text takes the shortest round-trip digits from
 * to_chars and places the decimal point itself, and duration_arg builds on it; seconds_to_hms
 * works separately, on whole seconds.
 */
#include "media/texts.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

std::string num_text(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    // Shortest round-trip digits and the decimal exponent.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    // The shortest form of any double fits; a failure is never read from.
    if (res.ec != std::errc()) return "nan";
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    bool neg = sci.front() == '-';
    if (neg) sci.remove_prefix(1);
    size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    // For 1234.5 the digits are "12345" and the exponent is 3; stoi accepts the sign that to_chars
    // writes.
    int exp = std::stoi(std::string(sci.substr(e + 1)));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = neg ? "-" : "";
    if (x != 0.0 && (exp < -4 || exp >= 16)) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char eb[16];
        std::snprintf(eb, sizeof eb, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        return out + eb;
    }
    // 0.05 has digit "5" and exponent -2, so one zero is put in between.
    if (exp < 0) return out + "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    size_t int_len = static_cast<size_t>(exp) + 1;
    // 1500 has digits "15" and int_len 4: two zeros fill it up to "1500.0".
    if (digits.size() <= int_len) return out + digits + std::string(int_len - digits.size(), '0') + ".0";
    return out + digits.substr(0, int_len) + "." + digits.substr(int_len);
}

std::string seconds_to_hms(std::optional<double> seconds) {
    if (!seconds || std::isnan(*seconds) || std::isinf(*seconds)) return "??:??:??";
    double total = std::trunc(std::max(0.0, *seconds));
    // Hours as a whole double: no overflow however large the value.
    double within_hour = std::fmod(total, 3600.0);  // exact
    // The difference is a multiple of 3600, and rounding removes any error of the division. 3725.9
    // becomes 3725, leaves 125 within the hour and gives "01:02:05".
    double hours = std::round((total - within_hour) / 3600);
    int rest = static_cast<int>(within_hour);
    // Large enough for the hours of the largest double, which take just over 300 digits.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%02.0f:%02d:%02d", hours, rest / 60, rest % 60);
    return buf;
}

std::string duration_arg(double start, double end) { return num_text(std::max(0.0, end - start)); }
