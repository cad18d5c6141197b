#include <gtest/gtest.h>

#include "app/key_dispatch.hpp"

namespace {

struct Row {
    int key;
    bool ctrl, shift, alt;
    KeyCmd cmd;
    double number = 0.0;
    std::string target = {};
};

std::string describe(const Row& r) {
    std::string s;
    if (r.ctrl) s += "Ctrl+";
    if (r.alt) s += "Alt+";
    if (r.shift) s += "Shift+";
    if (r.key >= 32 && r.key < 127) {
        s += static_cast<char>(r.key);
    } else {
        s += "#" + std::to_string(r.key);
    }
    return s;
}

void check(const std::vector<Row>& rows) {
    for (const auto& r : rows) {
        KeyAction a = dispatch_key(r.key, r.ctrl, r.shift, r.alt);
        EXPECT_EQ(key_cmd_name(a.cmd), std::string(key_cmd_name(r.cmd))) << describe(r);
        EXPECT_EQ(a.number, r.number) << describe(r);
        EXPECT_EQ(a.target, r.target) << describe(r);
    }
}

constexpr bool C = true, S = true, A = true, n = false;

}  // namespace

// Every row of the dispatch table with its plain modifier combination.
TEST(KeyDispatch, EveryRowOfTheTable) {
    check({
        {'A', C, S, n, KeyCmd::AutoFix},
        {'Y', C, S, n, KeyCmd::SelectAll},
        {'C', C, S, n, KeyCmd::KopirajSeg},
        {'X', C, S, n, KeyCmd::IseciSeg},
        {'V', C, S, n, KeyCmd::ZalepiSeg},
        {'Q', C, S, n, KeyCmd::MarkIn},
        {'E', C, S, n, KeyCmd::MarkOut},
        {'N', C, S, n, KeyCmd::GreskaStart},
        {'M', C, S, n, KeyCmd::GreskaEnd},
        {'J', C, S, n, KeyCmd::Spoji, 0, "marker_in"},
        {'H', C, S, n, KeyCmd::Spoji, 0, "marker_out"},
        {'B', C, S, n, KeyCmd::Spoji, 0, "pocetak"},
        {'K', C, S, n, KeyCmd::Spoji, 0, "kraj"},
        {'D', C, S, n, KeyCmd::SpojiVise},
        {'G', C, n, n, KeyCmd::Goto},
        {'W', C, n, n, KeyCmd::CloseFile},
        {'T', C, n, n, KeyCmd::Trim},
        {'1', C, S, n, KeyCmd::Normalize},
        {'2', C, S, n, KeyCmd::Denoise},
        {'3', C, S, n, KeyCmd::Boost},
        {'4', C, S, n, KeyCmd::Bassboost},
        {'5', C, S, n, KeyCmd::Compress},
        {'6', C, S, n, KeyCmd::Speed, 1.25},
        {'7', C, S, n, KeyCmd::Speed, 1.5},
        {'8', C, S, n, KeyCmd::Speed, 2.0},
        {'9', C, S, n, KeyCmd::Speed, 1.0},
        {'0', C, S, n, KeyCmd::ExtractAudio},
        {'I', C, S, n, KeyCmd::DodajSliku},
        {'T', C, S, n, KeyCmd::DodajTekst},
        {'P', C, S, n, KeyCmd::DodajAudio},
        {'F', C, S, n, KeyCmd::DodajTitl},
        {'Q', C, n, n, KeyCmd::DodajOznaku},
        {'M', n, S, A, KeyCmd::ObrisiOznake},
        {'Z', n, S, A, KeyCmd::Uvecaj},
        {'P', n, S, A, KeyCmd::PodeliOznake},
        {'2', n, S, A, KeyCmd::Brightness},
        {'O', C, S, n, KeyCmd::DodajTisinu},
        {'G', C, S, n, KeyCmd::UkloniTisinu},
        {'W', C, S, n, KeyCmd::AutoTrim},
        {'U', C, S, n, KeyCmd::Fadeout},
        {'R', C, S, n, KeyCmd::Fadein},
        {'3', n, S, A, KeyCmd::CropAuto},
        {'4', n, S, A, KeyCmd::Rotate, 90},
        {'5', n, S, A, KeyCmd::Rotate, 180},
        {'6', n, S, A, KeyCmd::Rotate, 270},
        {'7', n, S, A, KeyCmd::Stabilize},
        {'8', n, S, A, KeyCmd::AutoOrient},
        {keys::F9, C, n, n, KeyCmd::StereoToMono},
        {keys::F10, C, n, n, KeyCmd::MonoToStereo},
        {'L', C, n, n, KeyCmd::GreskeLista},
        {'L', C, S, n, KeyCmd::ListaOznaka},
        {keys::F9, n, n, n, KeyCmd::GreskeLista},
        {keys::SPACE, n, n, n, KeyCmd::PlayPause},
        {keys::F5, n, n, n, KeyCmd::Stop},
        {keys::F1, n, n, n, KeyCmd::Help},
        {keys::F1, C, n, n, KeyCmd::HelpWeb},
        {keys::F2, n, n, n, KeyCmd::IdiPoz},
        {keys::F2, C, n, n, KeyCmd::Zabelezi},
        {keys::F3, C, n, n, KeyCmd::IzaberiJezik},
        {keys::DELETE_KEY, n, n, n, KeyCmd::DeleteSeg},
        {keys::DELETE_KEY, C, S, n, KeyCmd::GreskeBrisi},
        {keys::LEFT, n, n, n, KeyCmd::Seek, -1},
        {keys::LEFT, C, n, n, KeyCmd::Seek, -5},
        {keys::LEFT, C, S, n, KeyCmd::Seek, -30},
        {keys::LEFT, n, n, A, KeyCmd::Seek, -60},
        {keys::RIGHT, n, n, n, KeyCmd::Seek, 1},
        {keys::RIGHT, C, n, n, KeyCmd::Seek, 5},
        {keys::RIGHT, C, S, n, KeyCmd::Seek, 30},
        {keys::RIGHT, n, n, A, KeyCmd::Seek, 60},
        {keys::HOME, C, n, n, KeyCmd::GoStart},
        {keys::END, C, n, n, KeyCmd::GoEnd},
    });
}

