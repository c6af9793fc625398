#include "engine/core/RenderWorkers.h"

#include <algorithm>
#include <chrono>

namespace SamplerEngine
{

namespace
{
    inline void cpuRelax() noexcept
    {
       #if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
       #endif
    }

    // After a job a worker keeps looking for the next one this long before it
    // sleeps: blocks follow each other within milliseconds, and a worker
    // still spinning costs the next block no system call and no wake-up time.
    constexpr auto spinTime = std::chrono::microseconds (200);
}

RenderWorkers::RenderWorkers (std::size_t threads)
    : runs (std::clamp<std::size_t> (threads, 1, maxThreads))
{
    const auto count = runs.size();
    workers.reserve (count - 1);
    // Read before any thread runs: a thread scheduled only after the first
    // job (or the end) was announced would otherwise take that announcement
    // for the one it has seen, and sleep through it (an end announced that
    // way left the destructor joining a thread that never woke).
    const auto startWake = wake.load (std::memory_order_acquire);
    for (std::size_t thread = 1; thread < count; ++thread)
        workers.emplace_back ([this, thread, startWake] { workerLoop (thread, startWake); });
}

RenderWorkers::~RenderWorkers()
{
    stopping.store (true, std::memory_order_release);
    wake.fetch_add (1, std::memory_order_release);
    wake.notify_all();
    for (auto& worker : workers)
        worker.join();
}

std::size_t RenderWorkers::suggestedThreads() noexcept
{
    const auto hardware = static_cast<std::size_t> (std::thread::hardware_concurrency());
    return std::clamp<std::size_t> (hardware > 1 ? hardware - 1 : 1, 1, maxThreads);
}

void RenderWorkers::begin (Job& job, std::size_t numTasks) noexcept
{
    // Every task of the last job is done (finish), so no worker reads these now.
    jobNumber = (jobNumber + 1) & jobMask;
    const auto tasks = std::min<std::size_t> (numTasks, taskMask);
    current.store (&job, std::memory_order_relaxed);
    taskCount.store (static_cast<std::uint32_t> (tasks), std::memory_order_relaxed);
    finished.store (0, std::memory_order_relaxed);
    const auto numRuns = runs.size();
    for (std::size_t r = 0; r < numRuns; ++r)
        runs[r].claim.store (word (jobNumber, (r + 1) * tasks / numRuns, r * tasks / numRuns), std::memory_order_release);
    if (! workers.empty())
    {
        wake.fetch_add (1, std::memory_order_release);
        wake.notify_all();
    }
}

void RenderWorkers::finish() noexcept
{
    runTasks (jobNumber, 0);
    const auto total = taskCount.load (std::memory_order_relaxed);
    while (finished.load (std::memory_order_acquire) < total)
        cpuRelax();   // only tasks a worker is running right now
}

void RenderWorkers::runTasks (std::uint32_t number, std::size_t thread) noexcept
{
    // Its own run first, then the others' in turn.
    for (std::size_t k = 0; k < runs.size(); ++k)
        if (! runTasksOf (runs[(thread + k) % runs.size()], number, thread))
            return;
}

bool RenderWorkers::runTasksOf (Run& run, std::uint32_t number, std::size_t thread) noexcept
{
    auto seen = run.claim.load (std::memory_order_acquire);
    for (;;)
    {
        if (jobOf (seen) != number)
            return false;
        if (nextOf (seen) >= endOf (seen))
            return true;
        // Read before the claim: a claim that succeeds proves the job is still this one.
        auto* job = current.load (std::memory_order_relaxed);
        if (! run.claim.compare_exchange_weak (seen, seen + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        job->runTask (static_cast<std::size_t> (nextOf (seen)), thread);
        finished.fetch_add (1, std::memory_order_release);
        seen = run.claim.load (std::memory_order_acquire);
    }
}

void RenderWorkers::workerLoop (std::size_t thread, std::uint32_t startWake) noexcept
{
    auto lastWake = startWake;
    for (;;)
    {
        // Spin a while for the next job, then sleep until one is announced.
        const auto giveUp = std::chrono::steady_clock::now() + spinTime;
        while (wake.load (std::memory_order_acquire) == lastWake && std::chrono::steady_clock::now() < giveUp)
            for (int i = 0; i < 32; ++i)
                cpuRelax();
        wake.wait (lastWake, std::memory_order_acquire);
        lastWake = wake.load (std::memory_order_acquire);
        if (stopping.load (std::memory_order_acquire))
            return;

        runTasks (jobOf (runs[0].claim.load (std::memory_order_acquire)), thread);
    }
}

} // namespace SamplerEngine
