// Drives the text console in a real terminal, one command per argument, for the terminal tests
// and for looking at the screen by hand:
//
//   console_driver banner line=READY wait=4
//
// Commands (TEXT may hold \xHH, \r, \n, \t and \\):
//   banner            the run driver's banner: clear, title, credit text, rule
//   clear | color=F,B | print=TEXT | line=TEXT | view=T,B | raw=TEXT
//   beep | tone=F,D | wait=S | pause=MS | discard | readkey
//   lines=N[,TEXT]    N lines "TEXT 1" to "TEXT N" (TEXT defaults to "Current Area:")
//   awaitinput        blocks, making no console call, until a key is waiting on standard input
//   sleep=MS          sleeps without a console call
//   recurse           recurses until the stack runs out: a fault that the program did not ask for
//   exhaust           limits its address space to a little more than it uses and allocates small
//                     blocks until there is no memory left, not even for an exception: the driver
//                     then ends as varnox would, with "console_driver: out of memory" and status 7
//   stats=PATH        at the end, writes to PATH the number of writes and bytes sent to standard
//                     output
//   marks             from here on, writes a mark to standard error once a wait has begun
//                     watching keys ("ESC ] 2 ; varnox-wait ESC \") and before a key is read
//                     ("... varnox-readkey ..."), so that a test knows when its key counts
// The console is started before the first command and finished after the last. A raised error
// is reported on standard error and ends the driver with status 3.
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <thread>

#include "platform/posix/console_host.h"
#include "services/console/text_console.h"
#include "services/text/errors.h"

namespace {

using varnox::Text;
using varnox::TextConsole;

// Tells the test on standard error when the keyboard starts to look for keys. The marks are
// window-title sequences: they neither move the cursor nor change a colour on the screen.
class MarkingKeyboard : public varnox::platform::PosixKeyboard {
 public:
  using PosixKeyboard::PosixKeyboard;
  bool BeginWait() override {
    const bool keysSeen = PosixKeyboard::BeginWait();
    Mark("\x1B]2;varnox-wait\x1B\\");
    return keysSeen;
  }
  void ReadKey() override {
    Mark("\x1B]2;varnox-readkey\x1B\\");
    PosixKeyboard::ReadKey();
  }
  bool marks = false;

 private:
  void Mark(std::string_view mark) {
    if (marks) (void)!write(STDERR_FILENO, mark.data(), mark.size());
  }
};

// Counts what goes to standard output, to measure the renderer.
class CountingTerminal : public varnox::platform::PosixTerminal {
 public:
  using PosixTerminal::PosixTerminal;
  void Write(std::string_view bytes) override {
    ++writes;
    this->bytes += bytes.size();
    PosixTerminal::Write(bytes);
  }
  long writes = 0;
  long bytes = 0;
};

std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else if (next == 'r') {
      out += '\r';
    } else if (next == 'n') {
      out += '\n';
    } else if (next == 't') {
      out += '\t';
    } else {
      out += next;
    }
  }
  return out;
}

std::pair<int, std::string> NumberAndRest(const std::string& value) {
  const size_t comma = value.find(',');
  return {std::stoi(value.substr(0, comma)),
          comma == std::string::npos ? std::string() : value.substr(comma + 1)};
}

void Banner(TextConsole& console) {
  const Text title = "The Pralund Colorizer v1.00";
  const Text credit = "Colours for box-drawn file lists!!";
  console.ConsoleClear();
  console.ConsoleSetColor(13, 0);
  console.ConsolePrint(varnox::TextSpaces(static_cast<int16_t>(40 - title.Length() / 2)));
  console.ConsolePrintLine(title);
  console.ConsoleSetColor(10, 0);
  console.ConsolePrint(varnox::TextSpaces(static_cast<int16_t>(40 - credit.Length() / 2)));
  console.ConsolePrintLine(credit);
  console.ConsoleSetColor(8, 0);
  console.ConsolePrint(varnox::TextRepeat(80, 0xCD));
  console.ConsolePrintLine("");
}

