// A libFuzzer target: a whole run, in process, against the in-memory host. The input is cut at
// its first 0xFF byte into the configuration and the list; the header is a fixed small file.
// Every input must end the run in order (a status of 0 or 255) without a crash, a leak or
// undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/run_driver.h"
#include "platform/fake_clock.h"
#include "platform/fake_file_system.h"
#include "platform/fake_keyboard.h"
#include "platform/fake_sound.h"
#include "platform/fake_terminal.h"
#include "services/line_files.h"
#include "services/text_console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace varnox;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\xFF');
  std::string config = std::string(input.substr(0, cut));
  const std::string list = cut == std::string_view::npos ? "" : std::string(input.substr(cut + 1));
  if (config.find("\r\n") == std::string::npos) {
    config = "HEAD.TXT\r\nLIST.TXT\r\nOUT.ANS\r\n" + config;
  }

  platform::FakeFileSystem files;
  files.SetWorkingDirectory("/BBS");
  files.AddDirectory("/BBS");
  files.AddFile("/BBS/RUN.CFG", config);
  files.AddFile("/BBS/LIST.TXT", list);
  files.AddFile("/BBS/HEAD.TXT", "HEADER\r\n");
  platform::FakeTerminal terminal;
  terminal.SetStandardOutputIsTerminal(false);
  terminal.SetStandardInputIsTerminal(false);
  platform::FakeClock clock;
  platform::FakeKeyboard keyboard(clock);
  platform::FakeSound sound(clock);
  TextConsole console(terminal, keyboard, clock, sound, TextConsole::Frames::kOnDemand);
  LineFileTable table(files);
  const int status = RunVarnox(console, table, files, {"varnox", "RUN.CFG"});
  if (status != 0 && status != 255) std::abort();
  return 0;
}
