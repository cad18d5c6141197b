#pragma once
// The pauses of the working copy: one silence analysis finds them, the jumps
// to the next sound or pause read them, and an edit that only removes or
// inserts a stretch shifts them instead of analysing again. Plain functions
// without wxWidgets.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace playback {

using Pause = std::pair<double, double>;  // (start, end) in seconds

inline constexpr double MIN_PAUSE = 0.25;

// The analysis listens at several thresholds in one pass: the mono downmix
// is measured (volumedetect) and copied into THRESHOLD_COUNT channels, each
// louder by THRESHOLD_STEP dB than the one before, and silencedetect judges
// every channel on its own against THRESHOLD_TOP dB. Channel k thus hears
// silence below THRESHOLD_TOP - k * THRESHOLD_STEP dB of the original, and
// the file's own level picks the channel afterwards.
inline constexpr int THRESHOLD_COUNT = 16;
inline constexpr double THRESHOLD_TOP = -20.0;
inline constexpr double THRESHOLD_STEP = 4.0;
// The threshold lies this far below the file's mean level.
inline constexpr double THRESHOLD_BELOW_MEAN = 20.0;

// Besides, the level so far is printed every LEVEL_BLOCK samples (astats
// over all samples until then, through ametadata): it picks the channel
// while the analysis runs, and its time tells how far the analysis has come.
inline constexpr int LEVEL_BLOCK = 16384;

// {ffmpeg}'s arguments (without the executable):
// -nostdin -hide_banner -i {file} -vn -sn -af {filter} -f null -
std::vector<std::string> pause_analysis_args(const std::string& file);
std::string pause_analysis_filter();

// What the analysis printed.
struct PauseAnalysis {
    std::optional<double> mean_volume;  // dB, at the end
    // Per channel: the pause starts and ends in output order.
    std::vector<std::vector<double>> starts, ends;
    // While it runs: the level of what was analysed so far (dB), and the
    // time up to which silencedetect has judged every sample.
    std::optional<double> level_so_far;
    double analysed = 0.0;
};
PauseAnalysis parse_pause_analysis(const std::string& output);
// One line of that output into `a` (as it arrives, without its CR/LF or with).
void read_pause_line(PauseAnalysis& a, std::string_view line);
// The channel whose threshold lies THRESHOLD_BELOW_MEAN under the mean
// level (the nearest one, within the channels there are); the last channel
// when the level is unknown or silence only.
int threshold_channel(std::optional<double> mean_volume);
double channel_threshold(int channel);
// The pauses of one channel: each start with the end that follows it; a
// start without an end lasts to `duration` (or is left out without one).
// Pauses shorter than MIN_PAUSE are left out.
std::vector<Pause> pauses_of_channel(const PauseAnalysis& a, int channel, std::optional<double> duration);
// All of it: the channel chosen by the level, its pauses.
std::vector<Pause> pauses_from_output(const std::string& output, std::optional<double> duration);

// While the analysis runs: the pauses found so far on the channel the
// level so far picks, only those whose end was seen.
std::vector<Pause> pauses_so_far(const PauseAnalysis& a);
// Up to where nothing more can change in the pauses so far: the analysed
// time less MIN_PAUSE (silencedetect tells a start only once the silence
// has lasted that long), and not past a pause that has begun but not ended.
double settled_until(const PauseAnalysis& a);

// ---- the list after an edit -------------------------------------------------
// Pauses that now touch (closer than 1 ms) become one; shorter than
// MIN_PAUSE ones go, as a fresh analysis would find them.
std::vector<Pause> tidy_pauses(std::vector<Pause> pauses);
// [a, b] deleted (also a cut).
std::vector<Pause> pauses_after_delete(const std::vector<Pause>& pauses, double a, double b);
// Only [a, b] kept (trim).
std::vector<Pause> pauses_after_trim(const std::vector<Pause>& pauses, double a, double b);
// A stretch of `length` seconds with its own pauses `inner` (relative to
// its start) inserted at `at` (paste).
std::vector<Pause> pauses_after_insert(const std::vector<Pause>& pauses, double at, double length,
                                       const std::vector<Pause>& inner);
// The pauses inside [a, b], relative to a (what a copy takes along).
std::vector<Pause> pauses_within(const std::vector<Pause>& pauses, double a, double b);

// ---- jumps ------------------------------------------------------------------
// How far past the cursor a target must lie to count as the next one, so a
// jump from where the last one landed goes on.
inline constexpr double JUMP_EPSILON = 0.005;
struct Jump {
    double target = 0.0;
    Pause pause;  // the pause before the sound, or the pause jumped to
};
// The start of the next (forward) or previous sound after a pause: the end
// of a pause that sound follows (a pause reaching `duration` has none).
std::optional<Jump> sound_jump(const std::vector<Pause>& pauses, double cursor, bool forward,
                               std::optional<double> duration);
// The start of the next or previous pause.
std::optional<Jump> pause_jump(const std::vector<Pause>& pauses, double cursor, bool forward);

// A jump asked while the analysis runs, over the pauses settled up to
// `settled`: known when its answer lies there (forward: a target found
// there; back: the cursor itself lies there, found or not). A jump not
// known has to wait for more of the analysis.
struct PartJump {
    bool known = false;
    std::optional<Jump> jump;
};
PartJump jump_in_part(const std::vector<Pause>& pauses, double settled, bool to_sound, double cursor, bool forward,
                      std::optional<double> duration);

}  // namespace playback
