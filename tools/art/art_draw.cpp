// vexmoor-art-draw OUT_DIR: draws the first versions of the artwork sources
// (palette.txt, logo.png, intro_font.png, loader_font.png, icon.png) into
// OUT_DIR. The lettering and ornament of the logo are built from tapered
// pen strokes, then shaded with the palette's ramps. The files it writes are
// the sources that vexmoor-art-convert reads; running it again overwrites
// any change made to them by hand.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/support/tool_support.h"
#include "tools/art/art_fonts_drawn.h"
#include "tools/art/png_io.h"

namespace {

// ---------------------------------------------------------------- palette

struct Rgb {
    // Channels are on the palette's 6-bit scale, 0 to 63, and stay doubles so that mixed colours
    // are not rounded until BuildPalette stores them.
    double r, g, b;
};

struct Ramp {
    // The ramps cover 1-30, 32-58, 60-86, 88-114, 116-141 and 142-167. The gaps at 31, 59, 87 and
    // 115 hold the Violets, which BuildPalette sets after the ramps, so a ramp made longer would
    // lose a shade to one of them.
    int first, count;  // palette entries
    Rgb tint, middle, shade;
    const char* name;
};

// Each ramp runs from a near-white tint through its full colour to a dark shade.
const Ramp Ramps[] = {
    {1, 30, {63, 63, 63}, {22, 38, 62}, {6, 8, 30}, "blue: lettering"},
    {32, 27, {62, 58, 63}, {46, 30, 56}, {18, 8, 30}, "mauve: flower heart, mark"},
    {60, 27, {56, 63, 62}, {12, 46, 48}, {2, 16, 22}, "teal: vine"},
    {88, 27, {58, 60, 63}, {20, 30, 58}, {5, 6, 24}, "blue: sparks"},
    {116, 26, {63, 58, 60}, {58, 24, 40}, {24, 4, 16}, "rose: petals"},
    {142, 26, {58, 63, 52}, {22, 46, 20}, {4, 18, 8}, "green: leaves"},
};
// Positions in Ramps: reordering that table means renumbering these.
constexpr int LetterRamp = 0, HeartRamp = 1, VineRamp = 2, SparkRamp = 3, PetalRamp = 4, LeafRamp = 5;

// Dark violets just below the background, for outlines and the drop shadow.
const int Violets[4][4] = {{31, 34, 24, 43}, {59, 30, 21, 39}, {87, 27, 19, 36}, {115, 23, 16, 32}};
// Background doubles as the test for a still unpainted pixel in PaintShadow, so no ramp may
// contain it. Outline is the lightest of the four violets and Shadow the darkest; both must stay
// entries listed there.
constexpr uint8_t Background = 0, Outline = 31, Shadow = 115;

// The strip ramp: one shade per checkerboard row, from the background to a light tint.
const uint8_t StripRamp[70][3] = {
    {44, 31, 55}, {44, 31, 55}, {44, 31, 55}, {44, 32, 55}, {44, 32, 55}, {45, 32, 55}, {45, 33, 55},
    {45, 33, 55}, {46, 33, 55}, {46, 34, 55}, {46, 34, 55}, {46, 34, 55}, {46, 34, 55}, {47, 35, 55},
    {47, 35, 55}, {47, 35, 55}, {47, 36, 55}, {47, 36, 55}, {48, 36, 55}, {48, 37, 55}, {48, 37, 55},
    {48, 37, 55}, {48, 38, 55}, {49, 38, 55}, {49, 38, 55}, {49, 39, 55}, {49, 39, 55}, {49, 39, 55},
    {49, 39, 55}, {50, 40, 55}, {50, 40, 55}, {50, 40, 56}, {50, 41, 56}, {50, 41, 56}, {51, 41, 56},
    {51, 42, 56}, {51, 42, 56}, {51, 42, 56}, {51, 43, 56}, {52, 43, 56}, {52, 43, 56}, {52, 44, 56},
    {52, 44, 56}, {52, 44, 56}, {52, 45, 56}, {52, 45, 56}, {52, 45, 56}, {53, 46, 56}, {53, 46, 56},
    {53, 46, 56}, {53, 47, 56}, {53, 47, 56}, {53, 47, 56}, {54, 48, 56}, {54, 48, 56}, {54, 48, 56},
    {54, 48, 56}, {54, 49, 56}, {54, 49, 56}, {54, 50, 56}, {55, 50, 56}, {55, 50, 56}, {55, 51, 56},
    {55, 51, 56}, {55, 51, 56}, {55, 52, 57}, {55, 52, 57}, {55, 52, 57}, {56, 53, 57}, {56, 53, 57},
};

// rgb holds 6-bit values. role is the remark that PaletteText puts behind an entry; an empty one
// prints nothing.
struct Palette {
    uint8_t rgb[256][3] = {};
    std::string role[256];
};

// Linear blend: t = 0 gives a and t = 1 gives b. t is not clamped, so callers keep it within 0 to
// 1.
Rgb Mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The steps together set all 256 entries: 0, the ramps and violets up to 167, 168-183, 184,
// 185-254 and 255.
Palette BuildPalette() {
    Palette p;
    auto set = [&](int i, int r, int g, int b, const std::string& role) {
        p.rgb[i][0] = static_cast<uint8_t>(r), p.rgb[i][1] = static_cast<uint8_t>(g), p.rgb[i][2] = static_cast<uint8_t>(b);
        p.role[i] = role;
    };
    set(0, 44, 31, 55, "background");
    for (const Ramp& ramp : Ramps) {
        for (int k = 0; k < ramp.count; ++k) {
            // Dividing by count - 1 lets the last entry reach the pure shade, and needs a count of
            // at least 2. In the rose ramp of 26, k = 10 gives t = 10 / 25 = 0.4, so entry 126 is
            // exactly the middle colour 58, 24, 40.
            double t = static_cast<double>(k) / (ramp.count - 1);
            // The full colour sits two fifths of the way down the ramp.
            Rgb c = t < 0.4 ? Mix(ramp.tint, ramp.middle, t / 0.4) : Mix(ramp.middle, ramp.shade, (t - 0.4) / 0.6);
            set(ramp.first + k, static_cast<int>(std::lround(c.r)), static_cast<int>(std::lround(c.g)),
                static_cast<int>(std::lround(c.b)), k == 0 ? ramp.name : "");
        }
    }
    for (const auto& v : Violets) set(v[0], v[1], v[2], v[3], "dark violet");
    // A remark goes on the first entry of a block alone, here as for the ramps and the strip, to
    // keep palette.txt readable.
    for (int i = 168; i < 184; ++i) set(i, 0, 0, 0, i == 168 ? "unused" : "");
    set(184, 63, 63, 63, "text ink");
    for (int k = 0; k < 70; ++k) set(185 + k, StripRamp[k][0], StripRamp[k][1], StripRamp[k][2], k == 0 ? "strip ramp" : "");
    set(255, 0, 0, 0, "overlay ink");
    return p;
}

// The palette as palette.txt holds it.
std::string PaletteText(const Palette& p) {
    std::string text =
        "# The intro's palette: 256 entries \"index: red green blue\", 6-bit values 0 to 63.\n"
        "# 0 background; 1-167 the logo's six ramps with dark violets at 31, 59, 87, 115;\n"
        "# 168-183 unused; 184 text ink; 185-254 the strip ramp; 255 overlay ink.\n";
    for (int i = 0; i < 256; ++i) {
        char line[32];
        // Entry 0 comes out as "  0: 44 31 55", 13 characters, which fits the buffer with room to
        // spare.
        std::snprintf(line, sizeof line, "%3d: %2d %2d %2d", i, p.rgb[i][0], p.rgb[i][1], p.rgb[i][2]);
        text += line;
        if (!p.role[i].empty()) text += "  # " + p.role[i];
        text += "\n";
    }
    return text;
}

// Flattens the palette to 8-bit r, g, b triples. Multiplying by 4 turns 63 into 252, not 255, so
// dividing by 4 gives back the exact 6-bit value.
std::vector<uint8_t> PngPalette(const Palette& p) {
    std::vector<uint8_t> out;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) out.push_back(static_cast<uint8_t>(p.rgb[i][c] * 4));
    return out;
}

