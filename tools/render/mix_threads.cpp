#include "tools/render/mix_threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
    std::atomic<bool> mixed{false};  // set by whoever mixed it, after its bytes
    uint32_t frames = 0;
    uint32_t chunks = 0;
    uint32_t chunkFrames[MaxChunks];
    uint32_t chunkVoices[MaxChunks];  // the active voices recorded before each
    Voice* voices = nullptr;          // MaxChunks x ChannelCount, taken in order
    uint8_t* bytes = nullptr;         // blockFrames x the frame's bytes
    MixLevels levels;
};

struct Worker {
    pthread_t thread;
    bool started = false;  // written by whoever started it
    int32_t* accumulator = nullptr;  // a tick
};

// Blocks are numbered from 0 in song order; block b lives in slot b modulo
// the slot count. The calling thread records and hands out; a worker claims
// the next recorded block and mixes it. The block handed out last stays the
// caller's until its next call, which is the only place a slot is recorded
// again. The counts are atomic: a block is handed over without a lock or a
// system call while the other side is awake. A worker that finds no work
// looks again for a while before it sleeps (the next block is only tens of
// microseconds away, and waking a thread costs about as much as recording
// one), and a sleeper is woken only when no worker is looking. The lock and
// its conditions are only for sleeping: whoever gives work checks for a
// sleeper after publishing it, and a sleeper counts itself before it checks
// for work, so one of the two always sees the other.
struct Pipeline {
    std::mutex lock;
    std::condition_variable recorded;  // a block to mix, or the end
    std::condition_variable mixed;     // a block mixed
    std::atomic<uint64_t> recordedBlocks{0};
    std::atomic<uint64_t> takenBlocks{0};
    std::atomic<uint32_t> sleepingWorkers{0};
    std::atomic<uint32_t> lookingWorkers{0};  // awake without a block
    std::atomic<bool> callerWaits{false};
    std::atomic<bool> stopping{false};
    // Every block recorded: a worker that finds none left to claim ends,
    // while the last ones are still being mixed and written.
    std::atomic<bool> allRecorded{false};
    bool spin = false;  // a core for every thread: idle ones look again before they sleep
    cpu_set_t cpus;     // the process's
    int callerCpu = -1; // where the calling thread was when the workers started
    std::unique_ptr<Slot[]> slots;
    uint32_t slotCount = 0;
    std::unique_ptr<Worker[]> workers;
    uint32_t workerCount = 0;  // asked for; Worker::started says which run
    // The slots' voices and bytes and every thread's accumulator, in one
    // block each: one mapping to fault in and give back.
    std::unique_ptr<Voice[]> voices;
    std::unique_ptr<uint8_t[]> bytes;
    std::unique_ptr<int32_t[]> accumulators;  // the calling thread's first
    uint64_t handedBlocks = 0;  // the calling thread's alone
    uint64_t framesLeft = 0;    // to record
    uint32_t blockFrames = 0;
    MixLevels* levels = nullptr;
};
Pipeline gPipe;

// An idle thread looks for work this long before it sleeps: several blocks'
// recording.
constexpr auto LookFor = std::chrono::microseconds(300);
// The caller looks this many times (a few hundred cycles each) for its next
// block, mixing any block nobody has taken, before it sleeps.
constexpr uint32_t CallerLooks = 256;
// One look's wait: a few hundred cycles where the CPU has a pause hint.
inline void Breathe() {
    for (int i = 0; i < 16; ++i) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }
}

// The calling thread's part: the song moved on by one block, its voices
// kept. The slot is free, so no worker reads it.
void Record(Slot& slot) {
    const uint32_t want = uint32_t(std::min<uint64_t>(gPipe.blockFrames, gPipe.framesLeft));
    slot.frames = 0;
    slot.chunks = 0;
    slot.levels = MixLevels{};
    Voice* voices = slot.voices;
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
    const Voice* voices = slot.voices;
    uint8_t* out = slot.bytes;
    for (uint32_t c = 0; c < slot.chunks; ++c) {
        out = MixCopies(voices, slot.chunkVoices[c], slot.chunkFrames[c], accumulator, out, &slot.levels);
        voices += slot.chunkVoices[c];
    }
}

// Claims the next recorded block nobody has taken; false when there is none.
bool TryClaim(uint64_t& block) {
    uint64_t taken = gPipe.takenBlocks.load(std::memory_order_acquire);
    while (taken < gPipe.recordedBlocks.load(std::memory_order_acquire)) {
        if (gPipe.takenBlocks.compare_exchange_weak(taken, taken + 1, std::memory_order_acq_rel)) {
            block = taken;
            return true;
        }
    }
    return false;
}