// The combinations where the order of the rules or a forbidden modifier decides.
TEST(KeyDispatch, ModifierEdgeCases) {
    check({
        // Ctrl+Alt+Shift+M marks an error end, not the removal of all cue points.
        {'M', C, S, A, KeyCmd::GreskaEnd},
        // Ctrl+Alt+G still goes to a time; Ctrl+Alt+W and Ctrl+Alt+T go on.
        {'G', C, n, A, KeyCmd::Goto},
        {'W', C, n, A, KeyCmd::Pass},
        {'T', C, n, A, KeyCmd::Pass},
        {'Q', C, n, A, KeyCmd::Pass},
        {'L', C, n, A, KeyCmd::GreskeLista},
        // Ctrl+Shift+W trims edge silence; Ctrl+W closes.
        {'W', C, S, n, KeyCmd::AutoTrim},
        // F9: plain and Shift open the error list; with Ctrl, stereo to mono.
        {keys::F9, n, S, n, KeyCmd::GreskeLista},
        {keys::F9, C, S, n, KeyCmd::StereoToMono},
        {keys::F9, C, n, A, KeyCmd::StereoToMono},
        {keys::F10, n, n, n, KeyCmd::Pass},
        // Arrows with extra modifiers.
        {keys::LEFT, n, S, n, KeyCmd::Seek, -1},
        {keys::LEFT, C, n, A, KeyCmd::Seek, -5},
        {keys::LEFT, C, S, A, KeyCmd::Seek, -30},
        {keys::RIGHT, n, S, A, KeyCmd::Seek, 60},
        // Delete: only Ctrl+Shift removes all errors.
        {keys::DELETE_KEY, n, S, n, KeyCmd::DeleteSeg},
        {keys::DELETE_KEY, C, n, n, KeyCmd::DeleteSeg},
        {keys::DELETE_KEY, C, S, A, KeyCmd::GreskeBrisi},
        // Home, End and F3 without Ctrl reach nothing at all.
        {keys::HOME, n, n, n, KeyCmd::Swallow},
        {keys::END, n, S, n, KeyCmd::Swallow},
        {keys::F3, n, n, n, KeyCmd::Swallow},
        {keys::F3, n, S, A, KeyCmd::Swallow},
        // Alt+Shift+9, Alt+Shift+0 and Alt+Shift+1 are left to the menus and accelerators.
        {'9', n, S, A, KeyCmd::Pass},
        {'0', n, S, A, KeyCmd::Pass},
        {'1', n, S, A, KeyCmd::Pass},
        // Ctrl+Alt+Shift with a digit is a Ctrl+Shift digit.
        {'5', C, S, A, KeyCmd::Compress},
        // Space plays whatever is held.
        {keys::SPACE, C, n, n, KeyCmd::PlayPause},
        {keys::SPACE, n, S, n, KeyCmd::PlayPause},
        {keys::SPACE, C, S, A, KeyCmd::PlayPause},
        // Keys only the menus serve.
        {'O', C, n, n, KeyCmd::Pass},
        {'S', C, n, n, KeyCmd::Pass},
        {'S', C, S, n, KeyCmd::Pass},
        {'Z', C, n, n, KeyCmd::Pass},
        {'Y', C, n, n, KeyCmd::Pass},
        {'A', n, n, n, KeyCmd::Pass},
        {'M', n, S, n, KeyCmd::Pass},
        {'G', C, S, A, KeyCmd::UkloniTisinu},
    });
}

// The keys that find a place by ear take only combinations the rules above
// leave free: the Ctrl+Shift+P of the audio bed stays, and every other
// modifier of comma, period and the up and down arrows goes on as before.
TEST(KeyDispatch, FindingByEarTakesOnlyFreeKeys) {
    check({
        {keys::COMMA, n, n, n, KeyCmd::FineStep, -1},
        {keys::PERIOD, n, n, n, KeyCmd::FineStep, 1},
        {keys::COMMA, n, S, n, KeyCmd::SmallStep, -1},
        {keys::PERIOD, n, S, n, KeyCmd::SmallStep, 1},
        {keys::UP, n, n, n, KeyCmd::SoundJump, -1},
        {keys::DOWN, n, n, n, KeyCmd::SoundJump, 1},
        {keys::UP, C, n, n, KeyCmd::PauseJump, -1},
        {keys::DOWN, C, n, n, KeyCmd::PauseJump, 1},
        {'P', C, n, n, KeyCmd::HearCut},
        {'P', C, S, n, KeyCmd::DodajAudio},
        {'P', n, S, A, KeyCmd::PodeliOznake},
        {'P', C, n, A, KeyCmd::Pass},
        {'P', n, n, n, KeyCmd::Pass},
        {keys::COMMA, C, n, n, KeyCmd::Pass},
        {keys::PERIOD, n, n, A, KeyCmd::Pass},
        {keys::PERIOD, C, S, n, KeyCmd::Pass},
        {keys::UP, n, S, n, KeyCmd::Pass},
        {keys::DOWN, n, n, A, KeyCmd::Pass},
        {keys::DOWN, C, S, n, KeyCmd::Pass},
    });
}
