// DirectSound calls on the first interface versions, with the translation of
// the buffer description, wave format and notification records.
#include "platform/win32/native.h"

// The seam's copy of the notification interface id, taken from dxguid so the
// two cannot differ.
const plat::GUID plat::IID_IDirectSoundNotify = win32::Seam(::IID_IDirectSoundNotify);

namespace {

::WAVEFORMATEX NativeFormat(const plat::WAVEFORMATEX& seam) {
    ::WAVEFORMATEX native;
    // The native record starts uninitialised, so every field has to be set here. The values are
    // not checked for consistency; an unsound format is left for DirectSound to refuse.
    native.wFormatTag = seam.wFormatTag;
    native.nChannels = seam.nChannels;
    native.nSamplesPerSec = seam.nSamplesPerSec;
    native.nAvgBytesPerSec = seam.nAvgBytesPerSec;
    native.nBlockAlign = seam.nBlockAlign;
    native.wBitsPerSample = seam.wBitsPerSample;
    native.cbSize = 0;  // no extra format bytes follow the seam's record
    return native;
}

}  // namespace

// The checks of the seam's own records and out-pointers are the emulating
// backends' too (platform/emulation/sound.cpp), with the same codes; the
// rest is the native call's.
plat::HRESULT plat::DirectSoundCreate(const GUID* device, LPDIRECTSOUND* directSound,
                                      void* outer) {
    if (directSound == nullptr) return DSERR_INVALIDPARAM;
    ::GUID nativeDevice;
    if (device != nullptr) nativeDevice = win32::Native(*device);
    ::LPDIRECTSOUND native = nullptr;
    const ::HRESULT result = ::DirectSoundCreate(device != nullptr ? &nativeDevice : nullptr,
                                                 &native, static_cast<::IUnknown*>(outer));
    *directSound = reinterpret_cast<LPDIRECTSOUND>(native);
    return result;
}

plat::HRESULT plat::IDirectSound_SetCooperativeLevel(LPDIRECTSOUND directSound, HWND window,
                                                     DWORD level) {
    return win32::Native(directSound)->SetCooperativeLevel(win32::Native(window), level);
}

plat::HRESULT plat::IDirectSound_CreateSoundBuffer(LPDIRECTSOUND directSound,
                                                   const DSBUFFERDESC* description,
                                                   LPDIRECTSOUNDBUFFER* buffer, void* outer) {
    if (description == nullptr || buffer == nullptr ||
        description->dwSize != plat::BufferDescriptionSize) {
        return DSERR_INVALIDPARAM;
    }
    ::WAVEFORMATEX format;
    if (description->lpwfxFormat != nullptr) format = NativeFormat(*description->lpwfxFormat);
    ::DSBUFFERDESC native;
    std::memset(&native, 0, sizeof native);
    native.dwSize = sizeof native;
    native.dwFlags = description->dwFlags;
    native.dwBufferBytes = description->dwBufferBytes;
    native.dwReserved = 0;
    native.lpwfxFormat = description->lpwfxFormat != nullptr ? &format : nullptr;
    ::LPDIRECTSOUNDBUFFER made = nullptr;
    const ::HRESULT result = win32::Native(directSound)->CreateSoundBuffer(
        &native, &made, static_cast<::IUnknown*>(outer));
    *buffer = reinterpret_cast<LPDIRECTSOUNDBUFFER>(made);
    return result;
}

uint32_t plat::IDirectSound_Release(LPDIRECTSOUND directSound) {
    return win32::Native(directSound)->Release();
}

// Only the primary buffer accepts a new format; DirectSound refuses the call on others. The null
// test is needed because NativeFormat takes a reference.
plat::HRESULT plat::IDirectSoundBuffer_SetFormat(LPDIRECTSOUNDBUFFER buffer,
                                                 const WAVEFORMATEX* format) {
    if (format == nullptr) return DSERR_INVALIDPARAM;
    const ::WAVEFORMATEX native = NativeFormat(*format);
    return win32::Native(buffer)->SetFormat(&native);
}

