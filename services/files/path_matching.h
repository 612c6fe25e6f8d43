// How a name part of a resolved path is compared with the names a host directory holds.
//
// Names are used as written. A name written in another case still finds its file, and the DOS
// 8.3 forms still work both ways: a short name finds the long host name it folds from, and a
// long name written where a DOS user had only 8.3 finds the short host name it folds to. A long
// name never finds another long name, and an output never lands in a file it does not name.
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

// The DOS folding of a name, upper-cased; nothing when the DOS rules refuse it (a name
// beginning with a point, a second point, a long base followed by an extension, refused
// bytes). `alreadyShort` tells whether the name was 8.3 as it stands: no point had to be put
// in and no byte was dropped.
struct FoldedName {
  ShortName name;
  bool alreadyShort = false;
};
std::optional<FoldedName> FoldName(std::string_view name);

// The host names of `names` that the name part `part`, when read, stands for, best first:
//   1. the name of exactly its spelling;
//   2. names equal to it ignoring case;
//   3. when the part folds: 8.3 host names whose folding is the part's, and, only when the part
//      is itself an 8.3 name, longer host names whose folding gives it.
// Within each group in byte order. A part of padding blanks alone names nothing.
std::vector<std::string> NamesForReading(std::string_view part, std::vector<std::string> names);

// The host names that the last part of an output path may write into, best first: the name of
// exactly its spelling, or else the one name equal to it ignoring case (when several are, none
// is meant, and the output is created as written). Never an 8.3 form.
std::vector<std::string> NamesForWriting(std::string_view part, std::vector<std::string> names);

// The host names that a directory on an output's path may be, as groups tried in turn: the
// name of exactly its spelling; names equal to it ignoring case; the 8.3 names that reading
// would take. The first group holding a directory decides, and a group of two or more
// directories names none of them for sure.
std::vector<std::vector<std::string>> FolderNamesForWriting(std::string_view part,
                                                            std::vector<std::string> names);

// Whether the host name matches the pattern `pattern` ("*" and "?"): either over the whole
// name, ignoring case, with "*" any run of bytes and "?" one byte; or as on DOS, on the 8.3
// forms of both, the base and the extension compared on their own, "?" taking any byte or
// none and "*" the rest of its field. A name beginning with a point is hidden and never
// matches.
bool MatchesPattern(std::string_view pattern, std::string_view name);

bool HasWildcard(std::string_view part);

}  // namespace varnox
