// Breaking the notes for print: one paragraph of up to 300,000 characters. The time grows
// with the length of the text, not with its square.
#include <QString>
#include <benchmark/benchmark.h>

#include "printing/frmprintfenster.h"

namespace {

void Notizumbruch(benchmark::State& state) {
  QString absatz;
  while (absatz.size() < state.range(0))
    absatz += QStringLiteral("Kiefergelenk knackt beim Oeffnen links, Mundoeffnung 38 mm; ");
  absatz.truncate(state.range(0));
  absatz += QStringLiteral("\r\n");
  for (auto _ : state) benchmark::DoNotOptimize(brich_notizen_um(absatz));
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(Notizumbruch)
    ->RangeMultiplier(10)
    ->Range(3000, 300000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
