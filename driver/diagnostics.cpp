#include "driver/diagnostics.h"

#include <new>

#include "platform/file_system.h"
#include "platform/standard_streams.h"
#include "services/text/errors.h"

namespace varnox {

namespace {

// What makes a path a bad name (error 64), as a user can check it against what was written.
constexpr const char* kBadNameRules =
    "a control byte (such as a tab) or one of \" + , : ; < = > [ ] |, a name or folder "
    "beginning with a point, \"...\", \"..\" above the root, or more than 129 bytes with "
    "the working directory in front";

using Role = RunFacts::Role;
using Step = LineFileFailure::Step;
using Walk = ColorizerProgress::Step;

constexpr int16_t kList = 1;
constexpr int16_t kOutput = 2;
constexpr int16_t kHeader = 3;
constexpr int kConfigLines = 11;

constexpr const char* kSlotNames[8] = {"frame",      "area tag", "area name",     "entry lead",
                                       "entry text", "rules",    "totals labels", "totals values"};

std::string Number(long long n) {
  return std::to_string(n);
}

std::string Plural(long long n, const char* one, const char* many) {
  return Number(n) + " " + (n == 1 ? one : many);
}

// A text from a file or the command line, in quotes; bytes below 0x20 are shown as \xNN so
// that a tab or a stray CR is seen for what it is.
std::string Quoted(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}
std::string Quoted(const Text& text) {
  return Quoted(text.Bytes());
}

const char* RoleName(Role role) {
  switch (role) {
    case Role::kConfiguration:
      return "configuration file";
    case Role::kList:
      return "list file";
    case Role::kHeader:
      return "header file";
    case Role::kOutput:
      return "output file";
    case Role::kNone:
      break;
  }
  return "file";
}

// The command tail as typed: what the configuration path was made from, before upper-casing.
std::string TypedTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (i > 1) tail += ' ';
    tail += arguments[i];
  }
  const size_t first = tail.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : tail.substr(first);
}

// Why an output was written in place, for the warning after "Done!".
const char* InPlaceReasonText(InPlaceReason reason) {
  switch (reason) {
    case InPlaceReason::kHardLinks:
      return "it has more than one name (hard links), and they must stay one file";
    case InPlaceReason::kOwner:
      return "its owner, group or permissions could not be given to a new file";
    case InPlaceReason::kAttributes:
      return "its extended attributes or access control list could not be kept on a new file";
    case InPlaceReason::kDirectory:
      return "its directory does not take a new file beside it";
    case InPlaceReason::kRenameRefused:
      return "the file system refused to put a new file in its place";
    case InPlaceReason::kNone:
      break;
  }
  return "";
}

}  // namespace

// --- Putting the lines together -----------------------------------------------------------

void Diagnostics::AddLine(const std::string& line) {
  errors_ += "varnox: ";
  errors_ += line;
  errors_ += '\n';
}

void Diagnostics::ErrorTaken(uint16_t number, std::string_view message, bool unhandled) {
  try {
    const bool first = errors_.empty();
    std::string head = number != 0 ? "error " + Number(number) + ": " : std::string();
    head += message;
    if (!first) head = "then " + head;
    if (unhandled && !first) head += " (while the files were closed)";
    AddLine(head);
    const LineFileFailure failure = files_.LastFailure();
    if (first) {
      silent_ = failure.sameAsStandardError;
      outputAtError_ = files_.FactsOf(kOutput);
    }
    if (number == 0) return;
    if (failure.step != Step::kNone) {
      DescribeLineFileFailure(number, failure);
    } else {
      DescribeOtherError(number);
    }
  } catch (const std::bad_alloc&) {
    // The status still tells how the run ended.
  }
}

void Diagnostics::RunEnded(int status) {
  if (silent_) return;
  try {
    const std::string text = Compose(status);
    if (!text.empty()) streams_.WriteError(text);
  } catch (const std::bad_alloc&) {
  }
}

std::string Diagnostics::Compose(int status) const {
  std::string out;
  if (facts_.refusal != RunFacts::Refusal::kNone) {
    DescribeRefusal(out);
  } else {
    out = errors_;
    if (status != 0) DescribeOutputLeft(out);
  }
  if (status == 0 && out.empty() && facts_.progress.step == Walk::kDone) AddWarnings(out);
  return out;
}

// --- Which file, what of it -----------------------------------------------------------------

