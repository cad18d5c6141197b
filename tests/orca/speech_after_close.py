#!/usr/bin/python3
"""Under a real, headless Orca and a real window manager: when a menu, a
dialog or a list closes, the listener hears the window once and the new
status once, and nothing else.

The editor runs once under tests/orca/run-with-orca.sh (with metacity, as on
a desktop, which activates the main window again when a dialog closes) with
a short sound file open; real keys (xdotool) close each kind of window the
editor shows: its own dialogs (the go-to-time dialog confirmed, the errors
list left with Escape, the FFmpeg path dialog cancelled, the language dialog
confirmed), GTK's file chooser (the open dialog cancelled, Save As
confirmed), a message box (the noise-removal question cancelled) and the File
menu left with Escape. Orca's echo of the keys is off: it answers the key,
not the editor.

What is read, from Orca's own log of every utterance with its time, from the
closing key on:
  - Orca's presentation of the main window becoming active again ("Kelvora
    3.0 frame.", the program's name and role) at most once, and exactly once
    where a window closed (a menu is no window of its own);
  - the status that the command gives exactly once (nothing after a cancel):
    no file name from the title, panel name, labels or earlier status again;
  - the last utterance starts at most one second after the status began (a
    status that comes later keeps the listener waiting).
Each case ends with a probe key (F8, "what is selected"), pressed when Orca
has been quiet for a while. The editor handles the probe after everything
the close caused, so Orca speaks the probe's answer after anything the close
made it say: the stretch from the closing key to the probe holds all of it.

Usage: speech_after_close.py KELVORA_BINARY LANG_DIR
Prints Orca's timeline and, per case, the time from the closing key to the
first word and to the status (for information; nothing is asserted on it).
With KELVORA_KEEP_ORCA_RUN=1 the run's folder (Orca's full log) is kept.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "run-with-orca.sh")
PROBE_ANSWER = r"Ništa nije označeno\."
# How Orca presents the main window when it becomes active again.
WINDOW = "Kelvora 3.0 frame."

# name: (what the status must be, as a regular expression over one utterance,
#        or None: nothing may be said but the window; whether a window closed)
CASES = {
    "goto": (r"Preskočeno na 5 s\.?", True),
    "errors": (r"Lista grešaka zatvorena\. Grešaka: 1\.?", True),
    "menu": (None, False),
    "ffmpeg": (None, True),
    "open": (None, True),
    "msgbox": (None, True),
    "language": (r"Jezik prikaza promenjen\.?", True),
    "saveas": (r"Sačuvano kao: kopija\.wav\.?", True),
}

# The keys, as a user presses them. `close NAME KEY` marks the timeline at the
# closing key; `settle` waits until Orca has been quiet for a while, `probe
# NAME` presses the probe key and waits for its answer. Every wait has a
# generous limit: a loaded machine only slows the run down.
DRIVER = r"""
set -u
said() { grep -c "SPEECH OUTPUT: " "$ORCA_LOG"; }
now_ms() { local t=${EPOCHREALTIME/./}; echo $(( t / 1000 )); }
# REGEX FROM [SECONDS]: waits until an utterance after the first FROM matches
heard() {
    local end=$(( $(now_ms) + ${3:-20} * 1000 ))
    until grep "SPEECH OUTPUT: " "$ORCA_LOG" | tail -n +$(( $2 + 1 )) | grep -qE -- "$1"; do
        if [ "$(now_ms)" -ge $end ]; then
            echo "no utterance matching '$1' within ${3:-20} s" >&2
            return 1
        fi
        sleep 0.1
    done
}
# The same where the run cannot go on without it.
wait_said() { heard "$@" || exit 1; }
# MILLISECONDS: waits until Orca has said nothing new for that long (at most 20 s)
settle() {
    local n last end=$(( $(now_ms) + 20000 )) since
    last=$(said); since=$(now_ms)
    while [ "$(now_ms)" -lt $end ]; do
        sleep 0.1
        n=$(said)
        if [ "$n" != "$last" ]; then last=$n; since=$(now_ms); fi
        [ $(( $(now_ms) - since )) -ge "$1" ] && return 0
    done
}
key() { xdotool key "$@"; }
# Before a closing key Orca has finished with what opened; after it, a quiet
# stretch catches anything said late.
close() { settle 1000; CLOSED_AT=$(said); orca_mark "close $1"; key "$2"; }
# NAME [window]: with "window" the window's return is awaited first (a
# loaded machine may take seconds to activate it).
probe() {
    local n
    [ "${2:-}" = window ] && heard "Kelvora 3\.0 frame\." "$CLOSED_AT" 20
    settle 500
    n=$(said)
    orca_mark "probe $1"
    key F8
    wait_said "$PROBE_ANSWER" "$n"
    settle 500
}

