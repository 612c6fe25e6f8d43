/*
 * Picks the host names that a written path part or pattern can mean. Names are compared in up to
 * three ways, from strict to loose: byte for byte, ignoring ASCII case, and by their folded 8.3
 * form. Reading takes all the matches in that order, a folder for writing gets them in separate
 * groups, and a file for writing never gets as far as the 8.3 form. Patterns go another way:
 * MatchesPattern accepts a name that fits either as a plain glob or as padded DOS fields.
 */
#include "services/files/path_matching.h"

#include <algorithm>

#include "services/files/name_part.h"

namespace varnox {

namespace {

std::string_view TrimTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string UpperCased(std::string_view s) {
  std::string upper(s);
  for (char& c : upper) c = static_cast<char>(UpperAscii(static_cast<unsigned char>(c)));
  return upper;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && UpperCased(a) == UpperCased(b);
}

// Blanks are trimmed from base and extension separately, so "AB .C" and "AB.C" give the same short
// name, and "A." the same as "A".
ShortName ShortNameOf(std::string_view folded) {
  const size_t point = folded.find('.');
  ShortName name;
  name.base = TrimTrailingBlanks(folded.substr(0, point));
  if (point != std::string_view::npos) {
    name.extension = TrimTrailingBlanks(folded.substr(point + 1));
  }
  return name;
}

// The DOS folding with wildcards taken as ordinary bytes, as a pattern needs them.
std::optional<FoldedName> FoldAnyName(std::string_view name) {
  NamePartRules rules;
  std::string folded;
  bool alreadyShort = true;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsPathSeparator(byte)) return std::nullopt;
    const NamePartRules::Step step = rules.Feed(byte);
    if (step.refused) return std::nullopt;
    // Case does not count: "list.txt" is already short, whereas an added point or a dropped byte,
    // as in "reportdirectory_a", makes the name a shortened one.
    if (step.insertPoint || !step.keep) alreadyShort = false;
    if (step.insertPoint) folded += '.';
    if (step.keep) folded += static_cast<char>(UpperAscii(byte));
  }
  // An empty part, "." and ".." pass the byte rules but have no short name.
  if (rules.PartKind() != NamePartRules::Kind::kName) return std::nullopt;
  return FoldedName{ShortNameOf(folded), alreadyShort};
}

