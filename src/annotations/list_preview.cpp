/*
 * Plays one preview at a time, as a lone player process or as a player fed by a decoder. Both
 * start methods stop the previous preview first, store the new processes and call watch(), whose
 * background work sees them to their end and then triggers the callback.
 */
#include "annotations/list_preview.hpp"


#include "platform/gui_post.hpp"
#include "platform/process.hpp"

ListPreview::ListPreview(std::weak_ptr<void> owner, std::function<void()> on_end)
    : owner_(std::move(owner)), on_end_(std::move(on_end)) {}

ListPreview::~ListPreview() { stop(); }

bool ListPreview::start(const std::vector<std::string>& decoder_argv, const std::vector<std::string>& player_argv,
                        std::string* error) {
    stop();
    platform::SpawnOptions quiet;  // every stream to /dev/null except the pipe
    auto pair = platform::spawn_pipeline(decoder_argv, quiet, player_argv, quiet, error);
    if (!pair.producer || !pair.consumer) return false;
    decoder_ = pair.producer;
    player_ = pair.consumer;
    watch();
    return true;
}

bool ListPreview::start_alone(const std::vector<std::string>& player_argv, std::string* error) {
    // Also empties decoder_, so watch() captures a null decoder and skips the decoder step.
    stop();
    platform::SpawnOptions quiet;
    player_ = platform::ChildProcess::spawn(player_argv, quiet, error);
    if (!player_) return false;
    watch();
    return true;
}

void ListPreview::watch() {
    platform::in_background(
        owner_,
        [player = player_, decoder = decoder_] {
            player->wait();
            if (decoder) {
                // The player can end before the decoder has finished; without this kill the wait
                // below could last as long as the decoder runs on.
                if (decoder->running()) decoder->kill();
                decoder->wait();
            }
        },
        [on_end = on_end_] {
            if (on_end) on_end();
        });
}

void ListPreview::forget_if_ended() {
    if (player_ && !player_->running()) {
        player_.reset();
        decoder_.reset();
    }
}

void ListPreview::kill_player() {
    // Unlike stop(), this keeps both pointers; forget_if_ended() drops them once the player is
    // down.
    if (player_ && player_->running()) player_->kill();
}

void ListPreview::stop() {
    if (player_ && player_->running()) player_->kill();
    if (decoder_ && decoder_->running()) decoder_->kill();
    player_.reset();
    decoder_.reset();
}

bool ListPreview::running() const { return player_ && player_->running(); }