// Mixes a claimed block and tells the calling thread if it sleeps.
void MixClaimed(uint64_t block, int32_t* accumulator) {
    Slot& slot = gPipe.slots[block % gPipe.slotCount];
    MixSlot(slot, accumulator);
    slot.mixed.store(true, std::memory_order_seq_cst);
    if (gPipe.callerWaits.load(std::memory_order_seq_cst)) {
        std::lock_guard<std::mutex> hold(gPipe.lock);
        gPipe.mixed.notify_one();
    }
}

bool WorkToClaim() {
    return gPipe.takenBlocks.load(std::memory_order_seq_cst) < gPipe.recordedBlocks.load(std::memory_order_seq_cst);
}

// Nothing left for a worker: stopped, or every block recorded and claimed.
bool WorkOver() {
    return gPipe.stopping.load(std::memory_order_seq_cst) ||
           (gPipe.allRecorded.load(std::memory_order_seq_cst) && !WorkToClaim());
}

void* WorkerMain(void* data);

// Leaves out a core where others remain.
void LeaveOut(int cpu, cpu_set_t& set) {
    if (cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &set) && CPU_COUNT(&set) > 1) CPU_CLR(cpu, &set);
}

// Starts a worker on a core other than this thread's and the calling
// thread's where there is one: a new thread may otherwise wait behind a busy
// one for the scheduler's next balancing, milliseconds away. Once running
// it may go anywhere.
bool StartWorker(Worker& worker) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, WorkerStackBytes);
    cpu_set_t elsewhere = gPipe.cpus;
    LeaveOut(gPipe.callerCpu, elsewhere);
    LeaveOut(sched_getcpu(), elsewhere);
    if (CPU_COUNT(&elsewhere) > 0) pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere);
    const bool started = pthread_create(&worker.thread, &attributes, WorkerMain, &worker) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

// The first worker starts the others, so that the calling thread goes on
// with the song while the threads are made.
void StartOtherWorkers() {
    for (uint32_t i = 1; i < gPipe.workerCount && !WorkOver(); ++i) {
        Worker& worker = gPipe.workers[i];
        // Fewer threads than asked still mix the same bytes.
        if (!StartWorker(worker)) break;
        worker.started = true;
    }
}

// Looks for a block for a while, or only once where the threads outnumber
// the cores; false when none came.
bool LookForBlock(uint64_t& block) {
    if (TryClaim(block)) return true;
    if (!gPipe.spin) return false;
    gPipe.lookingWorkers.fetch_add(1, std::memory_order_seq_cst);
    const auto until = std::chrono::steady_clock::now() + LookFor;
    bool claimed = false;
    while (!claimed && !WorkOver()) {
        Breathe();
        claimed = TryClaim(block);
        if (!claimed && std::chrono::steady_clock::now() > until) break;
    }
    gPipe.lookingWorkers.fetch_sub(1, std::memory_order_seq_cst);
    return claimed;
}

