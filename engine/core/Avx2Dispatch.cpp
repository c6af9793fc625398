#include "engine/core/Avx2Dispatch.h"

namespace SamplerEngine
{

const bool Avx2Dispatch::processorHasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();

std::atomic<bool> Avx2Dispatch::baselineForced { false };

} // namespace SamplerEngine
