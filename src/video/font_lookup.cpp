/*
 * Asks fc-match for the font's own name first, and for its Liberation twin only when that gives no
 * match.
 */
#include "video/font_lookup.hpp"

#include <chrono>

#include "platform/process.hpp"

namespace overlay {

namespace {
std::optional<ResolvedFont> match(const std::string& query) {
    auto r = platform::run_capture(fc_match_args(query), std::chrono::seconds(5));
    if (!r.started || r.timed_out || r.exit_code != 0) return std::nullopt;
    // fc-match names a substitute for an unknown font, so the parser gets the query too.
    return parse_fc_match(r.out, query);
}
}  // namespace

std::optional<ResolvedFont> find_font(const std::string& name) {
    if (auto own = match(name)) return own;
    return match(liberation_twin(name));
}

}  // namespace overlay
