#pragma once

#include <libxml/globals.h>
#include <libxml/xmlerror.h>

namespace Persistence
{

/** Keeps libxml2 quiet while it lives: failures are not reported anywhere,
    and nothing may be printed to the host's stderr. libxml2 keeps the
    handler per thread, so other threads are not affected. */
class SilentErrors
{
public:
    SilentErrors() noexcept
        : previousHandler (xmlStructuredError),
          previousContext (xmlStructuredErrorContext),
          previousGenericHandler (xmlGenericError),
          previousGenericContext (xmlGenericErrorContext)
    {
        xmlSetStructuredErrorFunc (nullptr, ignoreError);
        xmlSetGenericErrorFunc (nullptr, ignoreMessage);
    }

    ~SilentErrors()
    {
        xmlSetStructuredErrorFunc (previousContext, previousHandler);
        xmlSetGenericErrorFunc (previousGenericContext, previousGenericHandler);
    }

    SilentErrors (const SilentErrors&) = delete;
    SilentErrors& operator= (const SilentErrors&) = delete;

private:
    static void ignoreError (void*, xmlErrorPtr) {}
    static void ignoreMessage (void*, const char*, ...) {}

    xmlStructuredErrorFunc previousHandler;
    void* previousContext;
    xmlGenericErrorFunc previousGenericHandler;
    void* previousGenericContext;
};

} // namespace Persistence