namespace {

Role RoleOfNumber(const RunFacts& facts, int16_t number) {
  if (number == kList) {
    return facts.phase == RunFacts::Phase::kColorizing ? Role::kList : Role::kConfiguration;
  }
  if (number == kOutput) return Role::kOutput;
  if (number == kHeader) return Role::kHeader;
  return Role::kNone;
}

// `role` "PATH" (host file HOST), or (taken as C:\NAME) when it was never found.
std::string FileLine(Role role, const Text& path, const std::string& hostPath,
                     const Text& resolvedName) {
  std::string line = std::string(RoleName(role)) + " " + Quoted(path);
  if (!hostPath.empty()) {
    line += " (host file " + hostPath + ")";
  } else if (!resolvedName.Empty()) {
    line += " (taken as " + std::string(resolvedName.Bytes()) + ")";
  }
  return line;
}

const Text& PathOfRole(const RunFacts& facts, Role role) {
  switch (role) {
    case Role::kConfiguration:
      return facts.configPath;
    case Role::kList:
      return facts.configuration.listPath;
    case Role::kHeader:
      return facts.configuration.headerPath;
    case Role::kOutput:
      return facts.configuration.outputPath;
    case Role::kNone:
      break;
  }
  static const Text kNothing;
  return kNothing;
}

std::string LineFeedHint(const std::string& path) {
  return "its lines end in LF alone, and a file with LF-only line ends reads as one line: "
         "convert it with unix2dos " +
         path;
}

// Why an open was refused, in words.
std::string OpenReason(uint16_t number, const LineFileFailure& failure, const RunFacts& facts,
                       const LineFileTable& files) {
  const bool output = failure.file.mode == FileMode::kOutput;
  const std::string cannot = output ? "the output cannot be written: " : "";
  switch (number) {
    case kPathNotFound:
      return cannot + "a directory of its path does not exist";
    case kPathFileAccessError: {
      if (failure.namesDirectory) return cannot + "the path names a directory";
      if (!failure.targetFound) {
        return cannot + "the file cannot be created there (the directory does not allow it)";
      }
      const platform::FileInfo& info = failure.targetInfo;
      if (info.type == platform::FileType::kDirectory) return cannot + "it is a directory";
      if (info.type != platform::FileType::kRegular) {
        return cannot + "it is no ordinary file (a FIFO, a device or a socket)";
      }
      if (output && (info.mode & 0222) == 0) return cannot + "the file is read-only";
      return cannot + "the host denies access to it";
    }
    case kPermissionDenied:
      return cannot + "another process holds the file locked, or the medium is write-protected";
    case kFileAlreadyOpen: {
      if (failure.sameAsStandardOutput || failure.sameAsStandardError) {
        return cannot + "it is the file that standard " +
               (failure.sameAsStandardOutput ? "output" : "error") +
               " goes to (a shell's > or >>)" +
               (output ? ", which an output written in place would mix with"
                       : ", which would be written while it is read") +
               "; nothing was written to it";
      }
      const Role other = RoleOfNumber(facts, failure.sameAs);
      const LineFileFacts otherFile = files.FactsOf(failure.sameAs);
      std::string reason = cannot + "it is the same file as the " + RoleName(other);
      if (otherFile.known) reason += " " + Quoted(otherFile.pathAsGiven);
      if (other == Role::kList || other == Role::kHeader) reason += ", which keeps its bytes";
      return reason;
    }
    case kFileNotFound:
      return "the file is no longer there";
    case kBadFileNameOrNumber:
      return "the path is empty";
    case kBadFileName:
      return std::string("it is no valid name to open: a wildcard (* or ?), ") + kBadNameRules;
    case kDeviceUnavailable:
      return "it names a drive or a device that is not there (C: is the root directory)";
    case kTooManyFiles:
      return cannot + "no file handle is left, or the file cannot be created";
    default:
      return "the host refused to open it";
  }
}

}  // namespace

