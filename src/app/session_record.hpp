#pragma once
// The record of an open document kept in the run's private folder, so that
// the next start can offer unsaved changes back after a crash, a kill or a
// power cut. Plain text, one line per item, ending in a line with the check
// sum of everything before it: a record cut short or damaged is refused
// whole, never half read.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/time_span.hpp"
#include "editing/undo_entry.hpp"

namespace app {

struct SessionRecord {
    std::string opened;  // the file the user opened (absolute)
    // The working copy and every snapshot (UndoEntry::fajl, ::radna_kopija)
    // are bare file names inside the record's folder.
    std::string work;
    bool modified = false;
    double cursor = 0.0;
    std::optional<double> duration;
    std::optional<double> marker_in;
    std::optional<double> marker_out;
    std::vector<TimeSpan> greske;
    std::vector<double> oznake;
    std::vector<UndoEntry> undo;  // oldest first, as the stacks hold them
    std::vector<UndoEntry> redo;
    bool operator==(const SessionRecord&) const = default;
};

std::string write_session_record(const SessionRecord& r);

// `body` (whole lines) closed with the line of its check sum.
std::string seal_session_record(std::string body);

// nullopt for anything but a whole, well-formed record: a missing or wrong
// check sum line, an unknown line, a number that does not read back, a file
// name with a folder in it.
std::optional<SessionRecord> parse_session_record(std::string_view text);

// Whether `name` may stand for a file inside the record's folder: not empty,
// no '/', not "." or "..".
bool is_plain_file_name(std::string_view name);

}  // namespace app

// ---- the folders of ended runs and the record's writer -----------------------

namespace app {

struct EndedSession {
    std::filesystem::path dir;
    std::optional<SessionRecord> record;  // nullopt: the record is damaged
};

// The folders in `parent` of runs that have ended and left a record (this
// run's folder `own` and folders of running editors are left alone).
std::vector<EndedSession> find_ended_sessions(const std::filesystem::path& parent,
                                              const std::filesystem::path& own);

// Removes every file of `dir` the record does not name (the scratch files of
// jobs that were cut off, a half-written record).
void remove_unlisted_files(const std::filesystem::path& dir, const SessionRecord& r);

// Hands the record's text for `dir` to the writer thread; a newer text
// replaces one not yet written. Empty text: the record is removed.
void submit_session_record(const std::filesystem::path& dir, std::string text);
// Waits for a write in progress and drops what waits; later texts are taken
// again.
void finish_session_records();
// Waits until every text handed over has been written.
void wait_session_records();

}  // namespace app
