/*
 * Turns the counters of a LoadReport into short English lists for the info listing and the
 * warnings. Each function reads the report without changing it, leaves out counts of zero and
 * joins the rest, so an empty string means there is nothing to tell, and callers test for that.
 * Dropped commands are sorted by how often they occur; cut-short data keeps a fixed order.
 */
#include "tools/render/load_report.h"

#include <algorithm>
#include <vector>

namespace render {

namespace {

// Names by the loader's effect index: XM effect 0x00..0x21, then 0x22 + x
// for Ex. Only the ones the player drops are ever looked up.
const char* const EffectNames[50] = {
    "0 arpeggio", "1 portamento up", "2 portamento down", "3 tone portamento", "4 vibrato",
    "5 tone portamento and volume slide", "6 vibrato and volume slide", "7 tremolo",
    "8 set panning", "9 sample offset", "A volume slide", "B position jump", "C set volume",
    "D pattern break", "E", "F set speed", "G set global volume", "H global volume slide",
    "I (no XM command)", "J (no XM command)", "K key off", "L set envelope position",
    "M (no XM command)", "N (no XM command)", "O (no XM command)", "P panning slide",
    "Q (no XM command)", "R multi retrig", "S (no XM command)", "T tremor",
    "U (no XM command)", "V (no XM command)", "W (no XM command)", "X extra-fine portamento",
    "E0 filter", "E1 fine portamento up", "E2 fine portamento down", "E3 glissando control",
    "E4 vibrato waveform", "E5 set finetune", "E6 pattern loop", "E7 tremolo waveform",
    "E8 set panning (coarse)", "E9 retrig note", "EA fine volume slide up",
    "EB fine volume slide down", "EC note cut", "ED note delay", "EE pattern delay", "EF (unused)",
};
// Indexed by the volume column's high digit less 6: entry 4 is volume-column A.
const char* const VolumeNames[10] = {
    "volume-column 6 volume slide down", "volume-column 7 volume slide up",
    "volume-column 8 fine volume slide down", "volume-column 9 fine volume slide up",
    "volume-column A vibrato speed", "volume-column B vibrato depth",
    "volume-column C set panning", "volume-column D panning slide left",
    "volume-column E panning slide right", "volume-column F tone portamento",
};

struct Entry {
    // Points at a string literal, so sorting moves only pointers and counts.
    const char* name;
    uint32_t cells;
};

std::string Cells(uint32_t n) { return std::to_string(n) + (n == 1 ? " cell" : " cells"); }

}  // namespace

std::string DroppedCommandsText(const LoadReport& report) {
    std::vector<Entry> entries;
    // The bounds here and below repeat the lengths of the name tables, so a table and its loop
    // must change together.
    for (size_t i = 0; i < 50; ++i)
        if (report.droppedEffectCells[i]) entries.push_back({EffectNames[i], report.droppedEffectCells[i]});
    for (size_t i = 0; i < 10; ++i)
        if (report.droppedVolumeCells[i]) entries.push_back({VolumeNames[i], report.droppedVolumeCells[i]});
    if (report.unknownEffectCells) entries.push_back({"effects above X", report.unknownEffectCells});
    // Stable, so equal counts stay in the order gathered: effects, then the volume column, then
    // the effects above X.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.cells > b.cells; });
    std::string text;
    for (const Entry& e : entries) {
        if (!text.empty()) text += ", ";
        text += std::string(e.name) + " (" + Cells(e.cells) + ")";
    }
    return text;
}

std::string CutShortText(const LoadReport& report) {
    std::string text;
    // The separator depends on the text so far, not on the kind: counts 3, 0 and 1 give "3
    // patterns and 1 sample", and three nonzero counts give two "and"s.
    auto add = [&text](uint32_t n, const char* one, const char* many) {
        if (n == 0) return;
        if (!text.empty()) text += " and ";
        text += std::to_string(n) + " " + (n == 1 ? one : many);
    };
    add(report.patternsCutShort, "pattern", "patterns");
    add(report.instrumentsCutShort, "instrument", "instruments");
    add(report.samplesCutShort, "sample", "samples");
    return text;
}

}  // namespace render
