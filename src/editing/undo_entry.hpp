#pragma once
// One snapshot of the document on the undo or redo stack.
#include <optional>
#include <string>
#include <vector>

#include "annotations/time_span.hpp"

struct UndoEntry {
    std::string fajl;  // backup of the working file; empty for a state-only snapshot
    // The working copy's path at the snapshot: a command may move the
    // working copy to a new name (a sound file that became an MP4 video).
    std::string radna_kopija;
    std::optional<double> marker_in;
    std::optional<double> marker_out;
    std::vector<TimeSpan> greske;
    std::vector<double> oznake;
    std::optional<double> duration;
    std::string opis;  // description, already translated
    bool operator==(const UndoEntry&) const = default;
};
