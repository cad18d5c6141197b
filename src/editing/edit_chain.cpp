// What every edit chain that replaces the working copy shares: the end of the
// busy state, the document generation check, and the rename of the result
// (_kraj_obrade, _ugradi_rezultat, _zameni_radnu_kopiju), the chain runner
// (_pokreni_lanac), the single pass (editing::one_pass, editing/one_pass.hpp),
// the new length (_osvezi_trajanje) and the quality asked ahead
// (_pripremi_kvalitet).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/background.hpp"
#include "app/main_frame.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/text_format.hpp"
#include "platform/files.hpp"
#include "media/encoding.hpp"
#include "media/texts.hpp"
#include "media/ffmpeg_tools.hpp"
#include "media/job_runner.hpp"
#include "editing/cut_recipes.hpp"
#include "editing/job_chain.hpp"
#include "editing/one_pass.hpp"
#include "platform/gui_post.hpp"
#include "platform/temp_files.hpp"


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
        _povuci_korak();
        _ffmpeg_error(err);
        return false;
    }
    return _zameni_radnu_kopiju(result);
}

void MainFrame::_osvezi_trajanje(std::function<void()> posle, std::optional<double> poznato) {
    if (poznato) {
        duration = poznato;
        _set_label(lbl_duration, fmt(t("Trajanje: {0}"), seconds_to_hms(duration)));
        if (posle) posle();
        return;
    }
    // The probe reads the whole index of a big file: the window stays free,
    // and the next edit waits for the length it plans with.
    app::for_document(
        *this, app::OneEdit::hold, [path = filepath] { return ffprobe_duration(path); },
        [this, path = filepath, posle = std::move(posle)](std::optional<double> d) {
            if (path != filepath) return;
            duration = d;
            _set_label(lbl_duration, fmt(t("Trajanje: {0}"), seconds_to_hms(duration)));
            if (posle) posle();
        });
}

void MainFrame::_pripremi_kvalitet() {
    if (filepath.empty()) return;
    const std::string e = lower_ext(platform::path_ext(filepath));
    const bool sound = is_audio_ext(e);
    const bool crf = !(sound || e == ".webm" || e == ".avi" || e == ".vob");
    // The kind of file the commands ask for is probed ahead as well, and
    // the sound edits ask for the format of the file as it is now.
    platform::detached([path = filepath, crf, sound] {
        if (has_picture(path) == false || sound) sound_format_for_source(path);
        if (crf) crf_for_source(path);
    });
}

void editing::one_pass(MainFrame& f, unsigned long generacija, media::Args args, const std::string& result,
                       std::optional<double> length, std::function<void()> uspeh,
                       std::function<void()> na_kraju) {
    f._obrada_u_toku = true;
    MainFrame* fp = &f;
    run_ffmpeg(
        std::move(args),
        [fp, generacija, result, uspeh = std::move(uspeh), na_kraju = std::move(na_kraju)](int rc,
                                                                                          const std::string& err) {
            fp->_progress_done();
            if (na_kraju) na_kraju();
            if (fp->_ugradi_rezultat(generacija, rc, err, result)) uspeh();
        },
        [fp](const std::string& line) { fp->_log_ui(line); }, length,
        [fp](double done, std::optional<double> total) { fp->_progress(done, total); }, f.alive_token());
}

bool MainFrame::_zameni_radnu_kopiju(const std::string& result) {
    if (std::rename(result.c_str(), filepath.c_str()) == 0) {
        _potvrdi_korak();
        _pripremi_kvalitet();
        _pauze_posle_promene();
        return true;
    }
    std::string err = platform::errno_text(errno);
    platform::remove_quietly(result);
    _povuci_korak();
    _status(fmt(t("Greška pri zameni: {0}"), err), true, "greska");
    return false;
}

