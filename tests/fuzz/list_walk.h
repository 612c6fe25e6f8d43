// varnox's walk over a list of one area, restated on its own from the rules of the layout, for
// the checks of varnox-list's readers.
#pragma once

#include <string>
#include <vector>

namespace varnox::fuzzing {

// What varnox makes of each of `lines` must be the part the writer meant: the preamble, one
// area box, `files` entry blocks and the summary. Empty when it is, else what went wrong.
std::string WalkAsVarnox(const std::vector<std::string>& lines, size_t files);

}  // namespace varnox::fuzzing
