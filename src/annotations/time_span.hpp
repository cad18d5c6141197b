#pragma once
// An error mark: a stretch from start to end, in seconds.
struct TimeSpan {
    double start = 0.0;
    double end = 0.0;
    bool operator==(const TimeSpan&) const = default;
};