namespace {
// The tool's last message, for the log line of a fallback.
std::string poslednja_poruka(const std::string& err) {
    auto lines = last_message_lines(err);
    if (lines.empty()) return "ffmpeg";
    std::string l = lines.back();
    return l.substr(l.find_first_not_of(' '));
}

struct LanacStanje {
    editing::Chain c;
    size_t next = 0;
    unsigned long generacija = 0;
    bool zauzima = false;  // holds the one-edit-at-a-time flag
    bool gotov = false;    // ended, by success or failure
    // Side jobs still running, the first one's failure, and whether the
    // chain stands waiting for them (with the error output to go on with).
    int sporedni = 0;
    std::optional<std::string> sporedni_pao;
    std::optional<std::string> ceka;
    bool ceka_mesto = false;  // it waits for a place among the side jobs only
};

// Starts writing the result to disk without waiting for it. The file system
// does this at the rename over the working copy otherwise (so that a crash
// cannot leave an empty file), and for a big result that held the window.
void begin_writeback(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

// The pieces of a big file are big: the window does not wait for their
// deletion.
void obrisi_privremene(const LanacStanje& s) {
    platform::remove_soon({s.c.temp_files.begin(), s.c.temp_files.end()});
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
        s->gotov = true;
        obrisi_privremene(*s);
        if (!s->c.result.empty()) platform::remove_soon({s->c.result});
        if (s->zauzima) _obrada_u_toku = false;
        return s->generacija == _generacija;
    };
    // A failure: the other way to the result when there is one, else the
    // report (`report` says it to the listener).
    auto neuspeh = [this, s, prekini](const std::string& why, const std::function<void()>& report) {
        if (!prekini()) return;
        _progress_done();
        if (s->c.fallback) {
            s->c.fallback(why);
            return;
        }
        if (s->zauzima) _povuci_korak();
        report();
        if (s->c.failed) s->c.failed();
    };
    // Every step ran (and a result was renamed over the working copy, or
    // failed to be with `zamena_greska`): say so.
    auto zavrsi = [this, s](const std::string& last_err, const std::optional<std::string>& zamena_greska) {
        s->gotov = true;
        obrisi_privremene(*s);
        _progress_done();
        if (!s->c.result.empty()) {
            if (!_kraj_obrade(s->generacija)) return;
            if (zamena_greska) {
                _povuci_korak();
                _status(fmt(t("Greška pri zameni: {0}"), *zamena_greska), true, "greska");
                if (s->c.failed) s->c.failed();
                return;
            }
            _potvrdi_korak();
            _pripremi_kvalitet();
            _pauze_posle_promene();
        } else if (s->generacija != _generacija) {
            return;
        }
        if (s->c.done) s->c.done(last_err);
    };

    auto korak = std::make_shared<std::function<void(const std::string&)>>();
    std::weak_ptr<std::function<void(const std::string&)>> korak_slab = korak;
    *korak = [this, s, prekini, neuspeh, zavrsi, korak_slab](const std::string& prev_err) {
        auto self = korak_slab.lock();
        while (s->next < s->c.steps.size()) {
            const editing::ChainStep& step = s->c.steps[s->next];
            if (step.after_side_jobs || step.side_job) {
                // A side job failed: the chain ends once none runs any more,
                // so nothing writes a file after the chain's files are gone.
                if (s->sporedni_pao && s->sporedni == 0) {
                    const std::string err = *s->sporedni_pao;
                    neuspeh(poslednja_poruka(err), [this, err] { _ffmpeg_error(err); });
                    return;
                }
                const bool all = s->sporedni_pao || step.after_side_jobs;
                if (all ? s->sporedni > 0 : s->sporedni >= editing::MAX_SIDE_JOBS) {
                    s->ceka = prev_err;  // a side job that ends goes on from here
                    s->ceka_mesto = !all;
                    return;
                }
            }
            ++s->next;
            editing::Args args = step.args;
            if (step.make) {
                std::string why;
                if (!step.make(prev_err, args, why)) {
                    neuspeh(why, [this, why] { _status(fmt(t("Greška: {0}"), why), true, "greska"); });
                    return;
                }
            }
            if (args.empty()) continue;
            if (step.side_job) {
                ++s->sporedni;
                run_ffmpeg(
                    std::move(args),
                    [this, s, self, prekini](int rc, const std::string& err) {
                        --s->sporedni;
                        if (rc != 0 && !s->sporedni_pao) s->sporedni_pao = err;
                        if (s->gotov || !s->ceka) return;
                        if (s->sporedni > 0 && (!s->ceka_mesto || s->sporedni_pao)) return;
                        std::string resume = *s->ceka;
                        s->ceka.reset();
                        s->ceka_mesto = false;
                        if (s->generacija != _generacija) {
                            prekini();
                            return;
                        }
                        (*self)(resume);
                    },
                    [this](const std::string& line) { _log_ui(line); }, std::nullopt, {}, alive_token());
                continue;
            }
            run_ffmpeg(
                std::move(args),
                [this, s, prekini, neuspeh, self](int rc, const std::string& err) {
                    if (s->generacija != _generacija) {
                        prekini();
                        return;
                    }
                    if (rc != 0) {
                        neuspeh(poslednja_poruka(err), [this, err] { _ffmpeg_error(err); });
                        return;
                    }
                    (*self)(err);
                },
                [this](const std::string& line) { _log_ui(line); }, step.length,
                [this](double done, std::optional<double> total) { _progress(done, total); }, alive_token());
            return;
        }
        if (!s->c.check && s->c.result.empty()) {
            zavrsi(prev_err, std::nullopt);
            return;
        }
        // The check reads the result, and the rename over the working copy
        // flushes a big result's data (ext4 does, so that a crash cannot
        // leave an empty file): the window stays free meanwhile. Nothing can
        // change the working copy while the busy flag is held.
        // The chain holds the busy flag itself.
        struct Ishod {
            std::optional<std::string> problem;
            bool zamenjeno = false;
            std::optional<std::string> zamena_greska;
        };
        app::for_document(
            *this, app::OneEdit::leave,
            [s, cilj = filepath] {
                Ishod i;
                if (s->c.check) i.problem = s->c.check();
                if (!i.problem && !s->c.result.empty()) {
                    begin_writeback(s->c.result);
                    if (std::rename(s->c.result.c_str(), cilj.c_str()) == 0) {
                        i.zamenjeno = true;
                    } else {
                        i.zamena_greska = platform::errno_text(errno);
                        platform::remove_quietly(s->c.result);
                    }
                }
                return i;
            },
            [this, neuspeh, zavrsi, prev_err](Ishod i) {
                if (i.problem) {
                    neuspeh(*i.problem, [this, problem = *i.problem] {
                        _status(fmt(t("Greška: {0}"), problem), true, "greska");
                    });
                    return;
                }
                zavrsi(prev_err, i.zamena_greska);
            },
            [this, prekini, cilj = filepath](Ishod i) {
                // The result went where the old document's working copy
                // was, perhaps after the close had deleted that: it goes
                // now, this call coming surely after the rename.
                if (i.zamenjeno && cilj != filepath && platform::is_temp_path(cilj)) platform::remove_soon({cilj});
                prekini();
            });
    };
    (*korak)("");
}
