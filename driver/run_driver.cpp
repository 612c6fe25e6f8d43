#include "driver/run_driver.h"

#include <optional>

#include "colorize/ansi_color.h"
#include "colorize/file_numbers.h"
#include "colorize/list_colorizer.h"
#include "colorize/product_texts.h"
#include "driver/diagnostics.h"
#include "driver/error_trap.h"
#include "driver/help_text.h"
#include "driver/read_config_file.h"
#include "platform/file_system.h"
#include "platform/standard_streams.h"
#include "services/files/host_lookup.h"
#include "services/files/lookup_report.h"
#include "services/files/paths.h"

namespace varnox {

namespace {

// Exit statuses of the refusals: a usage error as Linux tools give it, and a missing file as
// the number of "File not found".
constexpr uint8_t kUsageStatus = 2;
constexpr uint8_t kNotFoundStatus = kFileNotFound;
// The help or version text that standard output did not take.
constexpr uint8_t kWriteErrorStatus = 1;

using Phase = RunFacts::Phase;
using Role = RunFacts::Role;

// Runs `work`, adding to what it raises the driver's `step`, unless a step inside it has.
template <typename Work>
auto Telling(const DriverStep& step, Work work) {
  try {
    return work();
  } catch (RaisedError& error) {
    if (!error.Find<DriverStep>()) error.Attach([&] { return step; });
    throw;
  }
}

class RunDriver {
 public:
  RunDriver(TextConsole& console, LineFileTable& files, platform::FileSystem& fileSystem,
            platform::StandardStreams& streams, ErrorTrap& trap, RunFacts& facts)
      : console_(console),
        files_(files),
        fileSystem_(fileSystem),
        streams_(streams),
        trap_(trap),
        facts_(facts) {}

  // The exit status of a run that ends in order: after the colourizer, a refusal or an
  // option's text.
  uint8_t Run(const std::vector<std::string>& arguments) {
    facts_.arguments = arguments;
    if (const std::optional<uint8_t> answered = AnswerOption(arguments)) return *answered;

    console_.ConsoleStart();
    // A file as standard output may be one of the run's inputs: nothing goes there until the
    // run knows its files.
    platform::FileInfo standardOutput;
    if (fileSystem_.DescribeStandardStream(platform::StandardStream::kOutput, standardOutput) ==
            platform::HostCondition::kNone &&
        standardOutput.type == platform::FileType::kRegular) {
      console_.ConsoleHoldOutput();
    }
    trap_.ArmErrorTrap();
    console_.ConsoleClear();
    Banner();

    // The file is looked for as typed; the screen shows the tail in capitals.
    const Text configPath = CommandTailAsTyped(arguments);
    facts_.configPath = configPath;
    if (configPath.Empty()) {
      facts_.refusal = RunFacts::Refusal::kUsage;
      return Refuse(10, "Usage: VARNOX <Config File>", kUsageStatus);
    }
    if (const auto refused =
            RefuseMissing(Role::kConfiguration, configPath, CommandTail(arguments))) {
      return *refused;
    }

    console_.ConsoleSetColor(15, 0);
    console_.ConsolePrintLine("Reading Config File...");
    facts_.phase = Phase::kConfiguration;
    ConfigFile& configuration = facts_.configuration;
    facts_.configurationHostPath = ReadConfigFile(files_, configPath, configuration);
    facts_.phase = Phase::kChecks;
    if (const auto refused = RefuseMissing(Role::kList, configuration.listPath)) return *refused;
    if (const auto refused = RefuseMissing(Role::kHeader, configuration.headerPath)) {
      return *refused;
    }

    console_.ConsoleSetColor(14, 0);
    const Text notice = Telling(DriverStep(Role::kNone, RunFacts::Join::kListNotice),
                                [&] { return "Colorizing " + configuration.listPath; });
    console_.ConsolePrintLine(notice);
    console_.ConsoleSetView(7, 25);

    facts_.phase = Phase::kColorizing;
    facts_.findings = RunColorizer(configuration, files_, console_, colors_);
    return 0;
  }

 private:
  void Banner() {
    Centred(13, kTitleText);
    Centred(10, kCreditText);
    console_.ConsoleSetColor(8, 0);
    console_.ConsolePrint(TextRepeat(80, 0xCD));
    console_.ConsolePrintLine(Text());
  }

  void Centred(int16_t colour, const Text& text) {
    console_.ConsoleSetColor(colour, 0);
    console_.ConsolePrint(TextSpaces(static_cast<int16_t>(40 - text.Length() / 2)));
    console_.ConsolePrintLine(text);
  }

