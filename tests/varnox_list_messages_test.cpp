// What the real varnox-list writes to standard error when a name, a folder or an option holds
// bytes a terminal acts on: each control shown as "?", a UTF-8 name as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_run.h"
#include "tests/support/scratch_files.h"

namespace varnox::testing {
namespace {

TEST(VarnoxListMessages, TerminalControlsOfNamesAndOptionsAreEscaped) {
  ScratchDirectory directory;
  directory.MakeDirectory("raw");
  directory.MakeDirectory("utf8");
  // A CSI as one byte, then a control byte that the clean-up leaves out.
  directory.WriteFile("raw/x\x9BJ\x01.zip", "x");
  // A CSI as U+009B, which no code page 437 character stands for, in a UTF-8 name.
  directory.WriteFile("utf8/caf\xC3\xA9\xC2\x9BJ.zip", "x");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  } cases[] = {
      {{"raw"},
       0,
       "varnox-list: raw/x?J?.zip: 1 control byte left out\n"
       "varnox-list: raw/x?J?.zip: is listed as \"x?J.zip\" in code page 437, which is not the "
       "file's own name\n"},
      {{"utf8"},
       0,
       "varnox-list: utf8/caf\xC3\xA9?J.zip: 1 character has no form in code page 437 and is "
       "listed as \"?\"\n"
       // The code page 437 e acute (0x82) is a C1 byte to a terminal.
       "varnox-list: utf8/caf\xC3\xA9?J.zip: is listed as \"caf??J.zip\" in code page 437, "
       "which is not the file's own name\n"},
      {{"raw", "gone\x9BJ\xC2\x9Bm"},
       1,
       "varnox-list: gone?J?m: no such file or folder; no list was made\n"},
      {{"--sort", "\x1B]0;X\x07", "raw"},
       2,
       "varnox-list: option --sort takes name, date or size, not \"?]0;X?\"\n"},
      {{"--\x1B[2J\x9BJ\xC2\x9BJ", "raw"}, 2, "varnox-list: unknown option --?[2J?J?J\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ChildRun run;
    run.argv = {VARNOX_LIST_BINARY};
    run.argv.insert(run.argv.end(), c.arguments.begin(), c.arguments.end());
    run.workingDirectory = directory.Path();
    const ChildResult result = RunChild(run);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.error);
  }
}

}  // namespace
}  // namespace varnox::testing