void Diagnostics::DescribeLineFileFailure(uint16_t number, const LineFileFailure& failure) {
  const Role role = RoleOfNumber(facts_, failure.number);
  if (failure.step == Step::kOpen) {
    const Text shown =
        role == Role::kConfiguration ? Text(TypedTail(facts_.arguments)) : failure.openPath;
    AddLine(FileLine(role, shown, failure.targetPath, failure.resolvedName) + ", opening it for " +
            (failure.file.mode == FileMode::kOutput ? "output" : "input"));
    AddLine(OpenReason(number, failure, facts_, files_));
    return;
  }
  const LineFileFacts& file = failure.file;
  // The commands of the hints name the host file itself, whose case may differ.
  const std::string path =
      file.hostPath.empty() ? std::string(file.pathAsGiven.Bytes()) : file.hostPath;
  const bool pastEnd = number == kInputPastEndOfFile && failure.step == Step::kRead;
  AddLine(WhereInFile(role, failure, pastEnd));
  if (pastEnd && DescribeEndOfInput(role, file, path)) return;
  if (number == kIllegalFunctionCall && failure.step == Step::kRead) {
    AddLine("line " + Number(file.lines + 1) + " is longer than 32766 bytes");
    return;
  }
  if (number == kDiskFull) {
    std::string reason = "the disk filled, or the file size limit (ulimit -f) was reached";
    if (failure.lostLine > 0) {
      reason += ", while line " + Number(failure.lostLine) + " of the output was written";
    }
    if (failure.step == Step::kClose) reason += " at the final close";
    AddLine(file.replacing ? reason : reason + "; what came before it is in the file");
    return;
  }
  if (failure.step == Step::kWrite || failure.step == Step::kClose) {
    AddLine(std::string("the host refused to ") +
            (failure.step == Step::kClose ? "close" : "write") + " the file");
    return;
  }
  AddLine("the host refused to read the file");
}

// The file, and the line of it that the failed read or transfer was at.
std::string Diagnostics::WhereInFile(Role role, const LineFileFailure& failure,
                                     bool pastEnd) const {
  const LineFileFacts& file = failure.file;
  const Text shown =
      role == Role::kConfiguration ? Text(TypedTail(facts_.arguments)) : file.pathAsGiven;
  std::string where = FileLine(role, shown, file.hostPath, Text());
  const bool transfer = failure.step == Step::kWrite || failure.step == Step::kClose;
  if (pastEnd) {
    where += file.lines == 0 ? ", which holds no line"
                             : ", after its last line, line " + Number(file.lines);
  } else if (transfer && failure.lostLine > 0) {
    where += ", line " + Number(failure.lostLine);
  } else if (failure.step == Step::kRead) {
    where += ", line " + Number(file.lines + 1);
  }
  return where;
}

// An input that ended before the run had read what it needs (error 62). False for a file
// that is none of the run's inputs.
bool Diagnostics::DescribeEndOfInput(Role role, const LineFileFacts& file,
                                     const std::string& path) {
  if (role == Role::kConfiguration) {
    std::string reason = "the configuration has " + Plural(file.lines, "line", "lines") +
                         " where " + Number(kConfigLines) + " are needed";
    if (file.lineFeedInLine) reason += "; " + LineFeedHint(path);
    AddLine(reason);
    return true;
  }
  if (role == Role::kHeader) {
    AddLine("the header file is empty; it needs at least one line");
    return true;
  }
  if (role != Role::kList) return false;
  DescribeEndOfList(file, path);
  if (file.lineFeedInLine) AddLine(LineFeedHint(path));
  return true;
}

// Where in the layout the list ended, and what most likely made it end there.
void Diagnostics::DescribeEndOfList(const LineFileFacts& file, const std::string& path) {
  const ColorizerProgress& walk = facts_.progress;
  const std::string after = "the list ended after line " + Number(file.lines);
  if (walk.step == Walk::kPreamble) {
    AddLine(after +
            " without an area box top (a line whose second character is the corner "
            "0xDA), so all of it was taken for the preamble");
    if (walk.utf8BoxPreambleLine != 0) {
      AddLine("line " + Number(walk.utf8BoxPreambleLine) +
              " holds UTF-8 box drawing (the corner is the bytes E2 94 8C there): convert the "
              "list to code page 437 with iconv -f UTF-8 -t CP437 " +
              path + " | unix2dos > NEWLIST.TXT");
    }
    if (walk.boxShapedPreambleLine != 0) {
      AddLine("line " + Number(walk.boxShapedPreambleLine) +
              " looks like an area box top, but its corner 0xDA is not its second character");
    }
    return;
  }
  if (walk.step == Walk::kSummary) {
    AddLine(after + ", inside the summary (its rule at line " + Number(walk.summaryLine) +
            ") before the summary's sixth line");
    return;
  }
  std::string reason = after + ", inside area " + Number(walk.areas) + " (its box top at line " +
                       Number(walk.areaTopLine) + ") before the summary rule";
  if (walk.blockLine != 0) {
    reason += "; the entry block at line " + Number(walk.blockLine) +
              " has no block rule (a line over 34 characters with \"-\" in columns 14 to 33)";
  }
  AddLine(reason);
}

