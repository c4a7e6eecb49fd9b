// The comparison benchmark: every structure replays every trace, and the undo-history
// variants keep every version. bench/run builds it, runs it and tabulates the results.
#include <benchmark/benchmark.h>

#include "harness/benchmark_registry.h"
#include "traces/reference_data.h"

int main(int argc, char** argv) {
  using namespace ropebench::bench;
  registerGapBufferBenchmarks();
  registerProjectRopeBenchmarks();
  registerGnuRopeBenchmarks();
#if ROPEBENCH_BENCH_CORD
  registerCordBenchmarks();
#endif
  registerStdStringBenchmarks();

  benchmark::AddCustomContext("trace_data",
                              ropebench::traces::isReferenceData() ? "reference" : "other");
  benchmark::AddCustomContext("cord", ROPEBENCH_BENCH_CORD ? "included" : "left out");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