// ---------------------------------------------------------------- pen strokes

struct Node {
    // Between two nodes the radius changes linearly, which is what gives a stroke its taper.
    double x, y, r;  // pen centre and radius in pixels
};
using Stroke = std::vector<Node>;

// Distance from (px, py) to a stroke: below 0 inside the pen's trace.
double StrokeDistance(const Stroke& s, double px, double py) {
    // An empty stroke keeps this huge distance and so covers nothing.
    double best = 1e9;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        const Node& a = s[i];
        const Node& b = s[i + 1];
        double dx = b.x - a.x, dy = b.y - a.y;
        double len2 = dx * dx + dy * dy;
        // h is how far along the segment the nearest point lies, clamped so that the ends are
        // round. Two nodes on the same spot have no direction, so h is 0 there instead of a
        // division by zero.
        double h = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        double ex = px - (a.x + h * dx), ey = py - (a.y + h * dy);
        // The pen radius at h is taken off the distance. For a segment from (0, 0) radius 1 to
        // (10, 0) radius 3, the point (5, 1) has h = 0.5, distance 1 and radius 2, giving -1:
        // inside.
        best = std::min(best, std::sqrt(ex * ex + ey * ey) - (a.r + h * (b.r - a.r)));
    }
    // A single node has no segment for the loop to visit; it is a plain disc, as made by Dot.
    if (s.size() == 1) best = std::hypot(px - s[0].x, py - s[0].y) - s[0].r;
    return best;
}

