#pragma once
// The keep-ranges engine of video edits (delete, trim, the removal of marked
// errors, the clipboard's video pieces).
#include <functional>

#include "editing/job_chain.hpp"
#include "editing/smart_cut/chain.hpp"
#include <string>
#include <utility>
#include <vector>

class MainFrame;

// Keeps `ranges` of the video `src` in `result`: copying the untouched
// picture and encoding only the frames at the cuts where the stream allows
// it, else by `one_pass`, which then runs on the GUI thread as the whole job.
// With `replaces` the result goes over the working copy. `done` gets the new
// length. The caller holds the busy flag and has backed up and sounded the
// start tone.
void keep_video_ranges(MainFrame& f, const std::string& src, const std::vector<std::pair<double, double>>& ranges,
                       const std::string& result, bool replaces, std::function<void()> one_pass,
                       std::function<void(double length)> done);

// A stretch of one of the files a video result is joined from.
using editing::VideoStretch;
// The same for stretches of several files, one after another (a paste).
void keep_video_stretches(MainFrame& f, const std::vector<VideoStretch>& stretches, const std::string& result,
                          bool replaces, std::function<void()> one_pass, std::function<void(double length)> done);

// How the sound edits cut the sound file `src`: its sample rate, and the
// encoder that writes it again after an exact cut (empty: its packets are
// copied). Probed once per version of the file.
struct SoundCutPlan {
    int rate = 0;
    std::vector<std::string> encoder;
    editing::PacketCut frame;  // how copied packets are cut
};
SoundCutPlan sound_cut_plan(const std::string& src);