  // "--help", "-h", "--version" or "-V" alone, exactly as typed, and no file of exactly that
  // name (a file "--HELP" is another name): the text goes to standard output at once, without
  // banner, bell or wait. Anything else is a path. A text that could not be written is a
  // failure, as the core utilities take it: the caller asked for nothing else. The run's status
  // when it was an option; nothing when it was none.
  std::optional<uint8_t> AnswerOption(const std::vector<std::string>& arguments) {
    if (arguments.size() != 2) return std::nullopt;
    const std::string& option = arguments[1];
    const bool help = option == "--help" || option == "-h";
    if (!help && option != "--version" && option != "-V") return std::nullopt;
    if (FileOfExactlyThatName(option)) return std::nullopt;
    const std::string failure = streams_.WriteOutput(help ? kHelpText : kVersionText);
    if (!failure.empty()) {
      streams_.WriteError("varnox: write error: " + failure + "\n");
      return kWriteErrorStatus;
    }
    return 0;
  }

  bool FileOfExactlyThatName(const std::string& name) {
    std::string directory;
    if (fileSystem_.WorkingDirectory(directory) != platform::HostCondition::kNone) return false;
    platform::FileInfo info;
    return fileSystem_.Stat(JoinHostPath(directory, name), info) ==
               platform::HostCondition::kNone &&
           info.type == platform::FileType::kRegular;
  }

  std::optional<uint8_t> RefuseMissing(Role role, const Text& path) {
    return RefuseMissing(role, path, path);
  }

  // When no file has the name `path`: the refusal, and the status it ends the run with.
  std::optional<uint8_t> RefuseMissing(Role role, const Text& path, const Text& shownPath) {
    return Telling(DriverStep(role), [&]() -> std::optional<uint8_t> {
      if (FileExists(fileSystem_, path)) return std::nullopt;
      const Text message = Telling(DriverStep(role, RunFacts::Join::kNotFoundMessage),
                                   [&] { return shownPath + " Not Found!"; });
      facts_.refusal = RunFacts::Refusal::kNotFound;
      facts_.missing = role;
      facts_.missingPath = path;
      facts_.lookup = ReportLookup(fileSystem_, path);
      if (role != Role::kConfiguration) NoteWhereElse(path);
      return Refuse(12, message, kNotFoundStatus);
    });
  }

  // A relative path of the configuration is taken from the working directory; a user who ran
  // the program from elsewhere most likely meant the configuration's own directory.
  void NoteWhereElse(const Text& path) {
    std::string_view relative = path.Bytes();
    if (relative.size() >= 2 && relative[1] == ':') relative.remove_prefix(2);
    if (!relative.empty() && (relative[0] == '/' || relative[0] == '\\')) return;
    if (fileSystem_.WorkingDirectory(facts_.workingDirectory) != platform::HostCondition::kNone) {
      facts_.workingDirectory.clear();
      return;
    }
    const std::string& configuration = facts_.configurationHostPath;
    const size_t slash = configuration.rfind('/');
    if (slash == std::string::npos) return;
    const std::string directory = configuration.substr(0, slash == 0 ? 1 : slash);
    if (directory == facts_.workingDirectory) return;
    facts_.configurationDirectory = directory;
    const Text beside(JoinHostPath(directory, std::string(relative)));
    if (ExplainNameRefusal(fileSystem_, beside).rule != NameRefusal::Rule::kNone) return;
    if (FileExists(fileSystem_, beside)) facts_.besideConfiguration = directory;
  }

  // Shows the refusal; the run then ends with `status`.
  uint8_t Refuse(int16_t colour, const Text& message, uint8_t status) {
    console_.ConsoleSetColor(colour, 0);
    console_.ConsoleBeep();
    console_.ConsolePrintLine(Text());
    console_.ConsolePrintLine(message);
    console_.ConsoleWait(4);
    return status;
  }

  TextConsole& console_;
  LineFileTable& files_;
  platform::FileSystem& fileSystem_;
  platform::StandardStreams& streams_;
  ErrorTrap& trap_;
  RunFacts& facts_;
  AnsiColorBuilder colors_;
};

}  // namespace

int RunVarnox(TextConsole& console, LineFileTable& files, platform::FileSystem& fileSystem,
              platform::StandardStreams& streams, const std::vector<std::string>& arguments) {
  RunFacts facts;
  Diagnostics diagnostics(facts, files, fileSystem, streams);
  ErrorTrap trap(console, files, &diagnostics);
  RunDriver driver(console, files, fileSystem, streams, trap, facts);
  return trap.Run([&] { return driver.Run(arguments); });
}

}  // namespace varnox
