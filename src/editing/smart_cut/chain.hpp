#pragma once
// A smart cut from its probes to the chain of jobs that writes the result:
// keeping stretches of H.264, HEVC, VP8 or VP9 video without encoding the
// picture the user did not touch. The probes and the check run elsewhere
// (editing/keep_ranges.cpp); what is decided between them is here: the plan
// of pieces, which way the sound takes, which jobs run side by side, which
// files are temporary and what a failure leads to. Plain functions.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editing/job_chain.hpp"
#include "editing/smart_cut/check.hpp"
#include "editing/smart_cut/plan.hpp"
#include "editing/smart_cut/sound.hpp"

namespace editing {

// A stretch of one of the files a video result is joined from (`end`:
// +inf for everything after `start`).
struct VideoStretch {
    std::string source;
    double start = 0;
    double end = 0;
};

// What the probes of one source found.
struct SourceProbe {
    std::optional<VideoSource> source;
    std::vector<VideoPacket> packets;
    std::string why;  // when it failed
    // The sound track alone and its packets, where it can be copied.
    std::optional<std::string> audio_file;
    std::vector<AudioPacket> audio_packets;
};

// The sources in order of first use, and each stretch's index among them.
std::vector<std::string> sources_of(const std::vector<VideoStretch>& stretches, std::vector<int>& index);

// Whether the probes take the sound track out to copy it: the sound is
// copied only up to a first cut that follows kept sound from the start, and
// a paste joins sounds of several files, which are encoded again. Elsewhere
// taking the track out would be read for nothing.
bool sound_copy_wanted(const std::vector<VideoStretch>& stretches, size_t sources);

// The plan for every stretch (`index`: from sources_of), or why there is
// none (a failed probe, a stream smart cut cannot take, sources that do not
// match).
SmartPlan plan_stretches(const std::vector<VideoStretch>& stretches, const std::vector<int>& index,
                         const std::vector<SourceProbe>& probes, const std::string& ext);

// The way the sound takes into the result.
enum class SoundWay {
    none,     // no sound, or none kept
    bridged,  // copied whole, short bridges encoded at the cuts
    spliced,  // copied up to the first cut, encoded from there
    encoded,  // encoded whole
};

// What follows a failed chain or check.
enum class SmartRetry {
    separate_pieces,  // the same cut again with the copied stretches in pieces of their own
    whole_picture,    // the one-pass recipe
};
// A source that stores its sound far ahead of its picture ends a stretch
// read straight from it early; copied pieces of their own do not depend on
// that. Only after those fails too is the whole picture encoded.
SmartRetry smart_retry(bool direct);

// Names a fresh temporary file with the suffix given.
using TempNamer = std::function<std::string(const std::string& suffix)>;

struct SmartChain {
    // Steps, temporary files and the result (empty unless it replaces the
    // working copy); the check, the completion and the fallback are the
    // caller's.
    Chain chain;
    SmartPlan plan;  // with the holds a bridged sound adds
    SoundWay sound = SoundWay::none;
    bool direct = false;  // the join reads the copied stretches from their sources
    SmartRetry retry = SmartRetry::whole_picture;
    SmartCheck check;
};

// The chain that joins `plan` (from plan_stretches, without a refusal) of
// `sources` (from sources_of, `probes` in the same order) into `result`
// (extension `ext`, lower case): the encodes at the cuts first (the longest
// jobs), then the sound's job, then the copies, all side by side, and the
// join after them all. `audio_codec` is the encoding table's "-c:a" part
// for `ext`; `direct` allows the join to read the copied stretches straight
// from their sources; `fresh` names every temporary file. The probes' sound
// tracks are temporary files of the chain.
SmartChain smart_cut_chain(const std::vector<std::string>& sources, const std::vector<SourceProbe>& probes,
                           SmartPlan plan, const std::string& ext, const Args& audio_codec,
                           const std::string& result, bool replaces, bool direct, const TempNamer& fresh);

}  // namespace editing
