// The split-and-splice chain as a list of steps.
#include "editing/job_chain.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "editing/cut_recipes.hpp"
#include "media/concat_list.hpp"

namespace editing {

namespace {
// Uses the error_code overload, so a missing or unreadable file gives nothing instead of an
// exception in the middle of a running chain.
std::optional<unsigned long long> size_of(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return n;
}
}  // namespace

// The pieces' jobs are fixed here, while the join is built only at its turn, because which pieces
// can be joined is known only after their jobs ran. Its lambda runs long after this call returned,
// so it holds copies of all it needs.
Chain splice_chain(const std::vector<SplicePiece>& pieces, const std::string& list, const Args& concat_codec,
                   const std::string& result) {
    Chain c;
    for (const auto& p : pieces) {
        if (!p.args.empty()) c.steps.push_back({p.args, {}, p.length});
        // A piece without a job is listed too, so a file that was already there is deleted with
        // the chain as well.
        c.temp_files.push_back(p.path);
    }
    c.temp_files.push_back(list);
    c.result = result;
    c.steps.push_back({{},
                       [pieces, list, concat_codec, result](const std::string&, Args& args, std::string& why) {
                           std::vector<std::filesystem::path> kept;
                           for (const auto& p : pieces) {
                               // A missing file arrives as an empty size. An unusable optional
                               // piece is dropped and the others keep their order; an unusable
                               // required one stops the chain before the list is written.
                               if (piece_usable(size_of(p.path))) {
                                   kept.emplace_back(p.path);
                               } else if (!p.optional) {
                                   why = "missing piece: " + p.path;
                                   return false;
                               }
                           }
                           // Reached when every piece was optional and unusable, or there were
                           // none.
                           if (kept.empty()) {
                               why = "no pieces to join";
                               return false;
                           }
                           if (!write_concat_list(list, kept, &why)) return false;
                           args = concat_args(list, concat_codec, result);
                           return true;
                       },
                       std::nullopt});
    return c;
}

// The list is written inside the step, so a failed write ends the chain with its reason through
// the usual failure path.
Chain entries_chain(const std::vector<ConcatEntry>& entries, const std::string& list, const Args& codec,
                    const std::string& result, std::optional<double> length) {
    Chain c;
    c.temp_files.push_back(list);
    c.result = result;
    c.steps.push_back({{},
                       [entries, list, codec, result](const std::string&, Args& args, std::string& why) {
                           if (!write_concat_entries(list, entries, &why)) return false;
                           args = concat_args(list, codec, result);
                           return true;
                       },
                       length});
    return c;
}

std::vector<SoundStretch> source_stretches(const std::string& src, const std::vector<std::pair<double, double>>& ranges,
                                           double duration, int rate) {
    std::vector<SoundStretch> out;
    for (const auto& [a, b] : ranges) {
        SoundStretch s{src, a, std::nullopt, rate};
        // With a duration of 10, the range 5 to 10 stays open and 2 to 5 ends at 5. An unknown
        // duration of 0 keeps every end as given.
        if (duration <= 0.0 || b < duration) s.end = b;
        out.push_back(s);
    }
    return out;
}

Chain sound_stretches_chain(const std::vector<SoundStretch>& stretches, const std::string& tags_src,
                            const Args& encoder, const PacketCut& packets, const std::string& list,
                            const std::string& result, std::optional<double> length) {
    Chain c;
    c.result = result;
    if (stretches.empty()) return c;
    if (!encoder.empty()) {
        // Input 0 gives the tags and the cover.
        std::vector<std::string> inputs{tags_src};
        std::vector<SampleStretch> samples;
        for (const auto& s : stretches) {
            auto it = std::find(inputs.begin(), inputs.end(), s.source);
            // The position is taken before push_back, which may invalidate the iterator; for a new
            // source it equals the old size, its index once added. With tags from a, stretches of
            // a, b, a use inputs 0, 1, 0.
            const int input = static_cast<int>(it - inputs.begin());
            if (it == inputs.end()) inputs.push_back(s.source);
            SampleStretch x{input, sample_at(s.start, s.rate), std::nullopt};
            if (s.end) x.to = sample_at(*s.end, s.rate);
            samples.push_back(x);
        }
        // The inputs are named directly, so this way writes no list and leaves the chain without
        // temporary files.
        c.steps.push_back({sample_stretches_args(inputs, samples, encoder, result), {}, length});
        return c;
    }
    std::vector<ConcatEntry> entries;
    for (const auto& s : stretches) {
        ConcatEntry e{s.source, std::nullopt, std::nullopt, std::nullopt};
        // Start and end pass opposite flags to frame_edge. A start of 0 sets no inpoint, so the
        // entry begins with the file's first packet; to skip priming it becomes half a sample,
        // about 0.00001 s at 48000 Hz.
        double start = frame_edge(s.start, packets.frame_samples, s.rate, false);
        // Half a sample in: the packet that holds the start, not the priming.
        if (start <= 0.0 && packets.skip_priming && s.rate > 0) start = 0.5 / s.rate;
        if (start > 0.0) e.inpoint = start;
        if (s.end) e.outpoint = frame_edge(*s.end, packets.frame_samples, s.rate, true);
        entries.push_back(e);
    }
    c.temp_files.push_back(list);
    const std::string tags = tags_src;
    c.steps.push_back({{},
                       [entries, list, tags, result](const std::string&, Args& args, std::string& why) {
                           if (!write_concat_entries(list, entries, &why)) return false;
                           args = sound_copy_join_args(list, tags, result);
                           return true;
                       },
                       length});
    return c;
}

}  // namespace editing
