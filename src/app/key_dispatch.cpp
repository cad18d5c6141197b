/*
 * Turns a key and its modifiers into a KeyAction by searching one ordered table. dispatch_key
 * walks the rules from key_rules, asks KeyRule::matches about each and returns a copy of the first
 * matching action. Nothing here keeps state between calls, so the result depends only on the
 * arguments and the order of the rows. The command names come from the same macro list as the
 * enumerators.
 */
#include "app/key_dispatch.hpp"

namespace {

// Held, released, either.
constexpr Mod Y = Mod::Yes, N = Mod::No, X = Mod::Any;

// For Yes and No the wish is compared with the real state: No with a released key is false ==
// false, which fits.
bool fits(Mod m, bool held) { return m == Mod::Any || (m == Mod::Yes) == held; }

KeyAction act(KeyCmd cmd, double number = 0.0, std::string target = {}) {
    return KeyAction{cmd, number, std::move(target)};
}

}  // namespace

// All three modifiers must fit, so a combination that a row does not want falls through to later
// rows.
bool KeyRule::matches(int k, bool c, bool s, bool a) const {
    return k == key && fits(ctrl, c) && fits(shift, s) && fits(alt, a);
}

// The table is built on the first call and lives until the program ends, so references to it and
// its rows stay valid.
const std::vector<KeyRule>& key_rules() {
    using K = KeyCmd;
    // A row placed too early hides later ones with the same key. Ctrl+Alt+Left meets the Ctrl row
    // first and seeks -5, not the -60 of Alt alone; Ctrl+Alt+Shift+2 runs Denoise, and only
    // Alt+Shift+2 without Ctrl reaches Brightness. Put narrower rows above wider ones, and a row
    // with X for all three modifiers last for its key. Each letter or digit row needs Ctrl or
    // Alt+Shift, so plain typing matches none of them.
    static const std::vector<KeyRule> rules = {
        // Ctrl+Shift, with Alt or without.
        {'A', Y, Y, X, act(K::AutoFix)},
        {'Y', Y, Y, X, act(K::SelectAll)},
        {'C', Y, Y, X, act(K::KopirajSeg)},
        {'X', Y, Y, X, act(K::IseciSeg)},
        {'V', Y, Y, X, act(K::ZalepiSeg)},
        {'Q', Y, Y, X, act(K::MarkIn)},
        {'E', Y, Y, X, act(K::MarkOut)},
        {'N', Y, Y, X, act(K::GreskaStart)},
        // Before Alt+Shift+M: Ctrl+Alt+Shift+M marks an error's end.
        {'M', Y, Y, X, act(K::GreskaEnd)},
        {'J', Y, Y, X, act(K::Spoji, 0.0, "marker_in")},
        {'H', Y, Y, X, act(K::Spoji, 0.0, "marker_out")},
        {'B', Y, Y, X, act(K::Spoji, 0.0, "pocetak")},
        {'K', Y, Y, X, act(K::Spoji, 0.0, "kraj")},
        {'D', Y, Y, X, act(K::SpojiVise)},
        // Ctrl alone: Ctrl+Alt+G still goes to a time; Ctrl+Alt+W and
        // Ctrl+Alt+T go on.
        {'G', Y, N, X, act(K::Goto)},
        {'W', Y, N, N, act(K::CloseFile)},
        {'T', Y, N, N, act(K::Trim)},
        // Ctrl+Shift with a digit.
        {'1', Y, Y, X, act(K::Normalize)},
        {'2', Y, Y, X, act(K::Denoise)},
        {'3', Y, Y, X, act(K::Boost)},
        {'4', Y, Y, X, act(K::Bassboost)},
        {'5', Y, Y, X, act(K::Compress)},
        {'6', Y, Y, X, act(K::Speed, 1.25)},
        {'7', Y, Y, X, act(K::Speed, 1.5)},
        {'8', Y, Y, X, act(K::Speed, 2.0)},
        {'9', Y, Y, X, act(K::Speed, 1.0)},
        {'0', Y, Y, X, act(K::ExtractAudio)},
        {'I', Y, Y, X, act(K::DodajSliku)},
        {'T', Y, Y, X, act(K::DodajTekst)},
        {'P', Y, Y, X, act(K::DodajAudio)},
        {'F', Y, Y, X, act(K::DodajTitl)},
        {'Q', Y, N, N, act(K::DodajOznaku)},
        // Alt+Shift, with Ctrl or without.
        {'M', X, Y, Y, act(K::ObrisiOznake)},
        {'Z', X, Y, Y, act(K::Uvecaj)},
        {'P', X, Y, Y, act(K::PodeliOznake)},
        {'2', X, Y, Y, act(K::Brightness)},
        {'O', Y, Y, X, act(K::DodajTisinu)},
        {'G', Y, Y, X, act(K::UkloniTisinu)},
        {'W', Y, Y, X, act(K::AutoTrim)},
        {'U', Y, Y, X, act(K::Fadeout)},
        {'R', Y, Y, X, act(K::Fadein)},
        {'3', X, Y, Y, act(K::CropAuto)},
        {'4', X, Y, Y, act(K::Rotate, 90)},
        {'5', X, Y, Y, act(K::Rotate, 180)},
        {'6', X, Y, Y, act(K::Rotate, 270)},
        {'7', X, Y, Y, act(K::Stabilize)},
        {'8', X, Y, Y, act(K::AutoOrient)},
        // Ctrl+F9 and Ctrl+F10 whatever else is held; F9 alone further down.
        {keys::F9, Y, X, X, act(K::StereoToMono)},
        {keys::F10, Y, X, X, act(K::MonoToStereo)},
        {'L', Y, N, X, act(K::GreskeLista)},
        {'L', Y, Y, X, act(K::ListaOznaka)},
        // Finding a place by ear: keys the rules above leave free.
        {'P', Y, N, N, act(K::HearCut)},
        {keys::COMMA, N, Y, N, act(K::SmallStep, -1)},
        {keys::COMMA, N, N, N, act(K::FineStep, -1)},
        {keys::PERIOD, N, Y, N, act(K::SmallStep, 1)},
        {keys::PERIOD, N, N, N, act(K::FineStep, 1)},
        {keys::DOWN, Y, N, N, act(K::PauseJump, 1)},
        {keys::DOWN, N, N, N, act(K::SoundJump, 1)},
        {keys::UP, Y, N, N, act(K::PauseJump, -1)},
        {keys::UP, N, N, N, act(K::SoundJump, -1)},
        // Keys that act whatever is held, unless a rule above took them.
        {keys::F9, X, X, X, act(K::GreskeLista)},
        {keys::SPACE, X, X, X, act(K::PlayPause)},
        {keys::F5, X, X, X, act(K::Stop)},
        {keys::F6, X, X, X, act(K::Dnevnik)},
        {keys::F7, X, X, X, act(K::GdeKursor)},
        {keys::F8, X, X, X, act(K::StaOznaceno)},
        {keys::F11, X, X, X, act(K::OFajlu)},
        {keys::F1, Y, X, X, act(K::HelpWeb)},
        {keys::F1, X, X, X, act(K::Help)},
        {keys::F2, Y, X, X, act(K::Zabelezi)},
        {keys::F2, X, X, X, act(K::IdiPoz)},
        // Without Ctrl, F3, Home and End reach nothing at all.
        {keys::F3, Y, X, X, act(K::IzaberiJezik)},
        {keys::F3, X, X, X, act(K::Swallow)},
        {keys::DELETE_KEY, Y, Y, X, act(K::GreskeBrisi)},
        {keys::DELETE_KEY, X, X, X, act(K::DeleteSeg)},
        {keys::LEFT, Y, Y, X, act(K::Seek, -30)},
        {keys::LEFT, Y, X, X, act(K::Seek, -5)},
        {keys::LEFT, X, X, Y, act(K::Seek, -60)},
        {keys::LEFT, X, X, X, act(K::Seek, -1)},
        {keys::RIGHT, Y, Y, X, act(K::Seek, 30)},
        {keys::RIGHT, Y, X, X, act(K::Seek, 5)},
        {keys::RIGHT, X, X, Y, act(K::Seek, 60)},
        {keys::RIGHT, X, X, X, act(K::Seek, 1)},
        {keys::HOME, Y, X, X, act(K::GoStart)},
        {keys::HOME, X, X, X, act(K::Swallow)},
        {keys::END, Y, X, X, act(K::GoEnd)},
        {keys::END, X, X, X, act(K::Swallow)},
    };
    return rules;
}

KeyAction dispatch_key(int key, bool ctrl, bool shift, bool alt) {
    for (const auto& rule : key_rules())
        if (rule.matches(key, ctrl, shift, alt)) return rule.action;
    // Reached, for example, by Alt+Shift+1, which has no row: the hook then skips the event, and
    // the accelerator table can serve it.
    return act(KeyCmd::Pass);
}

// The returned text is a string literal, so the caller never frees it.
const char* key_cmd_name(KeyCmd cmd) {
    switch (cmd) {
// Makes one case per command, with # turning the enumerator into its text: Trim becomes case
// KeyCmd::Trim: return "Trim". A command added to the list gets its name here without further
// edits.
#define KELVORA_KEY_CMD_NAME(name) \
    case KeyCmd::name: return #name;
        KELVORA_KEY_COMMANDS(KELVORA_KEY_CMD_NAME)
#undef KELVORA_KEY_CMD_NAME
    }
    // Only a value outside the enumerators, such as one made by a cast, gets here.
    return "?";
}
