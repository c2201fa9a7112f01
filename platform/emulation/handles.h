// Objects handed to the program by handle, freed when they are released.
//
// A handle is a number dressed as a pointer of the object's type, never the
// object's address, and never given out twice: once an object is freed its
// handle finds nothing, even after the allocator has put a new object at
// the same address. The program only passes handles back; the backend turns
// them into its objects with Find. Live objects are kept in the order they
// were made, so walks over them (playing every buffer, painting every
// window) keep the order of creation.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace emulation {

template <typename T>
class HandleTable {
  public:
    // Takes the object; returns its handle.
    T* Add(std::unique_ptr<T> object) {
        const uintptr_t handle = First + Stride * mNext++;
        mLive.emplace(handle, std::move(object));
        return reinterpret_cast<T*>(handle);
    }

    // The live object of a handle; null for null, freed or foreign handles.
    T* Find(const void* handle) const {
        const auto it = mLive.find(reinterpret_cast<uintptr_t>(handle));
        return it == mLive.end() ? nullptr : it->second.get();
    }

    // The handle of a live object (what Add returned for it); null if none.
    T* HandleOf(const T* object) const {
        for (const auto& entry : mLive) {
            if (entry.second.get() == object) return reinterpret_cast<T*>(entry.first);
        }
        return nullptr;
    }

    void Free(const void* handle) { mLive.erase(reinterpret_cast<uintptr_t>(handle)); }

    // Frees every live object for which drop(object) is true.
    template <typename Predicate>
    void FreeIf(Predicate drop) {
        for (auto it = mLive.begin(); it != mLive.end();) it = drop(*it->second) ? mLive.erase(it) : std::next(it);
    }

    void Clear() { mLive.clear(); }
    uint32_t Count() const { return static_cast<uint32_t>(mLive.size()); }

    // visit(handle, object) for every live object, oldest first.
    template <typename Visitor>
    void ForEach(Visitor visit) const {
        for (const auto& entry : mLive) visit(reinterpret_cast<T*>(entry.first), *entry.second);
    }

  private:
    // Handles start above the lowest pages, which no process maps, and keep
    // a pointer's alignment; the serial number makes them unique.
    static constexpr uintptr_t First = 0x10000;
    static constexpr uintptr_t Stride = 16;
    uint64_t mNext = 0;
    std::map<uintptr_t, std::unique_ptr<T>> mLive;
};

}  // namespace emulation