// The id is converted, but the object comes back as the raw native pointer. For
// IID_IDirectSoundNotify the caller can use it as the seam's notify pointer, and must release it
// separately from the buffer.
plat::HRESULT plat::IDirectSoundBuffer_QueryInterface(LPDIRECTSOUNDBUFFER buffer,
                                                      const GUID& interfaceId, void** object) {
    const ::GUID native = win32::Native(interfaceId);
    return win32::Native(buffer)->QueryInterface(native, object);
}

plat::HRESULT plat::IDirectSoundBuffer_GetStatus(LPDIRECTSOUNDBUFFER buffer, DWORD* status) {
    if (status == nullptr) return DSERR_INVALIDPARAM;
    ::DWORD native = 0;
    const ::HRESULT result = win32::Native(buffer)->GetStatus(&native);
    *status = native;
    return result;
}

plat::HRESULT plat::IDirectSoundBuffer_Restore(LPDIRECTSOUNDBUFFER buffer) {
    return win32::Native(buffer)->Restore();
}

plat::HRESULT plat::IDirectSoundBuffer_Lock(LPDIRECTSOUNDBUFFER buffer, DWORD offset, DWORD bytes,
                                            void** first, DWORD* firstBytes, void** second,
                                            DWORD* secondBytes, DWORD flags) {
    if (first == nullptr || firstBytes == nullptr) return DSERR_INVALIDPARAM;
    ::DWORD nativeFirstBytes = 0;
    ::DWORD nativeSecondBytes = 0;
    const ::HRESULT result = win32::Native(buffer)->Lock(
        offset, bytes, first, &nativeFirstBytes, second,
        secondBytes != nullptr ? &nativeSecondBytes : nullptr, flags);
    *firstBytes = nativeFirstBytes;
    if (secondBytes != nullptr) *secondBytes = nativeSecondBytes;
    return result;
}

// Takes both parts as Lock returned them, with the number of bytes actually written to each, which
// may be fewer than were locked.
plat::HRESULT plat::IDirectSoundBuffer_Unlock(LPDIRECTSOUNDBUFFER buffer, void* first,
                                              DWORD firstBytes, void* second, DWORD secondBytes) {
    return win32::Native(buffer)->Unlock(first, firstBytes, second, secondBytes);
}

plat::HRESULT plat::IDirectSoundBuffer_Play(LPDIRECTSOUNDBUFFER buffer, DWORD reserved,
                                            DWORD priority, DWORD flags) {
    return win32::Native(buffer)->Play(reserved, priority, flags);
}

// The play position stays where it was, so a later Play goes on from there and not from the start.
plat::HRESULT plat::IDirectSoundBuffer_Stop(LPDIRECTSOUNDBUFFER buffer) {
    return win32::Native(buffer)->Stop();
}

uint32_t plat::IDirectSoundBuffer_Release(LPDIRECTSOUNDBUFFER buffer) {
    return win32::Native(buffer)->Release();
}

plat::HRESULT plat::IDirectSoundNotify_SetNotificationPositions(
    LPDIRECTSOUNDNOTIFY notify, DWORD count, const DSBPOSITIONNOTIFY* positions) {
    if (count > plat::MaxNotificationPositions || (count != 0 && positions == nullptr)) {
        return DSERR_INVALIDPARAM;
    }
    ::DSBPOSITIONNOTIFY native[plat::MaxNotificationPositions];
    for (DWORD i = 0; i < count; ++i) {
        native[i].dwOffset = positions[i].dwOffset;
        native[i].hEventNotify = positions[i].hEventNotify;
    }
    return win32::Native(notify)->SetNotificationPositions(count, native);
}

uint32_t plat::IDirectSoundNotify_Release(LPDIRECTSOUNDNOTIFY notify) {
    return win32::Native(notify)->Release();
}
