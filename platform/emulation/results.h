// Result codes of DirectDraw and DirectSound that the seam's header does not
// carry, with the values of the platform's own headers (ddraw.h, dsound.h):
// MAKE_DDHRESULT(code) is 0x88760000 + code, MAKE_DSHRESULT(code) is
// 0x88780000 + code.
#pragma once

#include "platform/platform.h"

namespace emulation {

constexpr plat::HRESULT DirectDrawResult(uint32_t code) {
    return static_cast<plat::HRESULT>(0x88760000u + code);
}
constexpr plat::HRESULT DirectSoundResult(uint32_t code) {
    return static_cast<plat::HRESULT>(0x88780000u + code);
}

constexpr plat::HRESULT E_NOINTERFACE = static_cast<plat::HRESULT>(0x80004002);
constexpr plat::HRESULT CLASS_E_NOAGGREGATION = static_cast<plat::HRESULT>(0x80040110);

constexpr plat::HRESULT DDERR_INVALIDPARAMS = plat::E_INVALIDARG;
constexpr plat::HRESULT DDERR_INVALIDOBJECT = DirectDrawResult(130);
constexpr plat::HRESULT DDERR_NOEXCLUSIVEMODE = DirectDrawResult(225);
constexpr plat::HRESULT DDERR_SURFACEBUSY = DirectDrawResult(430);
constexpr plat::HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = DirectDrawResult(564);
constexpr plat::HRESULT DDERR_NOTLOCKED = DirectDrawResult(584);

constexpr plat::HRESULT DSERR_ALLOCATED = DirectSoundResult(10);
constexpr plat::HRESULT DSERR_INVALIDPARAM = plat::E_INVALIDARG;
constexpr plat::HRESULT DSERR_INVALIDCALL = DirectSoundResult(50);
constexpr plat::HRESULT DSERR_PRIOLEVELNEEDED = DirectSoundResult(70);
constexpr plat::HRESULT DSERR_BADFORMAT = DirectSoundResult(100);
constexpr plat::HRESULT DSERR_NODRIVER = DirectSoundResult(120);
constexpr plat::HRESULT DSERR_NOAGGREGATION = CLASS_E_NOAGGREGATION;

// The seam's own codes agree with the same rule.
static_assert(plat::DDERR_SURFACELOST == DirectDrawResult(450), "DDERR_SURFACELOST");
static_assert(plat::DSERR_BUFFERLOST == DirectSoundResult(150), "DSERR_BUFFERLOST");

}  // namespace emulation
