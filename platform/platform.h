// The seam between the program and its host.
//
// Every call the program makes to the operating system goes through one of
// the free functions below. Each mirrors one Win32, multimedia, DirectDraw or
// DirectSound call: same name, same arguments in the same order, same result
// convention (HRESULT 0 is success; BOOL non-zero is success). COM methods
// are written the way the C bindings spell them: IDirectDraw_SetDisplayMode
// (object, ...). So the order of the calls in the program's own code is the
// order the host sees, and a backend can record and check it.
//
// One backend per executable, chosen by the build (no virtual dispatch):
//   platform/win32     the real Win32, DirectDraw and DirectSound
//   platform/headless  virtual clock, display and sound device; captures
//   platform/sdl       SDL2, for running natively
//   platform/web       the browser's own interfaces (Emscripten), for the page
// The last three emulate the platform: the rules they share are written once,
// in platform/emulation.
//
// Message numbers, virtual-key codes, flags and structure layouts keep the
// platform's values, so the window procedure is written once for all
// backends. Structures carry the fields the program uses, in the platform's
// order; a backend translates them to and from the real ones where needed.
//
// Portable code (shell/, player/, intro/, assets/) includes this header and
// nothing platform-specific. A backend translation unit that includes the
// native headers defines PLATFORM_NATIVE_HEADERS first: the constants then
// come from the native headers as macros with the same values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// ---------------------------------------------------------------- basic types
using BOOL = int32_t;
using UINT = uint32_t;
using DWORD = uint32_t;
using WORD = uint16_t;
using ATOM = uint16_t;
using HRESULT = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct WindowObject;  // opaque to the program
using HWND = WindowObject*;
using HANDLE = void*;  // threads and events
using HINSTANCE = void*;
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using HGDIOBJ = void*;
using HDC = void*;
using HMENU = void*;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

struct POINT {
    int32_t x, y;
};
struct RECT {
    int32_t left, top, right, bottom;
};
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int32_t cbClsExtra;
    int32_t cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    uint8_t rgbReserved[32];
};
struct PALETTEENTRY {
    uint8_t peRed, peGreen, peBlue, peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4, "display palette entries are four bytes");

// ------------------------------------------------------------ DirectDraw types
struct IDirectDraw;         // the DirectDraw object
struct IDirectDrawSurface;  // the primary surface
struct IDirectDrawPalette;  // the 256-entry display palette
using LPDIRECTDRAW = IDirectDraw*;
using LPDIRECTDRAWSURFACE = IDirectDrawSurface*;
using LPDIRECTDRAWPALETTE = IDirectDrawPalette*;

struct DDSCAPS {
    DWORD dwCaps;
};
// The surface description: dwSize is what the program writes
// (SurfaceDescriptionSize); a backend checks it and fills the real record
// itself. Lock fills lPitch and lpSurface.
struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    int32_t lPitch;
    DWORD dwBackBufferCount;
    void* lpSurface;
    DDSCAPS ddsCaps;
};
struct DDBLTFX {
    DWORD dwSize;  // BltEffectsSize
    DWORD dwFillColor;
};

// ----------------------------------------------------------- DirectSound types
struct IDirectSound;
struct IDirectSoundBuffer;
struct IDirectSoundNotify;
using LPDIRECTSOUND = IDirectSound*;
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;
using LPDIRECTSOUNDNOTIFY = IDirectSoundNotify*;

struct GUID {
    uint32_t Data1;
    uint16_t Data2, Data3;
    uint8_t Data4[8];
};
extern const GUID IID_IDirectSoundNotify;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
struct DSBUFFERDESC {
    DWORD dwSize;  // BufferDescriptionSize
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    const WAVEFORMATEX* lpwfxFormat;
};
struct DSBPOSITIONNOTIFY {
    DWORD dwOffset;
    HANDLE hEventNotify;
};

