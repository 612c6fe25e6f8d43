// The first inputs of each fuzz target, made from the shipped example and the tests' small list.
#pragma once

#include <string>
#include <vector>

namespace varnox::fuzzing {

struct Seed {
  std::string name;
  std::string bytes;
};

// `target` is one of "text_to_number", "resolve_path", "line_reader", "whole_run",
// "description_files", "tsv_reader", "archive_description";
// `sourceDirectory` is the project's root, where examples/ is.
std::vector<Seed> FuzzSeeds(const std::string& target, const std::string& sourceDirectory);

}  // namespace varnox::fuzzing
