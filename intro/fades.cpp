// The palette fades. Each works on the CurrentPalette in place, uploads it on
// every frame it works and publishes its progress (1 while changing, 0 on
// the frame that finds nothing to change) in StatusNumber.
#include <cstring>

#include "intro/fades.h"
#include "intro/host.h"
#include "intro/state.h"

namespace {

constexpr int PaletteSize = 256;
constexpr uint8_t White = 255;  // the text colour at every fade start, not 252

bool ExitAsked() { return ExitRequest == 1 || ExitRequest == 2 || ExitRequest == 3; }

void SetTextColourWhite() {
    CurrentPalette[TextColour].peRed = White;
    CurrentPalette[TextColour].peGreen = White;
    CurrentPalette[TextColour].peBlue = White;
}

// One step of a component towards a goal by lowering; 1 when it moved.
uint32_t LowerTowards(uint8_t& component, uint8_t goal) {
    if (component == goal) {
        return 0;
    }
    --component;
    return 1;
}

}  // namespace

void StepFadeIn() {
    if (Fade.FadeInDone == 1) {
        return;
    }
    uint32_t changed = 0;
    for (int i = 0; i < PaletteSize; ++i) {
        plat::PALETTEENTRY& current = CurrentPalette[i];
        const plat::PALETTEENTRY& target = TargetPalette[i];
        if (current.peRed != target.peRed) {
            ++current.peRed;
            changed = 1;
        }
        if (current.peGreen != target.peGreen) {
            ++current.peGreen;
            changed = 1;
        }
        if (current.peBlue != target.peBlue) {
            ++current.peBlue;
            changed = 1;
        }
    }
    UploadPalette();  // also on the last frame, which changes nothing
    StatusNumber = changed;
    if (changed == 0) {
        Fade.FadeInDone = 1;
    }
}

void StepTextFade() {
    // An exit request pauses the countdown and freezes the fade where it is.
    if (Fade.FadeInDone != 1 || ExitRequest != 0 || Fade.HoldBlocked == 1) {
        return;
    }
    --Fade.HoldCountdown;
    if (Fade.HoldCountdown > 0) {
        return;
    }
    if (Fade.TextFadeActive != 1) {
        SetTextColourWhite();
        Fade.TextFadeActive = 1;
    }
    plat::PALETTEENTRY& text = CurrentPalette[TextColour];
    const plat::PALETTEENTRY& background = CurrentPalette[0];
    uint32_t changed = 0;
    changed |= LowerTowards(text.peRed, background.peRed);
    changed |= LowerTowards(text.peGreen, background.peGreen);
    changed |= LowerTowards(text.peBlue, background.peBlue);
    UploadPalette();
    StatusNumber = changed;
    if (changed == 1) {
        return;
    }
    // The text is invisible now; clear its area on three frames.
    std::memset(ScreenBuffer + TextWindowTop * ScreenWidth + TextWindowLeft, 0, TextClearBytes);
    ++Fade.ClearCount;
    if (Fade.ClearCount != 3) {
        return;
    }
    // Page reset: the writer starts on the next page in this same frame.
    Fade.ClearCount = 0;
    SetTextColourWhite();
    UploadPalette();
    Fade.HoldBlocked = 1;
    Fade.TextFadeActive = 0;
    Page.PageComplete = 0;
    Fade.HoldCountdown = HoldFrames;
}

void StepFadeOut() {
    if (Fade.FadeInDone != 1 || !ExitAsked()) {
        return;
    }
    uint32_t changed = 0;
    for (int i = 0; i < PaletteSize; ++i) {
        changed |= LowerTowards(CurrentPalette[i].peRed, 0);
        changed |= LowerTowards(CurrentPalette[i].peGreen, 0);
        changed |= LowerTowards(CurrentPalette[i].peBlue, 0);
    }
    UploadPalette();
    StatusNumber = changed;
    if (changed == 0) {
        Fade.FadeOutDone = 1;
    }
}
