/*
 * Prepares what is spoken in place of the text on the screen, and keeps no state of its own.
 * times_in_words walks through a string, turns each full clock time into seconds and lets
 * time_in_words build the phrase from the unit templates. The other two functions only choose:
 * whether a progress report is due, and which of two texts is spoken.
 */
#include "app/speech_text.hpp"

#include <cctype>

#include "i18n/text_format.hpp"

namespace speech {

std::string time_in_words(long long seconds, const TimeUnits& units) {
    if (seconds < 0) seconds = 0;
    const long long h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
    std::string out;
    auto add = [&out](const std::string& tmpl, long long v) {
        if (!out.empty()) out += ' ';
        out += fmt(tmpl, v);
    };
    if (h) add(units.hours, h);
    if (m) add(units.minutes, m);
    if (s || out.empty()) add(units.seconds, s);
    return out;
}

namespace {
bool digit(const std::string& t, size_t i) { return i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); }
}  // namespace

std::string times_in_words(const std::string& text, const TimeUnits& units) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // A clock time starts where a digit run does not continue an earlier one.
        if (digit(text, i) && (i == 0 || !digit(text, i - 1))) {
            size_t j = i;
            while (digit(text, j)) ++j;
            const size_t hour_digits = j - i;
            // The tests on the character after the seconds reject longer runs: neither "00:01:055"
            // nor "00:01:05:10" counts as a clock time.
            if (hour_digits >= 2 && j + 5 < text.size() && text[j] == ':' && digit(text, j + 1) &&
                digit(text, j + 2) && text[j + 3] == ':' && digit(text, j + 4) && digit(text, j + 5) &&
                !digit(text, j + 6) && !(j + 6 < text.size() && text[j + 6] == ':' && digit(text, j + 7))) {
                const long long h = std::stoll(text.substr(i, hour_digits));
                const long long m = std::stoll(text.substr(j + 1, 2));
                const long long s = std::stoll(text.substr(j + 4, 2));
                const std::string words = time_in_words(h * 3600 + m * 60 + s, units);
                out += words;
                i = j + 6;
                // A unit written with a period ("Sek.") ends the sentence too.
                if (!words.empty() && words.back() == '.' && i < text.size() && text[i] == '.') ++i;
                continue;
            }
            // Not a clock time: the whole run of digits and colons stays as it is.
            while (j < text.size() && (digit(text, j) || text[j] == ':')) ++j;
            // Colons are swallowed with the digits so that the scan can't start again inside the
            // run: in "1:00:01:05" the tail would otherwise pass for a clock time.
            out.append(text, i, j - i);
            i = j;
            continue;
        }
        out += text[i++];
    }
    return out;
}

bool progress_worth_saying(double since_start, std::optional<double> since_last_said, double min_run, double gap) {
    // With the defaults, the first report comes at 3 s and the next when 10 s have passed since
    // it.
    if (since_start < min_run) return false;
    return !since_last_said || *since_last_said >= gap;
}

std::string spoken_move(const std::string& message, const std::string& time, const std::string& shown) {
    // An empty time is found in any string, so it has to be tested first.
    if (time.empty() || message.find(time) == std::string::npos) return shown;
    return message.ends_with('.') ? message : message + ".";
}

}  // namespace speech