// "*" any run of bytes, "?" exactly one, every other byte itself ignoring case.
bool GlobMatches(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t starAt = std::string_view::npos;  // the last "*" seen, and where its run ends now
  size_t runEnd = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      runEnd = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || UpperAscii(static_cast<unsigned char>(pattern[p])) ==
                                         UpperAscii(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      // On a mismatch the last "*" takes one byte more and matching resumes behind it. For "*AB"
      // on "AAB" the run is first empty, fails at the second A, grows to one byte, and then AB
      // fits.
      p = starAt + 1;
      n = ++runEnd;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// One field of a directory entry as a pattern compares it: `width` bytes padded with blanks,
// a "*" turned into "?" up to the end of the field.
std::string EntryField(std::string_view s, size_t width) {
  std::string field;
  for (char c : s) {
    if (field.size() == width) break;
    if (c == '*') {
      field.append(width - field.size(), '?');
      break;
    }
    field += c;
  }
  field.append(width - field.size(), ' ');
  return field;
}

bool DosPatternMatches(std::string_view pattern, std::string_view name) {
  const std::optional<FoldedName> entry = FoldName(name);
  const std::optional<FoldedName> wanted = FoldAnyName(pattern);
  if (!entry || !wanted) return false;
  const std::string want = EntryField(wanted->name.base, 8) + EntryField(wanted->name.extension, 3);
  const std::string have = EntryField(entry->name.base, 8) + EntryField(entry->name.extension, 3);
  for (size_t i = 0; i < want.size(); ++i) {
    // A "?" also accepts the padding, so "A?" matches "A" here though GlobMatches wants a byte for
    // it, and "*.*" becomes eleven "?" that match names without an extension.
    if (want[i] != '?' && want[i] != have[i]) return false;
  }
  return true;
}

// Moves the names that `fits` takes, in byte order, from `names` to the end of `matches`.
template <typename Fits>
void Take(std::vector<std::string>& names, std::vector<std::string>& matches, Fits fits) {
  // Emptying taken names in place keeps a later, looser call on the same list from returning them
  // again. The order is that of `names`, so callers sort first.
  for (std::string& name : names) {
    if (!name.empty() && fits(name)) {
      matches.push_back(std::move(name));
      name.clear();  // taken: the empty string is never a host name
    }
  }
}

}  // namespace

std::string ShortName::Spelling() const {
  return extension.empty() ? base : base + "." + extension;
}

std::optional<FoldedName> FoldName(std::string_view name) {
  if (HasWildcard(name)) return std::nullopt;
  return FoldAnyName(name);
}

std::vector<std::string> NamesForReading(std::string_view part, std::vector<std::string> names) {
  std::vector<std::string> matches;
  if (TrimTrailingBlanks(part).empty()) return matches;
  std::sort(names.begin(), names.end());
  Take(names, matches, [&](const std::string& name) { return name == part; });
  Take(names, matches, [&](const std::string& name) { return EqualIgnoringCase(name, part); });
  const std::optional<FoldedName> wanted = FoldName(part);
  if (!wanted) return matches;
  Take(names, matches, [&](const std::string& name) {
    const std::optional<FoldedName> folded = FoldName(name);
    // One side has to be short as written: "REPORTDI.REC" finds "reportdirectory_a", but
    // "reportdirectory_b" does not, though both fold to REPORTDI.REC.
    return folded && folded->name == wanted->name && (folded->alreadyShort || wanted->alreadyShort);
  });
  return matches;
}

std::vector<std::vector<std::string>> FolderNamesForWriting(std::string_view part,
                                                            std::vector<std::string> names) {
  // Three groups are returned even when empty: exact, ignoring case, 8.3. For "LISTS" with "Lists"
  // and "lists" on the host, both land in group 1, which shows that the choice is ambiguous.
  std::vector<std::vector<std::string>> groups(3);
  if (TrimTrailingBlanks(part).empty()) return groups;
  std::sort(names.begin(), names.end());
  Take(names, groups[0], [&](const std::string& name) { return name == part; });
  Take(names, groups[1], [&](const std::string& name) { return EqualIgnoringCase(name, part); });
  if (const std::optional<FoldedName> wanted = FoldName(part)) {
    Take(names, groups[2], [&](const std::string& name) {
      const std::optional<FoldedName> folded = FoldName(name);
      return folded && folded->name == wanted->name &&
             (folded->alreadyShort || wanted->alreadyShort);
    });
  }
  return groups;
}

std::vector<std::string> NamesForWriting(std::string_view part, std::vector<std::string> names) {
  std::vector<std::string> matches;
  if (TrimTrailingBlanks(part).empty()) return matches;
  // An exact match settles it even when other spellings exist, so "Lists" is found beside "LISTS".
  if (std::find(names.begin(), names.end(), part) != names.end()) {
    matches.emplace_back(part);
    return matches;
  }
  for (std::string& name : names) {
    if (!EqualIgnoringCase(name, part)) continue;
    if (!matches.empty()) return {};  // more than one: the user named none of them
    matches.push_back(std::move(name));
  }
  return matches;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  // Hidden names are refused first, since "*" would otherwise match them.
  if (name.empty() || name[0] == '.') return false;
  return GlobMatches(pattern, name) || DosPatternMatches(pattern, name);
}

bool HasWildcard(std::string_view part) {
  return std::any_of(part.begin(), part.end(),
                     [](char c) { return IsWildcard(static_cast<unsigned char>(c)); });
}

}  // namespace varnox
