// Undo snapshot and restore of a 1 GiB working copy: the backup (a hard link)
// and the restore (a rename) must each stay far below 20 ms whatever the
// file size. For comparison, the full copy that a naive backup would make.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "editing/backup_files.hpp"
#include "platform/files.hpp"
#include "platform/temp_files.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

int main() {
    const fs::path working = platform::fresh_temp_path(".work.wav");
    {
        int fd = ::open(working.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        std::string block(1 << 20, '\x5a');
        for (int i = 0; i < 1024; ++i)
            if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) return 1;
        ::fsync(fd);
        ::close(fd);
    }
    const int rounds = 20;
    double worst_snapshot = 0, worst_restore = 0, total = 0;
    for (int i = 0; i < rounds; ++i) {
        const fs::path bak = platform::fresh_temp_path(".bak.wav");
        auto t0 = Clock::now();
        if (!editing::make_backup(working, bak)) return 2;
        double snap = ms_since(t0);
        // An edit replaces the working copy by a rename; the backup keeps the old one.
        const fs::path result = platform::fresh_temp_path(".wav");
        fs::copy_file(working, result);  // not timed: stands for the job's output
        fs::rename(result, working);
        // Undo: the current state goes to a redo backup, the snapshot comes back.
        const fs::path redo = platform::fresh_temp_path(".bak.wav");
        t0 = Clock::now();
        if (!editing::make_backup(working, redo)) return 3;
        if (!editing::restore_backup(bak, working)) return 3;
        double restore = ms_since(t0);
        fs::remove(redo);  // not timed: a later snapshot clears the redo history
        worst_snapshot = std::max(worst_snapshot, snap);
        worst_restore = std::max(worst_restore, restore);
        total += snap + restore;
    }
    const fs::path copy = platform::fresh_temp_path(".copy.wav");
    auto t0 = Clock::now();
    platform::copy_file_keep_times(working, copy);
    double full_copy = ms_since(t0);

    std::printf("1 GiB working copy, %d rounds\n", rounds);
    std::printf("snapshot (hard link):  worst %.3f ms\n", worst_snapshot);
    std::printf("undo (link + rename):  worst %.3f ms\n", worst_restore);
    std::printf("mean snapshot+restore: %.3f ms\n", total / rounds);
    std::printf("for comparison, one full copy: %.0f ms\n", full_copy);
    std::printf("target: under 20 ms -> %s\n", worst_snapshot + worst_restore < 20.0 ? "met" : "MISSED");
    platform::remove_temp_dir();
    return worst_snapshot + worst_restore < 20.0 ? 0 : 4;
}