void Diagnostics::DescribeOtherError(uint16_t number) {
  switch (facts_.phase) {
    case RunFacts::Phase::kConfiguration:
      DescribePaletteError();
      return;
    case RunFacts::Phase::kColorizing:
      DescribeWalkError(number);
      return;
    default:
      DescribeExistenceTestError(number);
      return;
  }
}

// An error while the configuration was read that no line file raised: a palette text.
void Diagnostics::DescribePaletteError() {
  const LineFileFacts config = files_.FactsOf(kList);
  AddLine(
      FileLine(Role::kConfiguration, Text(TypedTail(facts_.arguments)), config.hostPath, Text()) +
      ", line " + Number(config.lines));
  const int slot = config.lines - 3;
  if (slot >= 1 && slot <= 8) {
    AddLine("palette line " + Number(config.lines) + " (slot " + Number(slot) + ", " +
            kSlotNames[slot - 1] + ") is " +
            Quoted(facts_.configuration.paletteText[static_cast<size_t>(slot - 1)]) +
            ": a point or one of E, e, D, d followed by % or & is no number");
  }
}

// An error of the existence test of the configuration, the list or the header.
void Diagnostics::DescribeExistenceTestError(uint16_t number) {
  const Role role = facts_.testing;
  const Text& path =
      role == Role::kConfiguration ? Text(TypedTail(facts_.arguments)) : PathOfRole(facts_, role);
  AddLine(std::string(RoleName(role)) + " " + Quoted(path) + ", testing whether it exists");
  if (number == kBadFileName) {
    AddLine(std::string("it is no valid name here: ") + kBadNameRules);
  } else if (number == kDeviceUnavailable) {
    AddLine("it names a drive that is not there (C: is the root directory)");
  }
}

// An error of the walk that no line file raised: a line it could not take apart or build.
void Diagnostics::DescribeWalkError(uint16_t number) {
  const ColorizerProgress& walk = facts_.progress;
  const int32_t listLine = files_.FactsOf(kList).lines;
  if (walk.step == Walk::kOpening) {
    const bool sameAsConfiguration =
        number == kFileAlreadyOpen && walk.outputSameAs != ColorizerProgress::SameFile::kNone;
    AddLine(FileLine(Role::kOutput, facts_.configuration.outputPath, "", Text()) +
            (sameAsConfiguration ? "" : ", checking it against the configuration"));
    if (sameAsConfiguration) {
      AddLine("the output is the same file as the configuration file " +
              Quoted(TypedTail(facts_.arguments)) +
              "; nothing was opened for output, so it keeps every byte");
    } else if (number == kBadFileName) {
      AddLine("it is no valid name here");
    }
    return;
  }
  if (walk.step != Walk::kArea && walk.step != Walk::kSummary && walk.step != Walk::kScan) return;
  AddLine(
      FileLine(Role::kList, facts_.configuration.listPath, files_.FactsOf(kList).hostPath, Text()) +
      ", line " + Number(listLine));
  if (number != kIllegalFunctionCall) return;
  if (walk.step == Walk::kArea && listLine == walk.areaTopLine) {
    AddLine("the coloured box top would be longer than 32767 bytes");
  } else if (walk.step == Walk::kArea && walk.titleFirstBar == 0) {
    AddLine("the area title line has no bar (0xB3) at or after column 3");
  } else if (walk.step == Walk::kArea) {
    AddLine("the area title line has no second bar (0xB3) after the one at column " +
            Number(walk.titleFirstBar) + ", or its coloured form would pass 32767 bytes");
  } else if (walk.step == Walk::kSummary && listLine == walk.summaryLine + 3) {
    AddLine(
        "summary line 4 is shorter than 3 characters once its trailing blanks are "
        "dropped, or its coloured form would pass 32767 bytes");
  } else {
    AddLine("the coloured line would be longer than 32767 bytes");
  }
}

// --- Refusals -----------------------------------------------------------------------------

