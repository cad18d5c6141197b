/*
 * Each function returns a complete ffprobe argument vector with the program first, and nothing is
 * run here.
 */
#include "media/probe_args.hpp"

#include "media/ffmpeg_tools.hpp"

namespace media {

Args stream_entry_probe_args(const std::string& ffprobe, const std::string& stream, const std::string& entries,
                             const std::string& file) {
    // The two writer options drop section wrappers and key names, so only bare values are printed.
    return {ffprobe, "-v", "error", "-select_streams", stream, "-show_entries", entries,
            "-of", "default=noprint_wrappers=1:nokey=1", path_arg(file)};
}

Args duration_probe_args(const std::string& ffprobe, const std::string& file) {
    return {ffprobe, "-v", "error", "-show_entries", "format=duration",
            "-of", "default=noprint_wrappers=1:nokey=1", path_arg(file)};
}

Args picture_probe_args(const std::string& ffprobe, const std::string& file) {
    // The keys stay in the output here, since several values come back and must be told apart.
    return {ffprobe, "-v", "error", "-select_streams", "v:0", "-show_entries",
            "stream=width,height,r_frame_rate:stream_side_data=rotation", "-of", "default=noprint_wrappers=1",
            path_arg(file)};
}

Args probe_command(const std::string& ffprobe, const Args& options) {
    // Options are appended as given: path_arg is not applied, so the caller has to prepare the
    // file name.
    Args a{ffprobe};
    append(a, options);
    return a;
}

}  // namespace media
