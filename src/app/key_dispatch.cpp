#include "app/key_dispatch.hpp"

namespace {

KeyAction act(KeyCmd cmd, double number = 0.0, std::string target = {}) {
    return KeyAction{cmd, number, std::move(target)};
}

}  // namespace

KeyAction dispatch_key(int key, bool ctrl, bool shift, bool alt) {
    const bool cs = ctrl && shift;  // Alt held or not
    const bool as = alt && shift;   // Ctrl held or not

    if (cs) {
        switch (key) {
            case 'A': return act(KeyCmd::AutoFix);
            case 'Y': return act(KeyCmd::SelectAll);
            case 'C': return act(KeyCmd::KopirajSeg);
            case 'X': return act(KeyCmd::IseciSeg);
            case 'V': return act(KeyCmd::ZalepiSeg);
            case 'Q': return act(KeyCmd::MarkIn);
            case 'E': return act(KeyCmd::MarkOut);
            case 'N': return act(KeyCmd::GreskaStart);
            case 'M': return act(KeyCmd::GreskaEnd);
            case 'J': return act(KeyCmd::Spoji, 0.0, "marker_in");
            case 'H': return act(KeyCmd::Spoji, 0.0, "marker_out");
            case 'B': return act(KeyCmd::Spoji, 0.0, "pocetak");
            case 'K': return act(KeyCmd::Spoji, 0.0, "kraj");
            case 'D': return act(KeyCmd::SpojiVise);
            default: break;
        }
    }
    if (ctrl && !shift && key == 'G') return act(KeyCmd::Goto);
    if (ctrl && !shift && !alt && key == 'W') return act(KeyCmd::CloseFile);
    if (ctrl && !shift && !alt && key == 'T') return act(KeyCmd::Trim);
    if (cs && key >= '0' && key <= '9') {
        switch (key) {
            case '1': return act(KeyCmd::Normalize);
            case '2': return act(KeyCmd::Denoise);
            case '3': return act(KeyCmd::Boost);
            case '4': return act(KeyCmd::Bassboost);
            case '5': return act(KeyCmd::Compress);
            case '6': return act(KeyCmd::Speed, 1.25);
            case '7': return act(KeyCmd::Speed, 1.5);
            case '8': return act(KeyCmd::Speed, 2.0);
            case '9': return act(KeyCmd::Speed, 1.0);
            default: return act(KeyCmd::ExtractAudio);
        }
    }
    if (cs) {
        switch (key) {
            case 'I': return act(KeyCmd::DodajSliku);
            case 'T': return act(KeyCmd::DodajTekst);
            case 'P': return act(KeyCmd::DodajAudio);
            case 'F': return act(KeyCmd::DodajTitl);
            default: break;
        }
    }
    if (ctrl && !shift && !alt && key == 'Q') return act(KeyCmd::DodajOznaku);
    if (as && key == 'M') return act(KeyCmd::ObrisiOznake);
    if (as && key == 'Z') return act(KeyCmd::Uvecaj);
    if (as && key == 'P') return act(KeyCmd::PodeliOznake);
    if (as && key == '2') return act(KeyCmd::Brightness);
    if (cs) {
        switch (key) {
            case 'O': return act(KeyCmd::DodajTisinu);
            case 'G': return act(KeyCmd::UkloniTisinu);
            case 'W': return act(KeyCmd::AutoTrim);
            case 'U': return act(KeyCmd::Fadeout);
            case 'R': return act(KeyCmd::Fadein);
            default: break;
        }
    }
    if (as) {
        switch (key) {
            case '3': return act(KeyCmd::CropAuto);
            case '4': return act(KeyCmd::Rotate, 90);
            case '5': return act(KeyCmd::Rotate, 180);
            case '6': return act(KeyCmd::Rotate, 270);
            case '7': return act(KeyCmd::Stabilize);
            case '8': return act(KeyCmd::AutoOrient);
            default: break;
        }
    }
    if (key == keys::F9 && ctrl) return act(KeyCmd::StereoToMono);
    if (key == keys::F10 && ctrl) return act(KeyCmd::MonoToStereo);
    if (ctrl && !shift && key == 'L') return act(KeyCmd::GreskeLista);
    if (cs && key == 'L') return act(KeyCmd::ListaOznaka);
    // Finding a place by ear: keys the rules above leave free.
    if (ctrl && !shift && !alt && key == 'P') return act(KeyCmd::HearCut);
    if ((key == keys::COMMA || key == keys::PERIOD) && !ctrl && !alt)
        return act(shift ? KeyCmd::SmallStep : KeyCmd::FineStep, key == keys::PERIOD ? 1 : -1);
    if ((key == keys::DOWN || key == keys::UP) && !shift && !alt)
        return act(ctrl ? KeyCmd::PauseJump : KeyCmd::SoundJump, key == keys::DOWN ? 1 : -1);
    switch (key) {
        case keys::F9: return act(KeyCmd::GreskeLista);  // Ctrl was handled above
        case keys::SPACE: return act(KeyCmd::PlayPause);
        case keys::F5: return act(KeyCmd::Stop);
        case keys::F6: return act(KeyCmd::Dnevnik);
        case keys::F7: return act(KeyCmd::GdeKursor);
        case keys::F8: return act(KeyCmd::StaOznaceno);
        case keys::F11: return act(KeyCmd::OFajlu);
        case keys::F1: return act(ctrl ? KeyCmd::HelpWeb : KeyCmd::Help);
        case keys::F2: return act(ctrl ? KeyCmd::Zabelezi : KeyCmd::IdiPoz);
        case keys::F3: return act(ctrl ? KeyCmd::IzaberiJezik : KeyCmd::Swallow);
        case keys::DELETE_KEY: return act(cs ? KeyCmd::GreskeBrisi : KeyCmd::DeleteSeg);
        case keys::LEFT: return act(KeyCmd::Seek, cs ? -30 : ctrl ? -5 : alt ? -60 : -1);
        case keys::RIGHT: return act(KeyCmd::Seek, cs ? 30 : ctrl ? 5 : alt ? 60 : 1);
        case keys::HOME: return act(ctrl ? KeyCmd::GoStart : KeyCmd::Swallow);
        case keys::END: return act(ctrl ? KeyCmd::GoEnd : KeyCmd::Swallow);
        default: return act(KeyCmd::Pass);
    }
}

