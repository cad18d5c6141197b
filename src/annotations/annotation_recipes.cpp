/*
 * Turns error spans and cue points into (start, end) pieces in seconds: the stretches to keep
 * between errors, or the parts to split at cue points. The argument builders then take one such
 * piece each and describe the ffmpeg run that writes it. Nothing is stored between calls; list
 * removal edits the caller's vector in place.
 */
#include "annotations/annotation_recipes.hpp"
#include "playback/playback_recipes.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

#include "i18n/catalogue.hpp"
#include "media/texts.hpp"

std::vector<TimeSpan> sortirane_greske(std::vector<TimeSpan> greske) {
    std::stable_sort(greske.begin(), greske.end(),
                     [](const TimeSpan& a, const TimeSpan& b) { return a.start < b.start; });
    return greske;
}

// Walks the sorted errors with c at the end of what is covered so far. Errors 5–10 and 8–12 in a
// 20 s file move c to 10, then 12, and leave 0–5 and 12–20, if both are longer than KRATAK_KOMAD.
std::vector<Komad> sacuvani_komadi(const std::vector<TimeSpan>& greske, std::optional<double> duration) {
    std::vector<Komad> out;
    double c = 0.0;
    for (const auto& g : sortirane_greske(greske)) {
        // A reversed or broken span marks nothing: taken as it stands it
        // would keep the sound between its ends twice.
        if (!std::isfinite(g.start) || !std::isfinite(g.end) || g.start > g.end) continue;
        if (g.start > c + KRATAK_KOMAD) out.emplace_back(c, g.start);
        // max keeps c from moving back when a span lies inside an earlier one.
        c = std::max(c, g.end);
    }
    // Without a duration the stretch after the last error gives no piece.
    if (duration && c < *duration - KRATAK_KOMAD) out.emplace_back(c, *duration);
    return out;
}

// Pieces may touch but not overlap, and none may be empty or start before 0; an empty list passes.
bool komadi_u_redu(const std::vector<Komad>& komadi) {
    double kraj = 0.0;
    for (const auto& [od, do_] : komadi) {
        if (!std::isfinite(od) || !std::isfinite(do_) || od < kraj || do_ <= od) return false;
        kraj = do_;
    }
    return true;
}

double cilj_posle_greske(double kraj, std::optional<double> duration) {
    double cilj = kraj + KEYFRAME_OFFSET;
    // The offset is capped at the file's end; with no known duration it is not added at all.
    cilj = duration ? std::min(cilj, *duration) : kraj;
    return playback::round_half_even(cilj, 1);
}

// Both ends must lie within the tolerance, and every match goes, duplicates included; the result
// is how many were removed.
size_t ukloni_greske_kao(std::vector<TimeSpan>& greske, const TimeSpan& izabrana) {
    auto pre = greske.size();
    std::erase_if(greske, [&](const TimeSpan& g) {
        return std::abs(g.start - izabrana.start) < LISTA_TOLERANCIJA &&
               std::abs(g.end - izabrana.end) < LISTA_TOLERANCIJA;
    });
    return pre - greske.size();
}

size_t ukloni_oznake_kao(std::vector<double>& oznake, double izabrana) {
    auto pre = oznake.size();
    std::erase_if(oznake, [&](double o) { return std::abs(o - izabrana) < LISTA_TOLERANCIJA; });
    return pre - oznake.size();
}

std::string stavka_greske(const TimeSpan& g) {
    return t("Greška") + " : " + seconds_to_hms(g.start) + " – " + seconds_to_hms(g.end) + "  (" +
           seconds_to_hms(g.end - g.start) + ")";
}

std::string stavka_oznake(int broj, double pozicija) {
    return t("Oznaka") + " " + std::to_string(broj) + ": " + seconds_to_hms(pozicija);
}

std::vector<Komad> delovi_podele(const std::vector<double>& oznake, double duration) {
    // The set sorts the points and drops duplicates: cues 30, 10, 10 in a 60 s file give 0–10,
    // 10–30 and 30–60.
    std::set<double> tacke{0.0, duration};
    for (double o : oznake)
        // A cue point before the start (or not a number) would make an empty first part.
        if (std::isfinite(o) && o > 0.0 && (duration <= 0.0 || o < duration)) tacke.insert(o);
    std::vector<Komad> out;
    // A gap of NAJKRACI_DEO or less gives no part and is not joined to its neighbour.
    for (auto it = tacke.begin(), next = std::next(it); next != tacke.end(); it = next++)
        if (*next - *it > NAJKRACI_DEO) out.emplace_back(*it, *next);
    return out;
}

std::string ime_dela(int broj, const std::string& ext_lower) {
    char buf[32];
    // Two digits at least: 7 gives "07", 100 stays "100".
    std::snprintf(buf, sizeof buf, "%02d", broj);
    return buf + ext_lower;
}

// Finds the first run of n consecutive numbers whose names are all free. With n = 3 and only 02
// taken, offsets 0 and 1 fail and offset 2 gives 03, 04, 05. An empty result for n above 0 means
// no run was found.
std::vector<std::string> imena_delova(size_t n, const std::string& ext_lower,
                                      const std::function<bool(const std::string&)>& postoji) {
    // A folder never holds this many parts; a test that always says "taken"
    // must not loop for ever.
    for (int pomak = 0; pomak < 1000000; ++pomak) {
        std::vector<std::string> imena;
        bool slobodno = true;
        for (size_t i = 1; i <= n && slobodno; ++i) {
            imena.push_back(ime_dela(pomak + static_cast<int>(i), ext_lower));
            slobodno = !postoji(imena.back());
        }
        if (slobodno) return imena;
    }
    return {};
}

std::vector<std::string> args_deo_zvuka(const std::string& src, const Komad& k, const std::string& out) {
    // -n makes ffmpeg refuse to overwrite an existing file, and -t takes a length, not an end
    // position.
    return {"-n", "-accurate_seek", "-i", src, "-ss", num_text(k.first), "-t", duration_arg(k.first, k.second),
            "-c", "copy", out};
}

std::vector<std::string> args_deo_videa(const std::string& src, const Komad& k,
                                        const std::vector<std::string>& kodek, const std::string& out) {
    std::vector<std::string> a{"-n", "-i", src, "-ss", num_text(k.first), "-t", duration_arg(k.first, k.second),
                               "-avoid_negative_ts", "make_zero"};
    // The codec options must come before the output path, because ffmpeg applies options to the
    // file that follows them.
    a.insert(a.end(), kodek.begin(), kodek.end());
    a.push_back(out);
    return a;
}