// Bounds the recursion only for the compiler, which would otherwise see that it never ends.
volatile int g_deepest = std::numeric_limits<int>::max();

// Each level keeps a kilobyte of its own on the stack, so that some eight thousand levels fill
// the usual eight megabytes.
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth >= g_deepest) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

// Where the blocks of "exhaust" are kept, so that no allocation can be left out.
struct Block {
  Block* next;
  char bytes[1016];
};
Block* volatile g_blocks = nullptr;

void Exhaust() {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t limit =
      static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (2 << 20);
  rlimit addressSpace{};
  getrlimit(RLIMIT_AS, &addressSpace);
  addressSpace.rlim_cur = limit;
  setrlimit(RLIMIT_AS, &addressSpace);
  while (true) {
    Block* block = new Block;
    block->next = g_blocks;
    g_blocks = block;
  }
}

void AwaitInput() {
  pollfd ready{STDIN_FILENO, POLLIN, 0};
  while (poll(&ready, 1, -1) < 0) {
  }
}

void Run(TextConsole& console, MarkingKeyboard& keyboard, const std::string& command,
         const std::string& value) {
  if (command == "banner") {
    Banner(console);
  } else if (command == "clear") {
    console.ConsoleClear();
  } else if (command == "color") {
    const auto [foreground, rest] = NumberAndRest(value);
    console.ConsoleSetColor(static_cast<int16_t>(foreground),
                            static_cast<int16_t>(std::stoi(rest)));
  } else if (command == "print") {
    console.ConsolePrint(Text(Unescape(value)));
  } else if (command == "line") {
    console.ConsolePrintLine(Text(Unescape(value)));
  } else if (command == "view") {
    const auto [top, rest] = NumberAndRest(value);
    console.ConsoleSetView(static_cast<int16_t>(top), static_cast<int16_t>(std::stoi(rest)));
  } else if (command == "raw") {
    console.ConsoleWriteRaw(Unescape(value));
  } else if (command == "beep") {
    console.ConsoleBeep();
  } else if (command == "tone") {
    const auto [frequency, rest] = NumberAndRest(value);
    console.ConsoleTone(static_cast<int16_t>(frequency), std::stof(rest));
  } else if (command == "wait") {
    console.ConsoleWait(std::stoi(value));
  } else if (command == "pause") {
    console.ConsolePause(std::chrono::milliseconds(std::stoi(value)));
  } else if (command == "discard") {
    console.ConsoleDiscardKeys();
  } else if (command == "readkey") {
    console.ConsoleReadKey();
  } else if (command == "lines") {
    const auto [count, rest] = NumberAndRest(value);
    const std::string prefix = rest.empty() ? "Current Area:" : Unescape(rest);
    for (int line = 1; line <= count; ++line) {
      console.ConsolePrintLine(Text(prefix + " " + std::to_string(line)));
    }
  } else if (command == "awaitinput") {
    AwaitInput();
  } else if (command == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(value)));
  } else if (command == "exhaust") {
    Exhaust();
  } else if (command == "recurse") {
    std::exit(Recurse(0));
  } else if (command == "marks") {
    keyboard.marks = true;
  } else if (command != "stats") {
    std::cerr << "console_driver: unknown command " << command << "\n";
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  varnox::platform::PosixConsole::EndOnMemoryExhaustion("console_driver: out of memory\n", 7);
  varnox::platform::LinuxConsoleHost host;
  CountingTerminal terminal(host.owner);
  MarkingKeyboard keyboard(host.owner);
  std::string statsPath;
  int status = 0;
  {
    TextConsole console(terminal, keyboard, host.clock, host.sound);
    console.ConsoleStart();
    try {
      for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        const std::string command = argument.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
        if (command == "stats") statsPath = value;
        Run(console, keyboard, command, value);
      }
    } catch (const varnox::RaisedError& error) {
      std::cerr << "raised " << error.Number() << "\n";
      status = 3;
    }
    console.ConsoleFinish();
  }
  if (!statsPath.empty()) {
    std::ofstream(statsPath) << terminal.writes << " " << terminal.bytes << "\n";
  }
  return status;
}
