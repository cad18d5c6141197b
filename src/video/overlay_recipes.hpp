#pragma once
// Text overlay, audio bed and subtitles: argument lists, filter graphs, the
// escaping of text and paths inside filter graphs, caption timing, SRT
// writing and merging, text decoding and font look-up. Plain code without
// wxWidgets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace overlay {

using Args = std::vector<std::string>;

// ---- choices shared by the text and subtitle dialogs ----------------------

// The six font names as offered (never translated).
const std::vector<std::string>& font_names();

struct Colour {
    const char* name;      // the Serbian entry, translated when shown
    const char* drawtext;  // FFmpeg colour name
    const char* ass;       // &HAABBGGRR
};
// Bela, Žuta, Crvena, Zelena, Plava, Crna.
const std::vector<Colour>& colours();

// "Dno centar", "Vrh centar", "Centar", "Dno levo", "Dno desno".
const std::vector<std::string>& text_positions();
// drawtext x/y for a position index ("x=…:y=…"); out of range gives index 0.
std::string drawtext_placement(int index);
// ASS alignment for a text position index (2, 8, 5, 1, 3).
int caption_alignment(int index);
// Subtitles: "Dno centar" 2, anything else 8.
int subtitle_alignment(int index);

// ---- reading text files ---------------------------------------------------

bool is_valid_utf8(std::string_view bytes);
// Windows code page 1250 to UTF-8; the five unassigned bytes become U+FFFD.
std::string cp1250_to_utf8(std::string_view bytes);
// UTF-8 when the bytes are valid UTF-8, else code page 1250. A leading UTF-8
// byte-order mark is dropped (it would be drawn as a box).
std::string decode_text(std::string_view bytes);
// Without surrounding ASCII white space.
std::string trim(std::string_view s);
// The loaded files' texts (raw bytes, in order), each decoded and trimmed,
// joined with one line break: what replaces the text box.
std::string join_loaded_texts(const std::vector<std::string>& files);
// CR LF and CR become LF.
std::string to_lf(std::string_view s);

// Bounds of a text file loaded for the overlay. Each line reaches ffmpeg
// inside one argument, which the kernel caps at 128 KiB, and escaping can
// make a line up to four times longer.
inline constexpr size_t NAJVECA_TEKST_DATOTEKA = 1u << 20;
inline constexpr size_t NAJDUZI_RED_TEKSTA = 32u << 10;
enum class TextFileProblem { none, too_big, line_too_long };
// Whether the bytes of a text file (size `size`, of which `bytes` were read)
// may be loaded.
TextFileProblem text_file_problem(std::uintmax_t size, std::string_view bytes);

// ---- text overlay -----------------------------------------------------------

// The lines of `text` (split at LF, CR LF, CR) that hold anything but white
// space, each unchanged.
std::vector<std::string> text_lines(const std::string& text);

// "HH:MM:SS,mmm" of seconds rounded to the millisecond (75.5 gives
// 00:01:15,500; 59.9996 gives 00:01:00,000). Negative counts as 0.
std::string srt_time(double seconds);


// A text or path as one option value of a filter inside a filter graph,
// quoted: the option level escapes "\", "'" and ":" (and white space at
// either end, which would be dropped), the graph level quotes the whole and
// splices every "'" as '\''. No input can end the value or the filter.
std::string filter_value(std::string_view raw);

// drawtext for one line: with `by_file` the font is a font file path,
// otherwise a font name for fontconfig. The text is drawn as written
// (expansion=none: "%" and "\" are not special).
std::string drawtext_filter(const std::string& text, const std::string& font, bool by_file, int size,
                            int colour, int position);

// The equal shares of `duration` that `count` captions take one after
// another, in whole milliseconds.
struct CaptionSpan {
    long long start_ms = 0;
    long long end_ms = 0;
};
std::vector<CaptionSpan> caption_spans(size_t count, double duration);

// Several lines as captions, one after another in equal shares of
// `duration`: one drawtext per line (as drawtext_filter), each enabled only
// in its share, so every line is drawn exactly as typed; subtitle markup
// ({\an8}, <i>, \N) and a line that looks like a cue's timing are
// plain text. The filters are joined by "," and a line break, for a filter
// script (many lines would outgrow one argument).
std::string caption_filters(const std::vector<std::string>& lines, double duration, const std::string& font,
                            bool by_file, int size, int colour, int position);

// "-y", "-i", src, "-filter_script:v", script, codec…, out.
Args overlay_script_args(const std::string& src, const std::string& script, const Args& codec,
                         const std::string& out);

// The subtitles filter on `path` with the forced style.
std::string subtitles_filter(const std::string& path, const std::string& font_family, int size,
                             const std::string& ass_colour, int alignment);

// "-y", "-i", src, "-vf", filter, codec…, out.
Args overlay_args(const std::string& src, const std::string& filter, const Args& codec, const std::string& out);

// ---- fonts (fontconfig) -----------------------------------------------------

// The metric or nearest twin of fonts-liberation for an offered name:
// Arial and the sans fonts "Liberation Sans", Times New Roman "Liberation
// Serif", Courier New "Liberation Mono".
std::string liberation_twin(const std::string& font);
// fc-match arguments that print the file and the family names of `query`.
Args fc_match_args(const std::string& query);
struct ResolvedFont {
    std::string file;
    std::string family;  // the first family name
};
// What fc-match printed (file, line break, families separated by ","); no
// value when the file is missing or the family list does not hold `wanted`
// (fontconfig's silent substitute for an unknown name).
std::optional<ResolvedFont> parse_fc_match(const std::string& out, const std::string& wanted);

// ---- subtitles ------------------------------------------------------------

// Several subtitle files' texts (decoded) merged into one SRT: blocks of two
// or more lines renumbered from 1, their times kept.
std::string merge_srt(const std::vector<std::string>& texts);

// ---- audio bed --------------------------------------------------------------

// The level slider's value as the filter's number text (30 gives "0.375").
std::string bed_level(int slider);
// R: the probed sample rate, 44100 when the answer is not a whole number.
int parse_sample_rate(const std::string& out);
// F: "25/1" gives "25.000000", text without "/" is kept, failure gives "30".
std::string parse_frame_rate(const std::string& out);

struct BedInputs {
    bool audio = false;              // the working copy is a sound file
    std::optional<double> duration;  // D (no value: the whole number 0)
    int level = 30;                  // slider 0..80
    int before = 0;                  // P
    int after = 3;                   // E
    int rate = 44100;                // R
    std::string fps = "30";          // F
    std::optional<double> bed_duration;
    std::string work;    // the working copy
    std::string bed;     // the chosen bed
    std::string output;  // what replaces the working copy
    std::string temp;    // the lengthened video of B1
    Args codec;          // encoder arguments for the output
};

struct BedJob {
    Args args;
    std::optional<double> length;  // for progress
};

// "A1", "A2", "B1", "B2" or "B3".
std::string bed_recipe(const BedInputs& in);
// The jobs of the chosen recipe, in order.
std::vector<BedJob> bed_jobs(const BedInputs& in);
// "-stream_loop", "-1" when the bed is known, above 0 and shorter than
// `needed` seconds; else nothing.
Args repeat_args(std::optional<double> bed_duration, double needed);

}  // namespace overlay