// A cubic curve from p0 to p3 with control points c1 and c2, the pen
// radius running from r0 to r3 (through rMid at the middle).
void Curve(Stroke& s, double x0, double y0, double c1x, double c1y, double c2x, double c2y, double x3, double y3,
           double r0, double rMid, double r3, int steps = 24) {
    // Curves can be chained in one stroke. When s already has nodes, the start point is skipped
    // because the previous piece ended there, so x0, y0 and r0 should repeat that end or the
    // stroke gets a kink or a step in width.
    for (int i = s.empty() ? 0 : 1; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps, u = 1 - t;
        double x = u * u * u * x0 + 3 * u * u * t * c1x + 3 * u * t * t * c2x + t * t * t * x3;
        double y = u * u * u * y0 + 3 * u * u * t * c1y + 3 * u * t * t * c2y + t * t * t * y3;
        // Two straight runs that meet at rMid. With radii 0.5, 1.5 and 0.3, t = 0.25 gives 1.0 and
        // t = 0.75 gives 0.9.
        double r = t < 0.5 ? r0 + (rMid - r0) * t * 2 : rMid + (r3 - rMid) * (t - 0.5) * 2;
        s.push_back({x, y, r});
    }
}
Stroke Line(double x0, double y0, double r0, double x1, double y1, double r1) { return {{x0, y0, r0}, {x1, y1, r1}}; }
Stroke Dot(double x, double y, double r) { return {{x, y, r}}; }

// ---------------------------------------------------------------- shaded layers

// A picture being built: palette indices plus, per pixel, which layer owns it.
struct Picture {
    int width, height;
    std::vector<uint8_t> index;
    Picture(int w, int h) : width(w), height(h), index(static_cast<size_t>(w) * h, Background) {}
    // There is no range check; callers keep x and y inside the picture.
    uint8_t& at(int x, int y) { return index[static_cast<size_t>(y) * width + x]; }
};

// Coverage of a shape, 4 x 4 samples per pixel.
struct Mask {
    int width, height;
    std::vector<double> cover;
    // A pixel belongs to the shape when at least 8 of its 16 samples hit. Positions outside the
    // mask count as empty, so the neighbour scans and shadow offsets may step over the edge.
    bool in(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && cover[static_cast<size_t>(y) * width + x] >= 0.5;
    }
    double at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? cover[static_cast<size_t>(y) * width + x] : 0.0;
    }
};

// Builds the coverage by testing sample points against the strokes. scale, dx and dy map picture
// pixels back to stroke units; a point p is looked up at p / scale - dx.
Mask Rasterise(const std::vector<Stroke>& strokes, int width, int height, double scale, double dx = 0, double dy = 0) {
    Mask m{width, height, std::vector<double>(static_cast<size_t>(width) * height, 0.0)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at the centres of a 4 x 4 grid: for x = 0 at scale 1 they are at
                    // 0.125, 0.375, 0.625 and 0.875.
                    double px = (x + (sx + 0.5) / 4) / scale - dx, py = (y + (sy + 0.5) / 4) / scale - dy;
                    for (const Stroke& s : strokes) {
                        if (StrokeDistance(s, px, py) <= 0) {
                            ++hits;
                            // One hit settles the sample. Counting overlapping strokes twice would
                            // push coverage above 1.
                            break;
                        }
                    }
                }
            }
            m.cover[static_cast<size_t>(y) * width + x] = hits / 16.0;
        }
    }
    return m;
}

