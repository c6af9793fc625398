#pragma once

#include <atomic>
#include <mutex>

namespace SamplerEngine
{

class RenderWorkers;

/** The one mechanism that serialises structural changes of the engine with
    rendering (see docs/threading.md).

    - renderMutex: the audio thread try-locks it for the whole block and, when
      it cannot get it, renders silence and keeps its events for the next
      block. It never waits.
    - editMutex: every thread other than the audio thread takes it before it
      reads or changes the engine's structure (zone lists, parts, the multi),
      so a host saving state on a worker thread never races an edit. It is
      re-entrant: the editor holds it around a whole paint or mouse action and
      may make structural changes inside.

    A structural change takes editMutex, then renderMutex, changes only
    pointers and lists, and releases both; what it took out of the engine is
    freed afterwards, outside the lock. Nothing holds renderMutex while it waits
    for a MidiKeyboardState lock, so the keyboard locks cannot deadlock with it. */
class EngineLock
{
public:
    /** CT: scope of a structural change (editMutex, then renderMutex). */
    class EditScope
    {
    public:
        explicit EditScope (EngineLock* lock);
        ~EditScope();
        EditScope (const EditScope&) = delete;
        EditScope& operator= (const EditScope&) = delete;

    private:
        EngineLock* lock;
    };

    /** CT: scope of a read of the structure off the audio thread (editMutex only). */
    class ReadScope
    {
    public:
        explicit ReadScope (EngineLock* lock);
        ~ReadScope();
        ReadScope (const ReadScope&) = delete;
        ReadScope& operator= (const ReadScope&) = delete;

    private:
        EngineLock* lock;
    };

    /** CT, inside an EditScope: the render workers a block may leave a late
        task to (none: no workers). Every later EditScope also waits, after
        taking renderMutex, until they are idle, so no structural change
        lands under a worker that still renders voices of an earlier block. */
    void setRenderWorkers (const RenderWorkers* workers) noexcept { renderWorkers.store (workers, std::memory_order_relaxed); }

    /** RT: try to take the engine for a block; never blocks. */
    bool tryLockForRender() noexcept { return renderMutex.try_lock(); }
    void unlockAfterRender() noexcept { renderMutex.unlock(); }

private:
    std::recursive_mutex editMutex;
    std::mutex renderMutex;
    std::atomic<const RenderWorkers*> renderWorkers { nullptr };
};

} // namespace SamplerEngine
