// The page's entry: the options from the address, then the program. The
// page calls this after the first click (or at once without sound).
#include "platform/web/backend.h"
#include "shell/entry.h"

int main() {
    webhost::ReadPageOptions();
    ProgramEntry();
}
