// The checkerboard floor: a 10 x 10 lattice rotated about the vertical axis,
// projected and filled with flat triangles 64 times before the first frame;
// each frame then shows one stored 70-row band of those renders.
#include <cstring>

#include "assets/assets.h"
#include "intro/checkerboard.h"
#include "intro/intro.h"
#include "intro/state.h"

GridVertex GridVertices[GridVertexCount];
ProjectedPoint ProjectedPoints[GridVertexCount];
int32_t LeftEdge[CanvasRows];
int32_t RightEdge[CanvasRows];

static_assert(sizeof(TriangleList) == 3 * TriangleCount, "82 triangles of three vertices");
static_assert(StripFirstCanvasRow + StripRows == CanvasRows, "the strip is the canvas's last 70 rows");
static_assert(StripFirstShade + StripRows - 1 == 254, "one shade per strip row, entries 185 to 254");

namespace {

constexpr int QuarterTurn = 64;  // cos a = sin (a + 64)
constexpr int LastColumn = ScreenWidth - 1;

int32_t Sine(uint8_t angle) { return SineTable[angle]; }
int32_t Cosine(uint8_t angle) { return SineTable[static_cast<uint8_t>(angle + QuarterTurn)]; }

// Products of coordinates and sines are brought back by an arithmetic shift
// (rounding towards minus infinity), not by a division.
int32_t Rescale(int32_t product) { return product >> 7; }

// Steps the edge from a down to b into table, one column per row. The slope
// is 16.16, truncated towards zero; the running sum is kept through the rows
// above 0, so an edge entering from above lands on the right column. The
// sum is formed in 64 bits, so that no input can overflow it.
void StepEdge(ScreenPoint a, ScreenPoint b, int32_t* table) {
    const int32_t rows = b.row - a.row;
    if (rows == 0) {
        return;
    }
    const int64_t slope = static_cast<int64_t>(b.column - a.column) * (int64_t{1} << SlopeFracBits) / rows;
    int64_t sum = 0;
    for (int32_t k = 0; k <= rows; ++k, sum += slope) {
        const int32_t row = a.row + k;
        if (row >= CanvasRows) {
            return;
        }
        if (row < 0) {
            continue;
        }
        table[row] = a.column + static_cast<int32_t>(sum >> SlopeFracBits);
    }
}

void FillSpan(uint8_t* row, int32_t left, int32_t right) {
    if (left < right) {
        std::memset(row + left, BoardColour, static_cast<size_t>(right - left));
    }
}

}  // namespace

void BuildGrid() {
    for (int r = 0; r < GridSide; ++r) {
        for (int c = 0; c < GridSide; ++c) {
            GridVertex& v = GridVertices[GridSide * r + c];
            v.x = static_cast<int16_t>(GridOrigin + GridSpacing * c);
            v.y = GridHeight;
            v.z = static_cast<int16_t>(GridOrigin + GridSpacing * r);
        }
    }
}

void TransformGrid() {
    ++Board.SpinAngle;  // wraps at 256: the first render uses angle 1
    const int32_t sT = Sine(Board.TiltAngle), cT = Cosine(Board.TiltAngle);
    const int32_t sS = Sine(Board.SpinAngle), cS = Cosine(Board.SpinAngle);
    const int32_t sR = Sine(Board.RollAngle), cR = Cosine(Board.RollAngle);
    // The tilt and roll stay 0 but are applied all the same: cos 0 is 127,
    // so each scales what it mixes by 127/128.
    for (int i = 0; i < GridVertexCount; ++i) {
        const int32_t x = GridVertices[i].x, y = GridVertices[i].y, z = GridVertices[i].z;
        const int32_t y1 = Rescale(y * cT - z * sT);
        const int32_t z1 = Rescale(y * sT + z * cT);
        const int32_t x2 = Rescale(x * cS - z1 * sS);
        const int32_t z2 = Rescale(x * sS + z1 * cS);
        const int32_t x3 = Rescale(x2 * cR - y1 * sR);
        const int32_t y3 = Rescale(x2 * sR + y1 * cR);
        const int64_t depth = z2 + EyeDistance;  // 22 to 376 with the built-in grid
        const int64_t column = int64_t{EyeDistance} * x3 / depth + CanvasCentreColumn;
        const int64_t row = int64_t{EyeDistance} * y3 / depth + CanvasCentreRow;
        ProjectedPoints[i].row = static_cast<int16_t>(row);
        ProjectedPoints[i].column = static_cast<int16_t>(column);
    }
}

