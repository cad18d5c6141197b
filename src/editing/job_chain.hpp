#pragma once
// A chain of FFmpeg jobs run one after another, whose temporary files are
// deleted when the chain ends, whatever the outcome. The split-and-splice
// commands (paste, speed, silence insertion and removal, zoom, join at a
// position) describe their pieces here and let MainFrame::_pokreni_lanac run
// them. Plain code without wxWidgets.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/concat_list.hpp"

namespace editing {

using Args = std::vector<std::string>;

// Builds a step's argument list when its turn comes, so a step can use what
// an earlier one wrote or printed (`prev_err`: the error output of the step
// before, "" for the first). Return false with `why` set to stop the chain
// with that message; leave `args` empty to skip the step.
using StepMaker = std::function<bool(const std::string& prev_err, Args& args, std::string& why)>;

struct ChainStep {
    Args args;                      // a fixed argument list, or
    StepMaker make;                 // one built when the step's turn comes
    std::optional<double> length;   // expected media seconds, for progress
    // Runs beside the steps that follow it (no progress of its own), so two
    // cores share the work; a step marked `after_side_jobs` waits for it.
    // At most MAX_SIDE_JOBS run at once; the next one waits for a place.
    bool side_job = false;
    bool after_side_jobs = false;
};

// Two cores: an encode on each and a copy that mostly waits for the disk.
constexpr int MAX_SIDE_JOBS = 3;

struct Chain {
    std::vector<ChainStep> steps;
    // Deleted when the chain ends, after success and after failure alike.
    std::vector<std::string> temp_files;
    // Renamed over the working copy after the last step succeeded; empty for
    // a chain that replaces nothing (an export, an analysis).
    std::string result;
    // Runs on success, after the result was installed (on the GUI thread);
    // gets the error output of the last step.
    std::function<void(const std::string& last_err)> done;
    // Runs after a failure was reported (optional), before nothing else.
    std::function<void()> failed;
    // Runs on a worker thread after the last step and before the result is
    // installed; a problem it names fails the chain.
    std::function<std::optional<std::string>()> check;
    // When set, a failed step or check is not reported: the chain's files
    // are gone and the busy flag is free, and this runs instead (on the GUI
    // thread) with the reason, to take another way to the same result.
    std::function<void(const std::string& why)> fallback;
};

// One piece of a splice: the job that writes `path` (no job when `args` is
// empty: the file is already there, for example a guest copy).
struct SplicePiece {
    std::string path;
    Args args;
    std::optional<double> length;
    // Left out of the join when the job wrote nothing worth keeping
    // (piece_usable); a required piece that is missing fails the chain.
    bool optional = false;
};

// The split-and-splice chain: every piece's job in order, then the concat
// list (`list`) of the pieces that are there, then the join with
// `concat_codec` into `result`. The pieces and the list are temporary files
// of the chain; `result` is what replaces the working copy.
Chain splice_chain(const std::vector<SplicePiece>& pieces, const std::string& list, const Args& concat_codec,
                   const std::string& result);

// One run that joins stretches of files listed as concat entries (written to
// `list` when the step's turn comes) with `codec` into `result`: the keep-ranges
// edits of sound files read the working copy once and write the result once.
Chain entries_chain(const std::vector<ConcatEntry>& entries, const std::string& list, const Args& codec,
                    const std::string& result, std::optional<double> length);

// A stretch of a sound file in an edit's result: `source` from `start` to
// `end` (its end without one) in seconds; `rate` is its sample rate, for the
// exact cut.
struct SoundStretch {
    std::string source;
    double start = 0.0;
    std::optional<double> end;
    int rate = 0;
};

// How stream-copied sound is cut: on the edges of packets of
// `frame_samples`; with `skip_priming` the first packet (AAC's encoder
// priming, hidden only by the source's edit list, which the join does not
// carry) is left out.
struct PacketCut {
    int frame_samples = 0;
    bool skip_priming = false;
};

// The sound edits' one run over their stretches: with an `encoder` (the
// working copy's own, see exact_cut_encoder) the stretches are cut to the
// sample and written again; without one they are stream-copied through the
// concat list `list`, cut on the packet edges nearest to the stretches'
// times. Either way `tags_src` gives the tags and a cover
// picture (the working copy; the concat list carries none).
Chain sound_stretches_chain(const std::vector<SoundStretch>& stretches, const std::string& tags_src,
                            const Args& encoder, const PacketCut& packets, const std::string& list,
                            const std::string& result, std::optional<double> length);

// The stretches of `src` that `ranges` (seconds) keep; the one reaching the
// end of a file of `duration` (0 = unknown) runs to the file's end.
std::vector<SoundStretch> source_stretches(const std::string& src, const std::vector<std::pair<double, double>>& ranges,
                                           double duration, int rate);

}  // namespace editing