// Paints a shape with a ramp: the top edge of every stroke catches the
// light, the body darkens downwards, the lowest pixels take the dark shade,
// and a one-pixel outline of dark violet sets it off the background.
void PaintShaded(Picture& pic, const Mask& m, const Ramp& ramp, double top, double bottom, uint8_t outline,
                 double lightBias = 0.0) {
    // First pass: the outline goes around the shape, over whatever earlier layers left there. That
    // is how a later layer is cut out from those beneath it.
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            if (m.in(x, y)) continue;
            // Besides the eight neighbours of a covered pixel, a faintly covered one also counts:
            // 2 of 16 samples give 0.125, enough to pass, while 1 gives 0.0625.
            bool near = m.at(x, y) > 0.1;
            for (int oy = -1; oy <= 1 && !near; ++oy)
                for (int ox = -1; ox <= 1 && !near; ++ox) near = m.in(x + ox, y + oy);
            if (near) pic.at(x, y) = outline;
        }
    }
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            if (!m.in(x, y)) continue;
            // up and down count the covered pixels above and below in the same column. The shading
            // therefore follows each vertical run of the shape and not whole strokes, and
            // overlapping strokes of one mask shade as one body.
            int up = 0, down = 0;
            while (m.in(x, y - up - 1)) ++up;
            while (m.in(x, y + down + 1)) ++down;
            double within = static_cast<double>(up) / (up + down + 1);  // 0 at a top edge, near 1 at the bottom
            // Position between top and bottom, which must differ. Callers may pass a bottom below
            // the shape to keep it from reaching the darkest tones.
            double overall = std::clamp((y - top) / (bottom - top), 0.0, 1.0);
            // The weights add up to 1 at the darkest. Halfway down a letter with within and
            // overall both 0.5, t = 0.12 + 0.25 + 0.19 = 0.56, which in the 30-entry blue ramp
            // rounds to step 16, entry 17. A positive lightBias moves the result towards the tint.
            double t = 0.12 + 0.5 * within + 0.38 * overall - lightBias;
            if (up == 0) t = 0.0 + 0.25 * overall - lightBias;  // the lit rim
            else if (up == 1) t = std::min(t, 0.12 + 0.3 * overall - lightBias);
            // Needs a run of at least three pixels, so that hairlines one or two pixels high keep
            // their light. It also overrides lightBias.
            if (down == 0 && up > 1) t = 1.0;                  // the shaded underside
            // The bias can take t below 0; without the clamp the index would leave the ramp and
            // land on a neighbouring entry.
            t = std::clamp(t, 0.0, 1.0);
            pic.at(x, y) = static_cast<uint8_t>(ramp.first + std::lround(t * (ramp.count - 1)));
        }
    }
}

// Stamps the shape moved by (ox, oy), on untouched background only. Shadows must therefore be
// painted before the layers that cast them, and overlapping shadows do not darken each other. At
// least 5 of 16 samples are needed, as 4 give just 0.25.
void PaintShadow(Picture& pic, const Mask& m, int ox, int oy) {
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            if (m.at(x - ox, y - oy) > 0.3 && pic.at(x, y) == Background) pic.at(x, y) = Shadow;
}

// ---------------------------------------------------------------- the logo

constexpr double Top = 5, Base = 33, Mid = 19;  // cap line, baseline and bar height of the lettering
// These are radii, so a heavy stem is 6.8 pixels wide and a hairline 2.8.
constexpr double Thick = 3.4, Thin = 1.4;      // pen radii of the heavy and hairline strokes

// The round pen ends add Thin on either side: a halfWidth of 5 makes a serif 12.8 pixels wide.
void Serif(std::vector<Stroke>& g, double x, double y, double halfWidth) {
    g.push_back(Line(x - halfWidth, y, Thin, x + halfWidth, y, Thin));
}

// W: heavy down-strokes, hairline up-strokes, a curl leading in from the left.
void LetterW(std::vector<Stroke>& g, double x) {
    // The curl reaches left of x, so the letter needs some room before it.
    Stroke curl;
    Curve(curl, x - 4, Top + 8, x - 7, Top + 2, x - 3, Top - 1, x + 1, Top, Thin * 0.8, Thin, Thin * 1.2);
    g.push_back(curl);
    g.push_back(Line(x + 1, Top, Thick * 0.8, x + 10, Base, Thick));
    // Stops 5 pixels below the cap line, where it runs into the second heavy stroke instead of
    // poking out above it.
    g.push_back(Line(x + 10, Base, Thin, x + 19, Top + 5, Thin));
    g.push_back(Line(x + 18, Top, Thick * 0.8, x + 27, Base, Thick));
    g.push_back(Line(x + 27, Base, Thin, x + 37, Top, Thin));
    Serif(g, x + 18, Top, 3.5);
    Serif(g, x + 37, Top, 3.5);
}

void LetterI(std::vector<Stroke>& g, double x) {
    g.push_back(Line(x + 5, Top, Thick, x + 5, Base, Thick));
    Serif(g, x + 5, Top, 5);
    Serif(g, x + 5, Base, 5);
}

