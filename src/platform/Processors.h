// How many processors this process may run on: the cores its affinity mask
// allows (so `taskset` limits a run), never fewer than one.
#pragma once

int UsableProcessors();
