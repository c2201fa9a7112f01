// Turning the 8-bit surface into what the display shows: the whole-number
// scaling and which blanks reach the monitor.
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

bool HostRefresh::PresentsBefore(int64_t nowNs, int64_t dueNs) const {
    if (!waits || periodNs <= 0 || lastNs < 0) return true;
    // The monitor's next refresh after now, counted from the last one seen.
    int64_t next = lastNs + periodNs;
    if (next <= nowNs) next += ((nowNs - next) / periodNs + 1) * periodNs;
    return next <= dueNs + LateNs;
}

}  // namespace sdlhost
