// Writes the first inputs of one fuzz target into a corpus directory:
//   make_fuzz_seeds TARGET SOURCE_DIRECTORY CORPUS_DIRECTORY
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/fuzz/fuzz_seeds.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_fuzz_seeds TARGET SOURCE_DIRECTORY CORPUS_DIRECTORY\n");
    return 2;
  }
  const auto seeds = varnox::fuzzing::FuzzSeeds(argv[1], argv[2]);
  if (seeds.empty()) {
    std::fprintf(stderr, "make_fuzz_seeds: no seeds for %s\n", argv[1]);
    return 1;
  }
  std::filesystem::create_directories(argv[3]);
  for (const auto& seed : seeds) {
    std::ofstream out(std::filesystem::path(argv[3]) / ("seed_" + seed.name), std::ios::binary);
    out << seed.bytes;
  }
  return 0;
}
