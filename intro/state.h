// The intro's buffers and state records, shared by its effect files.
// Everything here is fixed static storage, zero or its start value when the
// program starts, and touched only on the main thread.
#pragma once

#include <cstdint>

#include "assets/assets.h"
#include "intro/intro.h"

// ------------------------------------------------------------------ sizes
constexpr int LogoWidth = 320;
constexpr int LogoHeight = 46;
constexpr int LogoBytes = LogoWidth * LogoHeight;  // 14720
constexpr int LogoPlaneBytes = LogoBytes / 4;      // 3680: 80 bytes a row
constexpr int LogoScreenOffset = 5 * ScreenWidth + 5;  // row 5, column 5
constexpr int LogoClearBytes = 10 * ScreenWidth;       // rows 0 to 9

constexpr int StripFrameCount = 64;  // a quarter turn, one step of 1/256 turn each
constexpr int StripRows = 70;
constexpr int StripFirstCanvasRow = 130;
constexpr int StripScreenRow = 170;
constexpr int StripFrameBytes = StripRows * ScreenWidth;  // 22400
constexpr uint8_t StripFirstShade = 185;  // palette entry of strip row 0

constexpr int GridRows = 7;
constexpr int GridColumns = 28;
constexpr int CellCount = GridRows * GridColumns;  // 196
constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 7;
constexpr int GlyphBytes = GlyphWidth * GlyphHeight;      // 56
constexpr int GlyphStoreBytes = CellCount * GlyphBytes;   // 10976
constexpr int FlySteps = 64;
constexpr int FlyStepBytes = CellCount * 2;  // 392: one step of CellPositions in bytes

// Position p of CellPositions is drawn at ScratchImage offset p + this:
// 36 rows lower than p's row.
constexpr int CanvasGlyphOffset = 36 * ScreenWidth;  // 11520
// The canvas window the text grid is composed in, and the TextWindow it is
// copied to.
constexpr int CanvasWindowTop = 98;
constexpr int CanvasWindowRows = 68;   // rows 98 to 165 are cleared
constexpr int CanvasCopyRows = 67;     // rows 98 to 164 are shown
constexpr int CanvasWindowLeft = 48;
constexpr int CanvasWindowWidth = 224;
constexpr int TextWindowTop = 82;
constexpr int TextWindowLeft = 44;
// The clearing frames wipe 67 whole rows' worth from row 82, column 44.
constexpr int TextClearBytes = 67 * ScreenWidth;  // 21440

constexpr int TextColour = 184;  // palette entry of every intro font pixel
constexpr int32_t HoldFrames = 275;
constexpr int GlyphsPerFrame = 20;  // PageText bytes consumed per frame

// PageText control bytes.
constexpr uint8_t LineEnd = 0x01;
constexpr uint8_t PageEnd = 0x02;
constexpr uint8_t TextEnd = 0x00;  // ends the last page; reading restarts at 0

// ---------------------------------------------------------------- buffers
extern uint8_t LogoImage[LogoBytes];
// Preparation: the checkerboard canvas (rows 0 to 199). Afterwards: the
// GlyphStore in its first 10976 bytes and the text canvas in rows 98 to 165.
extern uint8_t ScratchImage[ScreenWidth * ScreenHeight];
extern uint8_t StripFrames[StripFrameCount][StripFrameBytes];
// Screen offset (row * 320 + column, in a 320-wide frame centred on column
// 160, row 100) of every cell at every fly-in step.
extern uint16_t CellPositions[FlySteps][CellCount];
extern int32_t CellFlags[CellCount];  // 1 where the current page wrote a character
// Cell i's 7 rows of 8 bytes are bytes 56i to 56i + 55.
inline uint8_t* const GlyphStore = ScratchImage;

// ---------------------------------------------------------------- records
// The intro's state in three records, each with its start values; a fresh
// intro is an assignment of {} to each. Flags are 0 or 1.

// The palette strand and the text colour's cycle (fades.cpp).
struct FadeState {
    int32_t FadeInDone = 0;              // CurrentPalette has reached TargetPalette
    int32_t FadeOutDone = 0;             // the exit fade has reached black
    int32_t HoldBlocked = 1;             // the hold countdown may not run
    int32_t HoldCountdown = HoldFrames;  // frames before the shown page fades; signed
    int32_t TextFadeActive = 0;          // the text colour was set to white and fades
    int32_t ClearCount = 0;              // clearing frames done for the faded page, 0 to 3
};

// The page strand: the writer and the fly-in (textpages.cpp).
struct PageState {
    int32_t TextWaiting = 1;   // 1 until the first page is complete
    int32_t PageComplete = 0;  // the writer has ended a page and idles
    uint32_t TextCursor = 0;   // next PageSource byte to read
    int32_t FlagsCleared = 0;  // CellFlags cleared for the page being written
    int32_t WriteRow = 0;      // writing position: grid row, 0 at a page start
    int32_t WriteColumn = 0;   // writing position: grid column
    int32_t FlyStep = 0;       // next fly-in step to draw, 0 to 64
    int32_t FlyRepeat = 0;     // the last step is to be drawn once more
    int32_t FlyFinished = 0;   // the current page's fly-in has ended
    // The page text the writer reads: PageText in the program. Reads past
    // PageSourceLength count as the text's end byte.
    const uint8_t* PageSource = PageText;
    uint32_t PageSourceLength = sizeof(PageText);
};

// The checkerboard's pose and the strip frame shown next (checkerboard.cpp).
struct BoardState {
    uint8_t TiltAngle = 0;    // about x; stays 0
    uint8_t SpinAngle = 0;    // about y; one step per rendered frame (wraps at 256)
    uint8_t RollAngle = 0;    // about z; stays 0
    uint32_t StripIndex = 0;  // next strip frame to show, 0 to 63
};

extern FadeState Fade;
extern PageState Page;
extern BoardState Board;
