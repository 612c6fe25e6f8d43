// The four options of the real program: what each prints, when a word is a path after all, and
// a text that standard output does not take.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ansi.h"
#include "tests/support/scratch_files.h"
#include "tests/support/small_list.h"
#include "tests/support/small_list_run.h"
#include "tests/support/varnox_run.h"

namespace varnox::testing {
namespace {

class OptionRun : public SmallListRun {
 protected:
  VarnoxResult Run(std::vector<std::string> arguments) {
    VarnoxRun run;
    run.arguments = std::move(arguments);
    run.output = VarnoxRun::Output::kPipe;
    return RunVarnox(dir_, run);
  }
};

TEST_F(OptionRun, EachOptionAnswersAtOnce) {
  for (const char* option : {"--help", "-h", "--version", "-V"}) {
    SCOPED_TRACE(option);
    const VarnoxResult result = Run({option});
    EXPECT_EQ(result.status, ExitStatus::Code(0));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.find(kBell), std::string::npos);  // no bell, no banner
    if (option[1] == 'V' || option[2] == 'v') {
      EXPECT_EQ(result.out, "varnox 1.00\n");
    } else {
      EXPECT_EQ(result.out.rfind("usage: varnox CONFIG-FILE\n", 0), 0u) << result.out;
      EXPECT_NE(result.out.find("  11  slot 8, totals value colour\n"), std::string::npos);
      EXPECT_NE(result.out.find("cut after its first 126 bytes"), std::string::npos);
      EXPECT_NE(result.out.find("   3  output file, replaced when the run finishes\n"),
                std::string::npos);
      // It reads on an 80-column terminal without a line wrapped.
      std::istringstream help(result.out);
      for (std::string line; std::getline(help, line);) EXPECT_LE(line.size(), 79u) << line;
    }
  }
}

// Typed otherwise, with more, or with a file of exactly that name, it is a path as before; a
// file whose name differs only in case is another name.
TEST_F(OptionRun, OtherwiseTheWordIsAPath) {
  EXPECT_EQ(Run({"--Help"}).status, ExitStatus::Code(53));
  EXPECT_EQ(Run({"-H"}).status, ExitStatus::Code(53));
  EXPECT_EQ(Run({"--help", "x"}).status, ExitStatus::Code(53));
  EXPECT_EQ(Run({"-v"}).status, ExitStatus::Code(53));

  const std::string config = SmallConfig("HEAD.TXT", "LIST.TXT", "OUT.ANS");
  dir_.WriteFile("--VERSION", config);
  const VarnoxResult version = Run({"--version"});
  EXPECT_EQ(version.status, ExitStatus::Code(0));
  EXPECT_EQ(version.out, "varnox 1.00\n");
  EXPECT_FALSE(dir_.Exists("OUT.ANS"));

  dir_.WriteFile("-h", config);
  const VarnoxResult file = Run({"-h"});
  EXPECT_EQ(file.status, ExitStatus::Code(0));
  EXPECT_EQ(file.out, SmallRunStdout("LIST.TXT"));
  EXPECT_TRUE(dir_.Exists("OUT.ANS"));
}

// "sh -c 'exec varnox ARGUMENT REDIRECTIONS'" in the scratch directory: its status, and what
// it wrote to standard error.
VarnoxResult RunRedirected(const ScratchDirectory& dir, const std::string& argument,
                           const std::string& redirections) {
  const std::string err = dir.Path("stderr.txt");
  const std::string script = "exec \"$0\" " + argument + " " + redirections + " 2>\"$1\"";
  const int code = RunInChild([&] {
    execl("/bin/sh", "sh", "-c", script.c_str(), VARNOX_BINARY, err.c_str(),
          static_cast<char*>(nullptr));
    return 127;
  });
  return {ExitStatus::Code(code), "", dir.ReadFile("stderr.txt")};
}

TEST_F(OptionRun, ATextThatStandardOutputDoesNotTakeFailsTheRun) {
  const struct {
    const char* argument;
    const char* redirections;
    const char* error;
  } cases[] = {
      {"--help", ">/dev/full", "varnox: write error: No space left on device\n"},
      {"-V", ">/dev/full", "varnox: write error: No space left on device\n"},
      {"--version", ">&-", "varnox: write error: Bad file descriptor\n"},
      {"-h", ">&-", "varnox: write error: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.argument) + " " + c.redirections);
    const VarnoxResult result = RunRedirected(dir_, c.argument, c.redirections);
    EXPECT_EQ(result.status, ExitStatus::Code(1));
    EXPECT_EQ(result.err, c.error);
  }
}

}  // namespace
}  // namespace varnox::testing
