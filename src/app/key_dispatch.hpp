#pragma once
// Which command a key runs when the main window's key hook sees it. Plain
// code without wxWidgets: the hook translates the toolkit's key codes into
// `KeyCode` values and then calls the one handler that `dispatch_key` names.
#include <string>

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
// it from all of them.
enum class KeyCmd {
    Pass,
    Swallow,
    AutoFix,
    SelectAll,
    KopirajSeg,
    IseciSeg,
    ZalepiSeg,
    MarkIn,
    MarkOut,
    GreskaStart,
    GreskaEnd,
    Spoji,  // with `target`
    SpojiVise,
    Goto,
    CloseFile,
    Trim,
    Normalize,
    Denoise,
    Boost,
    Bassboost,
    Compress,
    Speed,  // with `number` (the factor)
    ExtractAudio,
    DodajSliku,
    DodajTekst,
    DodajAudio,
    DodajTitl,
    DodajOznaku,
    ObrisiOznake,
    Uvecaj,  // from the key: with the 660 Hz tone first
    PodeliOznake,
    Brightness,
    DodajTisinu,
    UkloniTisinu,
    AutoTrim,
    Fadeout,
    Fadein,
    CropAuto,
    Rotate,  // with `number` (degrees)
    Stabilize,
    AutoOrient,
    StereoToMono,
    MonoToStereo,
    GreskeLista,
    ListaOznaka,
    PlayPause,
    Stop,
    Help,
    HelpWeb,
    Zabelezi,
    IdiPoz,
    IzaberiJezik,
    GreskeBrisi,
    DeleteSeg,
    Seek,  // with `number` (signed seconds)
    GoStart,
    GoEnd,
    Dnevnik,
    GdeKursor,
    StaOznaceno,
    OFajlu,
    FineStep,   // with `number` (+1 forward, -1 back): a tenth of a second
    SmallStep,  // with `number` (+1 forward, -1 back): one picture, or 10 ms in sound
    SoundJump,  // with `number` (+1 next, -1 previous): the start of sound after a pause
    PauseJump,  // with `number` (+1 next, -1 previous): the start of a pause
    HearCut,
};

struct KeyAction {
    KeyCmd cmd = KeyCmd::Pass;
    double number = 0.0;  // seek seconds, speed factor, rotation degrees or direction
    std::string target;   // join target: "marker_in", "marker_out", "pocetak", "kraj"
    bool operator==(const KeyAction&) const = default;
};

// The dispatch rules in their order; the first that matches acts.
KeyAction dispatch_key(int key, bool ctrl, bool shift, bool alt);

// The name of a command (for tests and the log).
const char* key_cmd_name(KeyCmd cmd);
