// Names compared ignoring case, the one way the list maker does it: ASCII letters only, as
// DOS did and whatever the host's locale, so that two names of other letters stay two.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace varnox::list {

inline unsigned char FoldedByte(char c) {
  return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

inline std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(FoldedByte(c));
  return folded;
}

// Folded(a) < Folded(b) and Folded(a) == Folded(b), without making either.
inline bool FoldedLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return FoldedByte(x) < FoldedByte(y); });
}

inline bool FoldedEqual(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return FoldedByte(x) == FoldedByte(y); });
}

}  // namespace varnox::list
