// What every edit chain that replaces the working copy shares: the end of the
// busy state, the document generation check, and the rename of the result.
#include <cerrno>
#include <cstdio>

#include "app/main_frame.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "platform/files.hpp"
#include "media/texts.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "editing/job_chain.hpp"

bool MainFrame::_kraj_obrade(unsigned long generacija, const std::string& stale_output) {
    _obrada_u_toku = false;
    if (generacija == _generacija) return true;
    // Another document is open by now: this result belongs to none.
    if (!stale_output.empty()) platform::remove_quietly(stale_output);
    return false;
}

bool MainFrame::_ugradi_rezultat(unsigned long generacija, int rc, const std::string& err,
                                 const std::string& result) {
    if (!_kraj_obrade(generacija, result)) return false;
    if (rc != 0) {
        platform::remove_quietly(result);
        _ffmpeg_error(err);
        return false;
    }
    return _zameni_radnu_kopiju(result);
}

void MainFrame::_osvezi_trajanje() {
    duration = ffprobe_duration(filepath);
    _set_label(lbl_duration, fmt(t("Trajanje: {0}"), seconds_to_hms(duration)));
}

bool MainFrame::_zameni_radnu_kopiju(const std::string& result) {
    if (std::rename(result.c_str(), filepath.c_str()) == 0) return true;
    std::string err = platform::errno_text(errno);
    platform::remove_quietly(result);
    _status(fmt(t("Greška pri zameni: {0}"), err), true, "greska");
    return false;
}

namespace {
struct LanacStanje {
    editing::Chain c;
    size_t next = 0;
    unsigned long generacija = 0;
    bool zauzima = false;  // holds the one-edit-at-a-time flag
};

void obrisi_privremene(const LanacStanje& s) {
    for (const auto& p : s.c.temp_files) platform::remove_quietly(p);
}
}  // namespace

void MainFrame::_pokreni_lanac(editing::Chain lanac) {
    auto s = std::make_shared<LanacStanje>();
    s->c = std::move(lanac);
    s->generacija = _generacija;
    s->zauzima = !s->c.result.empty();
    if (s->zauzima) _obrada_u_toku = true;

    // Ends the chain without a result: every file it made goes.
    auto prekini = [this, s]() {
        obrisi_privremene(*s);
        if (!s->c.result.empty()) platform::remove_quietly(s->c.result);
        if (s->zauzima) _obrada_u_toku = false;
        return s->generacija == _generacija;
    };

    auto korak = std::make_shared<std::function<void(const std::string&)>>();
    std::weak_ptr<std::function<void(const std::string&)>> korak_slab = korak;
    *korak = [this, s, prekini, korak_slab](const std::string& prev_err) {
        auto self = korak_slab.lock();
        while (s->next < s->c.steps.size()) {
            const editing::ChainStep& step = s->c.steps[s->next++];
            editing::Args args = step.args;
            if (step.make) {
                std::string why;
                if (!step.make(prev_err, args, why)) {
                    if (!prekini()) return;
                    _progress_done();
                    _status(fmt(t("Greška: {0}"), why), true, "greska");
                    if (s->c.failed) s->c.failed();
                    return;
                }
            }
            if (args.empty()) continue;
            run_ffmpeg(
                std::move(args),
                [this, s, prekini, self](int rc, const std::string& err) {
                    if (s->generacija != _generacija) {
                        prekini();
                        return;
                    }
                    if (rc != 0) {
                        prekini();
                        _progress_done();
                        _ffmpeg_error(err);
                        if (s->c.failed) s->c.failed();
                        return;
                    }
                    (*self)(err);
                },
                [this](const std::string& line) { _log_ui(line); }, step.length,
                [this](double done, std::optional<double> total) { _progress(done, total); }, alive_token());
            return;
        }
        // Every step ran.
        obrisi_privremene(*s);
        _progress_done();
        if (!s->c.result.empty()) {
            if (!_ugradi_rezultat(s->generacija, 0, "", s->c.result)) {
                if (s->c.failed) s->c.failed();
                return;
            }
        } else if (s->generacija != _generacija) {
            return;
        }
        if (s->c.done) s->c.done(prev_err);
    };
    (*korak)("");
}
