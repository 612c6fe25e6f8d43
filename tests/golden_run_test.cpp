// What the real program gives for the shipped example and the tests' small list, held against
// files recorded once from a known good build: the output file, the redirected standard output
// and the final screen, cell by cell. Any change to one of them shows here first.
//
// To record them again after a deliberate change: VARNOX_RECORD_GOLDEN=1 build/varnox_tests
// --gtest_filter='GoldenRun.*', then read the difference before committing it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/scratch_files.h"
#include "tests/support/small_list.h"
#include "tests/support/varnox_run.h"
#include "tests/support/vterm_screen.h"
#include "tests/support/whole_file.h"

namespace varnox::testing {
namespace {

const std::string kGoldenDirectory = std::string(VARNOX_SOURCE_DIR) + "/tests/golden/";

// Compares `actual` with the golden file `name`, or records it there when asked to.
void ExpectGolden(const std::string& name, const std::string& actual) {
  const std::string path = kGoldenDirectory + name;
  if (std::getenv("VARNOX_RECORD_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  const std::string expected = ReadWholeFile(path);
  ASSERT_FALSE(expected.empty()) << "no golden file " << path;
  EXPECT_TRUE(actual == expected) << name << " differs from its golden file (" << actual.size()
                                  << " bytes against " << expected.size() << ")";
}

char Hex(int colour) {
  if (colour == VTermCell::kDefaultColor) return '.';
  if (colour < 0 || colour > 15) return '?';
  return "0123456789abcdef"[colour];
}

// The screen as text: for each row its glyphs, its foreground and background colours (a hex
// digit per cell, "." for the terminal's own) and its flags (b bold, k blink, r reverse), then
// where the cursor stands.
std::string ScreenDump(const VTermScreen& screen) {
  std::string dump;
  for (int row = 1; row <= screen.Rows(); ++row) {
    std::string fg;
    std::string bg;
    std::string flags;
    for (int column = 1; column <= screen.Columns(); ++column) {
      const VTermCell cell = screen.Cell(row, column);
      fg += Hex(cell.foreground);
      bg += Hex(cell.background);
      flags += cell.bold ? 'b' : cell.blink ? 'k' : cell.reverse ? 'r' : '-';
    }
    char label[16];
    std::snprintf(label, sizeof label, "%02d", row);
    dump += std::string("text ") + label + " |" + screen.RowText(row) + "\n";
    dump += std::string("fg   ") + label + " |" + fg + "\n";
    dump += std::string("bg   ") + label + " |" + bg + "\n";
    dump += std::string("flag ") + label + " |" + flags + "\n";
  }
  dump += "cursor " + std::to_string(screen.CursorRow()) + "," +
          std::to_string(screen.CursorColumn()) +
          (screen.CursorVisible() ? " visible\n" : " hidden\n");
  return dump;
}

struct Example {
  std::string name;
  std::string config;  // typed on the command line
  std::string output;  // the file it writes
};

void RunAndCompare(const ScratchDirectory& dir, const Example& example) {
  VarnoxRun run;
  run.arguments = {example.config};
  const VarnoxResult redirected = RunVarnox(dir, run);
  EXPECT_EQ(redirected.status, ExitStatus::Code(0));
  ExpectGolden(example.name + ".stdout", redirected.out);
  ExpectGolden(example.name + ".ans", dir.ReadFile(example.output));

  if (!VTermAvailable()) GTEST_SKIP() << "built without libvterm";
  run.output = VarnoxRun::Output::kTerminal;
  const VarnoxResult onScreen = RunVarnox(dir, run);
  EXPECT_EQ(onScreen.status, ExitStatus::Code(0));
  VTermScreen screen(25, 80);
  screen.Feed(onScreen.out);
  ExpectGolden(example.name + ".screen", ScreenDump(screen));
  ExpectGolden(example.name + ".ans", dir.ReadFile(example.output));
}

TEST(GoldenRun, TheShippedExample) {
  ScratchDirectory dir;
  CopyShippedExample(dir);
  RunAndCompare(dir, {"demo", "DEMO.CFG", "FILES.ANS"});
}

TEST(GoldenRun, TheSmallList) {
  ScratchDirectory dir;
  dir.WriteFile("HEAD.TXT", kSmallHeader);
  dir.WriteFile("LIST.TXT", kSmallList);
  dir.WriteFile("RUN.CFG", SmallConfig("HEAD.TXT", "LIST.TXT", "OUT.ANS"));
  RunAndCompare(dir, {"small", "RUN.CFG", "OUT.ANS"});
}

}  // namespace
}  // namespace varnox::testing
