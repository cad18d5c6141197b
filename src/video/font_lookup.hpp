#pragma once
// The font behind an offered font name, through fontconfig.
#include <optional>
#include <string>

#include "video/overlay_recipes.hpp"

namespace overlay {

// The font itself when fontconfig has it, else its fonts-liberation twin; no
// value when neither is installed (or fc-match is missing), so a choice never
// ends in a substitute nobody asked for.
std::optional<ResolvedFont> find_font(const std::string& name);

}  // namespace overlay
