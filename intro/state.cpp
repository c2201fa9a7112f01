// The intro's buffers, its state records and what it shares with its host:
// static storage, zero or its start value when the program starts.
#include "intro/intro.h"
#include "intro/state.h"

uint8_t ScreenBuffer[ScreenWidth * ScreenHeight];
uint8_t LogoImage[LogoBytes];
uint8_t ScratchImage[ScreenWidth * ScreenHeight];
uint8_t StripFrames[StripFrameCount][StripFrameBytes];
uint16_t CellPositions[FlySteps][CellCount];
int32_t CellFlags[CellCount];

uint32_t StatusNumber = 0;
int32_t ExitRequest = 0;

FadeState Fade;
PageState Page;
BoardState Board;
