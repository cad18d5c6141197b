#pragma once
// Number and time texts used in FFmpeg arguments, kelvora.ini and the labels.
#include <optional>
#include <string>

// The shortest decimal that reads back as the same double, with ".0" for whole
// numbers and exponent form outside 1e-4 <= |x| < 1e16 ("1e-05", "1e+16").
std::string num_text(double x);

// "HH:MM:SS" of whole seconds (truncated); hours are not bounded; negative
// values count as 0; no value gives "??:??:??".
std::string seconds_to_hms(std::optional<double> seconds);

// num_text of end - start, at least 0.0: the value of "-t".
std::string duration_arg(double start, double end);
