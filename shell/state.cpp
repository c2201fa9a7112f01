// The values the shell shares with the intro.
#include "shell/shared.h"

int32_t ExitRequest = 0;
uint32_t StatusNumber = 0;
