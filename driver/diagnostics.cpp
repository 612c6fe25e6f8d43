#include "driver/diagnostics.h"

#include <algorithm>
#include <new>

#include "colorize/file_numbers.h"
#include "driver/palette_warning.h"
#include "platform/file_system.h"
#include "platform/standard_streams.h"
#include "services/files/name_part.h"
#include "services/files/path_resolution.h"
#include "services/text/errors.h"
#include "services/text/terminal_safe.h"

namespace varnox {

namespace {

// Drive C: is the host's one drive; the words that say what it stands for.
constexpr const char* kDriveNote =
    "C:\\ is the root directory and C:NAME a name in the working directory; there is no other "
    "drive";

using Role = RunFacts::Role;
using Step = LineFileFailure::Step;
using Walk = WalkPlace::Step;

constexpr int kConfigLines = 11;

// Indexed by slot number minus 1, in the order of the configuration's palette. AddWarnings runs
// over the whole palette with the same index, so a palette of more than eight slots would read
// past the end of this array.
constexpr const char* kSlotNames[8] = {"frame",      "area tag", "area name",     "entry lead",
                                       "entry text", "rules",    "totals labels", "totals values"};

// The parameter is as wide as the 64-bit line and area counts, so a count past 2^31 is printed
// whole.
std::string Number(long long n) {
  return std::to_string(n);
}

// Only 1 takes the singular; an empty file gives "0 lines".
std::string Plural(long long n, const char* one, const char* many) {
  return Number(n) + " " + (n == 1 ? one : many);
}

// The lines as they go to standard error: host paths and names stand in them unquoted, and no
// byte of theirs may act on the terminal.
std::string ShownLines(std::string_view text) {
  std::string shown;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    shown += TerminalSafe(text.substr(start, end - start), ControlNotation::kHexBytes);
    if (end < text.size()) shown += '\n';
    start = end + 1;
  }
  return shown;
}

// A text from a file or the command line, in quotes; its terminal controls are shown as \xNN
// so that a tab or a stray CR is seen for what it is.
std::string Quoted(std::string_view bytes) {
  return "\"" + TerminalSafe(bytes, ControlNotation::kHexBytes) + "\"";
}
std::string Quoted(const Text& text) {
  return Quoted(text.Bytes());
}

// A role of kNone comes out as plain "file", so a message about a file number that belongs to no
// known role still reads as a sentence.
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

// The bytes typed after the program name, before the tail was cut to what the program takes.
size_t TypedTailLength(const std::vector<std::string>& arguments) {
  size_t length = 0;
  // One byte is added between two arguments for the blank that joins them, and none before the
  // first: "A.CFG" and "X" give 5 + 1 + 1 = 7. Argument 0, the program's name, is left out.
  for (size_t i = 1; i < arguments.size(); ++i) length += (i > 1 ? 1 : 0) + arguments[i].size();
  return length;
}

// A tail of exactly this many bytes is still taken whole; TailCutNote speaks only from 127 on.
constexpr size_t kTailLimit = 126;

// The test for an empty path has to come first, because reading byte 0 of an empty view is
// undefined.
bool StartsWithTilde(const Text& path) {
  return !path.Empty() && path.Bytes()[0] == '~';
}
constexpr const char* kTildeNote =
    "a path beginning with ~ is no home directory here: the shell expands ~ on a command line, "
    "but a configuration is read as written; write the full path";

// When the command line was longer than the program takes: the configuration path looked for
// is only the start of what was typed.
std::string TailCutNote(const std::vector<std::string>& arguments) {
  // The note carries its own "varnox: " and line end, so callers append it as it is; passing it to
  // AddLine would double both. It is empty when the tail was not cut.
  const size_t typed = TypedTailLength(arguments);
  if (typed <= kTailLimit) return {};
  return "varnox: that is the command line cut after its first " + Number(kTailLimit) +
         " bytes, as the program takes it; " + Number(static_cast<long long>(typed)) +
         " were typed\n";
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return UpperAscii(static_cast<unsigned char>(c)); };
  return std::ranges::equal(a, b, {}, upper, upper);
}

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The words after the first blank of the command tail `typed` that the path rules dropped from
// the name that the configuration was found by, at `hostPath`: the DOS rules end a name after
// the third byte of its extension. Empty when there are none, and when the host name holds
// them (a name with a blank, written whole).
std::string DroppedWords(std::string_view typed, std::string_view hostPath) {
  const size_t blank = typed.find(' ');
  if (blank == std::string_view::npos) return {};
  const size_t before = typed.find_last_of("\\/:", blank);
  const size_t start = before == std::string_view::npos ? 0 : before + 1;
  const size_t end = std::min(typed.find_first_of("\\/", blank), typed.size());
  const std::string_view part = TrimBlanks(typed.substr(start, end - start));
  const size_t inner = part.find(' ');
  if (inner == std::string_view::npos) return {};  // blanks at the end of a name are padding
  for (size_t at = 0; at <= hostPath.size();) {
    const size_t slash = std::min(hostPath.find('/', at), hostPath.size());
    if (SameIgnoringCase(hostPath.substr(at, slash - at), part)) return {};
    at = slash + 1;
  }
  return std::string(TrimBlanks(part.substr(inner)));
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
    case InPlaceReason::kInodeFlags:
      return "its inode flags (as chattr sets them) could not be given to a new file";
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

LineFileFacts Diagnostics::FileAtError(const LineFileFailure* failure, int16_t number) const {
  // A failure may have closed its file: the failure tells what it was.
  if (failure && failure->number == number && failure->file.known) return failure->file;
  return files_.FactsOf(number);
}

void Diagnostics::AddLine(const std::string& line) {
  // Besides building the line, this makes errors_ non-empty, which is how ErrorTaken tells a later
  // error from the first.
  errors_ += "varnox: ";
  errors_ += line;
  errors_ += '\n';
}

void Diagnostics::ErrorTaken(const RaisedError& error, bool unhandled) {
  try {
    const uint16_t number = error.Number();
    const bool first = errors_.empty();
    std::string head = "error " + Number(number) + ": ";
    head += ErrorMessage(number);
    if (!first) head = "then " + head;
    if (unhandled && !first) head += " (while the files were closed)";
    AddLine(head);
    const LineFileFailure* failure = error.Find<LineFileFailure>();
    const WalkPlace* walk = error.Find<WalkPlace>();
    walk_ = walk ? *walk : WalkPlace{};
    const DriverStep* step = error.Find<DriverStep>();
    step_ = step ? *step : DriverStep{};
    if (first) {
      silent_ = failure && failure->sameAsStandardError;
      outputAtError_ = FileAtError(failure, kOutputFile);
      if (facts_.phase == RunFacts::Phase::kConfiguration) {
        configurationAtError_ = FileAtError(failure, kConfigurationFile).hostPath;
      }
    }
    if (failure) {
      DescribeLineFileFailure(number, *failure);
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
    if (!text.empty()) streams_.WriteError(ShownLines(text));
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
  if (status == 0 && out.empty() && facts_.findings) {
    AddWarnings(out);
  } else {
    AddCommandLineNotes(out, "");
  }
  return out;
}

// --- Which file, what of it -----------------------------------------------------------------

namespace {

Role RoleOfNumber(const RunFacts& facts, int16_t number) {
  // The configuration and the list use the same file number one after the other, so the number
  // alone does not tell them apart. Up to the colouring phase it means the configuration, from
  // then on the list.
  if (number == kListFile) {
    return facts.phase == RunFacts::Phase::kColorizing ? Role::kList : Role::kConfiguration;
  }
  if (number == kOutputFile) return Role::kOutput;
  if (number == kHeaderFile) return Role::kHeader;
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

// Returns a reference into `facts`, so the result lives only as long as the facts do.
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
  // Static because a reference is returned: a local Text would be gone by the time the caller read
  // it.
  static const Text kNothing;
  return kNothing;
}

// LF-only line ends, in every line or in a few among lines that end in CR LF.
std::string LineFeedHint(const LineFileFacts& file, const std::string& path) {
  const std::string convert = ": convert it with unix2dos " + path;
  // A count of one or none means that no CR LF divided the file at all, so no single line can be
  // blamed and the hint speaks of the whole file.
  if (file.lines <= 1) {
    return "its lines end in LF alone, and a file with LF-only line ends reads as one line" +
           convert;
  }
  const int32_t first = file.lineFeedLine;
  if (file.lineFeedsThere <= 1) {
    return "line " + Number(first) +
           " ends in LF alone where the other lines end in CR LF, so it ran on into the next "
           "line" +
           convert;
  }
  return "lines " + Number(first) + " to " + Number(first + file.lineFeedsThere - 1) +
         " end in LF alone where the other lines end in CR LF, so they ran on into one line" +
         convert;
}

// Why an open was refused, in words.
std::string OpenReason(uint16_t number, const LineFileFailure& failure, const RunFacts& facts,
                       const LineFileTable& files) {
  const bool output = failure.file.mode == FileMode::kOutput;
  const std::string cannot = output ? "the output cannot be written: " : "";
  switch (number) {
    case kPathNotFound:
      if (!failure.folderCandidates.empty()) {
        std::string reason = cannot + "the directory " + Quoted(failure.ambiguousFolder) +
                             " of its path may be any of ";
        for (size_t i = 0; i < failure.folderCandidates.size(); ++i) {
          if (i > 0) reason += i + 1 == failure.folderCandidates.size() ? " and " : ", ";
          reason += failure.folderCandidates[i];
        }
        return reason + "; write its name as the host spells it";
      }
      return cannot + "a directory of its path does not exist";  // the next lines say which
    case kPathFileAccessError: {
      if (failure.pseudoFileSystem != platform::FileSystemKind::kOrdinary) {
        return std::string("the output is on ") +
               platform::FileSystemKindName(failure.pseudoFileSystem) +
               ", a kernel's pseudo file system";
      }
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
      return "it is no valid name to open";  // the next line says why
    case kDeviceUnavailable:
      return std::string("it names a drive or a device that is not there (") + kDriveNote + ")";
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
    const Text shown = role == Role::kConfiguration ? facts_.configPath : failure.openPath;
    AddLine(FileLine(role, shown, failure.targetPath,
                     number == kPathNotFound ? Text() : failure.resolvedName) +
            ", opening it for " + (failure.file.mode == FileMode::kOutput ? "output" : "input"));
    // A folder that several directories may be is there: nothing to make.
    const std::string missing = number == kPathNotFound && failure.folderCandidates.empty()
                                    ? MissingDirectory(failure.openPath)
                                    : std::string();
    const bool output = failure.file.mode == FileMode::kOutput;
    AddLine(missing.empty() ? OpenReason(number, failure, facts_, files_)
                            : (output ? "the output cannot be written: " : "") + missing);
    if (number == kBadFileName) AddLine(BadNameReason(failure.openPath));
    if (number == kPathNotFound && StartsWithTilde(failure.openPath)) AddLine(kTildeNote);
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
    // A file of LF-only line ends is one line: past 32 KB it is too long before it can end.
    if (file.lineFeedInLine) {
      LineFileFacts withTheLongLine = file;
      ++withTheLongLine.lines;
      AddLine(LineFeedHint(withTheLongLine, path));
    }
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
  const Text shown = role == Role::kConfiguration ? facts_.configPath : file.pathAsGiven;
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
    // Lines that ran together lower the count, so a file that looks complete in an editor may hold
    // too few lines here. The hint then explains the shortage.
    if (file.lineFeedInLine) reason += "; " + LineFeedHint(file, path);
    AddLine(reason);
    return true;
  }
  if (role == Role::kHeader) {
    AddLine("the header file is empty; it needs at least one line");
    return true;
  }
  if (role != Role::kList) return false;
  DescribeEndOfList(file, path);
  if (file.lineFeedInLine) AddLine(LineFeedHint(file, path));
  return true;
}

// Where in the layout the list ended, and what most likely made it end there.
void Diagnostics::DescribeEndOfList(const LineFileFacts& file, const std::string& path) {
  const WalkPlace& walk = walk_;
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
  if (step_.joining != RunFacts::Join::kNone) {
    DescribeJoinError();
    return;
  }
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
  const LineFileFacts config = files_.FactsOf(kConfigurationFile);
  AddLine(FileLine(Role::kConfiguration, facts_.configPath, config.hostPath, Text()) + ", line " +
          Number(config.lines));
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
  const Role role = step_.testing;
  const Text& path = role == Role::kConfiguration ? facts_.configPath : PathOfRole(facts_, role);
  AddLine(std::string(RoleName(role)) + " " + Quoted(path) + ", testing whether it exists");
  if (number == kBadFileName) {
    AddLine("it is no valid name here: " + BadNameReason(path));
  } else if (number == kDeviceUnavailable) {
    AddLine(std::string("it names a drive that is not there (") + kDriveNote + ")");
  }
  if (role == Role::kConfiguration) {
    const std::string note = TailCutNote(facts_.arguments);
    if (!note.empty()) errors_ += note;
  }
  if (role == Role::kList || role == Role::kHeader) errors_ += ListAsConfigurationNote();
}

// A screen text joined from a path that passes 32767 bytes (error 5).
void Diagnostics::DescribeJoinError() {
  const bool notice = step_.joining == RunFacts::Join::kListNotice;
  const Role role = notice ? Role::kList : step_.testing;
  const std::string_view path = PathOfRole(facts_, role).Bytes();
  constexpr size_t kShown = 40;
  const std::string shown = Quoted(path.substr(0, kShown)) + (path.size() > kShown ? "..." : "");
  const long long bytes = static_cast<long long>(path.size());
  if (notice) {
    AddLine(std::string(RoleName(role)) + " " + shown + " (" + Number(bytes) +
            " bytes), announcing it");
    AddLine("\"Colorizing \" and the path make " + Number(bytes + 11) +
            " bytes, more than the 32767 a text may hold");
  } else {
    AddLine(std::string(RoleName(role)) + " " + shown + " (" + Number(bytes) +
            " bytes), which was not found, reporting it");
    AddLine("the path and \" Not Found!\" make " + Number(bytes + 11) +
            " bytes, more than the 32767 a text may hold");
  }
}

// Which rule refused `path` as a name, and the byte or part at fault.
std::string Diagnostics::BadNameReason(const Text& path) const {
  const NameRefusal refusal = ExplainNameRefusal(fileSystem_, path);
  // The refusal's position is printed as it stands, counted from 1, which leaves 0 free to mean
  // that no byte of the path is at fault.
  const std::string at = "byte " + Number(static_cast<long long>(refusal.position));
  switch (refusal.rule) {
    case NameRefusal::Rule::kRefusedByte: {
      const unsigned char byte = refusal.byte;
      // The view points at the local copy of the byte, which outlives this call; Quoted returns a
      // string of its own.
      std::string shown = Quoted(std::string_view(reinterpret_cast<const char*>(&byte), 1));
      // A tab is also below 0x20, so it must be tested before the control bytes to get its own
      // name: a tab "\x09".
      if (byte == '\t')
        shown = "a tab " + shown;
      else if (byte < 0x20)
        shown = "a control byte " + shown;
      return at + " of the path is " + shown +
             ", which no name may hold (control bytes and \" + , : ; < = > [ ] | are kept out)";
    }
    case NameRefusal::Rule::kPointName:
      return "the name " + Quoted(refusal.part) +
             " begins with a point, as only \".\" and \"..\" may (on Linux such a name is "
             "hidden)";
    case NameRefusal::Rule::kAboveRoot:
      return "the \"..\" at byte " + Number(static_cast<long long>(refusal.partPosition)) +
             " of the path goes above the root directory";
    case NameRefusal::Rule::kTooLong:
      // Position 0 means that the limit was passed before the path added a byte, so shortening the
      // path would not help and the advice concerns the working directory alone.
      if (refusal.position == 0) {
        return "the working directory " + refusal.workingDirectory +
               " alone is longer than the 129 bytes a resolved name may have: run from a "
               "shallower directory, or give absolute paths";
      }
      // With no working directory in front, the path itself is too long, and advice about where to
      // run from would be of no use.
      if (refusal.workingDirectory.empty()) {
        return "the resolved name grows past 129 bytes at " + at + " of the path";
      }
      return "with the working directory " + refusal.workingDirectory +
             " in front, the resolved name grows past 129 bytes at " + at +
             " of the path: run from a shallower directory, or give an absolute path";
    default:
      break;
  }
  const std::string_view bytes = path.Bytes();
  // Reached when no rule above explained the refusal. A pattern such as HEA?.TXT is the likely
  // cause: its question mark is at index 3, shown as byte 4 because people count from 1.
  const size_t wildcard = bytes.find_first_of("*?");
  if (wildcard != std::string_view::npos) {
    return "byte " + Number(static_cast<long long>(wildcard) + 1) +
           " of the path is the wildcard " + Quoted(bytes.substr(wildcard, 1)) +
           ": a pattern, where one file is needed";
  }
  return "the host refused the name";
}

// The first directory of `path` that is not there, and how to make it; empty when the lookup
// tells nothing more than the error did.
std::string Diagnostics::MissingDirectory(const Text& path) const {
  // The lookup is made anew for the message. If it does not end at a missing directory, the empty
  // result sends the caller back to the reason drawn from the error number.
  const LookupReport lookup = ReportLookup(fileSystem_, path);
  if (lookup.finding != LookupReport::Finding::kNoDirectory || lookup.firstMissing.empty()) {
    return {};
  }
  // A file stands where the directory should be. mkdir would fail on it, so no command is offered.
  if (lookup.firstMissingIsOther) {
    return "the directory " + lookup.firstMissing + " of its path is a file";
  }
  // The text names the first directory that is absent, while the command names the whole directory
  // of the path, since -p makes the parents on the way.
  std::string reason = "the directory " + lookup.firstMissing + " does not exist";
  // A folder named "~" would only hide the mistake.
  if (!StartsWithTilde(path)) reason += "; mkdir -p " + lookup.directory + " would make it";
  return reason;
}

// An error of the walk that no line file raised: a line it could not take apart or build.
void Diagnostics::DescribeWalkError(uint16_t number) {
  const WalkPlace& walk = walk_;
  const int64_t listLine = files_.FactsOf(kListFile).lines;
  if (walk.step == Walk::kOpening) {
    const bool sameAsConfiguration =
        number == kFileAlreadyOpen && walk.outputSameAs != WalkPlace::SameFile::kNone;
    AddLine(FileLine(Role::kOutput, facts_.configuration.outputPath, "", Text()) +
            (sameAsConfiguration ? "" : ", checking it against the configuration"));
    if (sameAsConfiguration) {
      AddLine("the output is the same file as the configuration file " + Quoted(facts_.configPath) +
              "; nothing was opened for output, so it keeps every byte");
    } else if (number == kBadFileName) {
      AddLine("it is no valid name here: " + BadNameReason(facts_.configuration.outputPath));
    }
    return;
  }
  if (walk.step != Walk::kArea && walk.step != Walk::kSummary && walk.step != Walk::kScan) return;
  AddLine(FileLine(Role::kList, facts_.configuration.listPath, files_.FactsOf(kListFile).hostPath,
                   Text()) +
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
                               ? std::string(facts_.configPath.Bytes())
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
  if (facts_.missing == Role::kConfiguration) out += TailCutNote(facts_.arguments);
  if (StartsWithTilde(facts_.missingPath) && facts_.missing != Role::kConfiguration) {
    out += std::string("varnox: ") + kTildeNote + "\n";
  } else if (!facts_.workingDirectory.empty()) {
    out += "varnox: paths in a configuration are taken from the working directory, " +
           facts_.workingDirectory;
    if (!facts_.configurationDirectory.empty()) {
      out += ", not from the configuration's directory, " + facts_.configurationDirectory;
    }
    out += "\n";
  }
  if (!facts_.besideConfiguration.empty()) {
    const std::string_view typed = facts_.configPath.Bytes();
    const size_t slash = typed.find_last_of("\\/:");
    const std::string name(slash == std::string_view::npos ? typed : typed.substr(slash + 1));
    out += "varnox: " + path + " is there: run cd " + facts_.besideConfiguration + " && varnox " +
           name + ", or write full paths in the configuration\n";
  }
  if (facts_.missing == Role::kList || facts_.missing == Role::kHeader) {
    out += ListAsConfigurationNote();
  }
}

// --- The command line and the configuration's first line -----------------------------------

std::string Diagnostics::ConfigurationHostPath() const {
  if (!facts_.configurationHostPath.empty()) return facts_.configurationHostPath;
  // Read in part: the file under its number was still the configuration.
  return configurationAtError_;
}

void Diagnostics::AddCommandLineNotes(std::string& out, const std::string& kind) const {
  const std::string_view typed = facts_.configPath.Bytes();
  const std::string configuration = ConfigurationHostPath();
  const std::string takes = "varnox takes one configuration path and no other argument";
  if (!configuration.empty()) {
    const std::string dropped = DroppedWords(typed, configuration);
    if (!dropped.empty()) {
      out += "varnox: " + kind + Quoted(dropped) + " on the command line was not read: " + takes +
             ", and the path rules dropped what followed the first blank from the name, so the "
             "configuration read was " +
             configuration + "\n";
    }
  } else if (const size_t blank = typed.find(' '); blank != std::string_view::npos) {
    const std::string_view words = TrimBlanks(typed.substr(blank));
    if (!words.empty()) {
      out += "varnox: " + kind + Quoted(words) + " on the command line was not read as an " +
             "argument: " + takes + ", and everything after the program name is that path\n";
    }
  }

  if (facts_.configuration.headerPath.Bytes().starts_with(kByteOrderMark)) {
    const std::string file = configuration.empty() ? std::string(typed) : configuration;
    out += "varnox: " + kind + "configuration file " + Quoted(facts_.configPath) +
           ", line 1: it begins with the UTF-8 byte order mark (the bytes EF BB BF, which "
           "Notepad writes at the start of a file saved as UTF-8), and the header path is read "
           "with those bytes in front, as written: save the configuration without the mark (as "
           "ANSI, or as UTF-8 without BOM), or remove it with sed -i '1s/^\\xEF\\xBB\\xBF//' " +
           file + "\n";
  }
}

// A list given where the configuration belongs reads as one whose paths name no file: the
// list's first lines. Only the eleven lines read can tell.
std::string Diagnostics::ListAsConfigurationNote() const {
  const ConfigFile& configuration = facts_.configuration;
  std::vector<const Text*> lines = {&configuration.headerPath, &configuration.listPath,
                                    &configuration.outputPath};
  for (const Text& text : configuration.paletteText) lines.push_back(&text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i]->Bytes();
    if (line.size() < 2 || static_cast<unsigned char>(line[1]) != 0xDA) continue;
    return "varnox: " + Quoted(facts_.configPath) +
           " may be the list, not the configuration: its line " +
           Number(static_cast<long long>(i) + 1) +
           " has the corner 0xDA as its second character, as a list's area box top has; give "
           "varnox the configuration file, whose line 2 names the list\n";
  }
  return {};
}

// --- Warnings after "Done!" -----------------------------------------------------------------

// A run that opened its output and did not finish replaced nothing.
void Diagnostics::DescribeOutputLeft(std::string& out) const {
  // The files are closed by now; what the first error found is what the run did.
  const LineFileFacts& output = outputAtError_;
  // Applies only to an output built as a new file. One written in place keeps what was written, so
  // none of the three sentences below would be true of it.
  if (!output.known || output.mode != FileMode::kOutput || !output.replacing) return;
  const std::string name = Quoted(facts_.configuration.outputPath);
  // Tested before `existed`, because a published output may have replaced an older file, and "left
  // as it was" would then be wrong.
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
  AddCommandLineNotes(out, "warning: ");
  const ConfigFile& configuration = facts_.configuration;
  for (size_t slot = 0; slot < configuration.palette.size(); ++slot) {
    const std::string_view text = configuration.paletteText[slot].Bytes();
    const std::string problem = PaletteProblem(text, configuration.palette[slot]);
    if (problem.empty()) continue;
    out += "varnox: warning: configuration file " + Quoted(facts_.configPath) + ", line " +
           Number(static_cast<long long>(slot) + 4) + ": palette slot " +
           Number(static_cast<long long>(slot) + 1) + " (" + kSlotNames[slot] + ") is " +
           Quoted(text) + ", " + problem + "\n";
  }

  const ColorizerFindings& walk = *facts_.findings;
  if (walk.utf8HeaderLine != 0) {
    std::string bytes;
    for (unsigned char c : walk.utf8HeaderSequence) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      if (!bytes.empty()) bytes += ' ';
      bytes += kHex[c >> 4];
      bytes += kHex[c & 15];
    }
    const std::string host = walk.header.hostPath.empty()
                                 ? std::string(configuration.headerPath.Bytes())
                                 : walk.header.hostPath;
    out += "varnox: warning: header file " + Quoted(configuration.headerPath) + ", line " +
           Number(walk.utf8HeaderLine) + ": the file is UTF-8 (the bytes " + bytes +
           " there), copied as it is, so its characters show garbled on a code page 437 "
           "terminal: convert it with iconv -f UTF-8 -t CP437 " +
           host + " | unix2dos > NEWHEAD.TXT\n";
  }
  // The header's bytes go out as they are: a bare LF moves a caller's terminal down a row
  // without taking it back to the first column.
  const LineFileFacts& header = walk.header;
  if (header.known && header.mode == FileMode::kInput && header.lineFeedInLine) {
    const std::string host =
        header.hostPath.empty() ? std::string(configuration.headerPath.Bytes()) : header.hostPath;
    out += "varnox: warning: header file " + Quoted(configuration.headerPath) + ", line " +
           Number(header.lineFeedLine) + ": " +
           (header.lines <= 1 ? std::string("its lines end in LF alone")
                              : "it holds line ends of LF alone where the other lines end in "
                                "CR LF") +
           "; the header is copied as it is, so on a caller's terminal a line after such an end "
           "begins where the one before it ended (they stair-step): convert it with unix2dos " +
           host + "\n";
  }

  const std::string inList = "varnox: warning: list file " + Quoted(configuration.listPath);
  if (walk.lostAreaPreambleLine != 0) {
    out += inList + ", line " + Number(walk.lostAreaPreambleLine) +
           ": it looks like an area box top, but its corner 0xDA is not its second character; "
           "it was skipped with the preamble (" +
           Plural(walk.preambleLines, "line", "lines") + " before the first box top, at line " +
           Number(walk.preambleLines + 1) + "), so its area is missing from the output\n";
  }
  const auto oddBlock = [&](const ColorizerFindings::OddBlock& block, const char* what,
                            const char* more) {
    if (block.count == 0) return;
    std::string line = inList + ", line " + Number(block.line) + ": " + what +
                       ", so it was taken as the first line of an entry block: ";
    const int64_t first = block.line + 1;
    const int64_t last = block.ruleLine - 1;
    if (last < first) {
      line += "the block rule at line " + Number(block.ruleLine) + " closed that block";
    } else {
      line += (last == first ? "line " + Number(first)
                             : "lines " + Number(first) + " to " + Number(last)) +
              " went out uncoloured as lines of that block, up to its block rule at line " +
              Number(block.ruleLine);
    }
    if (block.count > 1) line += " (" + Number(block.count - 1) + " more " + more + ")";
    out += line + "\n";
  };
  oddBlock(walk.blankBlock, "it holds only blanks where a gap line (an empty line) could stand",
           "lines of blanks were taken so");
  oddBlock(walk.boxTopBlock,
           "it looks like an area box top (0xC4 lines and the corner 0xBF at its end), but its "
           "corner 0xDA is not its second character",
           "such lines were taken so");

  const LineFileFacts& output = walk.output;
  if (output.known && output.mode == FileMode::kOutput &&
      output.inPlaceReason != InPlaceReason::kNone) {
    out += "varnox: warning: output file " + Quoted(configuration.outputPath) + " (host file " +
           output.hostPath + ") was written in place, not replaced whole: " +
           InPlaceReasonText(output.inPlaceReason) +
           "; a run that fails will leave it part-written\n";
  }
}

}  // namespace varnox
