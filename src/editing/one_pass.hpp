#pragma once
// One ffmpeg pass whose output replaces the working copy: the shape every
// single-pass effect and the one-pass fallbacks of the cuts share.
#include <functional>
#include <optional>
#include <string>

#include "media/args.hpp"

class MainFrame;

namespace editing {

// Runs `args` (which write `result`) with the busy flag held, its progress
// shown over `length` and its lines logged. When it ends, the result is
// renamed over the working copy of document `generacija` (dropped for a
// newer one, reported with the failure dialog when the pass failed), and
// `uspeh` runs once it is in place. `na_kraju`, when given, runs first
// whatever the outcome (to delete the pass's own inputs). The caller has
// checked, backed up and sounded the start tone.
void one_pass(MainFrame& f, unsigned long generacija, media::Args args, const std::string& result,
              std::optional<double> length, std::function<void()> uspeh, std::function<void()> na_kraju = {});

}  // namespace editing