void Diagnostics::DescribeRefusal(std::string& out) const {
  if (facts_.refusal == RunFacts::Refusal::kUsage) {
    out += "varnox: no configuration file was given\n";
    out += "varnox: usage: varnox CONFIG-FILE (varnox --help tells more)\n";
    return;
  }
  const LookupReport& lookup = facts_.lookup;
  const std::string path = facts_.missing == Role::kConfiguration
                               ? TypedTail(facts_.arguments)
                               : std::string(facts_.missingPath.Bytes());
  std::string head =
      "the " + std::string(RoleName(facts_.missing)) + " " + Quoted(path) + " was not found";
  if (!lookup.resolvedName.Empty())
    head += " (taken as " + std::string(lookup.resolvedName.Bytes()) + ")";
  out += "varnox: " + head + "\n";
  const std::string lookedIn = "looked in " + lookup.directory + " for " + lookup.nameLookedFor;
  std::string where;
  switch (lookup.finding) {
    case LookupReport::Finding::kNothing:
      where = lookedIn + ": there is no file of that name";
      break;
    case LookupReport::Finding::kDirectory:
      where = lookedIn + ": that is a directory, not a file";
      break;
    case LookupReport::Finding::kNotOrdinary:
      where = lookedIn + ": that is no ordinary file (a FIFO, a device, a socket or a hidden file)";
      break;
    case LookupReport::Finding::kNoDirectory:
      where = "looked for " + lookup.nameLookedFor + " in " + lookup.directory +
              ": that directory does not exist";
      break;
    case LookupReport::Finding::kNotLooked:
      where = "the directories of the path could not be searched";
      break;
  }
  out += "varnox: " + where + "\n";
}

// --- Warnings after "Done!" -----------------------------------------------------------------

// A run that opened its output and did not finish replaced nothing.
void Diagnostics::DescribeOutputLeft(std::string& out) const {
  // The files are closed by now; what the first error found is what the run did.
  const LineFileFacts& output = outputAtError_;
  if (!output.known || output.mode != FileMode::kOutput || !output.replacing) return;
  const std::string name = Quoted(facts_.configuration.outputPath);
  if (output.published) {
    out += "varnox: the new list took the place of output file " + name +
           ", but the disk may not hold it yet\n";
  } else if (output.existed) {
    out += "varnox: output file " + name + " was left as it was\n";
  } else {
    out += "varnox: no output file " + name + " was made\n";
  }
}

void Diagnostics::AddWarnings(std::string& out) const {
  const ConfigFile& configuration = facts_.configuration;
  for (size_t slot = 0; slot < configuration.palette.size(); ++slot) {
    const std::string_view text = configuration.paletteText[slot].Bytes();
    const int value = configuration.palette[slot];
    const std::string_view firstTwo = text.substr(0, 2);
    const bool digit = firstTwo.find_first_of("0123456789") != std::string_view::npos;
    std::string problem;
    if (value < 0 || value > 15) {
      problem = "gives " + Number(value) + ", outside the colours 0 to 15";
    } else if (!digit) {
      problem = "holds no number in its first two characters, so it became 0 (black)";
    } else {
      continue;
    }
    out += "varnox: warning: configuration file " + Quoted(TypedTail(facts_.arguments)) +
           ", line " + Number(static_cast<long long>(slot) + 4) + ": palette slot " +
           Number(static_cast<long long>(slot) + 1) + " (" + kSlotNames[slot] + ") is " +
           Quoted(text) + ", which " + problem + "\n";
  }

  const ColorizerProgress& walk = facts_.progress;
  if (walk.boxShapedPreambleLine != 0) {
    out += "varnox: warning: list file " + Quoted(configuration.listPath) + ", line " +
           Number(walk.boxShapedPreambleLine) +
           ": it looks like an area box top, but its corner 0xDA is not its second character; "
           "it was skipped with the preamble (" +
           Plural(walk.preambleLines, "line", "lines") + " before the first box top, at line " +
           Number(walk.preambleLines + 1) + "), so its area is missing from the output\n";
  }

  const LineFileFacts output = files_.FactsOf(kOutput);
  if (output.known && output.mode == FileMode::kOutput &&
      output.inPlaceReason != InPlaceReason::kNone) {
    out += "varnox: warning: output file " + Quoted(configuration.outputPath) + " (host file " +
           output.hostPath + ") was written in place, not replaced whole: " +
           InPlaceReasonText(output.inPlaceReason) +
           "; a run that fails will leave it part-written\n";
  }
}

}  // namespace varnox
