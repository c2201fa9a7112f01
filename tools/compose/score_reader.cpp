// Reads the text score: song settings, instruments and pattern grids.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/compose/score.h"

namespace compose {

// Turns a directory of text files into a Score, stopping at the first error with its message in
// error. ReadScore drives the work: ReadSong comes first because it supplies the channel and
// pattern counts that the pattern grids are checked against, then ReadInstruments, then
// ReadPattern once for each pattern. All three get their input from ReadLines as numbered lists of
// words, and the small Parse functions turn one pattern word each into XM byte values. A failed
// read leaves the score partly filled.
double SampleRecipe::Get(const std::string& name, double fallback) const {
    // The first match wins, so a name given twice in a recipe keeps its earlier value.
    for (const auto& a : args)
        if (a.first == name) return a.second;
    return fallback;
}

namespace {

// One line that holds at least one word; ReadLines drops the others, so words[0] can be read
// without a test.
struct Line {
    int number;
    std::vector<std::string> words;  // quoted words keep their quotes
};

// Splits a file into lines of words; '#' starts a comment outside quotes.
bool ReadLines(const std::string& path, std::vector<Line>& lines, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        // Blank and comment lines count too, so the numbers in messages match the file as an
        // editor shows it.
        ++number;
        Line line{number, {}};
        size_t i = 0;
        while (i < text.size()) {
            if (std::isspace(static_cast<unsigned char>(text[i]))) {
                ++i;
            } else if (text[i] == '#') {
                // Reached only where a word would begin. A # inside a word belongs to it, which is
                // what lets the note C#4 through.
                break;
            } else if (text[i] == '"') {
                size_t end = text.find('"', i + 1);
                if (end == std::string::npos) {
                    error = path + ":" + std::to_string(number) + ": unclosed quote";
                    return false;
                }
                // The length takes in both quotes, and blanks or # between them stay. The quotes
                // are kept so that Unquote can tell a quoted text from a bare word.
                line.words.push_back(text.substr(i, end - i + 1));
                i = end + 1;
            } else {
                size_t end = i;
                while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
                line.words.push_back(text.substr(i, end - i));
                i = end;
            }
        }
        if (!line.words.empty()) lines.push_back(line);
    }
    return true;
}

std::string Where(const std::string& path, const Line& line) {
    return path + ":" + std::to_string(line.number) + ": ";
}

// The whole word has to be a number: 12x stops at the x and fails. value is left alone on failure,
// and base 16 serves the row numbers of patterns.
bool ToInt(const std::string& word, int& value, int base = 10) {
    if (word.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, base);
    if (*end != 0) return false;
    value = static_cast<int>(v);
    return true;
}

// The size test keeps a single quote character from counting as both the opening and the closing
// one. A pair with nothing between gives an empty text.
bool Unquote(const std::string& word, std::string& out) {
    if (word.size() < 2 || word.front() != '"' || word.back() != '"') return false;
    out = word.substr(1, word.size() - 2);
    return true;
}

// Keys may come in any order, so the ranges are tested only after the last line. patternCount is
// handed back separately because Score has no field for it.
bool ReadSong(const std::string& dir, Score& score, int& patternCount, std::string& error) {
    const std::string path = dir + "/song.txt";
    std::vector<Line> lines;
    if (!ReadLines(path, lines, error)) return false;
    for (const Line& line : lines) {
        const std::string& key = line.words[0];
        const size_t n = line.words.size();
        if (key == "order") {
            for (size_t i = 1; i < n; ++i) {
                int v;
                if (!ToInt(line.words[i], v)) {
                    error = Where(path, line) + "bad order entry " + line.words[i];
                    return false;
                }
                // Several order lines add up to one list, so a long order can be split. Other keys
                // take the last value given.
                score.order.push_back(v);
            }
            continue;
        }
        if (n != 2) {
            error = Where(path, line) + "expected: key value";
            return false;
        }
        if (key == "name") {
            if (!Unquote(line.words[1], score.name) || score.name.size() > 20) {
                error = Where(path, line) + "name is a quoted text of at most 20 characters";
                return false;
            }
            continue;
        }
        int v;
        if (!ToInt(line.words[1], v)) {
            error = Where(path, line) + "bad number " + line.words[1];
            return false;
        }
        if (key == "speed") score.speed = v;
        else if (key == "tempo") score.tempo = v;
        else if (key == "restart") score.restart = v;
        else if (key == "channels") score.channels = v;
        else if (key == "size") score.targetSize = v;
        else if (key == "patterns") patternCount = v;
        else {
            error = Where(path, line) + "unknown key " + key;
            return false;
        }
    }
    // patternCount comes in as 0 from ReadScore, so a song without a patterns line fails here, as
    // does one without an order. A missing channels line leaves the default of 4.
    if (score.channels < 1 || score.channels > 32 || patternCount < 1 || patternCount > 256 ||
        score.order.empty() || score.order.size() > 256) {
        error = path + ": channels, patterns or order out of range";
        return false;
    }
    // Order entries index score.patterns, which ReadScore later sizes to patternCount: with 10
    // patterns, 0 to 9 are accepted.
    for (int p : score.order)
        if (p < 0 || p >= patternCount) {
            error = path + ": order names pattern " + std::to_string(p) + " that does not exist";
            return false;
        }
    return true;
}

// Takes the words after venv or penv in any order: sustain=N, loop=A,B, or a bare x,y pair that is
// added to the points. On failure bad holds the word, and the caller adds file and line.
bool ReadEnvelope(const Line& line, Envelope& env, std::string& bad) {
    for (size_t i = 1; i < line.words.size(); ++i) {
        const std::string& w = line.words[i];
        int a, b;
        if (w.rfind("sustain=", 0) == 0) {
            // The assignment binds tighter than the comma, so this stores the word and then
            // returns false. The same form is used for other short errors in the file.
            if (!ToInt(w.substr(8), env.sustain)) return bad = w, false;
        } else if (w.rfind("loop=", 0) == 0) {
            if (std::sscanf(w.c_str() + 5, "%d,%d", &a, &b) != 2) return bad = w, false;
            env.loopStart = a;
            env.loopEnd = b;
        } else if (std::sscanf(w.c_str(), "%d,%d", &a, &b) == 2) {
            env.points.push_back({a, b});
        } else {
            return bad = w, false;
        }
    }
    return true;
}

// Works as a small state machine: ins points at the instrument being filled and is null outside a
// block, which is how a stray setting is noticed.
bool ReadInstruments(const std::string& dir, Score& score, std::string& error) {
    const std::string path = dir + "/instruments.txt";
    std::vector<Line> lines;
    if (!ReadLines(path, lines, error)) return false;
    Instrument* ins = nullptr;
    for (const Line& line : lines) {
        const std::string& key = line.words[0];
        const size_t n = line.words.size();
        std::string bad;
        if (key == "instrument") {
            score.instruments.emplace_back();
            // Growing the vector can move its elements, so ins is taken afresh after each
            // emplace_back and no older pointer is used again.
            ins = &score.instruments.back();
            if (n != 2 || !Unquote(line.words[1], ins->name) || ins->name.size() > 22) {
                error = Where(path, line) + "instrument takes a quoted name of at most 22 characters";
                return false;
            }
            continue;
        }
        if (!ins) {
            error = Where(path, line) + "expected instrument";
            return false;
        }
        if (key == "end") {
            ins = nullptr;
            continue;
        }
        if (key == "sample") {
            if (n < 2) return error = Where(path, line) + "sample needs a kind", false;
            ins->hasSample = true;
            ins->recipe.kind = line.words[1];
            for (size_t i = 2; i < n; ++i) {
                const std::string& w = line.words[i];
                size_t eq = w.find('=');
                char* end = nullptr;
                // Without an equals sign end stays null, so the test below checks eq first and
                // never reads through it.
                double v = eq == std::string::npos ? 0 : std::strtod(w.c_str() + eq + 1, &end);
                if (eq == std::string::npos || *end != 0) {
                    error = Where(path, line) + "bad sample argument " + w;
                    return false;
                }
                // Arguments are kept in written order and their names are not checked here;
                // SampleRecipe::Get looks them up by name.
                ins->recipe.args.emplace_back(w.substr(0, eq), v);
            }
        } else if (key == "fill") {
            ins->fillsRest = true;
        } else if (key == "venv" || key == "penv") {
            if (!ReadEnvelope(line, key == "venv" ? ins->volumeEnvelope : ins->panningEnvelope, bad)) {
                error = Where(path, line) + "bad envelope word " + bad;
                return false;
            }
        } else if (key == "vibrato") {
            // Words may come in any order, and those left out keep their values.
            for (size_t i = 1; i < n; ++i) {
                int v;
                const std::string& w = line.words[i];
                size_t eq = w.find('=');
                if (eq == std::string::npos || !ToInt(w.substr(eq + 1), v)) {
                    error = Where(path, line) + "bad vibrato word " + w;
                    return false;
                }
                const std::string k = w.substr(0, eq);
                if (k == "type") ins->vibratoType = v;
                else if (k == "sweep") ins->vibratoSweep = v;
                else if (k == "depth") ins->vibratoDepth = v;
                else if (k == "rate") ins->vibratoRate = v;
                else return error = Where(path, line) + "unknown vibrato word " + w, false;
            }
        } else {
            int v;
            // The number is tested before the key, so an unknown key without a number is reported
            // as lacking one.
            if (n != 2 || !ToInt(line.words[1], v)) {
                error = Where(path, line) + "expected: " + key + " number";
                return false;
            }
            if (key == "volume") ins->volume = v;
            else if (key == "finetune") ins->finetune = v;
            else if (key == "relnote") ins->relativeNote = v;
            else if (key == "panning") ins->panning = v;
            else if (key == "fadeout") ins->fadeout = v;
            else return error = Where(path, line) + "unknown key " + key, false;
        }
    }
    // ins is still set only when the file stops inside a block, which points to a cut-off file.
    if (ins) return error = path + ": last instrument has no end", false;
    return true;
}

// Gives -1 for a character that is no hex digit; the parsers test for that before they combine
// digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Three dots leave the cell empty and === is key-off. Otherwise two characters name the semitone
// and the third is the octave, 0 to 7.
bool ParseNote(const std::string& w, uint8_t& note) {
    if (w == "...") return note = 0, true;
    if (w == "===") return note = 97, true;
    // Two characters per semitone, so semitone s starts at 2 * s. C#4 matches at s = 1 and gives 4
    // * 12 + 1 + 1 = 50; the last 1 keeps C-0 apart from the empty value 0.
    static const char* const names = "C-C#D-D#E-F-F#G-G#A-A#B-";
    if (w.size() != 3 || w[2] < '0' || w[2] > '7') return false;
    for (int s = 0; s < 12; ++s)
        if (w[0] == names[2 * s] && w[1] == names[2 * s + 1]) {
            note = static_cast<uint8_t>((w[2] - '0') * 12 + s + 1);
            return true;
        }
    return false;
}

bool ParseInstrument(const std::string& w, uint8_t& ins) {
    if (w == "..") return ins = 0, true;
    if (w.size() != 2 || HexDigit(w[0]) < 0 || HexDigit(w[1]) < 0) return false;
    ins = static_cast<uint8_t>(HexDigit(w[0]) * 16 + HexDigit(w[1]));
    // Both digits are hex, so 1A is instrument 26 and 80 is the highest, 128. 00 is refused: an
    // empty cell is written as two dots.
    return ins >= 1 && ins <= 128;
}

// Volume column: two hex digits 00..40 set the volume; a letter and a digit
// name a command, in the order of the XM byte ranges 0x60..0xF0.
bool ParseVolume(const std::string& w, uint8_t& vol) {
    if (w == "..") return vol = 0, true;
    if (w.size() != 2) return false;
    const int lo = HexDigit(w[1]);
    if (lo < 0) return false;
    const int hi = HexDigit(w[0]);
    // D is both a hex digit and a command letter, so only a decimal first digit means a volume;
    // without isdigit D3 would be taken as one.
    if (hi >= 0 && std::isdigit(static_cast<unsigned char>(w[0]))) {
        const int v = hi * 16 + lo;
        if (v > 64) return false;
        // The offset keeps volume 0 apart from an empty cell: 00 becomes 0x10 and 40 becomes 0x50.
        vol = static_cast<uint8_t>(0x10 + v);
        return true;
    }
    static const char letters[] = "-+DUSVPLRM";
    for (int i = 0; i < 10; ++i)
        if (w[0] == letters[i]) {
            // The place in letters picks the range and the digit fills the low half: D is at 2, so
            // D3 gives 0x60 + 0x20 + 3 = 0x83. Reordering the letters would change the commands.
            vol = static_cast<uint8_t>(0x60 + 16 * i + lo);
            return true;
        }
    return false;
}

// Effect: the XM effect letter (0-9, A-Z) and two hex digits.
bool ParseEffect(const std::string& w, uint8_t& type, uint8_t& param) {
    if (w == "...") return type = 0, param = 0, true;
    if (w.size() != 3 || HexDigit(w[1]) < 0 || HexDigit(w[2]) < 0) return false;
    // Letters carry on after the digits, so A0F gives type 10 and param 15. The type letter must
    // be a capital, while the two hex digits may be in either case.
    if (w[0] >= '0' && w[0] <= '9') type = static_cast<uint8_t>(w[0] - '0');
    else if (w[0] >= 'A' && w[0] <= 'Z') type = static_cast<uint8_t>(w[0] - 'A' + 10);
    else return false;
    param = static_cast<uint8_t>(HexDigit(w[1]) * 16 + HexDigit(w[2]));
    return true;
}

// Fills one grid from a rows line and its numbered rows. row is the number expected next, so gaps,
// repeats and swapped rows are refused.
bool ReadPattern(const std::string& path, int channels, Pattern& pattern, std::string& error) {
    std::vector<Line> lines;
    if (!ReadLines(path, lines, error)) return false;
    int row = 0;
    for (const Line& line : lines) {
        if (line.words[0] == "rows") {
            if (line.words.size() != 2 || !ToInt(line.words[1], pattern.rows) || pattern.rows < 1 ||
                pattern.rows > 256) {
                error = Where(path, line) + "rows takes 1..256";
                return false;
            }
            // Sets up the grid with empty cells, one row after another: 64 rows of 4 channels make
            // 256.
            pattern.cells.assign(static_cast<size_t>(pattern.rows * channels), Cell{});
            continue;
        }
        std::vector<std::string> w;
        // Bars only help the eye and are dropped wherever they stand, before the words are
        // counted.
        for (const std::string& word : line.words)
            if (word != "|") w.push_back(word);
        int number;
        // Four words per channel after the row number make 17 for 4 channels. Row numbers are hex,
        // so the row after 0F is 10, while the message below gives the expected row in decimal.
        if (w.size() != static_cast<size_t>(1 + 4 * channels) || !ToInt(w[0], number, 16) || number != row ||
            row >= pattern.rows) {
            error = Where(path, line) + "expected row " + std::to_string(row) + " with " +
                    std::to_string(channels) + " cells";
            return false;
        }
        for (int c = 0; c < channels; ++c) {
            // Cells lie row by row: row 2, channel 1 of 4 is cell 9, and its four words begin at
            // w[5].
            Cell& cell = pattern.cells[static_cast<size_t>(row * channels + c)];
            const std::string* f = &w[static_cast<size_t>(1 + 4 * c)];
            if (!ParseNote(f[0], cell.note) || !ParseInstrument(f[1], cell.instrument) ||
                !ParseVolume(f[2], cell.volume) || !ParseEffect(f[3], cell.effect, cell.param)) {
                error = Where(path, line) + "bad cell in channel " + std::to_string(c + 1);
                return false;
            }
        }
        ++row;
    }
    // Extra rows were refused above, so this catches a pattern that ends early.
    if (row != pattern.rows) {
        error = path + ": has " + std::to_string(row) + " rows, expected " + std::to_string(pattern.rows);
        return false;
    }
    return true;
}

}  // namespace

// Orders and instruments are added to what score already holds, so pass in a fresh one.
bool ReadScore(const std::string& dir, Score& score, std::string& error) {
    int patternCount = 0;
    if (!ReadSong(dir, score, patternCount, error)) return false;
    if (!ReadInstruments(dir, score, error)) return false;
    score.patterns.resize(static_cast<size_t>(patternCount));
    for (int p = 0; p < patternCount; ++p) {
        char name[32];
        // Numbers are padded to two digits but not cut: pattern 7 is 07.txt and pattern 100 is
        // 100.txt.
        std::snprintf(name, sizeof name, "/patterns/%02d.txt", p);
        if (!ReadPattern(dir + name, score.channels, score.patterns[static_cast<size_t>(p)], error)) return false;
    }
    return true;
}

}  // namespace compose
