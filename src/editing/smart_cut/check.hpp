#pragma once
// The check of a smart cut's result before it replaces anything. Plain
// functions.
#include <optional>
#include <string>

#include "editing/smart_cut/plan.hpp"

namespace editing {

// The check of a result before it replaces anything: the container read
// end to end and the picture decoded around every seam (where an encoded
// piece meets a copied one). Its error output must hold nothing but the
// progress lines, whose last one counts the frames.
Args smart_check_args(const std::string& result, const SmartPlan& plan);
// A problem found by the check: errors printed, a count of picture frames
// other than `frames` (0: not counted), or a length that misses `expected`
// by more than one frame (`frame`: seconds of one frame).
std::optional<std::string> smart_check_problem(const std::string& check_err, std::optional<double> probed,
                                               double expected, double frame, int frames);

// Everything the check of `result` needs: its run, and what
// smart_check_problem compares with (the length of the plan; one frame,
// plus the sound's last encoder frame that may reach past the picture's
// end; the frames of every piece).
struct SmartCheck {
    Args args;
    double length = 0;
    double frame = 0;
    int frames = 0;
};
SmartCheck smart_check(const std::string& result, const SmartPlan& plan);

}  // namespace editing
