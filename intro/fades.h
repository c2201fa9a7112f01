// The palette fades: fade-in at the start, the text colour's hold, fade and
// clearing cycle, and the exit fade to black.
#pragma once

void StepFadeIn();
void StepTextFade();
void StepFadeOut();
