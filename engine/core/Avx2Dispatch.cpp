#include "engine/core/Avx2Dispatch.h"

namespace SamplerEngine
{

#if ZEN_AVX2_PATHS
const bool Avx2Dispatch::processorHasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();
#endif

std::atomic<bool> Avx2Dispatch::baselineForced { false };

} // namespace SamplerEngine
