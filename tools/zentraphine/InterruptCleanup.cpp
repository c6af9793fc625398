#include "tools/zentraphine/InterruptCleanup.h"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unistd.h>

namespace ZentraphineTool
{

namespace
{
    enum SlotState : int
    {
        freeSlot,
        claimedSlot,   // being filled in: the handler leaves it alone
        readySlot
    };

    struct Slot
    {
        std::atomic<int> state { freeSlot };
        char path[PATH_MAX] {};
    };

    std::array<Slot, InterruptCleanup::capacity> slots;
    constexpr int handledSignals[] = { SIGINT, SIGTERM, SIGHUP };

    // Only async-signal-safe calls: unlink, sigaction, raise.
    extern "C" void removeAndDie (int signalNumber)
    {
        for (auto& slot : slots)
            if (slot.state.load (std::memory_order_acquire) == readySlot)
                ::unlink (slot.path);

        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset (&standard.sa_mask);
        ::sigaction (signalNumber, &standard, nullptr);
        ::raise (signalNumber);
    }

    void installHandlers()
    {
        struct sigaction action {};
        action.sa_handler = removeAndDie;
        sigemptyset (&action.sa_mask);
        for (const int signalNumber : handledSignals)
            sigaddset (&action.sa_mask, signalNumber);
        for (const int signalNumber : handledSignals)
        {
            struct sigaction previous {};
            // A signal the caller told us to ignore (nohup, a background job) stays ignored.
            if (::sigaction (signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
                continue;
            ::sigaction (signalNumber, &action, nullptr);
        }
    }
}

void InterruptCleanup::install()
{
    static std::once_flag installed;
    std::call_once (installed, installHandlers);
}

int InterruptCleanup::add (const std::string& path)
{
    install();

    if (path.size() >= PATH_MAX)
        throw std::length_error ("the path of a temporary file is too long: " + path);
    for (int i = 0; i < capacity; ++i)
    {
        auto& slot = slots[static_cast<std::size_t> (i)];
        int expected = freeSlot;
        if (slot.state.compare_exchange_strong (expected, claimedSlot, std::memory_order_acq_rel))
        {
            std::memcpy (slot.path, path.c_str(), path.size() + 1);
            slot.state.store (readySlot, std::memory_order_release);
            return i;
        }
    }
    throw std::length_error ("too many output files at once");
}

void InterruptCleanup::remove (int slot) noexcept
{
    if (slot >= 0 && slot < capacity)
        slots[static_cast<std::size_t> (slot)].state.store (freeSlot, std::memory_order_release);
}

} // namespace ZentraphineTool
