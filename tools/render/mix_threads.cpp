#include "tools/render/mix_threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "player/mix_levels.h"
#include "player/render.h"

namespace render {
namespace {

// A block holds about this many voice-frames of mixing, so that handing it
// to a worker and back costs little beside it, in whole 16384-frame pieces
// from one to four.
constexpr uint64_t BlockVoiceFrames = 1 << 20;
constexpr uint32_t BlockPiece = 16384, MostBlockFrames = 4 * BlockPiece;
// Chunks recorded per block: where ticks are only a few frames long, a
// block ends sooner.
constexpr uint32_t MaxChunks = 256;
constexpr uint32_t MaxBytesPerFrame = 4;
// The slots beyond one per worker: the one being written out, and the one
// being recorded.
constexpr uint32_t SpareSlots = 2;
constexpr size_t WorkerStackBytes = 1024 * 1024;  // the mixer needs little; sanitizers more

// One block on its way: the voices before each chunk, then its bytes.
struct Slot {
    bool mixed = false;
    uint32_t frames = 0;
    uint32_t chunks = 0;
    uint32_t chunkFrames[MaxChunks];
    uint32_t chunkVoices[MaxChunks];  // the active voices recorded before each
    std::unique_ptr<Voice[]> voices;  // MaxChunks x ChannelCount, taken in order
    std::unique_ptr<uint8_t[]> bytes;     // blockFrames x the frame's bytes
    MixLevels levels;
};

struct Worker {
    pthread_t thread;
    std::unique_ptr<int32_t[]> accumulator;  // a tick
};

// Blocks are numbered from 0 in song order; block b lives in slot b modulo
// the slot count. The calling thread records and hands out; a worker takes
// the next recorded block and mixes it. The block handed out last stays the
// caller's until its next call, which is the only place a slot is recorded
// again. Everything below the lock is the lock's.
struct Pipeline {
    std::mutex lock;
    std::condition_variable recorded;  // a block to mix, or the end
    std::condition_variable mixed;     // a block mixed
    std::unique_ptr<Slot[]> slots;
    uint32_t slotCount = 0;
    std::unique_ptr<Worker[]> workers;
    uint32_t workerCount = 0;
    std::unique_ptr<int32_t[]> ownAccumulator;  // the calling thread's, while it waits
    uint64_t recordedBlocks = 0;
    uint64_t takenBlocks = 0;
    uint64_t handedBlocks = 0;
    bool stopping = false;
    uint64_t framesLeft = 0;  // to record
    uint32_t blockFrames = 0;
    MixLevels* levels = nullptr;
};
Pipeline gPipe;

// The calling thread's part: the song moved on by one block, its voices
// kept. The slot is free, so no worker reads it.
void Record(Slot& slot) {
    const uint32_t want = uint32_t(std::min<uint64_t>(gPipe.blockFrames, gPipe.framesLeft));
    slot.frames = 0;
    slot.chunks = 0;
    slot.levels = MixLevels{};
    Voice* voices = slot.voices.get();
    while (slot.frames < want && slot.chunks < MaxChunks) {
        uint32_t copied = 0;
        const uint32_t chunk = SkipChunk(want - slot.frames, voices, copied);
        slot.chunkFrames[slot.chunks] = chunk;
        slot.chunkVoices[slot.chunks] = copied;
        ++slot.chunks;
        voices += copied;
        slot.frames += chunk;
    }
    gPipe.framesLeft -= slot.frames;
}

void MixSlot(Slot& slot, int32_t* accumulator) {
    const Voice* voices = slot.voices.get();
    uint8_t* out = slot.bytes.get();
    for (uint32_t c = 0; c < slot.chunks; ++c) {
        out = MixCopies(voices, slot.chunkVoices[c], slot.chunkFrames[c], accumulator, out, &slot.levels);
        voices += slot.chunkVoices[c];
    }
}

void* WorkerMain(void* data) {
    int32_t* accumulator = static_cast<Worker*>(data)->accumulator.get();
    std::unique_lock<std::mutex> hold(gPipe.lock);
    for (;;) {
        gPipe.recorded.wait(hold, [] { return gPipe.stopping || gPipe.takenBlocks < gPipe.recordedBlocks; });
        if (gPipe.stopping) return nullptr;
        Slot& slot = gPipe.slots[gPipe.takenBlocks++ % gPipe.slotCount];
        hold.unlock();
        MixSlot(slot, accumulator);
        hold.lock();
        slot.mixed = true;
        gPipe.mixed.notify_one();
    }
}

void TakeLevels(MixLevels& into, const MixLevels& block) {
    into.high = std::max(into.high, block.high);
    into.low = std::min(into.low, block.low);
    into.fullScale += block.fullScale;
}

void FreePipeline() {
    gPipe.workers.reset();
    gPipe.workerCount = 0;
    gPipe.ownAccumulator.reset();
    gPipe.slots.reset();
    gPipe.slotCount = 0;
}

}  // namespace

uint32_t UsableCpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? uint32_t(count) : 1;
}

