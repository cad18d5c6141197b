#pragma once
// The errors list and the cue point list play their entries through a
// player (alone, or fed by a decoder) of their own, apart from the main preview, so that
// opening a list never disturbs the main player. A watcher thread per preview
// waits for its player, ends its decoder and reports the end; it holds its own
// references, so a newer preview never touches an older one's processes.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ChildProcess;
}

class ListPreview {
public:
    // `on_end` runs on the GUI thread after each preview's player has ended
    // (also when it was killed); it is dropped once `owner` has expired.
    ListPreview(std::weak_ptr<void> owner, std::function<void()> on_end);
    ~ListPreview();
    ListPreview(const ListPreview&) = delete;
    ListPreview& operator=(const ListPreview&) = delete;

    // Starts the pair; false with a reason in *error.
    bool start(const std::vector<std::string>& decoder_argv, const std::vector<std::string>& player_argv,
               std::string* error = nullptr);
    // Starts a player that reads the file itself; false with a reason in *error.
    bool start_alone(const std::vector<std::string>& player_argv, std::string* error = nullptr);
    // Forgets a preview whose player has ended.
    void forget_if_ended();
    // Kills the player (the decoder then ends on its failed write).
    void kill_player();
    // Kills the player and the decoder.
    void stop();
    bool running() const;

private:
    std::weak_ptr<void> owner_;
    std::function<void()> on_end_;
    std::shared_ptr<platform::ChildProcess> player_;
    std::shared_ptr<platform::ChildProcess> decoder_;  // none when the player plays alone
    void watch();
};