// The sizes the program writes into its records' dwSize: the classic 32-bit
// ones, the only ones a backend takes (the native records are filled with
// their own sizeof, which differs on 64-bit builds).
constexpr DWORD SurfaceDescriptionSize = 108;  // DDSURFACEDESC
constexpr DWORD BltEffectsSize = 100;          // DDBLTFX
constexpr DWORD BufferDescriptionSize = 20;    // DSBUFFERDESC, the first form: no 3D algorithm GUID
// SetNotificationPositions takes at most this many positions (the program
// sets two; the native call's copy is sized for them).
constexpr DWORD MaxNotificationPositions = 16;

// ------------------------------------------------------------------ constants
#ifndef PLATFORM_NATIVE_HEADERS
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;

constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;

constexpr WPARAM VK_PAUSE = 0x13;
constexpr WPARAM VK_MENU = 0x12;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_F4 = 0x73;

constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
constexpr int32_t SW_HIDE = 0;
constexpr int32_t SW_SHOWNORMAL = 1;
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr int32_t WHITE_BRUSH = 0;
constexpr UINT MB_OK = 0;
constexpr int32_t THREAD_PRIORITY_HIGHEST = 2;
constexpr UINT GMEM_FIXED = 0;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DS_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001);
constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096);

constexpr DWORD DDSCL_FULLSCREEN = 0x01;
constexpr DWORD DDSCL_EXCLUSIVE = 0x10;
constexpr DWORD DDSCL_ALLOWMODEX = 0x40;
constexpr DWORD DDSD_CAPS = 0x01;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDBLT_COLORFILL = 0x400;
constexpr DWORD DDPCAPS_8BIT = 0x04;
constexpr DWORD DDPCAPS_ALLOW256 = 0x40;
constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x01;
constexpr DWORD DDLOCK_WAIT = 0x01;

constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00001;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x00100;
constexpr DWORD DSBCAPS_STICKYFOCUS = 0x04000;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x08000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr DWORD DSBSTATUS_PLAYING = 0x01;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x02;
constexpr DWORD DSBPLAY_LOOPING = 0x01;
constexpr WORD WAVE_FORMAT_PCM = 1;
#endif

// A resource id as the resource functions take it (MAKEINTRESOURCEA).
inline const char* ResourceId(uint16_t id) {
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(id));
}

// ------------------------------------------------------------ kernel and timer
HINSTANCE GetModuleHandleA(const char* moduleName);  // null: the executable
const char* GetCommandLineA();                       // the whole command line
HANDLE GetCurrentThread();
BOOL SetThreadPriority(HANDLE thread, int32_t priority);
[[noreturn]] void ExitProcess(UINT exitCode);
DWORD timeGetTime();  // milliseconds, wraps at 2^32

void* GlobalAlloc(UINT flags, size_t bytes);  // GMEM_FIXED: the block's address, or null
void* GlobalFree(void* block);                // null on success
HANDLE CreateThread(void* attributes, size_t stackSize, LPTHREAD_START_ROUTINE routine,
                    void* parameter, DWORD creationFlags, DWORD* threadId);
BOOL CloseHandle(HANDLE object);
HANDLE CreateEventA(void* attributes, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll,
                             DWORD milliseconds);

// ------------------------------------------------------------ window manager
HICON LoadIconA(HINSTANCE instance, const char* name);
HGDIOBJ GetStockObject(int32_t object);
ATOM RegisterClassA(const WNDCLASSA* windowClass);
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int32_t x, int32_t y, int32_t width, int32_t height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* parameter);
BOOL ShowWindow(HWND window, int32_t command);
BOOL UpdateWindow(HWND window);
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax);  // 0 on WM_QUIT
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
BOOL WaitMessage();
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HWND SetFocus(HWND window);
HCURSOR SetCursor(HCURSOR cursor);
int32_t MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// ------------------------------------------------------------------ DirectDraw
HRESULT DirectDrawCreate(const GUID* driver, LPDIRECTDRAW* directDraw, void* outer);
HRESULT IDirectDraw_SetCooperativeLevel(LPDIRECTDRAW directDraw, HWND window, DWORD flags);
HRESULT IDirectDraw_SetDisplayMode(LPDIRECTDRAW directDraw, DWORD width, DWORD height,
                                   DWORD bitsPerPixel);
