#include "tests/fuzz/load_and_play.h"

#include <vector>

#include "tools/render/session.h"

namespace fuzz {

void LoadAndPlay(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    for (int kind = 0; kind < 4; ++kind) {
        render::Settings settings;
        settings.stereo = (kind & 1) != 0;
        settings.eightBit = (kind & 2) != 0;
        // A low rate keeps each run short.
        settings.rate = 8000;
        std::string message;
        if (render::Load(image, settings, message) != 0) return;
        render::Begin();
        std::vector<uint8_t> pcm;
        render::Render(uint64_t(settings.rate) * 3, pcm);
        render::End();
    }
}

}  // namespace fuzz