void LetterS(std::vector<Stroke>& g, double x) {
    // Three curves form one stroke. Adjacent pieces share their end point and its radius, Thick *
    // 0.85, so the width does not jump at the joins.
    Stroke s;
    Curve(s, x + 20, Top + 5, x + 19, Top - 1, x + 5, Top - 1, x + 4, Top + 6, Thin, Thin * 1.6, Thick * 0.85, 16);
    Curve(s, x + 4, Top + 6, x + 3, Mid - 3, x + 20, Mid - 1, x + 20, Base - 7, Thick * 0.85, Thick, Thick * 0.85, 24);
    Curve(s, x + 20, Base - 7, x + 20, Base + 1, x + 4, Base + 1, x + 2, Base - 4, Thick * 0.85, Thin * 1.6, Thin, 16);
    g.push_back(s);
    // Discs of radius 1.8 on the hairline ends, slightly wider than the pen there, make the
    // terminals.
    g.push_back(Dot(x + 20, Top + 5, 1.8));
    g.push_back(Dot(x + 2, Base - 4, 1.8));
}

// P and R share the stem and the bowl.
void Bowl(std::vector<Stroke>& g, double x) {
    // There is no serif at the top, since the bowl starts at x + 1, left of the stem, and serves
    // as one. Its other end at x + 6 is hidden in the stem.
    g.push_back(Line(x + 5, Top, Thick, x + 5, Base, Thick));
    Serif(g, x + 5, Base, 5);
    Stroke bowl;
    Curve(bowl, x + 1, Top, x + 16, Top - 1, x + 23, Top + 2, x + 22, Top + 8, Thin, Thin * 1.4, Thick * 0.9, 16);
    Curve(bowl, x + 22, Top + 8, x + 21, Mid, x + 12, Mid + 1, x + 6, Mid, Thick * 0.9, Thin * 1.4, Thin, 16);
    g.push_back(bowl);
}

void LetterP(std::vector<Stroke>& g, double x) { Bowl(g, x); }

void LetterR(std::vector<Stroke>& g, double x) {
    Bowl(g, x);
    Stroke leg;
    // The leg starts at bar height under the bowl, swells on the way down, then thins into a tail
    // that flicks up from the baseline.
    Curve(leg, x + 11, Mid, x + 16, Mid + 4, x + 18, Base - 3, x + 22, Base, Thin, Thick * 0.9, Thick * 0.8, 16);
    Curve(leg, x + 22, Base, x + 24, Base + 1, x + 26, Base - 1, x + 27, Base - 3, Thick * 0.8, Thin, Thin * 0.8, 8);
    g.push_back(leg);
}

// F and E: a stem with hairline arms that end in small flares.
void Arm(std::vector<Stroke>& g, double x0, double y, double x1, double flareDir) {
    g.push_back(Line(x0, y, Thin * 1.3, x1, y, Thin * 1.3));
    // y grows downwards, so a positive flareDir hangs the flare below the arm and a negative one
    // raises it. Its size scales the length: 0.6 gives 2.4 pixels.
    g.push_back(Line(x1, y, Thin * 1.3, x1 + 0.5, y + 4 * flareDir, Thin * 1.9));
}

void LetterF(std::vector<Stroke>& g, double x) {
    g.push_back(Line(x + 5, Top, Thick, x + 5, Base, Thick));
    Serif(g, x + 5, Base, 5);
    // This arm starts left of the stem and so replaces the top serif.
    Arm(g, x + 1, Top, x + 20, 1);
    Arm(g, x + 5, Mid, x + 15, 0.6);
}

void LetterE(std::vector<Stroke>& g, double x) {
    g.push_back(Line(x + 5, Top, Thick, x + 5, Base, Thick));
    Arm(g, x + 1, Top, x + 20, 1);
    Arm(g, x + 5, Mid, x + 15, 0.6);
    // The foot arm flares upwards to mirror the top one, and stands in for the bottom serif.
    Arm(g, x + 1, Base, x + 21, -1);
}

struct Scene {
    // Strokes are grouped by how DrawLogo paints them, as each group has its own place in the
    // stacking order. Coordinates are logo pixels.
    std::vector<Stroke> letters, vine, stem, leaves, petals, heart, sparks;
};

// The flower: five round petals about a mauve heart, on a stem that grows
// out of the vine. Each petal is painted on its own so that the outlines
// part them.
constexpr double FlowerX = 256, FlowerY = 17, PetalRadius = 5.6, PetalReach = 7.4;

void Flower(Scene& s) {
    const double pi = 3.14159265358979;
    for (int k = 0; k < 5; ++k) {
        // Starts straight up and steps by 72 degrees. Neighbouring centres end up about 8.7 pixels
        // apart, less than the 11.2 of a petal's width, so the petals overlap and their painting
        // order shows.
        double a = -pi / 2 + k * 2 * pi / 5;
        s.petals.push_back(Dot(FlowerX + PetalReach * std::cos(a), FlowerY + PetalReach * std::sin(a), PetalRadius));
    }
    s.heart.push_back(Dot(FlowerX, FlowerY, 3.9));
}