# The file is open when "about the file" (F11) names it; the first reading
# is over by then.
settle 1000
for i in $(seq 30); do n=$(said); key F11; heard "ton\.wav" "$n" 1 2>/dev/null && break; done
wait_said "ton\.wav" 0 1
settle 1000

# Go to a time: the dialog comes up with the cursor's time selected.
n=$(said); key ctrl+g; wait_said "Idi na vreme|Upiši vreme" "$n"; settle 500
key ctrl+a; xdotool type 5
n=$(said); close goto Return; heard "Preskočeno na" "$n" 10; settle 1500
probe goto window

# One marked error (from 5 s to 6 s), then its list, left with Escape.
n=$(said); key ctrl+shift+n; wait_said "Početak greške" "$n"; settle 500
n=$(said); key Right; wait_said "6 s" "$n"; settle 500
n=$(said); key ctrl+shift+m; wait_said "Greška 1 označena" "$n"; settle 500
n=$(said); key ctrl+l; wait_said "Lista grešaka" "$n"; wait_said "Greška :" "$n"
n=$(said); close errors Escape; heard "Lista grešaka zatvorena" "$n" 10; settle 1500
probe errors window

# The File menu, left with Escape.
n=$(said); key F10; wait_said "Datoteka" "$n"; settle 500
n=$(said); key Down; wait_said "Otvori" "$n"
close menu Escape; settle 1500
probe menu

# The FFmpeg path dialog from the File menu, cancelled. (The window manager
# gives the new dialog the input focus.)
n=$(said); key F10; wait_said "Datoteka" "$n"; settle 500
n=$(said); key Down; wait_said "Otvori" "$n"; settle 500
n=$(said); key f
wait_said "Putanja do ffmpeg" "$n"
close ffmpeg Escape; settle 1500
probe ffmpeg window

# GTK's file chooser for opening, cancelled.
# (Orca presents the chooser by its focused list, not by its title.)
key ctrl+o
timeout 20 xdotool search --sync --onlyvisible --name "Otvori fajl" > /dev/null || exit 1
settle 1500
close open Escape; settle 1500
probe open window

# A message box: the question of the noise removal, cancelled.
n=$(said); key ctrl+shift+2; wait_said "Uklanjanje šuma|Koji nivo" "$n"; settle 500
close msgbox Escape; settle 1500
probe msgbox window

# The language dialog, confirmed on the language already chosen.
n=$(said); key ctrl+F3; wait_said "Srpski" "$n"; settle 500
close language Return; heard "Jezik prikaza promenjen" "$n" 10; settle 1500
probe language window

