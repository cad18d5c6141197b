#pragma once
// The text of the errors file and the cue point file kept beside the media:
// one record per line, seconds with exactly three decimals and a point,
// whatever the user's locale. Pure functions, no file access.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/time_span.hpp"

// "12.500": three decimals, point as separator, independent of the locale.
std::string tri_decimale(double seconds);

// A decimal number with optional surrounding white space; nothing for any
// other text (also for "nan" and "inf", which no position can be).
std::optional<double> procitaj_broj(std::string_view text);

// "{start}\t{end}\n" per error, in list order.
std::string tekst_gresaka(const std::vector<TimeSpan>& greske);
// "{position}\n" per cue point, in list order.
std::string tekst_oznaka(const std::vector<double>& oznake);

// The errors of an errors file, in file order. Lines that do not hold exactly
// two tab-separated fields are skipped; a field that is not a number makes
// the whole file unusable (nothing is returned).
std::optional<std::vector<TimeSpan>> procitaj_greske(std::string_view text);

// The cue points of a cue point file, sorted ascending (duplicates stay).
// Blank lines are skipped; a line that is not a number makes the whole file
// unusable (nothing is returned).
std::optional<std::vector<double>> procitaj_oznake(std::string_view text);