Scene BuildLogoScene() {
    Scene s;
    // x is the left reference of the next letter and each step is the advance of the one just
    // drawn. The letters start at 10, 52, 67, 94, 122, 146, 161 and 192.
    double x = 10;
    LetterW(s.letters, x);
    x += 42;
    LetterI(s.letters, x);
    x += 15;
    LetterS(s.letters, x);
    x += 27;
    LetterP(s.letters, x);
    x += 28;
    LetterF(s.letters, x);
    x += 24;
    LetterI(s.letters, x);
    x += 15;
    LetterR(s.letters, x);
    x += 31;
    LetterE(s.letters, x);
    // x is now 192: the E ends near 213.

    // The vine: a swash that waves under the lettering, sprouting small
    // leaves, and turns up into the flower's stem.
    Stroke vine;
    // One node per pixel traces the sine closely enough with straight segments. The pen grows from
    // 0.9 to 1.6 over the first 60 pixels and then stays even.
    for (double vx = 12; vx <= 226; vx += 1) {
        double vy = 40.2 + 1.4 * std::sin((vx - 12) / 9.0);
        double r = 0.9 + 0.7 * std::min(1.0, (vx - 12) / 60.0);
        vine.push_back({vx, vy, r});
    }
    // Continues from the last sine node with the same radius, 1.6, and ends at (241, 30) with 1.3,
    // exactly where the stem takes over.
    Curve(vine, 226, vine.back().y, 232, 41, 238, 36, 241, 30, 1.6, 1.5, 1.3, 12);
    s.vine.push_back(vine);
    for (double lx = 30; lx < 220; lx += 21) {
        // Repeats the vine's wave so that the leaf springs from its centre line; change the two
        // formulas together.
        double ly = 40.2 + 1.4 * std::sin((lx - 12) / 9.0);
        // Leaves alternate: those at 30, 72, 114 and so on point up, the ones between them down.
        bool up = static_cast<int>((lx - 30) / 21) % 2 == 0;
        double dir = up ? -1 : 1;
        Stroke leaf;
        Curve(leaf, lx, ly, lx + 1.5, ly + dir * 2.5, lx + 4, ly + dir * 3.5, lx + 6.5, ly + dir * 3.2, 0.5, 1.5, 0.3, 10);
        s.leaves.push_back(leaf);
    }

    // Runs to the very centre of the flower; DrawLogo paints the petals and heart later, which
    // hide the end.
    Stroke stem;
    Curve(stem, 241, 30, 244, 25, 247, 22, FlowerX, FlowerY, 1.3, 1.2, 1.0, 16);
    s.stem.push_back(stem);
    Stroke leaf1;
    Curve(leaf1, 240, 31, 232, 30, 230, 24, 234, 21, 0.5, 2.6, 0.4, 16);
    s.leaves.push_back(leaf1);
    Stroke leaf2;
    Curve(leaf2, 243, 28, 251, 31, 257, 35, 262, 40, 0.5, 2.6, 0.4, 16);
    s.leaves.push_back(leaf2);
    Flower(s);

    // Sparks: the wisps' little lights.
    auto spark = [&](double sx, double sy, double size) {
        // A thin cross with a small disc on the crossing. The centre is given in whole pixels, so
        // each arm straddles a pixel boundary and covers the pixels on both sides by half.
        s.sparks.push_back(Line(sx - size, sy, 0.45, sx + size, sy, 0.45));
        s.sparks.push_back(Line(sx, sy - size, 0.45, sx, sy + size, 0.45));
        s.sparks.push_back(Dot(sx, sy, 0.9));
    };
    spark(272, 5, 3);
    spark(229, 6, 2);
    spark(276, 30, 2);
    return s;
}

// The artist's mark: a tiny monogram in the lower left corner.
Mask MarkMask(int width, int height, int x0, int y0) {
    // The terminating null of each string ends the inner loop. Cells are written at full coverage
    // without a range check, so the 7 x 5 mark must fit: at (2, 39) it takes columns 2-8 and rows
    // 39-43 of the logo.
    static const char* rows[5] = {"###.#.#", ".#..#.#", ".#..###", ".#..#.#", "###.#.#"};
    Mask m{width, height, std::vector<double>(static_cast<size_t>(width) * height, 0.0)};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; rows[y][x]; ++x)
            if (rows[y][x] == '#') m.cover[static_cast<size_t>(y0 + y) * width + x0 + x] = 1.0;
    return m;
}

