#pragma once
// Which command a key runs when the main window's key hook sees it. Plain
// code without wxWidgets: the hook translates the toolkit's key codes into
// `KeyCode` values and then calls the one handler that `dispatch_key` names.
#include <string>
#include <vector>

// Letters arrive as their upper-case letter and digits as the digit
// (whatever Shift does to the character); the other keys the hook cares about
// have codes of their own, above the character range.
namespace keys {
inline constexpr int SPACE = ' ';
inline constexpr int F1 = 0x10001;
inline constexpr int F2 = 0x10002;
inline constexpr int F3 = 0x10003;
inline constexpr int F5 = 0x10005;
inline constexpr int F6 = 0x10006;
inline constexpr int F7 = 0x10007;
inline constexpr int F8 = 0x10008;
inline constexpr int F9 = 0x10009;
inline constexpr int F10 = 0x1000A;
inline constexpr int F11 = 0x1000B;
inline constexpr int DELETE_KEY = 0x10100;
inline constexpr int LEFT = 0x10101;
inline constexpr int RIGHT = 0x10102;
inline constexpr int HOME = 0x10103;
inline constexpr int END = 0x10104;
inline constexpr int UP = 0x10105;
inline constexpr int DOWN = 0x10106;
// The comma and period keys (whatever Shift makes of their characters).
inline constexpr int COMMA = 0x10107;
inline constexpr int PERIOD = 0x10108;
}  // namespace keys

// Every command that a key of the hook can run; `Pass` hands the key on to
// the menus, the accelerator table and the focused control, `Swallow` keeps
// it from all of them. One list gives the enumerators and their names.
#define KELVORA_KEY_COMMANDS(X) \
    X(Pass) \
    X(Swallow) \
    X(AutoFix) \
    X(SelectAll) \
    X(KopirajSeg) \
    X(IseciSeg) \
    X(ZalepiSeg) \
    X(MarkIn) \
    X(MarkOut) \
    X(GreskaStart) \
    X(GreskaEnd) \
    /* with `target` */ \
    X(Spoji) \
    X(SpojiVise) \
    X(Goto) \
    X(CloseFile) \
    X(Trim) \
    X(Normalize) \
    X(Denoise) \
    /* removes clicks (declick); nothing is boosted */ \
    X(Boost) \
    X(Bassboost) \
    /* evens the loudness */ \
    X(Compress) \
    /* with `number` (the factor) */ \
    X(Speed) \
    X(ExtractAudio) \
    X(DodajSliku) \
    X(DodajTekst) \
    X(DodajAudio) \
    X(DodajTitl) \
    X(DodajOznaku) \
    X(ObrisiOznake) \
    /* from the key: with the 660 Hz tone first */ \
    X(Uvecaj) \
    X(PodeliOznake) \
    X(Brightness) \
    X(DodajTisinu) \
    X(UkloniTisinu) \
    X(AutoTrim) \
    X(Fadeout) \
    X(Fadein) \
    X(CropAuto) \
    /* with `number` (degrees) */ \
    X(Rotate) \
    X(Stabilize) \
    X(AutoOrient) \
    X(StereoToMono) \
    X(MonoToStereo) \
    X(GreskeLista) \
    X(ListaOznaka) \
    X(PlayPause) \
    X(Stop) \
    X(Help) \
    X(HelpWeb) \
    X(Zabelezi) \
    X(IdiPoz) \
    X(IzaberiJezik) \
    X(GreskeBrisi) \
    X(DeleteSeg) \
    /* with `number` (signed seconds) */ \
    X(Seek) \
    X(GoStart) \
    X(GoEnd) \
    X(Dnevnik) \
    X(GdeKursor) \
    X(StaOznaceno) \
    X(OFajlu) \
    /* with `number` (+1 forward, -1 back): a tenth of a second */ \
    X(FineStep) \
    /* with `number` (+1 forward, -1 back): one picture, or 10 ms in sound */ \
    X(SmallStep) \
    /* with `number` (+1 next, -1 previous): the start of sound after a pause */ \
    X(SoundJump) \
    /* with `number` (+1 next, -1 previous): the start of a pause */ \
    X(PauseJump) \
    X(HearCut)

enum class KeyCmd {
#define KELVORA_KEY_CMD_ENUM(name) name,
    KELVORA_KEY_COMMANDS(KELVORA_KEY_CMD_ENUM)
#undef KELVORA_KEY_CMD_ENUM
};

struct KeyAction {
    KeyCmd cmd = KeyCmd::Pass;
    double number = 0.0;  // seek seconds, speed factor, rotation degrees or direction
    std::string target;   // join target: "marker_in", "marker_out", "pocetak", "kraj"
    bool operator==(const KeyAction&) const = default;
};

// Whether a rule wants a modifier held, released, or does not care.
enum class Mod { No, Yes, Any };

// One rule of the key hook: the key with its modifiers, and what it runs.
struct KeyRule {
    int key;
    Mod ctrl, shift, alt;
    KeyAction action;
    bool matches(int k, bool c, bool s, bool a) const;
};

// The dispatch rules in their order; the first that matches acts. Several
// rules share a key: their order decides (Ctrl+Shift before Ctrl before
// the key alone).
const std::vector<KeyRule>& key_rules();

// The action of the first rule that matches; `Pass` when none does.
KeyAction dispatch_key(int key, bool ctrl, bool shift, bool alt);

// The name of a command (for tests and the log).
const char* key_cmd_name(KeyCmd cmd);
