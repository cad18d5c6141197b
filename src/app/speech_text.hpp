#pragma once
// What the listener hears may be shorter than what the screen shows: a
// synthesizer reads "00:01:05" digit by digit with "colon" between, so the
// spoken copy of a status says its times in words. Plain code without
// wxWidgets; the unit words come from the catalogue.
#include <optional>
#include <string>

namespace speech {

// Templates for the units of a spoken time, e.g. "{0} h", "{0} min", "{0} s".
struct TimeUnits {
    std::string hours = "{0} h";
    std::string minutes = "{0} min";
    std::string seconds = "{0} s";
};

// Whole seconds in words, leaving out the units that are zero:
// 65 → "1 min 5 s", 7380 → "2 h 3 min", 0 → "0 s".
std::string time_in_words(long long seconds, const TimeUnits& units);

// `text` with every clock time "HH:MM:SS" (hours of two or more digits) said
// in words; everything else stays as it is.
std::string times_in_words(const std::string& text, const TimeUnits& units);

// The spoken copy of a move's status, shown as `shown` ("{message}. Position:
// {time}"): the message alone, with its full stop, when it already names the
// time the position line would repeat; else `shown`.
std::string spoken_move(const std::string& message, const std::string& time, const std::string& shown);

// Whether a progress report is worth saying: only after the job has run for
// `min_run` seconds and at most once every `gap` seconds, so that a short job
// is heard only by its result and a long one never buries its result.
bool progress_worth_saying(double since_start, std::optional<double> since_last_said, double min_run = 3.0,
                           double gap = 10.0);

}  // namespace speech
