#include <string>

#include "platform/fake/fake_file_system.h"
#include "services/files/paths.h"
#include "services/text/errors.h"
#include "services/text/text.h"
#include "tests/fuzz/fuzz_checks.h"

namespace varnox::fuzzing {

namespace {

// A resolution as one comparable line: the name with " wild" and " dir" after it, or the
// number raised.
struct Resolution {
  ResolvedPath path;
  int error = 0;
  std::string Line() const {
    if (error) return "error " + std::to_string(error);
    return std::string(path.name.Bytes()) + (path.hasWildcard ? " wild" : "") +
           (path.lastPartEmpty ? " dir" : "");
  }
};

Resolution Resolve(platform::FileSystem& files, std::string_view bytes) {
  try {
    return {ResolvePath(files, Text(bytes)), 0};
  } catch (const RaisedError& error) {
    return {{}, error.Number()};
  }
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsRefused(unsigned char c) {
  return c < 0x20 ||
         std::string_view("\"+,:;<=>[]|").find(static_cast<char>(c)) != std::string_view::npos;
}

// What is wrong with one name part of a resolved name, if anything. Names are kept as written,
// so only what no name may be is wrong: "." and ".." left in, a name beginning with a point,
// padding blanks left at the end. Two separators in a row leave an empty part, which stays,
// and so does a part of blanks alone.
std::string BadPart(std::string_view part) {
  if (part.empty()) return "";
  if (part == "." || part == "..") return "a part " + std::string(part);
  if (part[0] == '.') return "a name beginning with a point";
  if (part.back() == ' ' && part.find_first_not_of(' ') != std::string_view::npos) {
    return "padding left at the end of " + std::string(part);
  }
  return "";
}

std::string BadName(const ResolvedPath& resolved) {
  const std::string_view name = resolved.name.Bytes();
  if (name.size() > 129) return "longer than 129 bytes";
  if (name.size() < 3 || name.substr(0, 2) != "C:" || !IsSeparator(name[2]))
    return "not on drive C:";
  for (const char c : name.substr(2)) {
    if (IsRefused(static_cast<unsigned char>(c))) return "a refused byte";
  }
  const bool endsInSeparator = IsSeparator(name.back());
  if (resolved.lastPartEmpty != endsInSeparator) return "the empty-last-part fact is wrong";
  size_t start = 3;
  while (start < name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (std::string bad = BadPart(name.substr(start, end - start)); !bad.empty()) return bad;
    start = end + 1;
  }
  return "";
}

std::string AsciiUpper(std::string_view bytes) {
  std::string upper(bytes);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

std::string CheckResolvePath(std::string_view input) {
  if (input.empty()) return "";
  static constexpr const char* kDirectories[] = {"/", "/BBS", "/BBS/FILES.DIR", "/BBS/AREA"};
  const std::string workingDirectory = kDirectories[static_cast<unsigned char>(input[0]) % 4];
  std::string_view path = input.substr(1);
  if (path.size() > static_cast<size_t>(Text::kMaxLength)) path = path.substr(0, Text::kMaxLength);

  platform::FakeFileSystem files;
  files.SetWorkingDirectory(workingDirectory);
  files.AddDirectory("/BBS/FILES.DIR");
  files.AddDirectory("/BBS/AREA/SUB");
  files.AddFile("/BBS/LIST.TXT", "list");
  files.AddFile("/BBS/AREA/FILES.TXT", "list");
  files.AddFile("/BBS/AREA/longer file name", "list");
  files.AddFile("/BBS/AREA/reportfile_a", "list");
  files.AddFile("/BBS/LONGFILE.NAM", "list");
  files.AddFile("/BBS/.HIDDEN", "");
  files.AddFile("/CONFIG.CFG", "");

  const Resolution resolution = Resolve(files, path);
  if (resolution.error != 0) {
    if (resolution.error != kBadFileName && resolution.error != kDeviceUnavailable) {
      return "raised " + std::to_string(resolution.error);
    }
  } else {
    if (std::string bad = BadName(resolution.path); !bad.empty()) {
      return "resolved to " + resolution.Line() + ": " + bad;
    }
    const bool wildcardWritten = path.find_first_of("*?") != std::string_view::npos;
    if (resolution.path.hasWildcard != wildcardWritten) return "the wildcard fact is wrong";
    // A resolved name resolves to itself.
    const Resolution again = Resolve(files, resolution.path.name.Bytes());
    const bool nameHasWildcard =
        resolution.path.name.Bytes().find_first_of("*?") != std::string_view::npos;
    if (again.error != 0 || again.path.name != resolution.path.name ||
        again.path.lastPartEmpty != resolution.path.lastPartEmpty ||
        again.path.hasWildcard != nameHasWildcard) {
      return resolution.Line() + " resolved again to " + again.Line();
    }
  }

  // The case of the letters is kept, and changes nothing else (the working directories here
  // are in capitals).
  if (const Resolution upper = Resolve(files, AsciiUpper(path));
      upper.error != resolution.error ||
      AsciiUpper(upper.Line()) != AsciiUpper(resolution.Line())) {
    return "in capitals " + upper.Line() + ", as written " + resolution.Line();
  }

  // The search raises exactly what the resolution raises.
  try {
    FileExists(files, Text(path));
    if (resolution.error != 0) return "the search took a path that does not resolve";
  } catch (const RaisedError& error) {
    if (error.Number() != resolution.error) {
      return "the search raised " + std::to_string(error.Number()) + ", resolving " +
             resolution.Line();
    }
  }
  return "";
}

}  // namespace varnox::fuzzing
