// The intro's frame: one-time preparation and the per-frame order of the
// effects.
#include "intro/checkerboard.h"
#include "intro/fades.h"
#include "intro/intro.h"
#include "intro/logo.h"
#include "intro/state.h"
#include "intro/textpages.h"

void IntroPrepare() {
    UnpackLogo();
    BuildGrid();
    PrerenderStrip();
    BuildCellPositions();  // ends by clearing the ScratchImage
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
    if (Fade.FadeOutDone == 1) {
        ExitRequest = -1;
    }
}