# Save As under a new name in the file's folder.
n=$(said); key ctrl+shift+s; wait_said "Sačuvaj kao" "$n"; settle 500
key ctrl+a; xdotool type kopija.wav; settle 1500
n=$(said); close saveas Return; heard "Sačuvano kao" "$n" 10; settle 1500
probe saveas window
"""

TIME = r"(\d\d):(\d\d):(\d\d\.\d+)"


def seconds(h, m, s):
    return int(h) * 3600 + int(m) * 60 + float(s)


def read_timeline(run_dir):
    """Utterances and marks in time order: (time, kind, text)."""
    events = []
    speech = re.compile(TIME + r" - SPEECH OUTPUT: '(.*)")
    with open(os.path.join(run_dir, "orca.log"), encoding="utf-8", errors="replace") as log:
        for line in log:
            m = speech.match(line)
            if m:
                text = re.sub(r"'( voice=[a-z]+)? ?\{.*\}$", "", m.group(4).rstrip("\n"))
                events.append((seconds(*m.group(1, 2, 3)), "SPEECH", text))
    mark = re.compile(TIME + r" MARK   (.*)")
    with open(os.path.join(run_dir, "marks.log"), encoding="utf-8") as marks:
        for line in marks:
            m = mark.match(line)
            if m:
                events.append((seconds(*m.group(1, 2, 3)), "MARK", m.group(4).strip()))
    if events:
        # A run that passes midnight keeps its order.
        first = min(e[0] for e in events if e[1] == "MARK")
        events = [(t + 86400 if t < first - 43200 else t, k, x) for t, k, x in events]
    events.sort(key=lambda e: e[0])
    return events


def check(events):
    faults, latencies = [], {}
    # How Orca presents the main window when it becomes active again: what it
    # says first after the go-to dialog closes, ending in the role. (At start
    # the window may be focused before Orca has it in view, and then Orca
    # says nothing of the window: the start is no measure.)
    after_first_close = next((i for i, e in enumerate(events) if e[1:] == ("MARK", "close goto")), len(events))
    window_title = next((x for t, k, x in events[after_first_close:] if k == "SPEECH" and x.endswith(" frame.")), None)
    for name, (status, window_closed) in CASES.items():
        try:
            start = next(i for i, e in enumerate(events) if e == (e[0], "MARK", "close " + name))
            end = next(i for i, e in enumerate(events) if e == (e[0], "MARK", "probe " + name))
        except StopIteration:
            faults.append(f"{name}: the run did not reach this case")
            continue
        t0 = events[start][0]
        said = [(t, x) for t, k, x in events[start + 1:end] if k == "SPEECH"]
        first = None if status is None else next((t for t, x in said if re.fullmatch(status, x)), None)
        latencies[name] = (said[0][0] - t0 if said else None, first - t0 if first is not None else None)
        heard = "; ".join(f"+{t - t0:.2f} s '{x}'" for t, x in said) or "nothing"
        if window_title and window_title != WINDOW:
            faults.append(f"{name}: the window is presented as '{window_title}', not '{WINDOW}'")
        windows = sum(1 for t, x in said if x == WINDOW)
        if windows > 1 or (window_closed and windows == 0):
            faults.append(f"{name}: Orca presented the window {windows} times ({heard})")
        if status is None:
            if [x for t, x in said if x != WINDOW]:
                faults.append(f"{name}: after the cancel Orca said {heard}")
            continue
        if first is None:
            faults.append(f"{name}: the status /{status}/ was not heard; Orca said {heard}")
            continue
        statuses = sum(1 for t, x in said if re.fullmatch(status, x))
        if statuses > 1:
            faults.append(f"{name}: the status was said {statuses} times ({heard})")
        other = [x for t, x in said if not re.fullmatch(status, x) and x != WINDOW]
        if other:
            faults.append(f"{name}: besides the status Orca said {other!r} (all: {heard})")
        if said[-1][0] - first > 1.0:
            faults.append(f"{name}: speech went on {said[-1][0] - first:.2f} s after the status began ({heard})")
    return faults, latencies


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    binary, lang_dir = (os.path.abspath(a) for a in sys.argv[1:])
    work = tempfile.mkdtemp(prefix="kelvora-orca.")
    try:
        # A program folder of its own: its settings (Serbian) and kelvora.ini
        # stay here, away from the build tree's.
        app_dir = os.path.join(work, "app")
        os.makedirs(app_dir)
        program = os.path.join(app_dir, "kelvora")
        try:
            os.link(binary, program)
        except OSError:
            shutil.copy2(binary, program)
        os.symlink(lang_dir, os.path.join(app_dir, "lang"))
        with open(os.path.join(app_dir, "settings.ini"), "w", encoding="utf-8") as f:
            f.write("[opste]\njezik = sr\n")
        media = os.path.join(work, "media")
        os.makedirs(media)
        sound = os.path.join(media, "ton.wav")
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i", "sine=frequency=440:duration=10",
                        "-ac", "1", "-ar", "22050", sound], check=True)
        run_dir = os.path.join(work, "run")
        env = dict(os.environ, PROBE_ANSWER=PROBE_ANSWER)
        env.setdefault("SDL_AUDIODRIVER", "dummy")  # no sound card needed
        proc = subprocess.run([RUNNER, "-m", "metacity", "-o", run_dir, "-t", "240", "-S", "0.5", "-O", "-d key-echo", "-d", DRIVER, "--", program, sound],
                              env=env, capture_output=True, text=True, timeout=300)
        print(proc.stdout)
        print(proc.stderr, file=sys.stderr)
        for log in ("driver.log", "app.log"):
            path = os.path.join(run_dir, log)
            if os.path.exists(path) and os.path.getsize(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    print(f"--- {log}\n{f.read()}")
        faults, latencies = check(read_timeline(run_dir))
        for name, (first, status) in latencies.items():
            words = "none" if first is None else f"{first:.2f} s"
            print(f"{name}: after the closing key, first word {words}"
                  + ("" if status is None else f", the status {status:.2f} s"))
        if proc.returncode != 0:
            faults.insert(0, f"run-with-orca.sh ended with {proc.returncode}")
        for f in faults:
            print("FAULT " + f)
        return 1 if faults else 0
    finally:
        if os.environ.get("KELVORA_KEEP_ORCA_RUN"):
            print("kept " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