void DrawCheckerboard() {
    for (int t = 0; t < TriangleCount; ++t) {
        ScreenPoint corner[3];
        for (int k = 0; k < 3; ++k) {
            const uint8_t vertex = TriangleList[3 * t + k];
            // The list is built in; a vertex index past the grid is still never followed.
            const ProjectedPoint& p = ProjectedPoints[vertex < GridVertexCount ? vertex : 0];
            corner[k] = {p.row + DrawRowOffset, p.column};
        }
        FillTriangle(corner[0], corner[1], corner[2]);
    }
}

void FillTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2) {
    ScreenPoint top = p0, middle, bottom = p1;
    if (top.row > bottom.row) {
        top = p1;
        bottom = p0;
    }
    if (p2.row <= top.row) {
        middle = top;
        top = p2;
    } else if (p2.row <= bottom.row) {
        middle = p2;
    } else {
        middle = bottom;
        bottom = p2;
    }
    if (top.row >= CanvasRows || bottom.row < 0) {
        return;
    }
    // Three points on one row have no inside; the edge tables would only
    // hold other triangles' values there.
    if (top.row == bottom.row) {
        return;
    }
    // The last edge overwrites the middle row with the top-to-middle value.
    StepEdge(top, bottom, LeftEdge);
    StepEdge(middle, bottom, RightEdge);
    StepEdge(top, middle, RightEdge);

    const int32_t first = top.row > 0 ? top.row : 0;
    const int32_t last = bottom.row < CanvasRows - 1 ? bottom.row : CanvasRows - 1;
    for (int32_t row = first; row <= last; ++row) {
        int32_t a = LeftEdge[row], b = RightEdge[row];
        if (a > b) {
            const int32_t swap = a;
            a = b;
            b = swap;
        }
        if (a > LastColumn || b < 0) {
            continue;
        }
        // Clamped to 319, not 320, and the right end is excluded: column
        // 319 is never filled.
        if (b > LastColumn) {
            b = LastColumn;
        }
        if (a < 0) {
            a = 0;
        }
        FillSpan(ScratchImage + row * ScreenWidth, a, b);
    }
}

void PrerenderStrip() {
    uint8_t* const band = ScratchImage + StripFirstCanvasRow * ScreenWidth;
    for (int f = 0; f < StripFrameCount; ++f) {
        TransformGrid();
        DrawCheckerboard();
        // Each strip row gets its own shade of the ramp.
        for (int k = 0; k < StripRows; ++k) {
            uint8_t* row = band + k * ScreenWidth;
            const uint8_t shade = static_cast<uint8_t>(StripFirstShade + k);
            for (int x = 0; x < ScreenWidth; ++x) {
                if (row[x] == BoardColour) {
                    row[x] = shade;
                }
            }
        }
        std::memcpy(StripFrames[f], band, StripFrameBytes);
        // Rows above the band are left: nothing of them reaches the strip.
        std::memset(band, 0, StripFrameBytes);
    }
}

void ShowStripFrame() {
    std::memcpy(ScreenBuffer + StripScreenRow * ScreenWidth, StripFrames[Board.StripIndex % StripFrameCount], StripFrameBytes);
    Board.StripIndex = (Board.StripIndex + 1) % StripFrameCount;
}