HRESULT IDirectDraw_CreateSurface(LPDIRECTDRAW directDraw, DDSURFACEDESC* description,
                                  LPDIRECTDRAWSURFACE* surface, void* outer);
HRESULT IDirectDraw_CreatePalette(LPDIRECTDRAW directDraw, DWORD flags,
                                  const PALETTEENTRY* entries, LPDIRECTDRAWPALETTE* palette,
                                  void* outer);
HRESULT IDirectDraw_WaitForVerticalBlank(LPDIRECTDRAW directDraw, DWORD flags, HANDLE event);
uint32_t IDirectDraw_Release(LPDIRECTDRAW directDraw);

HRESULT IDirectDrawSurface_Blt(LPDIRECTDRAWSURFACE surface, RECT* destination,
                               LPDIRECTDRAWSURFACE source, RECT* sourceRect, DWORD flags,
                               DDBLTFX* effects);
HRESULT IDirectDrawSurface_Lock(LPDIRECTDRAWSURFACE surface, RECT* area,
                                DDSURFACEDESC* description, DWORD flags, HANDLE event);
HRESULT IDirectDrawSurface_Unlock(LPDIRECTDRAWSURFACE surface, void* lockedAddress);
HRESULT IDirectDrawSurface_Restore(LPDIRECTDRAWSURFACE surface);
HRESULT IDirectDrawSurface_SetPalette(LPDIRECTDRAWSURFACE surface, LPDIRECTDRAWPALETTE palette);
uint32_t IDirectDrawSurface_Release(LPDIRECTDRAWSURFACE surface);

HRESULT IDirectDrawPalette_SetEntries(LPDIRECTDRAWPALETTE palette, DWORD flags, DWORD first,
                                      DWORD count, const PALETTEENTRY* entries);

// ----------------------------------------------------------------- DirectSound
HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* directSound, void* outer);
HRESULT IDirectSound_SetCooperativeLevel(LPDIRECTSOUND directSound, HWND window, DWORD level);
HRESULT IDirectSound_CreateSoundBuffer(LPDIRECTSOUND directSound, const DSBUFFERDESC* description,
                                       LPDIRECTSOUNDBUFFER* buffer, void* outer);
uint32_t IDirectSound_Release(LPDIRECTSOUND directSound);

HRESULT IDirectSoundBuffer_SetFormat(LPDIRECTSOUNDBUFFER buffer, const WAVEFORMATEX* format);
HRESULT IDirectSoundBuffer_QueryInterface(LPDIRECTSOUNDBUFFER buffer, const GUID& interfaceId,
                                          void** object);
HRESULT IDirectSoundBuffer_GetStatus(LPDIRECTSOUNDBUFFER buffer, DWORD* status);
HRESULT IDirectSoundBuffer_Restore(LPDIRECTSOUNDBUFFER buffer);
HRESULT IDirectSoundBuffer_Lock(LPDIRECTSOUNDBUFFER buffer, DWORD offset, DWORD bytes,
                                void** first, DWORD* firstBytes, void** second,
                                DWORD* secondBytes, DWORD flags);
HRESULT IDirectSoundBuffer_Unlock(LPDIRECTSOUNDBUFFER buffer, void* first, DWORD firstBytes,
                                  void* second, DWORD secondBytes);
HRESULT IDirectSoundBuffer_Play(LPDIRECTSOUNDBUFFER buffer, DWORD reserved, DWORD priority,
                                DWORD flags);
HRESULT IDirectSoundBuffer_Stop(LPDIRECTSOUNDBUFFER buffer);
uint32_t IDirectSoundBuffer_Release(LPDIRECTSOUNDBUFFER buffer);

HRESULT IDirectSoundNotify_SetNotificationPositions(LPDIRECTSOUNDNOTIFY notify, DWORD count,
                                                    const DSBPOSITIONNOTIFY* positions);
uint32_t IDirectSoundNotify_Release(LPDIRECTSOUNDNOTIFY notify);

// ------------------------------------------------------------------ host hooks
// Called by the main loop once after every presented frame. The real
// platforms ignore it; the headless backend counts frames with it, to deliver
// scripted input before a given frame and to stop after a given count.
void NoteFramePresented();

}  // namespace plat
