// The rotating checkerboard strip: rendered 64 times before the first frame,
// one stored frame shown per intro frame.
#pragma once

#include <cstdint>

constexpr int GridSide = 10;                       // vertices per lattice side
constexpr int GridVertexCount = GridSide * GridSide;  // 100
constexpr int GridSpacing = 28;                    // units between neighbours
constexpr int GridOrigin = -126;                   // x and z of vertex 0
constexpr int GridHeight = 39;                     // y of every vertex
constexpr int TriangleCount = 82;
constexpr int CanvasRows = 200;                    // the render viewport's height
constexpr int CanvasCentreRow = 100;
constexpr int CanvasCentreColumn = 160;
constexpr int EyeDistance = 200;                   // projection: 200 v / (z + 200)
constexpr int DrawRowOffset = 10;                  // added to every projected row
constexpr uint8_t BoardColour = 1;                 // fill colour before recolouring
constexpr int SlopeFracBits = 16;                  // edge slopes are 16.16

struct GridVertex {
    int16_t x, y, z;
};
struct ScreenPoint {
    int32_t row, column;
};
struct ProjectedPoint {
    int16_t row, column;
};

extern GridVertex GridVertices[GridVertexCount];
extern ProjectedPoint ProjectedPoints[GridVertexCount];
extern int32_t LeftEdge[CanvasRows];   // column of an edge per canvas row
extern int32_t RightEdge[CanvasRows];

void BuildGrid();
// Advances Board.SpinAngle, then rotates and projects every vertex.
void TransformGrid();
// Fills the 82 triangles of TriangleList into the canvas.
void DrawCheckerboard();
// Fills one triangle into ScratchImage rows 0 to 199 with BoardColour; the
// right end of every span is excluded, so column 319 is never filled.
void FillTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2);
void PrerenderStrip();
// Copies StripFrames[Board.StripIndex] to ScreenBuffer rows 170 to 239 and moves on.
void ShowStripFrame();
