#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace SamplerEngine
{

/** Threads that help the audio thread with one block: the audio thread hands
    them a job of numbered tasks, takes tasks itself from the same counter and
    returns once every task is done.

    Real-time rules: the threads are made and joined off the audio thread (the
    constructor and destructor); a job allocates nothing and takes no lock.
    Tasks are claimed from atomic words that carry the job's number beside
    the next task's index, so a worker that wakes late can never claim a task
    of a later job. Each thread has a run of the tasks it takes first, the
    same run every job, and then takes what is left of the others' runs. Idle workers spin for a short while and then sleep on an
    atomic (a futex on Linux); starting a job wakes them with one notify, the
    only system call a block makes for them, and none while they still spin.
    The audio thread never waits for a task nobody has claimed: it runs those
    itself. It waits only for the tasks workers are running at that moment.

    Thread 0 is the audio thread; workers are 1 … getNumThreads() - 1. */
class RenderWorkers
{
public:
    /** What a job runs: task t on thread `thread` (below getNumThreads()). */
    class Job
    {
    public:
        virtual ~Job() = default;
        virtual void runTask (std::size_t task, std::size_t thread) noexcept = 0;
    };

    /** CT: threads - 1 workers (none for 0 or 1: every job runs on the caller). */
    explicit RenderWorkers (std::size_t threads);
    /** CT: stops and joins the workers (no job may be running). */
    ~RenderWorkers();

    RenderWorkers (const RenderWorkers&) = delete;
    RenderWorkers& operator= (const RenderWorkers&) = delete;

    std::size_t getNumThreads() const noexcept { return workers.size() + 1; }

    /** RT: tasks 0 … numTasks - 1 of the job become claimable and the workers
        are woken. The caller may do work of its own, then calls finish(). */
    void begin (Job& job, std::size_t numTasks) noexcept;
    /** RT: runs unclaimed tasks on the caller (thread 0), then waits for those
        workers are still running; every task's writes are visible after it. */
    void finish() noexcept;
    /** RT: begin and finish. */
    void run (Job& job, std::size_t numTasks) noexcept { begin (job, numTasks); finish(); }

    /** A sensible count for this machine: its hardware threads less one for
        the rest of the host, at most maxThreads, at least 1. */
    static std::size_t suggestedThreads() noexcept;
    static constexpr std::size_t maxThreads = 16;

private:
    /* The tasks are dealt out in one run per thread: thread c first claims
       from run c (so a voice renders on the same thread block after block,
       its state in that processor's cache), then helps with the others'. */
    struct alignas (64) Run
    {
        std::atomic<std::uint64_t> claim { 0 };   // job number, end and next task of the run (word)
    };
    std::vector<Run> runs;

    /** `startWake` is the count of announcements before the thread was made:
        a thread that starts late still sees every later one (the end included). */
    void workerLoop (std::size_t thread, std::uint32_t startWake) noexcept;
    /** Claims and runs tasks of the job numbered `jobNumber` until none is left (or another job is current). */
    void runTasks (std::uint32_t jobNumber, std::size_t thread) noexcept;
    /** Claims and runs the tasks of one run; false when another job is current. */
    bool runTasksOf (Run& run, std::uint32_t jobNumber, std::size_t thread) noexcept;

    /* A run's claim word holds the job's number, the run's end and its next
       task in one atomic, so a claim is tested against the end of its own
       job: a worker that read a later job's count beside an earlier job's
       word could otherwise claim past the earlier run's end. */
    static constexpr unsigned taskBits = 20;   // runs of up to a million tasks
    static constexpr std::uint64_t taskMask = (std::uint64_t { 1 } << taskBits) - 1;
    static constexpr std::uint32_t jobMask = (std::uint32_t { 1 } << (64 - 2 * taskBits)) - 1;
    static std::uint64_t word (std::uint32_t jobNumber, std::uint64_t end, std::uint64_t next) noexcept
    {
        return (std::uint64_t { jobNumber & jobMask } << (2 * taskBits)) | (end << taskBits) | next;
    }
    static std::uint32_t jobOf (std::uint64_t w) noexcept { return static_cast<std::uint32_t> (w >> (2 * taskBits)); }
    static std::uint64_t endOf (std::uint64_t w) noexcept { return (w >> taskBits) & taskMask; }
    static std::uint64_t nextOf (std::uint64_t w) noexcept { return w & taskMask; }

    // The job being run; written only between jobs, before the claim word
    // publishes its number (release), read after a claim (acquire).
    std::atomic<Job*> current { nullptr };
    std::atomic<std::uint32_t> taskCount { 0 };
    alignas (64) std::atomic<std::uint32_t> finished { 0 };   // tasks of the current job done
    alignas (64) std::atomic<std::uint32_t> wake { 0 };       // advanced for every job and at the end; workers sleep on it
    std::atomic<bool> stopping { false };
    std::uint32_t jobNumber = 0;   // the caller's, within jobMask
    std::vector<std::thread> workers;
};

} // namespace SamplerEngine
