/* Prints the text of a message box that another program shows: the box is
   found by its caption, and its static text controls are printed in order,
   each as it is (line breaks kept) followed by a NUL byte. Exit code 0 when
   the box was found, 1 when not, 2 on a bad command line.
   Usage: boxtext.exe CAPTION */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

static BOOL CALLBACK PrintStatic(HWND control, LPARAM unused) {
    char className[32];
    char text[2048];
    (void)unused;
    if (GetClassNameA(control, className, sizeof className) == 0) return TRUE;
    if (lstrcmpiA(className, "Static") != 0) return TRUE;
    int length = GetWindowTextA(control, text, sizeof text);
    if (length <= 0) return TRUE;
    fwrite(text, 1, (size_t)length, stdout);
    fputc('\0', stdout);
    return TRUE;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    _setmode(_fileno(stdout), _O_BINARY); /* the text exactly, CR LF as it is */
    HWND box = FindWindowA("#32770", argv[1]);
    if (box == NULL) return 1;
    EnumChildWindows(box, PrintStatic, 0);
    fflush(stdout);
    return 0;
}
