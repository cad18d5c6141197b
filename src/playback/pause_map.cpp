/*
 * Finds the pauses of a file from one ffmpeg run and keeps them right through edits. The filter
 * measures the sound's level and looks for silence at several thresholds at once, because the
 * fitting one depends on the mean volume, known only at the end. read_pause_line collects the
 * messages into a PauseAnalysis; the pauses are then taken from the channel that threshold_channel
 * picks, by the running level while the analysis goes on and by the mean volume when it is done.
 * The pauses_after functions move a known list along with an edit, and the jump functions search
 * such a list, which must be in time order.
 */
#include "playback/pause_map.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "media/texts.hpp"

namespace playback {

// silencedetect has one threshold for its channels, so the sound is copied into THRESHOLD_COUNT
// channels, each louder than the one before. A copy raised by x dB and tested at THRESHOLD_TOP is
// the original tested x dB lower. The level meters stand before the copies and so measure the
// sound unamplified; m=1 makes silencedetect report each channel by itself.
std::string pause_analysis_filter() {
    // Float samples, so that the louder copies never clip.
    std::string pan = "pan=" + std::to_string(THRESHOLD_COUNT) + "c";
    for (int k = 0; k < THRESHOLD_COUNT; ++k) {
        // Decibels to an amplitude factor: 0 dB gives 1, 20 dB gives 10.
        const double gain = std::pow(10.0, k * THRESHOLD_STEP / 20.0);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", gain);
        pan += "|c" + std::to_string(k) + "=" + buf + "*c0";
    }
    char top[16];
    std::snprintf(top, sizeof top, "%g", THRESHOLD_TOP);
    // The blocks are not padded: a padded end would be a silence that is not there.
    return "aformat=sample_fmts=flt:channel_layouts=mono,asetnsamples=n=" + std::to_string(LEVEL_BLOCK) +
           ":p=0,volumedetect,astats=metadata=1:reset=0:measure_perchannel=none:measure_overall=RMS_level,"
           "ametadata=mode=print:key=lavfi.astats.Overall.RMS_level," +
           pan + ",silencedetect=n=" + top + "dB:d=" + num_text(MIN_PAUSE) + ":m=1";
}

// The decoded sound goes to the null output: the result is what the filters print. The messages
// must therefore stay on, so there is no "-v error" here as there is in snippet_args.
std::vector<std::string> pause_analysis_args(const std::string& file) {
    return {"-nostdin", "-hide_banner", "-i", file, "-vn", "-sn", "-af", pause_analysis_filter(),
            "-f", "null", "-"};
}

namespace {

std::optional<double> number_after(std::string_view line, std::string_view key) {
    auto at = line.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    auto rest = line.substr(at + key.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    double value = 0.0;
    auto res = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // Digital silence is reported as -inf. It counts as no number, so the last finite level stays
    // in force and threshold_channel never rounds an infinity.
    if (res.ec != std::errc{} || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

void read_pause_line(PauseAnalysis& a, std::string_view line) {
    // Lets a caller that feeds single lines start from an empty PauseAnalysis.
    if (a.starts.size() < THRESHOLD_COUNT) {
        a.starts.resize(THRESHOLD_COUNT);
        a.ends.resize(THRESHOLD_COUNT);
    }
    if (line.find("[silencedetect") != std::string_view::npos) {
        auto channel = number_after(line, "channel:");
        if (!channel || *channel < 0 || *channel >= THRESHOLD_COUNT) return;
        const auto k = static_cast<size_t>(*channel);
        // Starts and ends are kept apart per channel in the order they arrive; pauses_of_channel
        // pairs them later, as a pause still going on has a start only.
        if (auto s = number_after(line, "silence_start:")) a.starts[k].push_back(std::max(0.0, *s));
        if (auto e = number_after(line, "silence_end:")) a.ends[k].push_back(*e);
    } else if (line.find("[Parsed_ametadata") != std::string_view::npos) {
        // A block reaching the level meter: every block before it has passed
        // silencedetect, which lies after the meter.
        if (auto level = number_after(line, "RMS_level=")) a.level_so_far = *level;
        else if (auto at = number_after(line, "pts_time:")) a.analysed = std::max(a.analysed, *at);
    } else if (line.find("[Parsed_volumedetect") != std::string_view::npos) {
        // volumedetect prints this when the run ends; until then level_so_far stands in for it.
        if (auto m = number_after(line, "mean_volume:")) a.mean_volume = *m;
    }
}

PauseAnalysis parse_pause_analysis(const std::string& output) {
    PauseAnalysis a;
    a.starts.resize(THRESHOLD_COUNT);
    a.ends.resize(THRESHOLD_COUNT);
    std::string_view rest(output);
    while (!rest.empty()) {
        // The progress line ends with CR and may run into a message line.
        auto cut = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, cut);
        // A CR LF pair yields an empty line in between, which read_pause_line ignores.
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        read_pause_line(a, line);
    }
    return a;
}

double channel_threshold(int channel) { return THRESHOLD_TOP - channel * THRESHOLD_STEP; }

int threshold_channel(std::optional<double> mean_volume) {
    // Without a mean the lowest threshold is used, so that quiet sound is least likely to be taken
    // for a pause.
    if (!mean_volume) return THRESHOLD_COUNT - 1;
    const double want = *mean_volume - THRESHOLD_BELOW_MEAN;
    // The inverse of channel_threshold, rounded to the nearest channel: a wanted level of
    // THRESHOLD_TOP - 3 * THRESHOLD_STEP gives 3. Levels outside the range take the first or last
    // channel.
    const long k = std::lround((THRESHOLD_TOP - want) / THRESHOLD_STEP);
    return static_cast<int>(std::clamp<long>(k, 0, THRESHOLD_COUNT - 1));
}

// Starts 2 and 10 with the single end 5 and a duration of 12 give (2, 5) and (10, 12). Without a
// duration the open pause at 10 is left out.
std::vector<Pause> pauses_of_channel(const PauseAnalysis& a, int channel, std::optional<double> duration) {
    std::vector<Pause> out;
    if (channel < 0 || channel >= static_cast<int>(a.starts.size())) return out;
    const auto& starts = a.starts[channel];
    const auto& ends = channel < static_cast<int>(a.ends.size()) ? a.ends[channel] : std::vector<double>{};
    size_t j = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        while (j < ends.size() && ends[j] < starts[i]) ++j;
        double end;
        if (j < ends.size()) {
            // An end is used up by its start, so that it cannot close the next one too.
            end = ends[j++];
        } else if (duration) {
            end = *duration;
        } else {
            continue;
        }
        if (duration) end = std::min(end, *duration);
        // The small tolerance keeps a pause of exactly MIN_PAUSE whose difference came out a hair
        // short.
        if (end - starts[i] >= MIN_PAUSE - 1e-6) out.emplace_back(starts[i], end);
    }
    return out;
}

std::vector<Pause> pauses_from_output(const std::string& output, std::optional<double> duration) {
    auto a = parse_pause_analysis(output);
    return pauses_of_channel(a, threshold_channel(a.mean_volume), duration);
}

// No duration is passed on purpose: a pause that is still open must not be shown as reaching the
// end of the file.
std::vector<Pause> pauses_so_far(const PauseAnalysis& a) {
    return pauses_of_channel(a, threshold_channel(a.level_so_far), std::nullopt);
}

double settled_until(const PauseAnalysis& a) {
    // silencedetect reports a start only once the silence has lasted MIN_PAUSE, so a pause may
    // already have begun within that last stretch without being known.
    double until = std::max(0.0, a.analysed - MIN_PAUSE);
    // The same choice as in pauses_so_far. Call both on the same state, with no line read between
    // them, or the limit may belong to another threshold than the pauses.
    const int k = threshold_channel(a.level_so_far);
    if (k < static_cast<int>(a.starts.size())) {
        const auto& starts = a.starts[k];
        const auto& ends = a.ends[k];
        // More starts than ends: the last pause is still going on.
        if (starts.size() > ends.size() && !starts.empty()) until = std::min(until, starts.back());
    }
    return until;
}

std::vector<Pause> tidy_pauses(std::vector<Pause> pauses) {
    std::sort(pauses.begin(), pauses.end());
    std::vector<Pause> out;
    for (auto p : pauses) {
        // Drops what an edit has shrunk to nothing, such as a pause wholly inside a deleted
        // stretch.
        if (p.second <= p.first) continue;
        if (!out.empty() && p.first <= out.back().second + 0.001) {
            out.back().second = std::max(out.back().second, p.second);
        } else {
            out.push_back(p);
        }
    }
    // Only after the joining: two remnants too short by themselves may make a full pause together.
    std::erase_if(out, [](const Pause& p) { return p.second - p.first < MIN_PAUSE - 1e-6; });
    return out;
}

std::vector<Pause> pauses_after_delete(const std::vector<Pause>& pauses, double a, double b) {
    const double gone = b - a;
    // Times inside the deleted stretch fall on the seam at `a`. Deleting 10 to 20 turns (8, 12)
    // and (18, 25) into (8, 10) and (10, 15), which tidy_pauses joins into (8, 15).
    auto map = [&](double x) { return x <= a ? x : x >= b ? x - gone : a; };
    std::vector<Pause> out;
    for (auto [s, e] : pauses) out.emplace_back(map(s), map(e));
    return tidy_pauses(std::move(out));
}

std::vector<Pause> pauses_after_trim(const std::vector<Pause>& pauses, double a, double b) {
    std::vector<Pause> out;
    // Keeping 10 to 20 turns (5, 12) into (0, 2); a pause at (1, 4) is clamped to zero length and
    // dropped by tidy_pauses.
    for (auto [s, e] : pauses) out.emplace_back(std::clamp(s, a, b) - a, std::clamp(e, a, b) - a);
    return tidy_pauses(std::move(out));
}

// `inner` holds the pauses of the inserted stretch, counted from its own start. Inserting 5 s of
// silence at 10 into the pause (8, 12) gives (8, 10), (10, 15) and (15, 17), joined into (8, 17);
// inserted sound would leave the two halves apart.
std::vector<Pause> pauses_after_insert(const std::vector<Pause>& pauses, double at, double length,
                                       const std::vector<Pause>& inner) {
    std::vector<Pause> out;
    for (auto [s, e] : pauses) {
        if (e <= at) {
            out.emplace_back(s, e);
        } else if (s >= at) {
            out.emplace_back(s + length, e + length);
        } else {
            // The insertion splits this pause; what sits beside it decides
            // whether its halves join the inserted pauses.
            out.emplace_back(s, at);
            out.emplace_back(at + length, e + length);
        }
    }
    for (auto [s, e] : inner) out.emplace_back(at + std::max(0.0, s), at + std::min(length, e));
    // Halves shorter than a pause are kept until the join has been seen.
    std::sort(out.begin(), out.end());
    std::vector<Pause> joined;
    for (auto p : out) {
        if (!joined.empty() && p.first <= joined.back().second + 0.001)
            joined.back().second = std::max(joined.back().second, p.second);
        else
            joined.push_back(p);
    }
    return tidy_pauses(std::move(joined));
}

// Unlike pauses_after_trim this keeps remnants shorter than MIN_PAUSE. The times count from `a`,
// the form pauses_after_insert takes as `inner`, where a short remnant at the edge can still join
// a neighbour.
std::vector<Pause> pauses_within(const std::vector<Pause>& pauses, double a, double b) {
    std::vector<Pause> out;
    for (auto [s, e] : pauses) {
        const double cs = std::max(s, a), ce = std::min(e, b);
        if (ce > cs) out.emplace_back(cs - a, ce - a);
    }
    return out;
}

std::optional<Jump> sound_jump(const std::vector<Pause>& pauses, double cursor, bool forward,
                               std::optional<double> duration) {
    // A pause that runs to the end of the file has no sound behind it, so its end is no target.
    auto has_sound_after = [&](const Pause& p) { return !duration || p.second < *duration - 0.001; };
    if (forward) {
        for (const auto& p : pauses)
            if (p.second > cursor + JUMP_EPSILON && has_sound_after(p)) return Jump{p.second, p};
    } else {
        // Searched from the back, so that the first match is the nearest one. JUMP_EPSILON keeps a
        // cursor already standing on a target from finding it again, which would stop repeated
        // jumps.
        for (auto it = pauses.rbegin(); it != pauses.rend(); ++it)
            if (it->second < cursor - JUMP_EPSILON && has_sound_after(*it)) return Jump{it->second, *it};
    }
    return std::nullopt;
}

std::optional<Jump> pause_jump(const std::vector<Pause>& pauses, double cursor, bool forward) {
    if (forward) {
        for (const auto& p : pauses)
            if (p.first > cursor + JUMP_EPSILON) return Jump{p.first, p};
    } else {
        for (auto it = pauses.rbegin(); it != pauses.rend(); ++it)
            if (it->first < cursor - JUMP_EPSILON) return Jump{it->first, *it};
    }
    return std::nullopt;
}

PartJump jump_in_part(const std::vector<Pause>& pauses, double settled, bool to_sound, double cursor, bool forward,
                      std::optional<double> duration) {
    PartJump out;
    if (forward) {
        // A sound jump past the settled part may still be told by a pause
        // that later turns out to reach the end: only settled ones count.
        auto jump = to_sound ? sound_jump(pauses, cursor, true, duration) : pause_jump(pauses, cursor, true);
        // With 30 settled and the cursor at 10, a pause (12, 14) answers at once, while (28, 31)
        // has to wait. Finding nothing ahead is no answer either, since the analysis may still
        // bring a pause.
        if (jump && jump->pause.second <= settled + 1e-9) out = {true, jump};
        return out;
    }
    // Backward only the part before the cursor matters. Once that is settled the answer is known
    // even when there is no jump, and the caller can say that no earlier pause exists.
    if (cursor - JUMP_EPSILON > settled) return out;
    out.known = true;
    out.jump = to_sound ? sound_jump(pauses, cursor, false, duration) : pause_jump(pauses, cursor, false);
    return out;
}

}  // namespace playback
