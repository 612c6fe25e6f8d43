// What a palette line gave that its writer most likely did not mean. A value is the number that
// the line's first two characters begin with, so a slip there changes the colour silently.
#pragma once

#include <string>
#include <string_view>

namespace varnox {

// The end of "... is LINE, which ..." saying what the line gave and why, or empty when its
// first word (up to the first blank or tab) is a plain decimal number, equal to `value` and
// within 0 to 15; whatever follows that word is a note.
std::string PaletteProblem(std::string_view line, int value);

}  // namespace varnox
