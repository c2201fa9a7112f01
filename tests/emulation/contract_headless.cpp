// The contract table on the headless backend: virtual time.
#include "platform/headless/headless.h"
#include "tests/emulation/contract.h"

namespace contract {

void Fresh() { headless::Configure(headless::Config{}); }

void SoundDevicePresent(bool present) {
    headless::Config config;
    config.noSoundDevice = !present;
    headless::Configure(config);
}

}  // namespace contract

int main() { return contract::RunAll("headless") == 0 ? 0 : 1; }
