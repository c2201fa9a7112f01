// Turning the 8-bit surface into what the display shows: the whole-number
// scaling and the pacing to the refresh.
#include "platform/sdl/backend.h"

namespace sdlhost {

SDL_Rect FitWholeScale(int width, int height, int outWidth, int outHeight) {
    int scale = 1;
    if (width > 0 && height > 0) {
        int across = outWidth / width;
        int down = outHeight / height;
        scale = across < down ? across : down;
        if (scale < 1) scale = 1;  // smaller than the picture: shown unscaled, cut at the edges
    }
    SDL_Rect place;
    place.w = width * scale;
    place.h = height * scale;
    place.x = (outWidth - place.w) / 2;
    place.y = (outHeight - place.h) / 2;
    return place;
}

int64_t RefreshPacer::AfterPresent(int64_t nowNs) {
    // An eighth of a period of slack: a refresh a little slower than the
    // display reports still counts as waited for.
    if (lastNs < 0 || nowNs >= lastNs + periodNs - periodNs / 8) {
        lastNs = nowNs;  // the present waited for a refresh
        return nowNs;
    }
    // Back too early: the refresh is due one period after the last one.
    // Counting from that time, not from waking, keeps the cadence exact.
    lastNs += periodNs;
    return lastNs;
}

}  // namespace sdlhost
