// Cost of the amount helpers on the values an import's posting pass gives them: amounts of a few
// cents up to hundreds of billions, as read from cells, after a VAT percentage and as the
// difference of the two.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/numbers.h"

namespace qx::common {
namespace {

constexpr size_t kValues = 1024;

// Posting-pass amounts below 10^12 with their rounding noise.
std::vector<long double> TypicalAmounts() {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int64_t> cents(1, 100'000'000'000'000);
  std::vector<long double> values;
  for (size_t i = 0; i < kValues; ++i) {
    long double amount = static_cast<long double>(cents(random) >> (random() % 40)) / 100;
    switch (i % 4) {
      case 0:
        values.push_back(amount);
        break;
      case 1:
        values.push_back(amount * 1.07L);
        break;
      case 2:
        values.push_back(amount * 1.07L - amount);
        break;
      default:
        values.push_back(-amount * 0.855L);
        break;
    }
  }
  return values;
}

// Integers and fractions from 10^15 to 10^19, where 18 significant digits no longer reach the
// cents.
std::vector<long double> LargeAmounts() {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<long double> exponent(15, 19);
  std::vector<long double> values;
  for (size_t i = 0; i < kValues; ++i) values.push_back(std::pow(10.0L, exponent(random)));
  return values;
}

std::vector<std::string> AmountCells() {
  std::vector<std::string> cells;
  for (long double value : TypicalAmounts()) cells.push_back(FormatMoneyTrimmed(value));
  return cells;
}

void BM_FormatFixed(benchmark::State& state) {
  std::vector<long double> values = TypicalAmounts();
  for (auto _ : state) {
    for (long double value : values) benchmark::DoNotOptimize(FormatFixed(2, value));
  }
  state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_FormatFixed);

void RoundAll(benchmark::State& state, const std::vector<long double>& values) {
  for (auto _ : state) {
    for (long double value : values) {
      RoundAmount(&value, kAmountDecimals);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * values.size());
}

void BM_RoundAmount(benchmark::State& state) { RoundAll(state, TypicalAmounts()); }
BENCHMARK(BM_RoundAmount);

void BM_RoundAmountLarge(benchmark::State& state) { RoundAll(state, LargeAmounts()); }
BENCHMARK(BM_RoundAmountLarge);

void BM_RealFromText(benchmark::State& state) {
  std::vector<std::string> cells = AmountCells();
  for (auto _ : state) {
    for (const std::string& cell : cells) benchmark::DoNotOptimize(RealFromText(cell));
  }
  state.SetItemsProcessed(state.iterations() * cells.size());
}
BENCHMARK(BM_RealFromText);

}  // namespace
}  // namespace qx::common

BENCHMARK_MAIN();
