#include "driver/run_driver.h"

#include "colorize/ansi_color.h"
#include "colorize/list_colorizer.h"
#include "driver/error_trap.h"
#include "driver/read_config_file.h"
#include "services/paths.h"

namespace varnox {

namespace {

constexpr const char* kTitle = "The Pralund Colorizer v1.00";

class RunDriver {
 public:
  RunDriver(TextConsole& console, LineFileTable& files, platform::FileSystem& fileSystem,
            ErrorTrap& trap)
      : console_(console), files_(files), fileSystem_(fileSystem), trap_(trap) {}

  void Run(const std::vector<std::string>& arguments) {
    console_.ConsoleStart();
    trap_.ArmErrorTrap();
    console_.ConsoleClear();
    Banner();

    // The file is looked for as typed; the screen shows the tail in capitals.
    const Text configPath = CommandTailAsTyped(arguments);
    if (configPath.Empty()) Refuse(10, "Usage: VARNOX <Config File>");
    RefuseMissing(configPath, CommandTail(arguments));

    console_.ConsoleSetColor(15, 0);
    console_.ConsolePrintLine("Reading Config File...");
    const ConfigFile configuration = ReadConfigFile(files_, configPath);
    RefuseMissing(configuration.listPath);
    RefuseMissing(configuration.headerPath);

    console_.ConsoleSetColor(14, 0);
    console_.ConsolePrintLine("Colorizing " + configuration.listPath);
    console_.ConsoleSetView(7, 25);

    RunColorizer(configuration, files_, console_, colors_);
    trap_.ProgramEnd();
  }

 private:
  void Banner() {
    Centred(13, kTitle);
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

  void RefuseMissing(const Text& path, const Text& shownPath) {
    if (!FileExists(fileSystem_, path)) Refuse(12, shownPath + " Not Found!");
  }
  void RefuseMissing(const Text& path) { RefuseMissing(path, path); }

  [[noreturn]] void Refuse(int16_t colour, const Text& message) {
    console_.ConsoleSetColor(colour, 0);
    console_.ConsoleBeep();
    console_.ConsolePrintLine(Text());
    console_.ConsolePrintLine(message);
    console_.ConsoleWait(4);
    trap_.ProgramEnd();
  }

  TextConsole& console_;
  LineFileTable& files_;
  platform::FileSystem& fileSystem_;
  ErrorTrap& trap_;
  AnsiColorBuilder colors_;
};

}  // namespace

int RunVarnox(TextConsole& console, LineFileTable& files, platform::FileSystem& fileSystem,
              const std::vector<std::string>& arguments) {
  ErrorTrap trap(console, files);
  RunDriver driver(console, files, fileSystem, trap);
  return trap.Run([&] { driver.Run(arguments); });
}

}  // namespace varnox