bool StartMixThreads(uint32_t threads, uint64_t frames, MixLevels* levels) {
    ReadyMixer();
    threads = std::min(threads, MaxMixThreads);
    gPipe.recordedBlocks = gPipe.takenBlocks = gPipe.handedBlocks = 0;
    gPipe.stopping = false;
    gPipe.framesLeft = frames;
    gPipe.levels = levels;
    const uint64_t pieces = BlockVoiceFrames / Song.ChannelCount / BlockPiece;
    gPipe.blockFrames = uint32_t(std::min<uint64_t>(std::max<uint64_t>(pieces, 1) * BlockPiece, MostBlockFrames));
    gPipe.slotCount = threads + SpareSlots;
    gPipe.slots.reset(new Slot[gPipe.slotCount]);
    for (uint32_t i = 0; i < gPipe.slotCount; ++i) {
        // Left uninitialised: a page is touched only when a block needs it.
        gPipe.slots[i].voices.reset(new Voice[size_t(MaxChunks) * Song.ChannelCount]);
        gPipe.slots[i].bytes.reset(new uint8_t[size_t(gPipe.blockFrames) * MaxBytesPerFrame]);
    }
    const size_t accumulatorValues = size_t(Song.SamplesPerTick) * 2;
    gPipe.ownAccumulator.reset(new int32_t[accumulatorValues]);
    // The calling thread is one of the threads: it mixes while it waits.
    const uint32_t workers = threads - 1;
    gPipe.workers.reset(new Worker[workers]);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, WorkerStackBytes);
    for (uint32_t i = 0; i < workers; ++i) {
        Worker& worker = gPipe.workers[i];
        worker.accumulator.reset(new int32_t[accumulatorValues]);
        // Fewer threads than asked still mix the same bytes.
        if (pthread_create(&worker.thread, &attributes, WorkerMain, &worker) != 0) break;
        ++gPipe.workerCount;
    }
    pthread_attr_destroy(&attributes);
    if (gPipe.workerCount == 0) {
        FreePipeline();
        return false;
    }
    return true;
}

const uint8_t* NextMixedBlock(uint32_t& frames) {
    std::unique_lock<std::mutex> hold(gPipe.lock);
    // Every free slot ahead is recorded before the wait: the workers then
    // have blocks to mix while this one is written.
    while (gPipe.framesLeft > 0 && gPipe.recordedBlocks - gPipe.handedBlocks < gPipe.slotCount) {
        Slot& slot = gPipe.slots[gPipe.recordedBlocks % gPipe.slotCount];
        hold.unlock();
        Record(slot);
        hold.lock();
        slot.mixed = false;
        ++gPipe.recordedBlocks;
        gPipe.recorded.notify_one();
    }
    if (gPipe.handedBlocks == gPipe.recordedBlocks) return nullptr;
    Slot& next = gPipe.slots[gPipe.handedBlocks % gPipe.slotCount];
    while (!next.mixed) {
        if (gPipe.takenBlocks == gPipe.recordedBlocks) {
            gPipe.mixed.wait(hold);
            continue;
        }
        // A block no worker has taken yet: mixed here rather than waited for.
        Slot& slot = gPipe.slots[gPipe.takenBlocks++ % gPipe.slotCount];
        hold.unlock();
        MixSlot(slot, gPipe.ownAccumulator.get());
        hold.lock();
        slot.mixed = true;
    }
    ++gPipe.handedBlocks;
    if (gPipe.levels) TakeLevels(*gPipe.levels, next.levels);
    frames = next.frames;
    return next.bytes.get();
}

void StopMixThreads() {
    {
        std::lock_guard<std::mutex> hold(gPipe.lock);
        gPipe.stopping = true;
    }
    gPipe.recorded.notify_all();
    for (uint32_t i = 0; i < gPipe.workerCount; ++i) pthread_join(gPipe.workers[i].thread, nullptr);
    FreePipeline();
}

}  // namespace render
