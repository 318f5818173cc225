#include "platform/exec/ProcessorFeatures.h"

namespace kestrovane {

bool processorHasAvx2()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

bool processorHasAvx512()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    return has;
#else
    return false;
#endif
}

bool processorHasAvx512Family()
{
#if defined(__x86_64__)
    static const bool has = processorHasAvx512() && __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512dq");
    return has;
#else
    return false;
#endif
}

}
