// Compile-time check that every number the seam gives the program (messages,
// keys, styles, flags, result codes) is the native headers' number.
//
// This one file reads the seam's own constants, so it includes the seam
// without PLATFORM_NATIVE_HEADERS: each value is copied under a prefixed
// name first, then the native headers come in and each copy is compared
// with the native macro of the same name.
#include "platform/platform.h"

// The table of checked constants, one per line.
#define SEAM_CONSTANTS(X)            \
    X(WM_DESTROY)                    \
    X(WM_PAINT)                      \
    X(WM_CLOSE)                      \
    X(WM_QUIT)                       \
    X(WM_ACTIVATEAPP)                \
    X(WM_KEYDOWN)                    \
    X(WM_KEYUP)                      \
    X(WM_CHAR)                       \
    X(WM_SYSKEYDOWN)                 \
    X(WM_SYSKEYUP)                   \
    X(WM_SYSCOMMAND)                 \
    X(WM_LBUTTONDOWN)                \
    X(WM_LBUTTONUP)                  \
    X(WM_RBUTTONDOWN)                \
    X(WM_RBUTTONUP)                  \
    X(SC_CLOSE)                      \
    X(SC_KEYMENU)                    \
    X(VK_PAUSE)                      \
    X(VK_MENU)                       \
    X(VK_ESCAPE)                     \
    X(VK_SPACE)                      \
    X(VK_F4)                         \
    X(PM_NOREMOVE)                   \
    X(PM_REMOVE)                     \
    X(SW_HIDE)                       \
    X(SW_SHOWNORMAL)                 \
    X(CS_VREDRAW)                    \
    X(CS_HREDRAW)                    \
    X(WS_EX_TOPMOST)                 \
    X(WS_POPUP)                      \
    X(WS_SYSMENU)                    \
    X(WHITE_BRUSH)                   \
    X(MB_OK)                         \
    X(THREAD_PRIORITY_HIGHEST)       \
    X(GMEM_FIXED)                    \
    X(INFINITE)                      \
    X(WAIT_OBJECT_0)                 \
    X(WAIT_TIMEOUT)                  \
    X(WAIT_FAILED)                   \
    X(DD_OK)                         \
    X(DS_OK)                         \
    X(E_FAIL)                        \
    X(E_INVALIDARG)                  \
    X(DDERR_GENERIC)                 \
    X(DDERR_UNSUPPORTED)             \
    X(DDERR_SURFACELOST)             \
    X(DSERR_BUFFERLOST)              \
    X(DDSCL_FULLSCREEN)              \
    X(DDSCL_EXCLUSIVE)               \
    X(DDSCL_ALLOWMODEX)              \
    X(DDSD_CAPS)                     \
    X(DDSCAPS_PRIMARYSURFACE)        \
    X(DDBLT_COLORFILL)               \
    X(DDPCAPS_8BIT)                  \
    X(DDPCAPS_ALLOW256)              \
    X(DDWAITVB_BLOCKBEGIN)           \
    X(DDLOCK_WAIT)                   \
    X(DSSCL_PRIORITY)                \
    X(DSBCAPS_PRIMARYBUFFER)         \
    X(DSBCAPS_CTRLPOSITIONNOTIFY)    \
    X(DSBCAPS_STICKYFOCUS)           \
    X(DSBCAPS_GLOBALFOCUS)           \
    X(DSBCAPS_GETCURRENTPOSITION2)   \
    X(DSBSTATUS_PLAYING)             \
    X(DSBSTATUS_BUFFERLOST)          \
    X(DSBPLAY_LOOPING)               \
    X(WAVE_FORMAT_PCM)

// Every value compares as its 32 low bits: result codes are negative in one
// world and unsigned in the other.
#define SEAM_COPY(name) constexpr uint32_t Seam_##name = static_cast<uint32_t>(plat::name);
SEAM_CONSTANTS(SEAM_COPY)
#undef SEAM_COPY

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <mmsystem.h>
#include <ddraw.h>
#include <dsound.h>

#define SEAM_CHECK(name) \
    static_assert(Seam_##name == static_cast<uint32_t>(name), "seam value of " #name);
SEAM_CONSTANTS(SEAM_CHECK)
#undef SEAM_CHECK

// The combined values the program passes in one go.
static_assert((DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX) == 0x51, "display level");
static_assert((DDPCAPS_8BIT | DDPCAPS_ALLOW256) == 0x44, "palette caps");
static_assert((DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_STICKYFOCUS |
               DSBCAPS_CTRLPOSITIONNOTIFY) == 0x1C100,
              "stream buffer caps");
static_assert((WS_POPUP | WS_SYSMENU) == 0x80080000u, "window style");
static_assert((CS_HREDRAW | CS_VREDRAW) == 3, "class style");
