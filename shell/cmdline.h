// The one option the command line may carry.
#pragma once

enum class CommandOption { None, Help, NoSound, NoKeys };

// Reads the first option after the quoted program path. Looks at a fixed
// number of characters only and never past the end of text.
CommandOption ScanCommandLine(const char* text);
