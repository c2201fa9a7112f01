// The shared DirectDraw (platform/emulation/display.h) on the page: each
// unlocked frame goes through the palette it was unlocked with into an RGBA
// picture, put on a canvas of the mode's own size through its 2D context.
//
// Where the picture reaches the screen: WaitForVerticalBlank returns in the
// browser's next animation frame, where the picture of the last Unlock is put
// on the canvas; the browser shows it at its next refresh. So each frame is
// shown one refresh after its Unlock, in the colours of that Unlock, exactly
// as the headless capture records it. A colour fill is put on the canvas at
// once: at the exit it is the last thing the program draws.
#include <emscripten.h>

#include "platform/emulation/display.h"
#include "platform/web/backend.h"

namespace webhost {

namespace {

constexpr uint32_t MaxWidth = 640;
constexpr uint32_t MaxHeight = 480;

uint32_t Rgba[MaxWidth * MaxHeight];  // the bytes R, G, B, A: what the canvas shows next
uint32_t PictureWidth = 0, PictureHeight = 0;
bool PicturePending = false;

// The frame through the palette it came with, into the picture.
void TakePicture(const emulation::Picture& frame) {
    if (frame.width > MaxWidth || frame.height > MaxHeight) return;
    emulation::ExpandPicture(frame, emulation::ChannelShifts{0, 8, 16}, Rgba, frame.width);
    PictureWidth = frame.width;
    PictureHeight = frame.height;
    PicturePending = true;
}

}  // namespace

}  // namespace webhost

EM_JS(void, WebSetCanvasSize, (int width, int height), {
    var canvas = Module["canvas"];
    if (!canvas) return;
    canvas.width = width;
    canvas.height = height;
    Module["vexmoorImage"] = null;
    if (Module["onDisplayMode"]) Module["onDisplayMode"](width, height);
});

EM_JS(void, WebPutPicture, (const uint8_t* rgba, int width, int height), {
    if (Module["onPicture"]) Module["onPicture"](HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
    var canvas = Module["canvas"];
    if (!canvas) return;
    if (!Module["vexmoorContext"]) Module["vexmoorContext"] = canvas.getContext("2d", {alpha: false});
    var image = Module["vexmoorImage"];
    if (!image || image.width != width || image.height != height) {
        image = Module["vexmoorImage"] = Module["vexmoorContext"].createImageData(width, height);
    }
    image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    Module["vexmoorContext"].putImageData(image, 0, 0);
    if (Module["onFramePresented"]) Module["onFramePresented"]();
});

namespace webhost {

void DrawPendingPicture() {
    if (!PicturePending) return;
    PicturePending = false;
    WebPutPicture(reinterpret_cast<const uint8_t*>(Rgba), static_cast<int>(PictureWidth), static_cast<int>(PictureHeight));
}

}  // namespace webhost

namespace emulation {

using namespace webhost;


bool DisplayModeSet(const DisplayMode& mode) {
    WebSetCanvasSize(static_cast<int>(mode.width), static_cast<int>(mode.height));
    return mode.width <= MaxWidth && mode.height <= MaxHeight;
}

void DisplayClosed() { PicturePending = false; }

void PresentUnlocked(const Picture& picture) { TakePicture(picture); }

void PresentFilled(const Picture& picture) {
    TakePicture(picture);
    DrawPendingPicture();
}

void PresentPoint(plat::DWORD) { GiveBrowserTurn(true); }

}  // namespace emulation
