// What the run tells on standard error once it has given the console back: for every end but
// "Done!" the one diagnostic that says what went wrong, where and why; after "Done!" only the
// warnings about what the run did silently that is nearly always a mistake. Every text of
// them is made here.
//
// The diagnostic is put together when the error is taken, while the files are still open and
// the facts fresh: the driver's phase, the configuration as far as it was read, and the parts
// the layers added to the error: the driver's step, the walker's place in the list, and the line
// files' part for the operation it abandoned. The warnings read what the finished walk found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colorize/config_file.h"
#include "colorize/list_colorizer.h"
#include "services/files/line_files.h"
#include "services/files/lookup_report.h"
#include "services/text/errors.h"

namespace varnox {

namespace platform {
class FileSystem;
class StandardStreams;
}  // namespace platform

// The driver's side of the facts, kept in place as the run goes on.
struct RunFacts {
  enum class Phase { kStart, kConfiguration, kChecks, kColorizing };
  enum class Role { kNone, kConfiguration, kList, kHeader, kOutput };
  // A text of the screen joined from a path: the list's notice, or a refusal's message.
  enum class Join { kNone, kListNotice, kNotFoundMessage };
  Phase phase = Phase::kStart;
  std::vector<std::string> arguments;
  Text configPath;                            // as the program took it from the command tail
  std::string configurationHostPath;          // the host file it was read from, once it was read
  ConfigFile configuration;                   // as far as it was read
  std::optional<ColorizerFindings> findings;  // the walk's, once it has finished

  // A refusal: the usage refusal, or the file not found and what the search found.
  enum class Refusal { kNone, kUsage, kNotFound };
  Refusal refusal = Refusal::kNone;
  Role missing = Role::kNone;
  Text missingPath;
  LookupReport lookup;
  // A relative path of the configuration not found: the working directory it was taken from,
  // and the configuration's own directory when the file is there instead.
  std::string workingDirectory;
  std::string configurationDirectory;  // when it is another one
  std::string besideConfiguration;
};

// What the driver was doing within its phase when an error came: the part it adds to the error.
struct DriverStep : ErrorPart {
  explicit DriverStep(RunFacts::Role testingFile = RunFacts::Role::kNone,
                      RunFacts::Join joiningText = RunFacts::Join::kNone)
      : testing(testingFile), joining(joiningText) {}
  RunFacts::Role testing;  // the file whose existence was being tested
  RunFacts::Join joining;  // the text being joined from a path
};

class Diagnostics {
 public:
  // `fileSystem` is asked again, when an error is taken, which rule refused a name and which
  // directory of a path is missing.
  Diagnostics(const RunFacts& facts, const LineFileTable& files, platform::FileSystem& fileSystem,
              platform::StandardStreams& streams)
      : facts_(facts), files_(files), fileSystem_(fileSystem), streams_(streams) {}

  // An error taken by the trap (`unhandled` false) or by the unhandled path, before any file
  // is closed for it, with the parts the layers it passed through added. Memory that ran out
  // comes as error 7 without parts.
  void ErrorTaken(const RaisedError& error, bool unhandled);
  // The console has been given back; `status` is what the run returns.
  void RunEnded(int status);

  // What RunEnded writes, once the run has ended with `status`.
  std::string Compose(int status) const;

 private:
  void AddLine(const std::string& line);
  void DescribeLineFileFailure(uint16_t number, const LineFileFailure& failure);
  std::string WhereInFile(RunFacts::Role role, const LineFileFailure& failure, bool pastEnd) const;
  bool DescribeEndOfInput(RunFacts::Role role, const LineFileFacts& file, const std::string& path);
  void DescribeEndOfList(const LineFileFacts& file, const std::string& path);
  void DescribeOtherError(uint16_t number);
  void DescribePaletteError();
  void DescribeExistenceTestError(uint16_t number);
  void DescribeWalkError(uint16_t number);
  void DescribeJoinError();
  void DescribeRefusal(std::string& out) const;
  void DescribeOutputLeft(std::string& out) const;
  void AddWarnings(std::string& out) const;
  // What the command line and the configuration's first line hold that the run most likely
  // did not mean, for every end that came after them; `kind` begins each line's text.
  void AddCommandLineNotes(std::string& out, const std::string& kind) const;
  std::string ListAsConfigurationNote() const;
  std::string ConfigurationHostPath() const;
  // The file open under `number` as the error found it, or the one its `failure` closed.
  LineFileFacts FileAtError(const LineFileFailure* failure, int16_t number) const;

  const RunFacts& facts_;
  std::string BadNameReason(const Text& path) const;
  std::string MissingDirectory(const Text& path) const;

  const LineFileTable& files_;
  platform::FileSystem& fileSystem_;
  platform::StandardStreams& streams_;
  std::string errors_;  // the lines put together as the errors were taken
  // Standard error is one of the run's inputs: nothing is written there.
  bool silent_ = false;
  // The output and, when it came while the configuration was read, the configuration's host
  // file, as the first error found them.
  LineFileFacts outputAtError_;
  std::string configurationAtError_;
  // What the error being described carries of the walk and of the driver.
  WalkPlace walk_;
  DriverStep step_;
};

}  // namespace varnox
