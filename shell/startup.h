// The program's preparation between the window and the main loop.
#pragma once

// Once the window exists, in this order: the display and its mode text, the
// pitch tables and the module (unless sound is off), the intro's
// preparation, the overlay's, and the main thread raised to the highest
// priority.
void PrepareProgram();
