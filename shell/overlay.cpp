// Stand-in overlay until the status line and ticker are written.
#include "shell/overlay.h"

int32_t OverlayVisible = 0;
char StatusLine[StatusLineSize] = " V1.8                                          ";
uint32_t ModeTextLength = 0;

void PrepareOverlay() {}
void DrawOverlay() {}
void ToggleOverlay() {}
void DismissOverlay() {}
