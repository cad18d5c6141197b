/*
 * Turns a session record into text and back, finds the folders that ended runs left behind, and
 * puts the running document's record on disk. Field helpers leave no raw space or newline inside a
 * field, so the reader can split on newlines, then on spaces, and only then decode. The text is
 * sealed with a hash, which the parser checks before it looks at a single item. Writing to disk
 * goes through one shared slot guarded by a mutex: a background thread takes the newest text from
 * it, and the finish and wait calls block until that thread is idle.
 */
#include "app/session_record.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <set>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "platform/files.hpp"
#include "platform/gui_post.hpp"
#include "platform/temp_files.hpp"

namespace fs = std::filesystem;

namespace app {

namespace {

// Compared whole with the first line, so a record whose header differs in any way, the number
// included, is refused.
constexpr std::string_view kHeader = "kelvora-session 1";

// Each byte is xored in, then the product wraps modulo 2^64. Both constants belong to the format:
// with either one changed, records already on disk fail their check and count as damaged.
std::uint64_t fnv1a(std::string_view s) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

// Padded with zeros to a fixed 16 digits (255 gives 00000000000000ff); the 17th byte of the buffer
// holds the terminator.
std::string hex16(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// A text field: ':' then the bytes, with space, control bytes and '%' as %XX.
std::string text_field(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    // The leading ':' keeps an empty text from becoming an empty field.
    std::string out = ":";
    // The bytes must be unsigned: as negative chars, UTF-8 bytes would pass the <= 0x20 test and
    // index `hex` below zero. Example: "a b%" becomes ":a%20b%25", while bytes from 0x80 up stay
    // as they are.
    for (unsigned char c : s) {
        if (c <= 0x20 || c == 0x7f || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// to_chars gives the shortest text that reads back as the same double, whatever the locale. It
// writes no terminator, hence the string built from two pointers. Values must be finite, since
// read_number refuses inf and nan and the whole record falls with them.
std::string number(double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

std::string opt_number(const std::optional<double>& v) { return v ? number(*v) : "-"; }

// Two spans come out as "1.5/3,10/12.25"; an empty list is "-", so the field is never blank.
std::string spans_field(const std::vector<TimeSpan>& v) {
    if (v.empty()) return "-";
    std::string out;
    for (const auto& s : v) {
        if (!out.empty()) out += ',';
        out += number(s.start) + "/" + number(s.end);
    }
    return out;
}

std::string numbers_field(const std::vector<double>& v) {
    if (v.empty()) return "-";
    std::string out;
    for (double d : v) {
        if (!out.empty()) out += ',';
        out += number(d);
    }
    return out;
}

// Nine fields counting the tag, in the order read_step takes them by index; a change here needs
// the same change there.
std::string step_line(const char* tag, const UndoEntry& e) {
    return std::string(tag) + " " + text_field(e.opis) + " " + text_field(e.fajl) + " " + text_field(e.radna_kopija) +
           " " + opt_number(e.marker_in) + " " + opt_number(e.marker_out) + " " + opt_number(e.duration) + " " +
           spans_field(e.greske) + " " + numbers_field(e.oznake) + "\n";
}

// ---- reading ---------------------------------------------------------------

std::vector<std::string_view> split(std::string_view s, char sep) {
    // Empty pieces are kept: "a,,b" gives three, and an empty input gives one empty piece, so
    // callers may use the first element unchecked. The views point into the caller's text and must
    // not outlive it.
    std::vector<std::string_view> out;
    size_t from = 0;
    for (;;) {
        size_t at = s.find(sep, from);
        out.push_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return out;
        from = at + 1;
    }
}

std::optional<double> read_number(std::string_view s) {
    double v = 0;
    if (s.empty()) return std::nullopt;
    // The number must fill the field, so "1.5x" fails although its start reads well. from_chars
    // also accepts "inf" and "nan", which the last test turns away.
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// An absent value and a bad one both leave `out` empty; only the return value tells them apart.
bool read_opt_number(std::string_view s, std::optional<double>& out) {
    if (s == "-") {
        out.reset();
        return true;
    }
    out = read_number(s);
    return out.has_value();
}

// Upper case only, as text_field writes it; "%2f" is refused.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool read_text(std::string_view s, std::string& out) {
    if (s.empty() || s[0] != ':') return false;
    out.clear();
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must lie inside the field: in ":a%2" the '%' is at 2 and the size is 4, so
        // it fails.
        if (i + 2 >= s.size()) return false;
        int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

bool read_numbers(std::string_view s, std::vector<double>& out) {
    out.clear();
    if (s == "-") return true;
    for (auto part : split(s, ',')) {
        auto v = read_number(part);
        if (!v) return false;
        out.push_back(*v);
    }
    return true;
}

bool read_spans(std::string_view s, std::vector<TimeSpan>& out) {
    out.clear();
    if (s == "-") return true;
    for (auto part : split(s, ',')) {
        auto ends = split(part, '/');
        // A part with no '/' or with more than one is malformed.
        if (ends.size() != 2) return false;
        auto a = read_number(ends[0]), b = read_number(ends[1]);
        if (!a || !b) return false;
        out.push_back({*a, *b});
    }
    return true;
}

bool read_step(const std::vector<std::string_view>& f, UndoEntry& e) {
    if (f.size() != 9) return false;
    if (!read_text(f[1], e.opis) || !read_text(f[2], e.fajl) || !read_text(f[3], e.radna_kopija)) return false;
    // Empty means the step has no such file. Other names must be plain, because the restore joins
    // them to the session's folder and the result has to stay inside it.
    if (!e.fajl.empty() && !is_plain_file_name(e.fajl)) return false;
    if (!e.radna_kopija.empty() && !is_plain_file_name(e.radna_kopija)) return false;
    return read_opt_number(f[4], e.marker_in) && read_opt_number(f[5], e.marker_out) &&
           read_opt_number(f[6], e.duration) && read_spans(f[7], e.greske) && read_numbers(f[8], e.oznake);
}

}  // namespace

// A NUL can arrive through "%00" and would end the name early in a system call, so it is refused
// too.
bool is_plain_file_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Equal records must give equal text: MainFrame compares texts to decide whether a new record is
// due.
std::string write_session_record(const SessionRecord& r) {
    std::string out;
    out += kHeader;
    out += '\n';
    out += "opened " + text_field(r.opened) + "\n";
    out += "work " + text_field(r.work) + "\n";
    out += std::string("modified ") + (r.modified ? "1" : "0") + "\n";
    out += "cursor " + number(r.cursor) + "\n";
    out += "state " + opt_number(r.marker_in) + " " + opt_number(r.marker_out) + " " + opt_number(r.duration) + " " +
           spans_field(r.greske) + " " + numbers_field(r.oznake) + "\n";
    for (const auto& e : r.undo) out += step_line("undo", e);
    for (const auto& e : r.redo) out += step_line("redo", e);
    return seal_session_record(std::move(out));
}

std::string seal_session_record(std::string body) {
    // The hash covers `body` as it was before this line is appended. The body must already end in
    // a newline, or the parser would not find the closing line.
    body += "end " + hex16(fnv1a(body)) + "\n";
    return body;
}

std::optional<SessionRecord> parse_session_record(std::string_view text) {
    // The check sum line closes the record: anything cut short lacks it.
    if (text.size() < 2 || text.back() != '\n') return std::nullopt;
    // Starts before the final newline to find the one ahead of the last line. In "ab\nend X\n" (9
    // bytes) the search starts at 7 and finds 2, so the body is "ab\n" and the last line "end X".
    size_t end_at = text.rfind('\n', text.size() - 2);
    if (end_at == std::string_view::npos) return std::nullopt;
    std::string_view body = text.substr(0, end_at + 1);
    std::string_view last = text.substr(end_at + 1, text.size() - end_at - 2);
    if (last != "end " + hex16(fnv1a(body))) return std::nullopt;

    // The body's last newline is left out, or split would add an empty line that is refused as
    // unknown.
    auto lines = split(body.substr(0, body.size() - 1), '\n');
    if (lines.empty() || lines[0] != kHeader) return std::nullopt;
    SessionRecord r;
    bool have_opened = false, have_work = false, have_modified = false, have_cursor = false, have_state = false;
    // Tests and sets the flag in one go, so a second line of the same kind refuses the record.
    auto once = [](bool& flag) {
        if (flag) return false;
        flag = true;
        return true;
    };
    for (size_t i = 1; i < lines.size(); ++i) {
        auto f = split(lines[i], ' ');
        const std::string_view tag = f[0];
        if (tag == "opened") {
            if (f.size() != 2 || !once(have_opened) || !read_text(f[1], r.opened) || r.opened.empty() ||
                r.opened[0] != '/')
                return std::nullopt;
        } else if (tag == "work") {
            if (f.size() != 2 || !once(have_work) || !read_text(f[1], r.work) || !is_plain_file_name(r.work))
                return std::nullopt;
        } else if (tag == "modified") {
            if (f.size() != 2 || !once(have_modified) || (f[1] != "0" && f[1] != "1")) return std::nullopt;
            r.modified = f[1] == "1";
        } else if (tag == "cursor") {
            auto v = f.size() == 2 ? read_number(f[1]) : std::nullopt;
            if (!v || !once(have_cursor)) return std::nullopt;
            r.cursor = *v;
        } else if (tag == "state") {
            if (f.size() != 6 || !once(have_state) || !read_opt_number(f[1], r.marker_in) ||
                !read_opt_number(f[2], r.marker_out) || !read_opt_number(f[3], r.duration) ||
                !read_spans(f[4], r.greske) || !read_numbers(f[5], r.oznake))
                return std::nullopt;
        } else if (tag == "undo" || tag == "redo") {
            // Steps may be missing or repeated, so they have no flag; their order in the text
            // becomes the order of the stack.
            UndoEntry e;
            if (!read_step(f, e)) return std::nullopt;
            (tag == "undo" ? r.undo : r.redo).push_back(std::move(e));
        } else {
            return std::nullopt;
        }
    }
    if (!have_opened || !have_work || !have_modified || !have_cursor || !have_state) return std::nullopt;
    return r;
}

}  // namespace app

// ---- the folders of ended runs and the record's writer -----------------------

namespace app {

std::vector<EndedSession> find_ended_sessions(const fs::path& parent, const fs::path& own) {
    std::vector<EndedSession> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(parent, ec)) {
        const fs::path dir = entry.path();
        // A run's folder is "kelvora-{pid}-XXXXXX"; one set aside as damaged
        // has a suffix and is never read again.
        const std::string name = dir.filename().string();
        if (!name.starts_with("kelvora-") || name.find('.') != std::string::npos || dir == own) continue;
        struct stat st{};
        // lstat does not follow links, so a link to a folder is passed over. The caller may delete
        // or rename what is listed here, so it must be a real folder of this user.
        if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        if (!fs::exists(dir / platform::kSessionRecord, ec) || platform::owner_running(dir)) continue;
        auto text = platform::read_file(dir / platform::kSessionRecord);
        // A record that cannot be read counts as damaged, like one that does not parse.
        EndedSession s{dir, text ? parse_session_record(*text) : std::nullopt};
        out.push_back(std::move(s));
    }
    // Directory order is unspecified; sorting makes the order of the questions repeatable. It
    // compares text, so pid 10 comes before pid 9.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.dir < b.dir; });
    return out;
}

void remove_unlisted_files(const fs::path& dir, const SessionRecord& r) {
    // `r` must hold bare names, as the record does: full paths would match no entry and the
    // snapshots would be deleted.
    std::set<std::string> keep{platform::kSessionRecord, "owner", r.work};
    for (const auto* stack : {&r.undo, &r.redo})
        for (const auto& e : *stack) {
            keep.insert(e.fajl);
            keep.insert(e.radna_kopija);
        }
    std::error_code ec;
    // Collected first, because changing a folder while iterating over it may or may not show in
    // the iteration.
    std::vector<fs::path> gone;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (!keep.count(entry.path().filename().string())) gone.push_back(entry.path());
    for (const auto& p : gone) fs::remove_all(p, ec);
}

namespace {
// `m` guards the other members. `next` is a single slot, not a queue.
struct Writer {
    std::mutex m;
    std::condition_variable cv;
    bool busy = false;  // a thread is writing or about to
    std::optional<std::pair<fs::path, std::string>> next;
};
Writer& writer() {
    static Writer* w = new Writer;  // outlives every detached writer thread
    return *w;
}

void write_now(const fs::path& dir, const std::string& text) {
    if (text.empty()) {
        platform::remove_quietly(dir / platform::kSessionRecord);
        return;
    }
    platform::write_file_atomic(dir / platform::kSessionRecord, text);
}
}  // namespace

void submit_session_record(const fs::path& dir, std::string text) {
    Writer& w = writer();
    std::lock_guard lock(w.m);
    // Overwrites a text still waiting: if B and then C arrive while A is being written, C follows
    // A and B never reaches the disk.
    w.next.emplace(dir, std::move(text));
    if (w.busy) return;
    w.busy = true;
    platform::detached([&w] {
        std::unique_lock lock(w.m);
        while (w.next) {
            auto job = std::move(*w.next);
            // A moved-from optional still holds a value, so without the reset the loop would not
            // end.
            w.next.reset();
            // The disk is touched without the lock, so submitting does not wait for it.
            lock.unlock();
            write_now(job.first, job.second);
            lock.lock();
        }
        // Cleared under the same lock that found the slot empty: a new text is either seen by the
        // loop or finds `busy` false and starts a thread.
        w.busy = false;
        w.cv.notify_all();
    });
}

void finish_session_records() {
    Writer& w = writer();
    std::unique_lock lock(w.m);
    // Emptied before the wait, or the thread would go on to write it. zavrsi_na_signal relies on
    // this: it then writes the record itself, and an older text must not land on top.
    w.next.reset();
    w.cv.wait(lock, [&w] { return !w.busy; });
}

// Drops nothing, so texts submitted meanwhile lengthen the wait.
void wait_session_records() {
    Writer& w = writer();
    std::unique_lock lock(w.m);
    w.cv.wait(lock, [&w] { return !w.busy; });
}

}  // namespace app
