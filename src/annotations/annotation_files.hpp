#pragma once
// The text of the errors file and the cue point file kept beside the media:
// one record per line, seconds with exactly three decimals and a point,
// whatever the user's locale. Pure functions, no file access.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/time_span.hpp"

// No media file is this long: a time beyond it in a file beside the media is
// damage, not a position.
inline constexpr double NAJVECE_VREME = 100.0 * 3600.0;
// The most entries one list file gives; the rest of a bigger file is left unread.
inline constexpr std::size_t NAJVISE_UNOSA = 50000;

// A time a file beside the media may hold: finite, not negative, at most
// NAJVECE_VREME.
bool ispravno_vreme(double seconds);

// "12.500": three decimals, point as separator, independent of the locale.
// Empty for a time that is not ispravno_vreme.
std::string tri_decimale(double seconds);

// A decimal number with optional surrounding white space; nothing for any
// other text (also for "nan" and "inf", which no position can be).
std::optional<double> procitaj_broj(std::string_view text);

// "{start}\t{end}\n" per error, in list order; an entry that no reader would
// take back (a time out of bounds, start after end) is left out.
std::string tekst_gresaka(const std::vector<TimeSpan>& greske);
// "{position}\n" per cue point, in list order (out-of-bounds ones left out).
std::string tekst_oznaka(const std::vector<double>& oznake);

// What a list file gave: its entries, and whether it held more than that.
template <class T>
struct Procitano {
    std::vector<T> lista;
    std::size_t preskoceno = 0;  // lines with content that gave no entry
    bool skraceno = false;       // NAJVISE_UNOSA reached: the rest was not read
    bool potpuno() const { return preskoceno == 0 && !skraceno; }
    bool operator==(const Procitano&) const = default;
};

// The errors of an errors file, in file order. A line gives an error when it
// holds exactly two tab-separated times (ispravno_vreme) with start not after
// end; any other line that is not blank is skipped and counted.
Procitano<TimeSpan> procitaj_greske(std::string_view text);

// The cue points of a cue point file, sorted ascending (duplicates stay).
// A line gives a cue point when it holds one time (ispravno_vreme); any other
// line that is not blank is skipped and counted.
Procitano<double> procitaj_oznake(std::string_view text);
