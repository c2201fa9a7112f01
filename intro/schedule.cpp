// The intro's frame: one-time preparation, the per-frame order of the
// effects, the logo draw, and the buffers and state the effects share.
#include <cstring>

#include "assets/assets.h"
#include "intro/checkerboard.h"
#include "intro/fades.h"
#include "intro/intro.h"
#include "intro/logo.h"
#include "intro/state.h"
#include "intro/textpages.h"
#include "shell/shared.h"

uint8_t ScreenBuffer[ScreenWidth * ScreenHeight];
uint8_t LogoImage[LogoBytes];
uint8_t ScratchImage[ScreenWidth * ScreenHeight];
uint8_t StripFrames[StripFrameCount][StripFrameBytes];
uint16_t CellPositions[FlySteps][CellCount];
int32_t CellFlags[CellCount];

int32_t FadeInDone = 0;
int32_t FadeOutDone = 0;
int32_t TextWaiting = 1;
int32_t PageComplete = 0;
uint32_t TextCursor = 0;
int32_t FlagsCleared = 0;
int32_t WriteRow = 0;
int32_t WriteColumn = 0;
int32_t FlyStep = 0;
int32_t FlyRepeat = 0;
int32_t FlyFinished = 0;
int32_t HoldBlocked = 1;
int32_t HoldCountdown = HoldFrames;
int32_t TextFadeActive = 0;
int32_t ClearCount = 0;
uint32_t StripIndex = 0;
const uint8_t* PageSource = PageText;
uint32_t PageSourceLength = sizeof(PageText);

void ResetIntroState() {
    std::memset(ScreenBuffer, 0, sizeof ScreenBuffer);
    std::memset(LogoImage, 0, sizeof LogoImage);
    std::memset(ScratchImage, 0, sizeof ScratchImage);
    std::memset(StripFrames, 0, sizeof StripFrames);
    std::memset(CellPositions, 0, sizeof CellPositions);
    std::memset(CellFlags, 0, sizeof CellFlags);
    std::memset(GridVertices, 0, sizeof GridVertices);
    std::memset(ProjectedPoints, 0, sizeof ProjectedPoints);
    std::memset(LeftEdge, 0, sizeof LeftEdge);
    std::memset(RightEdge, 0, sizeof RightEdge);
    TiltAngle = 0;
    SpinAngle = 0;
    RollAngle = 0;
    FadeInDone = 0;
    FadeOutDone = 0;
    TextWaiting = 1;
    PageComplete = 0;
    TextCursor = 0;
    FlagsCleared = 0;
    WriteRow = 0;
    WriteColumn = 0;
    FlyStep = 0;
    FlyRepeat = 0;
    FlyFinished = 0;
    HoldBlocked = 1;
    HoldCountdown = HoldFrames;
    TextFadeActive = 0;
    ClearCount = 0;
    StripIndex = 0;
    PageSource = PageText;
    PageSourceLength = sizeof(PageText);
}

void IntroPrepare() {
    // The overlay draws into the ScreenBuffer, one byte per pixel.
    Display.targetPixels = ScreenBuffer;
    Display.targetOffset = 0;
    Display.targetPitch = ScreenWidth;
    Display.targetWidth = ScreenWidth;
    Display.targetHeight = ScreenHeight;
    Display.targetBits = 8;
    Display.inkIndex = 255;
    Display.paperIndex = 1;

    UnpackLogo();
    BuildGrid();
    PrerenderStrip();
    BuildCellPositions();  // ends by clearing the ScratchImage
}

void DrawLogo() {
    std::memset(ScreenBuffer, 0, LogoClearBytes);
    // One block: each logo row's last five pixels spill into columns 0 to 4
    // of the next screen row, which the logo keeps as background.
    std::memcpy(ScreenBuffer + LogoScreenOffset, LogoImage, LogoBytes);
}

// The order is part of the timeline: the text fade's page reset comes before
// the typing, so the next page's first bytes go in the reset frame; the text
// draw comes before the typing, so a page's flight starts the frame after
// its end is read; the exit fade comes after the fade-in, so it starts in
// the frame the fade-in finds nothing left to change.
void IntroFrame() {
    StepFadeIn();
    DrawLogo();
    StepTextFade();
    DrawTextGrid();
    ShowStripFrame();
    WriteGlyphs();
    StepFadeOut();
    if (FadeOutDone == 1) {
        ExitRequest = -1;
    }
}