Picture DrawLogo() {
    Picture pic(320, 46);
    Scene s = BuildLogoScene();
    const int w = pic.width, h = pic.height;
    // All masks are made before any painting, because the shadows of every casting layer have to
    // be down first.
    Mask letters = Rasterise(s.letters, w, h, 1);
    Mask vine = Rasterise(s.vine, w, h, 1);
    Mask stem = Rasterise(s.stem, w, h, 1);
    Mask leaves = Rasterise(s.leaves, w, h, 1);
    // A mask per petal gives each its own outline; the joint mask serves the shadow alone.
    std::vector<Mask> petals;
    for (const Stroke& petal : s.petals) petals.push_back(Rasterise({petal}, w, h, 1));
    Mask allPetals = Rasterise(s.petals, w, h, 1);
    Mask mark = MarkMask(w, h, 2, 39);
    Mask heart = Rasterise(s.heart, w, h, 1);
    Mask sparks = Rasterise(s.sparks, w, h, 1);
    // The offset puts the light at the upper left. Sparks are missing from the list because they
    // are lights and cast no shadow.
    for (const Mask* m : {&letters, &vine, &stem, &leaves, &allPetals, &heart, &mark}) PaintShadow(pic, *m, 2, 2);
    // From here the order is back to front: each call may cover what the earlier ones drew.
    PaintShaded(pic, vine, Ramps[VineRamp], 34, 46, Outline, 0.1);
    PaintShaded(pic, stem, Ramps[LeafRamp], 15, 40, Outline, 0.1);
    PaintShaded(pic, leaves, Ramps[LeafRamp], 20, 46, Outline);
    PaintShaded(pic, letters, Ramps[LetterRamp], Top, Base, Outline);
    for (size_t k = 0; k < petals.size(); ++k) {
        const Node& petal = s.petals[k][0];
        // The extra 4 pixels keep the overall term below 1, so the petals stay on the brighter
        // part of their ramp.
        PaintShaded(pic, petals[k], Ramps[PetalRamp], petal.y - petal.r, petal.y + petal.r + 4, Outline);
    }
    PaintShaded(pic, heart, Ramps[HeartRamp], 14, 21, Outline, 0.1);
    // Sparks are coloured by coverage, without shading or outline. Pixels along an arm have 0.5
    // and take entry 94; those at the crossing have 13 of 16 samples, about 0.81, and take the
    // near-white 88.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (sparks.at(x, y) > 0.3) pic.at(x, y) = static_cast<uint8_t>(Ramps[SparkRamp].first + (sparks.at(x, y) > 0.7 ? 0 : 6));
    PaintShaded(pic, mark, Ramps[HeartRamp], 39, 50, Outline, 0.15);
    return pic;
}

// ---------------------------------------------------------------- the icon

// The icon's 16 colours, as entries of the intro's palette; colour 0 is transparent.
const int IconEntries[16] = {0, Background, Outline, Shadow, 1, 6, 11, 17, 24, 118, 124, 131, 148, 156, 164, 34};

// Draws with entries of the full palette; DrawIcon reduces them to the icon's 16 afterwards. The
// value 255 marks pixels outside the plate, which works because no ramp or violet uses that entry.
Picture DrawIconIndices() {
    Picture pic(32, 32);
    // A rounded violet plate carrying a W and a small flower.
    std::vector<Stroke> plate = {Line(6, 6, 5.5, 26, 6, 5.5), Line(6, 26, 5.5, 26, 26, 5.5), Line(3.5, 6, 3, 3.5, 26, 3),
                                 Line(28.5, 6, 3, 28.5, 26, 3), Line(6, 16, 10, 26, 16, 10)};
    Mask plateMask = Rasterise(plate, 32, 32, 1);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) pic.at(x, y) = plateMask.in(x, y) ? Background : 255;
    std::vector<Stroke> w;
    const double t = 2.3, n = 0.9;
    w.push_back(Line(5, 6, t * 0.8, 10, 25, t));
    w.push_back(Line(10, 25, n, 15.5, 9, n));
    w.push_back(Line(15, 6, t * 0.8, 20, 25, t));
    w.push_back(Line(20, 25, n, 26, 6, n));
    Mask wMask = Rasterise(w, 32, 32, 1);
    // Falls on plate pixels only, as those outside hold 255 and not Background.
    PaintShadow(pic, wMask, 1, 1);
    PaintShaded(pic, wMask, Ramps[LetterRamp], 6, 25, Outline);
    const double pi = 3.14159265358979, cx = 24.5, cy = 24.5;
    std::vector<Stroke> petals;
    for (int k = 0; k < 5; ++k) {
        double a = -pi / 2 + k * 2 * pi / 5;
        petals.push_back(Dot(cx + 4.2 * std::cos(a), cy + 4.2 * std::sin(a), 2.4));
    }
    // Unlike the logo, the five petals share one mask and one outline; at this size separate
    // outlines would eat up most of the discs.
    PaintShaded(pic, Rasterise(petals, 32, 32, 1), Ramps[PetalRamp], cy - 6, cy + 6, Outline);
    PaintShaded(pic, Rasterise({Dot(cx, cy, 1.7)}, 32, 32, 1), Ramps[HeartRamp], cy - 2, cy + 2, Outline, 0.3);
    return pic;
}

