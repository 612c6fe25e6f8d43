// What the real varnox-list writes to standard error when a name, a folder or an option holds
// bytes a terminal acts on: each control shown as "?", a UTF-8 name as it is, and a name as
// the list or a description file spells it in code page 437 shown as UTF-8.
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
  // A UTF-8 name that code page 437 spells whole, and a code page 437 description file whose
  // entries name a file that is not there.
  const std::string french =
      "caf\xC3\xA9-d\xC3\xA9j\xC3\xA0-vu_fran\xC3\xA7"
      "ais.zip";
  directory.MakeDirectory("french");
  directory.WriteFile("french/" + french, "x");
  std::string words;
  for (int i = 0; i < 400; ++i) words += "word ";
  directory.WriteFile("french/FILES.BBS", "CAF\x82.ZIP " + words + "\r\ncaf\x82.zip again\r\n");
  // The same in code page 866, of letters that code page 437 lacks.
  directory.MakeDirectory("cyrillic");
  directory.WriteFile("cyrillic/FILES.BBS", "\x8F\x82.ZIP one\r\n\x8F\x82.zip two\r\n");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  } cases[] = {
      {{"raw"},
       0,
       "varnox-list: raw/x?J?.zip: 1 control byte left out\n"
       // 0x9B is a cent sign in code page 437.
       "varnox-list: raw/x?J?.zip: is listed as \"x\xC2\xA2J.zip\" in code page 437, which is "
       "not the file's own name\n"},
      {{"utf8"},
       0,
       "varnox-list: utf8/caf\xC3\xA9?J.zip: 1 character has no form in code page 437 and is "
       "listed as \"?\"\n"
       // The code page 437 e acute (0x82), a C1 byte to a terminal, is shown as UTF-8.
       "varnox-list: utf8/caf\xC3\xA9?J.zip: is listed as \"caf\xC3\xA9?J.zip\" in code page 437, "
       "which is not the file's own name\n"},
      {{"french"},
       0,
       "varnox-list: french/FILES.BBS: line 2: a second entry for caf\xC3\xA9.zip is left out\n"
       "varnox-list: french/CAF\xC3\xA9.ZIP: the description is cut to 20 lines\n"},
      {{"--code-page", "CP866", "cyrillic"},
       0,
       "varnox-list: cyrillic/FILES.BBS: line 2: a second entry for \xD0\x9F\xD0\x92.zip is left "
       "out\n"
       "varnox-list: cyrillic/FILES.BBS, line 1: 2 characters have no form in code page 437 and "
       "are listed as \"?\"\n"},
      {{"--code-page", "CP\x1B[2J", "raw"},
       2,
       "varnox-list: option --code-page takes a code page that iconv knows, of one byte a "
       "character and with ASCII as ASCII (such as CP850 or CP866), not \"CP?[2J\"\n"},
      {{"raw", "gone\x9BJ\xC2\x9Bm"},
       1,
       "varnox-list: gone?J?m: no such file or folder; no list was made\n"},
      {{"--sort", "\x1B]0;X\x07", "raw"},
       2,
       "varnox-list: option --sort takes name, date, size or downloads, not \"?]0;X?\"\n"},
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
