#pragma once
// Decision rules and FFmpeg argument lists of the error marks and the cue
// points: which pieces survive the removal of all errors, where a split cuts,
// the list items, and the jobs. No wxWidgets here.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "annotations/time_span.hpp"

// After an error end is marked the cursor moves this far past it, so that
// playback resumes clear of the cut.
inline constexpr double KEYFRAME_OFFSET = 0.3;
// Gaps between errors (and a tail) this short are removed with the errors.
inline constexpr double KRATAK_KOMAD = 0.05;
// A delete in a list removes every entry this close to the selected one.
inline constexpr double LISTA_TOLERANCIJA = 0.001;
// A split section this short or shorter is not written as a part.
inline constexpr double NAJKRACI_DEO = 0.01;

using Komad = std::pair<double, double>;  // (start, end) in seconds


// The errors sorted by start (stable: equal starts keep their marking order).
std::vector<TimeSpan> sortirane_greske(std::vector<TimeSpan> greske);

// The pieces kept when every error is cut out: overlapping and nested errors
// merge, and gaps or a tail of KRATAK_KOMAD or less go with them; an error
// whose start lies after its end (or is not a number) is passed over. Without
// a duration nothing after the last error is kept. The pieces always satisfy
// komadi_u_redu.
std::vector<Komad> sacuvani_komadi(const std::vector<TimeSpan>& greske, std::optional<double> duration);

// Whether pieces may be joined as kept sound: each one not empty, none before
// 0, in order and not overlapping (a piece may start where the last ended).
bool komadi_u_redu(const std::vector<Komad>& komadi);

// Where the cursor goes after an error end: KEYFRAME_OFFSET past it, not past
// the duration (nor past the end itself without one), to one decimal.
double cilj_posle_greske(double kraj, std::optional<double> duration);

// Removes every error whose start and end both lie within LISTA_TOLERANCIJA
// of `izabrana`; returns how many went.
size_t ukloni_greske_kao(std::vector<TimeSpan>& greske, const TimeSpan& izabrana);
// Removes every cue point within LISTA_TOLERANCIJA of `izabrana`.
size_t ukloni_oznake_kao(std::vector<double>& oznake, double izabrana);

// List items, translated: "Greška : 00:01:02 – 00:01:05  (00:00:03)" and
// "Oznaka 3: 00:02:15" (numbers count from 1).
std::string stavka_greske(const TimeSpan& g);
std::string stavka_oznake(int broj, double pozicija);

// The sections of a split: the neighbouring pairs of {0, cue points,
// duration} longer than NAJKRACI_DEO, in order. A duration of 0 (unknown)
// ends the split at the last cue point; cue points at or past a known
// duration (left there by an edit that shortened the file) cut nothing, nor
// do cue points at or before 0.
std::vector<Komad> delovi_podele(const std::vector<double>& oznake, double duration);

// "01.mp3", "02.mp3", …, "100.mp3": at least two digits.
std::string ime_dela(int broj, const std::string& ext_lower);

// The names of the n parts of a split: "01", "02", … when none of them
// `postoji`, else the same run numbered on from the first number at which
// no name of the run is taken, so that no file is ever replaced (nothing
// when no such run is found).
std::vector<std::string> imena_delova(size_t n, const std::string& ext_lower,
                                      const std::function<bool(const std::string&)>& postoji);

// One part of a split ("-n": a file that appeared meanwhile is never
// replaced, the job fails instead): audio stream-copied.
std::vector<std::string> args_deo_zvuka(const std::string& src, const Komad& k, const std::string& out);
// One part of a split: video re-encoded with `kodek` (the encoder arguments).
std::vector<std::string> args_deo_videa(const std::string& src, const Komad& k,
                                        const std::vector<std::string>& kodek, const std::string& out);
