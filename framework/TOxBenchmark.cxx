/*
 * Prints the real and CPU seconds of one named timer, nothing when unknown.
 */
#include "TOxBenchmark.h"

#include <cstdio>

ClassImp(TOxBenchmark);

void TOxBenchmark::PrintByName(const char* name) const
{
  Int_t i = GetBench(name);
  if (i < 0)
    return;
  std::printf("%-20s: Real Time = %8.3f s  Cpu Time = %8.3f s\n", name, fRealTime[i], fCpuTime[i]);
}