// Maps the drawing's palette entries onto the icon's 16 colours by nearest colour.
IndexedImage DrawIcon(const Palette& p) {
    Picture drawn = DrawIconIndices();
    IndexedImage icon;
    icon.width = icon.height = 32;
    icon.pixels.resize(32 * 32);
    // Entry 0 is stored as black, and the search below starts at 1, so no drawn pixel can become
    // transparent by being matched to it.
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) icon.palette.push_back(i == 0 ? 0 : static_cast<uint8_t>(p.rgb[IconEntries[i]][c] * 4));
    for (size_t k = 0; k < icon.pixels.size(); ++k) {
        int e = drawn.index[k];
        if (e == 255) {
            icon.pixels[k] = 0;
            continue;
        }
        int best = 1;
        double bestDistance = 1e9;
        for (int i = 1; i < 16; ++i) {
            double d = 0;
            for (int c = 0; c < 3; ++c) {
                // Squared distance in 6-bit units. Entry 3 of the blue ramp (56, 59, 63) is 65
                // away from entry 1 and 170 from entry 6, so it becomes icon colour 4. On a tie
                // the lower colour stays.
                double diff = static_cast<double>(p.rgb[e][c]) - p.rgb[IconEntries[i]][c];
                d += diff * diff;
            }
            if (d < bestDistance) bestDistance = d, best = i;
        }
        icon.pixels[k] = static_cast<uint8_t>(best);
    }
    return icon;
}

// ---------------------------------------------------------------- font sheets

IndexedImage IntroFontSheet(const Palette& p) {
    IndexedImage sheet;
    // Each glyph has a cell 8 pixels wide but fills 7 of them, which leaves a blank column between
    // letters. The full palette goes along so that ink pixels can carry their final index, 184.
    sheet.width = 54 * 8, sheet.height = 7;
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, 0);
    sheet.palette = PngPalette(p);
    for (int g = 0; g < 54; ++g)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                if (IntroGlyphRows[g][y][x] == '#') sheet.pixels[y * sheet.width + 8 * g + x] = 184;
    return sheet;
}

IndexedImage LoaderFontSheet() {
    IndexedImage sheet;
    // Cells are 8 by 10 for glyphs of 6 by 7. The glyph starts one row down, leaving row 0 and the
    // last two rows blank.
    sheet.width = 42 * 8, sheet.height = 10;
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, 0);
    sheet.palette = {252, 252, 252, 0, 0, 0};  // paper and ink as the overlay shows them
    for (int g = 0; g < 42; ++g)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 6; ++x)
                if (LoaderGlyphRows[g][y][x] == '#') sheet.pixels[(y + 1) * sheet.width + 8 * g + x] = 1;
    return sheet;
}

}  // namespace

const char Description[] =
    "Draws the artwork sources (palette.txt, logo.png, intro_font.png, loader_font.png,\n"
    "icon.png) into OUT_DIR.\n";

int main(int argc, char** argv) {
    std::string dir, error;
    int exitCode = 0;
    if (!tools::ReadFolderArgument(argc, argv, "vexmoor-art-draw", "OUT_DIR", Description, dir, exitCode))
        return exitCode;
    Palette palette = BuildPalette();
    const std::string paletteText = PaletteText(palette);
    if (!tools::WriteWholeFile(dir + "/palette.txt", paletteText.data(), paletteText.size(), error)) {
        std::fprintf(stderr, "vexmoor-art-draw: %s\n", error.c_str());
        return 1;
    }
    Picture logo = DrawLogo();
    IndexedImage logoImage;
    logoImage.width = logo.width, logoImage.height = logo.height;
    logoImage.pixels = logo.index;
    logoImage.palette = PngPalette(palette);
    if (!WriteIndexedPng(dir + "/logo.png", logoImage, error) ||
        !WriteIndexedPng(dir + "/intro_font.png", IntroFontSheet(palette), error) ||
        !WriteIndexedPng(dir + "/loader_font.png", LoaderFontSheet(), error) ||
        !WriteIndexedPng(dir + "/icon.png", DrawIcon(palette), error)) {
        std::fprintf(stderr, "vexmoor-art-draw: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
