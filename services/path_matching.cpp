#include "services/path_matching.h"

#include <algorithm>

#include "services/name_part.h"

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

}  // namespace

std::string ShortName::Spelling() const {
  return extension.empty() ? base : base + "." + extension;
}

ShortName ShortNameOf(std::string_view part) {
  const size_t point = part.find('.');
  ShortName name;
  name.base = TrimTrailingBlanks(part.substr(0, point));
  if (point != std::string_view::npos) name.extension = TrimTrailingBlanks(part.substr(point + 1));
  return name;
}

std::optional<ShortName> FoldHostName(std::string_view name) {
  NamePartRules rules;
  std::string folded;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsPathSeparator(byte) || IsWildcard(byte)) return std::nullopt;
    const NamePartRules::Step step = rules.Feed(byte);
    if (step.refused) return std::nullopt;
    if (step.insertPoint) folded += '.';
    if (step.keep) folded += static_cast<char>(UpperAscii(byte));
  }
  if (rules.PartKind() != NamePartRules::Kind::kName) return std::nullopt;
  return ShortNameOf(folded);
}

std::vector<std::string> MatchingNames(std::string_view part, std::vector<std::string> names) {
  const ShortName wanted = ShortNameOf(part);
  std::vector<std::string> matches;
  if (wanted.base.empty()) return matches;  // a name of padding alone names nothing
  const std::string spelling = wanted.Spelling();
  std::sort(names.begin(), names.end());
  auto take = [&](auto&& fits) {
    for (std::string& name : names) {
      if (!name.empty() && fits(name)) {
        matches.push_back(std::move(name));
        name.clear();  // taken: the empty string is never a host name
      }
    }
  };
  // The exact spelling is all upper-case, so in byte order it comes first among the names
  // equal to it ignoring case.
  take([&](const std::string& name) { return UpperCased(name) == spelling; });
  take([&](const std::string& name) { return FoldHostName(name) == wanted; });
  return matches;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  const std::optional<ShortName> entry = FoldHostName(name);
  if (!entry) return false;
  const size_t point = pattern.find('.');
  const std::string wanted =
      EntryField(pattern.substr(0, point), 8) +
      EntryField(point == std::string_view::npos ? "" : pattern.substr(point + 1), 3);
  const std::string have = EntryField(entry->base, 8) + EntryField(entry->extension, 3);
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i] != '?' && wanted[i] != have[i]) return false;
  }
  return true;
}

bool HasWildcard(std::string_view part) {
  return std::any_of(part.begin(), part.end(),
                     [](char c) { return IsWildcard(static_cast<unsigned char>(c)); });
}

}  // namespace varnox
