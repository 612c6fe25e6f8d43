// The command line of varnox-list: options in the ordinary Linux way, then the areas.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "list_maker/area_reader.h"
#include "list_maker/new_files.h"

namespace varnox::list {

struct AreaArgument {
  std::string title;  // empty: the folder's own name
  std::string folder;
  // --areas-from: `folder` is no area, and each folder directly inside it is one.
  bool holdsAreas = false;
};

struct ListRequest {
  std::vector<AreaArgument> areas;    // in the order given, operands and --areas-from alike
  std::optional<std::string> output;  // -o FILE; none: standard output
  std::optional<std::string> board;
  std::optional<std::string> note;
  std::string uploader = "Sysop";
  SortOrder sort = SortOrder::kName;
  bool reverse = false;
  std::vector<std::string> exclude;  // --exclude PATTERN, each
  DateFormat dateFormat = DateFormat::kMdy;
  bool areaTotals = false;
  bool skipMissing = false;
  DizUse diz = DizUse::kFallback;
  std::optional<std::string> fromTsv;  // --from-tsv FILE, "-" for standard input
  // --code-page NAME: the code page of the description texts that are not UTF-8; none: 437.
  std::optional<std::string> codePage;
  NewFilesRequest newFiles;  // --new, --since, --new-since-list
};

struct CommandLine {
  enum class Action { kMakeList, kHelp, kVersion, kUsageError };
  Action action = Action::kMakeList;
  ListRequest request;
  std::string error;  // for kUsageError: one line naming what is wrong
};

// The most areas a list may have: their number fills the title line's tag.
inline constexpr size_t kMostAreas = 9999;

// `arguments` begins with the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The texts of --help and --version.
std::string HelpText();
std::string VersionText();

}  // namespace varnox::list
