#include "list_maker/command_line.h"

#include <utility>

namespace varnox::list {

namespace {

const std::vector<platform::OptionSpec> kOptions = {
    {"output", 'o', true},       {"board", 0, true},     {"note", 0, true},
    {"sort", 0, true},           {"uploader", 0, true},  {"skip-missing", 0, false},
    {"help", 0, false},          {"version", 0, false},  {"diz", 0, true},
    {"from-tsv", 0, true},       {"code-page", 0, true}, {"areas-from", 0, true},
    {"exclude", 0, true},        {"reverse", 0, false},  {"date-format", 0, true},
    {"area-totals", 0, false},   {"new", 0, true},       {"since", 0, true},
    {"new-since-list", 0, true},
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             platform::OptionScanner& scanner) {
  CommandLine line;
  const auto usage = [&](std::string error) {
    line.action = CommandLine::Action::kUsageError;
    line.error = std::move(error);
    return line;
  };
  const platform::OptionScan scan = scanner.Scan(arguments, kOptions);
  if (!scan.error.empty()) return usage(scan.error);
  ListRequest& request = line.request;
  // Each --areas-from, with how many operands came before it: its place among the areas.
  std::vector<std::pair<size_t, std::string>> areasFrom;
  for (const platform::ScannedOption& option : scan.options) {
    const std::string& name = option.longName;
    if (name == "help") {
      line.action = CommandLine::Action::kHelp;
      return line;
    }
    if (name == "version") {
      line.action = CommandLine::Action::kVersion;
      return line;
    }
    if (name == "output") {
      if (option.value.empty()) return usage("option -o needs a file name");
      request.output = option.value;
    } else if (name == "board") {
      request.board = option.value;
    } else if (name == "note") {
      request.note = option.value;
    } else if (name == "uploader") {
      request.uploader = option.value;
    } else if (name == "skip-missing") {
      request.skipMissing = true;
    } else if (name == "diz") {
      if (option.value == "fallback") {
        request.diz = DizUse::kFallback;
      } else if (option.value == "prefer") {
        request.diz = DizUse::kPrefer;
      } else if (option.value == "never") {
        request.diz = DizUse::kNever;
      } else {
        return usage("option --diz takes fallback, prefer or never, not \"" + option.value + "\"");
      }
    } else if (name == "from-tsv") {
      if (option.value.empty()) return usage("option --from-tsv needs a file name, or -");
      request.fromTsv = option.value;
    } else if (name == "areas-from") {
      if (option.value.empty()) return usage("option --areas-from needs a folder name");
      areasFrom.emplace_back(option.operandsBefore, option.value);
    } else if (name == "code-page") {
      // Whether the host knows the name is tried when the run begins.
      request.codePage = option.value;
    } else if (name == "new" || name == "since" || name == "new-since-list") {
      std::string error;
      if (!TakeNewFilesOption(name, option.value, request.newFiles, error)) return usage(error);
    } else if (name == "sort") {
      if (option.value == "name") {
        request.sort = SortOrder::kName;
      } else if (option.value == "date") {
        request.sort = SortOrder::kDate;
      } else if (option.value == "size") {
        request.sort = SortOrder::kSize;
      } else if (option.value == "downloads") {
        request.sort = SortOrder::kDownloads;
      } else {
        return usage("option --sort takes name, date, size or downloads, not \"" + option.value +
                     "\"");
      }
    } else if (name == "reverse") {
      request.reverse = true;
    } else if (name == "exclude") {
      if (option.value.empty()) return usage("option --exclude needs a pattern");
      request.exclude.push_back(option.value);
    } else if (name == "date-format") {
      if (option.value == "mdy") {
        request.dateFormat = DateFormat::kMdy;
      } else if (option.value == "dmy") {
        request.dateFormat = DateFormat::kDmy;
      } else if (option.value == "ymd") {
        request.dateFormat = DateFormat::kYmd;
      } else {
        return usage("option --date-format takes mdy, dmy or ymd, not \"" + option.value + "\"");
      }
    } else if (name == "area-totals") {
      request.areaTotals = true;
    }
  }
  auto from = areasFrom.begin();
  for (size_t i = 0; i <= scan.operands.size(); ++i) {
    for (; from != areasFrom.end() && from->first == i; ++from) {
      AreaArgument holder;
      holder.folder = from->second;
      holder.holdsAreas = true;
      request.areas.push_back(std::move(holder));
    }
    if (i == scan.operands.size()) break;
    const std::string& operand = scan.operands[i];
    // TITLE=DIRECTORY splits at the last "=", so that a title may hold one ("-= Games =-=games",
    // as boards write them). A path that begins with "/", "./" or "../" is a folder alone, which
    // is how a folder whose name holds one is given ("./a=b", titled "a=b").
    const bool pathAlone =
        operand.starts_with('/') || operand.starts_with("./") || operand.starts_with("../");
    const size_t equals = pathAlone ? std::string::npos : operand.rfind('=');
    AreaArgument area;
    if (equals == std::string::npos) {
      area.folder = operand;
    } else {
      area.title = operand.substr(0, equals);
      area.folder = operand.substr(equals + 1);
    }
    if (area.folder.empty()) return usage("the area \"" + operand + "\" names no folder");
    request.areas.push_back(std::move(area));
  }
  if (request.fromTsv && !request.areas.empty()) {
    const AreaArgument& first = request.areas[0];
    return usage("--from-tsv takes its areas from the file, not \"" +
                 (first.holdsAreas ? "--areas-from " + first.folder : scan.operands[0]) + "\"");
  }
  if (request.areas.empty() && !request.fromTsv) {
    return usage("no area folder given (try varnox-list --help)");
  }
  if (request.areas.size() > kMostAreas) {
    return usage("more than " + std::to_string(kMostAreas) + " areas given");
  }
  return line;
}

std::string VersionText() {
  return "varnox-list 1.00\n";
}

std::string HelpText() {
  return "Usage: varnox-list [OPTIONS] AREA...\n"
         "       varnox-list [OPTIONS] --areas-from DIRECTORY [AREA...]\n"
         "       varnox-list [OPTIONS] --from-tsv FILE\n"
         "Write the box-drawn file list that varnox colours, made from the file areas on\n"
         "disk.\n"
         "\n"
         "Each AREA is DIRECTORY or TITLE=DIRECTORY (the title defaults to the folder's\n"
         "name), split at the last \"=\"; one that begins with /, ./ or ../ is a folder\n"
         "alone, and one that begins with - is given after --. Areas are numbered 1, 2,\n"
         "... in the order given. An area lists the folder's regular files, except names\n"
         "beginning with a point and the description files. Descriptions come from the\n"
         "folder's FILES.BBS, else its DESCRIPT.ION, both found ignoring case. A\n"
         "described file that is not there is listed as offline. A file that they do not\n"
         "describe and that is an archive (ZIP, LHA, RAR, 7-Zip, CAB, tar) gets the\n"
         "FILE_ID.DIZ, else the DESC.SDI, at the archive's top level. A folder inside an\n"
         "area is not listed, and a warning says how many of them the area holds.\n"
         "\n"
         "  -o, --output FILE  write the list into FILE, replaced only when the list is\n"
         "                     complete (default: standard output)\n"
         "      --board NAME   the board's name, for the list's first line and the note\n"
         "      --note TEXT    the framed note of the summary (default: \"Call NAME again\n"
         "                     soon\")\n"
         "      --sort KEY     name (default, ignoring case), date (newest first), size\n"
         "                     (smallest first) or downloads (most first, unknown last)\n"
         "      --reverse      the order the other way round; files without its key stay\n"
         "                     last, and equal keys A to Z\n"
         "      --exclude PATTERN  leave out the files whose names match PATTERN, a shell\n"
         "                     pattern ignoring case (\"*.nfo\"); may be given again\n"
         "      --date-format F  every date as mdy (default: MM-DD-YY), dmy (DD-MM-YY) or\n"
         "                     ymd (YY-MM-DD)\n"
         "      --area-totals  each area's file count and size at the end of its title\n"
         "                     (\"Utilities (12 files, 3376K)\")\n"
         "      --uploader NAME  the uploader on every totals line (default: Sysop)\n"
         "      --skip-missing leave out described files that are not there\n"
         "      --diz WHEN     the description inside an archive: fallback (default:\n"
         "                     where the folder's file gives none), prefer (before it) or\n"
         "                     never\n"
         "      --areas-from DIRECTORY  areas: each folder inside DIRECTORY (a symbolic\n"
         "                     link to one followed, not a name beginning with a point),\n"
         "                     titled by its name, in name order ignoring case, in the\n"
         "                     option's place among the AREAs (repeatable)\n"
         "      --from-tsv FILE  the areas and files from a board's file base exported as\n"
         "                     tab-separated rows (- for standard input): area, name,\n"
         "                     size, date (YYYY-MM-DD), downloads, rating (0-5),\n"
         "                     uploader, description; \\n, \\t and \\\\ inside a field\n"
         "      --code-page NAME  the code page of the descriptions that are not UTF-8\n"
         "                     (default: CP437): UTF-8, or any that iconv knows of one\n"
         "                     byte a character, such as CP850, CP852, CP866, CP1251 or\n"
         "                     CP1252 (not CP932, CP1255 or CP1258); a text that is UTF-8\n"
         "                     by the rule below is still read as UTF-8\n"
         "      --new DAYS     only the files of the last DAYS days (1: today's), by date\n"
         "      --since DATE   only the files dated DATE (YYYY-MM-DD) or later\n"
         "      --new-since-list OLD  only the files that OLD, an earlier list by\n"
         "                     varnox-list, does not hold (by name and size, in an area\n"
         "                     of the same title); a missing OLD holds none. With --new\n"
         "                     or --since, the files new by both. A list of new files\n"
         "                     leaves out offline entries and the areas without a new\n"
         "                     file\n"
         "      --help         show this text\n"
         "      --version      show the version\n"
         "\n"
         "Description files, the DIZ in archives and the rows are code page 437 (or that\n"
         "of --code-page), unless a whole text is UTF-8 with a character that no code\n"
         "page 437 box pair spells; all but code page 437 are converted to it. The list\n"
         "is code page 437 with CR LF line ends. Exit status: 0 the list was written\n"
         "(warnings on standard error), 1 it could not be made, 2 bad usage.\n";
}

}  // namespace varnox::list
