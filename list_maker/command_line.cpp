#include "list_maker/command_line.h"

#include <getopt.h>

#include <utility>

namespace varnox::list {

namespace {

// Each long option's code in the switch below: 256 and on, past every character, in the order
// of kLongOptions.
enum LongOption {
  kOutput = 256,
  kBoard,
  kNote,
  kSort,
  kUploader,
  kSkipMissing,
  kHelp,
  kVersion,
  kDiz,
  kFromTsv,
  kCodePage,
  kAreasFrom,
  kExclude,
  kReverse,
  kDateFormat,
  kAreaTotals,
  kNew,
  kSince,
  kNewSinceList,
};

// getopt_long gives each of them 0 and its index: as they share that code, an abbreviation that
// several begin with is the first of them when all take a value or all take none ("--n" is
// --note), and ambiguous only when they differ ("--s").
const option kLongOptions[] = {
    {"output", required_argument, nullptr, 0},
    {"board", required_argument, nullptr, 0},
    {"note", required_argument, nullptr, 0},
    {"sort", required_argument, nullptr, 0},
    {"uploader", required_argument, nullptr, 0},
    {"skip-missing", no_argument, nullptr, 0},
    {"help", no_argument, nullptr, 0},
    {"version", no_argument, nullptr, 0},
    {"diz", required_argument, nullptr, 0},
    {"from-tsv", required_argument, nullptr, 0},
    {"code-page", required_argument, nullptr, 0},
    {"areas-from", required_argument, nullptr, 0},
    {"exclude", required_argument, nullptr, 0},
    {"reverse", no_argument, nullptr, 0},
    {"date-format", required_argument, nullptr, 0},
    {"area-totals", no_argument, nullptr, 0},
    {"new", required_argument, nullptr, 0},
    {"since", required_argument, nullptr, 0},
    {"new-since-list", required_argument, nullptr, 0},
    {nullptr, 0, nullptr, 0},
};

// A leading "-" hands each operand over in its place among the options (code 1), so that
// options may follow the areas and --areas-from keeps its place among them; "+" would stop at
// the first operand. The ":" after it tells a missing value apart from an unknown option.
constexpr char kShortOptions[] = "-:o:";

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  ListRequest& request = line.request;
  // The first option that decides the run (--help, --version, a value it cannot take) decides
  // it, but only once getopt_long has gone through the whole line: an unknown option or a
  // missing value anywhere is said first. An operand that names no folder is said only after
  // every option.
  const auto decide = [&](CommandLine::Action action, std::string error = "") {
    if (line.action != CommandLine::Action::kMakeList) return;
    line.action = action;
    line.error = std::move(error);
  };
  const auto usage = [&](std::string error) {
    decide(CommandLine::Action::kUsageError, std::move(error));
  };
  std::string operandError;
  std::string firstOperand;  // as written, when the first area is one
  const auto takeOperand = [&](const std::string& operand) {
    if (request.areas.empty()) firstOperand = operand;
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
    if (area.folder.empty() && operandError.empty()) {
      operandError = "the area \"" + operand + "\" names no folder";
    }
    request.areas.push_back(std::move(area));
  };

  // getopt_long permutes its argument vector and keeps its place in globals; it is given
  // copies, and started afresh (optind 0) on every parse.
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());
  optind = 0;
  opterr = 0;
  int c = 0;
  int index = -1;
  while ((c = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, &index)) != -1) {
    const std::string value = optarg != nullptr ? optarg : "";
    // Of a faulty option: the argument it was in, as written. getopt_long tells the character
    // of a faulty short option in optopt; of a long one, 0.
    const std::string written = optind >= 1 && optind - 1 < argc ? argv[optind - 1] : "";
    switch (c == 0 ? kOutput + index : c) {
      case 1:
        takeOperand(value);
        break;
      case '?':
        line.action = CommandLine::Action::kUsageError;
        line.error = optopt != 0 ? "unknown option -" + std::string(1, static_cast<char>(optopt))
                                 : "unknown option " + written.substr(0, written.find('='));
        return line;
      case ':':
        line.action = CommandLine::Action::kUsageError;
        line.error = "option " +
                     (optopt != 0 && optopt < 128 && !written.starts_with("--")
                          ? "-" + std::string(1, static_cast<char>(optopt))
                          : written) +
                     " needs a value";
        return line;
      case kHelp:
        decide(CommandLine::Action::kHelp);
        break;
      case kVersion:
        decide(CommandLine::Action::kVersion);
        break;
      case 'o':
      case kOutput:
        if (value.empty()) usage("option -o needs a file name");
        request.output = value;
        break;
      case kBoard:
        request.board = value;
        break;
      case kNote:
        request.note = value;
        break;
      case kUploader:
        request.uploader = value;
        break;
      case kSkipMissing:
        request.skipMissing = true;
        break;
      case kDiz:
        if (value == "fallback") {
          request.diz = DizUse::kFallback;
        } else if (value == "prefer") {
          request.diz = DizUse::kPrefer;
        } else if (value == "never") {
          request.diz = DizUse::kNever;
        } else {
          usage("option --diz takes fallback, prefer or never, not \"" + value + "\"");
        }
        break;
      case kFromTsv:
        if (value.empty()) usage("option --from-tsv needs a file name, or -");
        request.fromTsv = value;
        break;
      case kAreasFrom: {
        if (value.empty()) usage("option --areas-from needs a folder name");
        AreaArgument holder;
        holder.folder = value;
        holder.holdsAreas = true;
        request.areas.push_back(std::move(holder));
        break;
      }
      case kCodePage:
        // Whether the host knows the name is tried when the run begins.
        request.codePage = value;
        break;
      case kNew:
      case kSince:
      case kNewSinceList: {
        std::string error;
        if (!TakeNewFilesOption(kLongOptions[index].name, value, request.newFiles, error)) {
          usage(error);
        }
        break;
      }
      case kSort:
        if (value == "name") {
          request.sort = SortOrder::kName;
        } else if (value == "date") {
          request.sort = SortOrder::kDate;
        } else if (value == "size") {
          request.sort = SortOrder::kSize;
        } else if (value == "downloads") {
          request.sort = SortOrder::kDownloads;
        } else {
          usage("option --sort takes name, date, size or downloads, not \"" + value + "\"");
        }
        break;
      case kReverse:
        request.reverse = true;
        break;
      case kExclude:
        if (value.empty()) usage("option --exclude needs a pattern");
        request.exclude.push_back(value);
        break;
      case kDateFormat:
        if (value == "mdy") {
          request.dateFormat = DateFormat::kMdy;
        } else if (value == "dmy") {
          request.dateFormat = DateFormat::kDmy;
        } else if (value == "ymd") {
          request.dateFormat = DateFormat::kYmd;
        } else {
          usage("option --date-format takes mdy, dmy or ymd, not \"" + value + "\"");
        }
        break;
      case kAreaTotals:
        request.areaTotals = true;
        break;
    }
  }
  // What follows "--".
  for (int i = optind; i < argc; ++i) takeOperand(argv[static_cast<size_t>(i)]);
  if (!operandError.empty()) {
    usage(operandError);
  } else if (request.fromTsv && !request.areas.empty()) {
    const AreaArgument& first = request.areas[0];
    usage("--from-tsv takes its areas from the file, not \"" +
          (first.holdsAreas ? "--areas-from " + first.folder : firstOperand) + "\"");
  } else if (request.areas.empty() && !request.fromTsv) {
    usage("no area folder given (try varnox-list --help)");
  } else if (request.areas.size() > kMostAreas) {
    usage("more than " + std::to_string(kMostAreas) + " areas given");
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