const char* key_cmd_name(KeyCmd cmd) {
    switch (cmd) {
        case KeyCmd::Pass: return "Pass";
        case KeyCmd::Dnevnik: return "Dnevnik";
        case KeyCmd::GdeKursor: return "GdeKursor";
        case KeyCmd::StaOznaceno: return "StaOznaceno";
        case KeyCmd::OFajlu: return "OFajlu";
        case KeyCmd::Swallow: return "Swallow";
        case KeyCmd::AutoFix: return "AutoFix";
        case KeyCmd::SelectAll: return "SelectAll";
        case KeyCmd::KopirajSeg: return "KopirajSeg";
        case KeyCmd::IseciSeg: return "IseciSeg";
        case KeyCmd::ZalepiSeg: return "ZalepiSeg";
        case KeyCmd::MarkIn: return "MarkIn";
        case KeyCmd::MarkOut: return "MarkOut";
        case KeyCmd::GreskaStart: return "GreskaStart";
        case KeyCmd::GreskaEnd: return "GreskaEnd";
        case KeyCmd::Spoji: return "Spoji";
        case KeyCmd::SpojiVise: return "SpojiVise";
        case KeyCmd::Goto: return "Goto";
        case KeyCmd::CloseFile: return "CloseFile";
        case KeyCmd::Trim: return "Trim";
        case KeyCmd::Normalize: return "Normalize";
        case KeyCmd::Denoise: return "Denoise";
        case KeyCmd::Boost: return "Boost";
        case KeyCmd::Bassboost: return "Bassboost";
        case KeyCmd::Compress: return "Compress";
        case KeyCmd::Speed: return "Speed";
        case KeyCmd::ExtractAudio: return "ExtractAudio";
        case KeyCmd::DodajSliku: return "DodajSliku";
        case KeyCmd::DodajTekst: return "DodajTekst";
        case KeyCmd::DodajAudio: return "DodajAudio";
        case KeyCmd::DodajTitl: return "DodajTitl";
        case KeyCmd::DodajOznaku: return "DodajOznaku";
        case KeyCmd::ObrisiOznake: return "ObrisiOznake";
        case KeyCmd::Uvecaj: return "Uvecaj";
        case KeyCmd::PodeliOznake: return "PodeliOznake";
        case KeyCmd::Brightness: return "Brightness";
        case KeyCmd::DodajTisinu: return "DodajTisinu";
        case KeyCmd::UkloniTisinu: return "UkloniTisinu";
        case KeyCmd::AutoTrim: return "AutoTrim";
        case KeyCmd::Fadeout: return "Fadeout";
        case KeyCmd::Fadein: return "Fadein";
        case KeyCmd::CropAuto: return "CropAuto";
        case KeyCmd::Rotate: return "Rotate";
        case KeyCmd::Stabilize: return "Stabilize";
        case KeyCmd::AutoOrient: return "AutoOrient";
        case KeyCmd::StereoToMono: return "StereoToMono";
        case KeyCmd::MonoToStereo: return "MonoToStereo";
        case KeyCmd::GreskeLista: return "GreskeLista";
        case KeyCmd::ListaOznaka: return "ListaOznaka";
        case KeyCmd::PlayPause: return "PlayPause";
        case KeyCmd::Stop: return "Stop";
        case KeyCmd::Help: return "Help";
        case KeyCmd::HelpWeb: return "HelpWeb";
        case KeyCmd::Zabelezi: return "Zabelezi";
        case KeyCmd::IdiPoz: return "IdiPoz";
        case KeyCmd::IzaberiJezik: return "IzaberiJezik";
        case KeyCmd::GreskeBrisi: return "GreskeBrisi";
        case KeyCmd::DeleteSeg: return "DeleteSeg";
        case KeyCmd::Seek: return "Seek";
        case KeyCmd::GoStart: return "GoStart";
        case KeyCmd::GoEnd: return "GoEnd";
        case KeyCmd::FineStep: return "FineStep";
        case KeyCmd::SmallStep: return "SmallStep";
        case KeyCmd::SoundJump: return "SoundJump";
        case KeyCmd::PauseJump: return "PauseJump";
        case KeyCmd::HearCut: return "HearCut";
    }
    return "?";
}
