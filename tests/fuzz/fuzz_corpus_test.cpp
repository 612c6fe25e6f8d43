// Replays the fuzz targets' inputs through their checks in the ordinary test run: the seeds,
// and every input that once failed (tests/fuzz/regressions/).
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/fuzz_seeds.h"
#include "tests/support/whole_file.h"

namespace varnox::fuzzing {
namespace {

// The name does three jobs: FuzzSeeds picks the seeds by it, it is the folder under regressions,
// and it ends the GoogleTest name. It must therefore be unique and hold only letters, digits and
// underscores.
struct Target {
  const char* name;
  std::string (*check)(std::string_view);
};

const Target kTargets[] = {
    {"text_to_number", CheckTextToNumber},
    {"resolve_path", CheckResolvePath},
    {"line_reader", CheckLineReader},
    {"whole_run", CheckWholeRun},
    {"description_files", CheckDescriptionFiles},
    {"tsv_reader", CheckTsvReader},
    {"archive_description", CheckArchiveDescription},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Target's namespace;
// otherwise a failure would print the struct's raw bytes.
void PrintTo(const Target& target, std::ostream* out) {
  *out << target.name;
}

class FuzzInputs : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzInputs, SeedsKeepTheirChecks) {
  const auto seeds = FuzzSeeds(GetParam().name, VARNOX_SOURCE_DIR);
  // FuzzSeeds gives an empty list for a name it does not know, and the loop below would then pass
  // without checking anything.
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds) EXPECT_EQ(GetParam().check(seed.bytes), "") << seed.name;
}

TEST_P(FuzzInputs, InputsThatOnceFailedKeepTheirChecks) {
  const std::filesystem::path directory =
      std::filesystem::path(VARNOX_SOURCE_DIR) / "tests/fuzz/regressions" / GetParam().name;
  // A target without a folder of past failures passes.
  if (!std::filesystem::is_directory(directory)) return;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    EXPECT_EQ(GetParam().check(testing::ReadWholeFile(entry.path())), "") << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnox::fuzzing