void* WorkerMain(void* data) {
    Worker& self = *static_cast<Worker*>(data);
    if (CPU_COUNT(&gPipe.cpus) > 0) pthread_setaffinity_np(pthread_self(), sizeof gPipe.cpus, &gPipe.cpus);
    if (&self == &gPipe.workers[0]) StartOtherWorkers();
    for (;;) {
        uint64_t block;
        if (LookForBlock(block)) {
            MixClaimed(block, self.accumulator);
            continue;
        }
        if (WorkOver()) return nullptr;
        std::unique_lock<std::mutex> hold(gPipe.lock);
        gPipe.sleepingWorkers.fetch_add(1, std::memory_order_seq_cst);
        gPipe.recorded.wait(hold, [] { return WorkOver() || WorkToClaim(); });
        gPipe.sleepingWorkers.fetch_sub(1, std::memory_order_seq_cst);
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
    gPipe.slots.reset();
    gPipe.slotCount = 0;
    gPipe.voices.reset();
    gPipe.bytes.reset();
    gPipe.accumulators.reset();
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
    gPipe.recordedBlocks.store(0);
    gPipe.takenBlocks.store(0);
    gPipe.handedBlocks = 0;
    gPipe.stopping.store(false);
    gPipe.allRecorded.store(false);
    gPipe.callerWaits.store(false);
    // Threads that look for work while idle would take the cores of the
    // ones with work where there are fewer cores than threads.
    if (sched_getaffinity(0, sizeof gPipe.cpus, &gPipe.cpus) != 0) CPU_ZERO(&gPipe.cpus);
    gPipe.callerCpu = sched_getcpu();
    gPipe.spin = threads <= UsableCpus();
    gPipe.framesLeft = frames;
    gPipe.levels = levels;
    const uint64_t pieces = BlockVoiceFrames / Song.ChannelCount / BlockPiece;
    gPipe.blockFrames = uint32_t(std::min<uint64_t>(std::max<uint64_t>(pieces, 1) * BlockPiece, MostBlockFrames));
    gPipe.slotCount = threads + SpareSlots;
    gPipe.slots.reset(new Slot[gPipe.slotCount]);
    // Left uninitialised: a page is touched only when a block needs it.
    const size_t slotVoices = size_t(MaxChunks) * Song.ChannelCount;
    const size_t slotBytes = size_t(gPipe.blockFrames) * MaxBytesPerFrame;
    gPipe.voices.reset(new Voice[slotVoices * gPipe.slotCount]);
    gPipe.bytes.reset(new uint8_t[slotBytes * gPipe.slotCount]);
    for (uint32_t i = 0; i < gPipe.slotCount; ++i) {
        gPipe.slots[i].voices = gPipe.voices.get() + slotVoices * i;
        gPipe.slots[i].bytes = gPipe.bytes.get() + slotBytes * i;
    }
    const size_t accumulatorValues = size_t(Song.SamplesPerTick) * 2;
    gPipe.accumulators.reset(new int32_t[accumulatorValues * threads]);
    // The calling thread is one of the threads: it mixes while it waits.
    gPipe.workerCount = threads - 1;
    gPipe.workers.reset(new Worker[gPipe.workerCount]);
    for (uint32_t i = 0; i < gPipe.workerCount; ++i)
        gPipe.workers[i].accumulator = gPipe.accumulators.get() + accumulatorValues * (i + 1);
    Worker& first = gPipe.workers[0];
    first.started = StartWorker(first);
    if (!first.started) {
        FreePipeline();
        return false;
    }
    return true;
}

const uint8_t* NextMixedBlock(uint32_t& frames) {
    // Every free slot ahead is recorded before the wait: the workers then
    // have blocks to mix while this one is written.
    while (gPipe.framesLeft > 0 && gPipe.recordedBlocks.load(std::memory_order_relaxed) - gPipe.handedBlocks <
                                       gPipe.slotCount) {
        const uint64_t block = gPipe.recordedBlocks.load(std::memory_order_relaxed);
        Slot& slot = gPipe.slots[block % gPipe.slotCount];
        Record(slot);
        slot.mixed.store(false, std::memory_order_relaxed);
        gPipe.recordedBlocks.store(block + 1, std::memory_order_seq_cst);
        if (gPipe.lookingWorkers.load(std::memory_order_seq_cst) == 0 &&
            gPipe.sleepingWorkers.load(std::memory_order_seq_cst) > 0) {
            std::lock_guard<std::mutex> hold(gPipe.lock);
            gPipe.recorded.notify_one();
        }
        if (gPipe.framesLeft == 0) {
            // The sleepers end now rather than when the caller stops them.
            gPipe.allRecorded.store(true, std::memory_order_seq_cst);
            if (gPipe.sleepingWorkers.load(std::memory_order_seq_cst) > 0) {
                std::lock_guard<std::mutex> hold(gPipe.lock);
                gPipe.recorded.notify_all();
            }
        }
    }
    if (gPipe.handedBlocks == gPipe.recordedBlocks.load(std::memory_order_relaxed)) return nullptr;
    Slot& next = gPipe.slots[gPipe.handedBlocks % gPipe.slotCount];
    uint32_t looks = 0;
    while (!next.mixed.load(std::memory_order_acquire)) {
        // A block no worker has taken yet: mixed here rather than waited for.
        uint64_t block;
        if (TryClaim(block)) {
            MixSlot(gPipe.slots[block % gPipe.slotCount], gPipe.accumulators.get());
            gPipe.slots[block % gPipe.slotCount].mixed.store(true, std::memory_order_release);
            continue;
        }
        if (gPipe.spin && ++looks % CallerLooks != 0) {
            Breathe();
            continue;
        }
        std::unique_lock<std::mutex> hold(gPipe.lock);
        gPipe.callerWaits.store(true, std::memory_order_seq_cst);
        gPipe.mixed.wait(hold, [&next] { return next.mixed.load(std::memory_order_seq_cst); });
        gPipe.callerWaits.store(false, std::memory_order_relaxed);
    }
    ++gPipe.handedBlocks;
    if (gPipe.levels) TakeLevels(*gPipe.levels, next.levels);
    frames = next.frames;
    return next.bytes;
}

void StopMixThreads() {
    {
        std::lock_guard<std::mutex> hold(gPipe.lock);
        gPipe.stopping.store(true, std::memory_order_seq_cst);
    }
    gPipe.recorded.notify_all();
    // The first worker started the others: once it has ended, the others'
    // started flags are final.
    pthread_join(gPipe.workers[0].thread, nullptr);
    for (uint32_t i = 1; i < gPipe.workerCount; ++i)
        if (gPipe.workers[i].started) pthread_join(gPipe.workers[i].thread, nullptr);
    FreePipeline();
}

}  // namespace render
