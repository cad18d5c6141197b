#!/usr/bin/env python3
"""Where does the player's first sound lie in the file?

Plays 1.5 s from a position with ffplay on SDL's disk driver (as the preview
starts it, and variants), decodes the same position with ffmpeg (the decoder
the preview used before), and finds in each the file position of the first
audible sample. The fixture is a stepped tone: every 0.5 s the frequency
rises by 60 Hz (300 Hz to 3240 Hz, then again), so a frequency and the time
to the next step give the position.

Run: python3 bench/preview_start_position.py [folder]
"""
import os
import struct
import subprocess
import sys
import tempfile

STEP, BASE, INC, N = 0.5, 300, 60, 50
RATE = 44100
TONE = "0.5*sin(2*PI*(300+60*mod(floor(t*2)\\,50))*t)"
# Noise in the right channel, on and off, makes the MP3 bit rate vary.
NOISE = "0.4*(random(0)-0.5)*mod(floor(t/37)\\,2)"


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-y", "-v", "error", "-nostdin", *args], check=True)


def fixtures(folder, seconds):
    src = ["-f", "lavfi", "-i", f"aevalsrc={TONE}|{TONE}:s={RATE}:d={seconds}"]
    mixed = ["-f", "lavfi", "-i", f"aevalsrc={TONE}|{NOISE}:s={RATE}:d={seconds}"]
    video = ["-f", "lavfi", "-i", f"testsrc2=size=160x120:rate=25:duration={seconds}",
             "-c:v", "libx264", "-preset", "ultrafast", "-g", "250"]
    made = {
        "cbr.mp3": mixed + ["-c:a", "libmp3lame", "-b:a", "128k"],
        "vbr.mp3": mixed + ["-c:a", "libmp3lame", "-q:a", "2"],
        "s.wav": src, "s.flac": src, "s.ogg": src, "s.m4a": src, "s.aac": src,
        "v.mp4": src + video + ["-c:a", "aac", "-shortest"],
        "v.mov": src + video + ["-c:a", "aac", "-shortest"],
        "v.mkv": src + video + ["-c:a", "libopus", "-shortest"],
        "v.ts": src + ["-f", "lavfi", "-i", f"testsrc2=size=160x120:rate=25:duration={seconds}",
                       "-c:v", "mpeg2video", "-g", "250", "-c:a", "mp2", "-shortest"],
    }
    for name, args in made.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            ffmpeg(*args, path)
        yield path


def left(raw):
    n = len(raw) // 4
    return struct.unpack("<%dh" % (n * 2), raw[: n * 4])[0::2]


def first_step(x):
    """(onset, frequency, seconds from onset to the next step) or None."""
    on = next((i for i, v in enumerate(x) if abs(v) > 300), None)
    if on is None:
        return None
    seg = x[on: on + RATE * 2]
    cr = [(i - 1) + (-seg[i - 1]) / (seg[i] - seg[i - 1]) for i in range(1, len(seg)) if seg[i - 1] < 0 <= seg[i]]
    if len(cr) < 12:
        return None
    periods = sorted(cr[k + 1] - cr[k] for k in range(1, 10))
    f = BASE + INC * round((RATE / periods[4] - BASE) / INC)
    p = RATE / f
    for k in range(2, len(cr)):
        d = (cr[k] - cr[1]) / p
        if abs(d - round(d)) > 0.15:
            return on / RATE, f, cr[k - 1] / RATE
    return None


def position(x, near):
    """The file position of the first audible sample."""
    r = first_step(x)
    if r is None:
        return None
    on = r[0]
    # The first few milliseconds after a seek may be the decoder warming up.
    skip = on + 0.06
    r = first_step(x[int(skip * RATE):])
    if r is None:
        return None
    _, f, boundary = r
    idx = round((f - BASE) / INC)
    best = None
    for k in range(int(near / STEP) - 2 * N, int(near / STEP) + 2 * N):
        if k % N == idx % N:
            p = (k + 1) * STEP - boundary - 0.06
            if best is None or abs(p - near) < abs(best - near):
                best = p
    return best


def reference(path, pos):
    out = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-ss", str(pos), "-i", path, "-vn", "-t", "1.5",
                          "-f", "s16le", "-ar", str(RATE), "-ac", "2", "-"], capture_output=True, check=True)
    return position(left(out.stdout), pos)


def played(path, pos, extra, folder):
    cap = os.path.join(folder, "capture.raw")
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=cap)
    subprocess.run(["ffplay", "-v", "error", "-nodisp", "-autoexit", "-vn", "-sn", *extra, "-ss", str(pos),
                    "-t", "1.5", "-i", path],
                   env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=30)
    with open(cap, "rb") as f:
        return position(left(f.read()), pos)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp(prefix="kelvora-seek-")
    os.makedirs(folder, exist_ok=True)
    variants = {
        "ffplay -ss": [],
        "ffplay -ss + atrim": ["-af", "atrim=start={pos}"],
        "ffplay -usetoc 1 -ss": ["-usetoc", "1"],
    }
    print("file      position  decoder   " + "  ".join("%-20s" % v for v in variants))
    for path in fixtures(folder, 600):
        for pos in (5.3, 300.3, 590.3):
            ref = reference(path, pos)
            cells = []
            for name, extra in variants.items():
                if "usetoc" in name and not path.endswith(".mp3"):
                    cells.append("%-20s" % "-")
                    continue
                got = played(path, pos, [a.replace("{pos}", str(pos)) for a in extra], folder)
                cells.append("%-20s" % ("nothing" if got is None or ref is None else "%+.1f ms" % ((got - ref) * 1000)))
            print("%-9s %8.1f  %8.4f  %s" % (os.path.basename(path), pos, ref or -1, "  ".join(cells)))


if __name__ == "__main__":
    main()
