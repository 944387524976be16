/*
 * Counts the cores in the calling thread's affinity mask; if that cannot be read, takes the
 * hardware thread count, or 1 when unknown.
 */
#include "platform/Processors.h"

#include <sched.h>

#include <thread>

int UsableProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed) > 0 ? CPU_COUNT(&allowed) : 1;
    const unsigned online = std::thread::hardware_concurrency();
    return online > 0 ? static_cast<int>(online) : 1;
}
