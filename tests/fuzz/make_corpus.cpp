// Writes the fuzzer's seed corpus: small modules made by the test builder.
// make_corpus DIR
#include <fstream>
#include <string>

#include "tests/player/golden_module.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    auto write = [&](const std::string& name, const xm::Module& m) {
        std::vector<uint8_t> bytes = m.Build();
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("every_command.xm", xm::EveryCommand());
    write("busy4.xm", xm::Busy(4));
    xm::Module tiny;
    tiny.channels = 1;
    tiny.patterns.push_back(xm::Pattern{2, {}, false, {}});
    tiny.Set(0, 0, 0, {49, 1, 0x40, 0x0E, 0xD1});
    tiny.instruments.push_back(xm::SimpleInstrument({1, -1, 2, -2}, 2, 0, 4));
    write("tiny_pingpong.xm", tiny);
    xm::Module empty;
    empty.channels = 3;
    empty.patterns.push_back(xm::Pattern{1, {}, true, {}});
    write("empty_pattern.xm", empty);
    return 0;
}
