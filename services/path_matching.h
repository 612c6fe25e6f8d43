// How a name part of a resolved path is compared with the names a host directory holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnox {

// A name in 8.3 form with its padding taken off: trailing blanks of the base and of the
// extension are padding, as in a directory entry, and never part of a host name.
struct ShortName {
  std::string base;
  std::string extension;

  // "BASE.EXT", or "BASE" without an extension.
  std::string Spelling() const;
  bool operator==(const ShortName&) const = default;
};

// The short name that a name part of a resolved path stands for.
ShortName ShortNameOf(std::string_view part);

// The 8.3 folding of a host name, by the same rules a path goes through; nothing when those
// rules refuse it (names beginning with a point, two points, refused bytes, wildcards, a
// long base followed by an extension).
std::optional<ShortName> FoldHostName(std::string_view name);

// The names of `names` that the (wildcard-free) `part` stands for, best first: the name of
// exactly its spelling, then names equal to it ignoring case, then longer names whose folding
// gives it; within each group in byte order.
std::vector<std::string> MatchingNames(std::string_view part, std::vector<std::string> names);

// Whether the host name matches the pattern `pattern` ("*" and "?") as on DOS: the base and the
// extension are compared on their own in the 8.3 form, "?" takes any byte or none, and "*"
// takes the rest of its field.
bool MatchesPattern(std::string_view pattern, std::string_view name);

bool HasWildcard(std::string_view part);

}  // namespace varnox
