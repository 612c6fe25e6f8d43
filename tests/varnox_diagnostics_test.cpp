// The real program's exit status and standard error for every way a run can end: what a
// script sees, and what a sysop reads to find the file, the line and the cause.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ansi.h"
#include "tests/support/cp437_text.h"
#include "tests/support/scratch_files.h"
#include "tests/support/small_list.h"
#include "tests/support/small_list_run.h"
#include "tests/support/varnox_run.h"
#include "tests/support/vterm_screen.h"

namespace varnox::testing {
namespace {

#define CRLF "\r\n"

// `text` with {DIR} standing for the scratch directory's host path and {DOS} for the same
// directory as the program resolves it ("C:\tmp\vxABCDEF").
std::string InDirectory(std::string text, const ScratchDirectory& dir) {
  std::string dos = "C:";
  for (char c : dir.Path()) dos += c == '/' ? '\\' : c;
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{DIR}", dir.Path()},
                                    std::pair<std::string, std::string>{"{DOS}", dos}}) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), value);
      at += value.size();
    }
  }
  return text;
}

class DiagnosticRun : public SmallListRun {
 protected:
  VarnoxResult Run(std::vector<std::string> arguments = {"run.cfg"},
                   VarnoxRun::Output output = VarnoxRun::Output::kFile) {
    VarnoxRun run;
    run.arguments = std::move(arguments);
    run.output = output;
    run.fileSizeLimit = fileSizeLimit_;
    run.errorToTerminal = fileSizeLimit_.has_value();
    return RunVarnox(dir_, run);
  }

  std::optional<rlim_t> fileSizeLimit_;
};

const std::string kFull = SmallConfig("HEAD.TXT", "LIST.TXT", "OUT.ANS");
const std::string kAreaOneOnly = kSmallList.substr(0, kSmallList.find("FILE1.ZIP"));

std::string LineFeedsOnly(std::string text) {
  for (size_t at = text.find(CRLF); at != std::string::npos; at = text.find(CRLF, at)) {
    text.erase(at, 1);
  }
  return text;
}

TEST_F(DiagnosticRun, EveryEndWithItsStatusAndItsText) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string config;  // RUN.CFG; empty: the complete one
    std::string list;    // LIST.TXT; empty: the small list
    int status;
    std::string error;  // with {DIR} and {DOS}
  };
  const Case cases[] = {
      {"usage",
       {},
       "",
       "",
       2,
       "varnox: no configuration file was given\n"
       "varnox: usage: varnox CONFIG-FILE (varnox --help tells more)\n"},
      {"configuration not found",
       {"missing.cfg"},
       "",
       "",
       53,
       "varnox: the configuration file \"missing.cfg\" was not found (taken as "
       "{DOS}\\missing.cfg)\n"
       "varnox: looked in {DIR} for missing.cfg: there is no file of that name\n"},
      {"configuration is a directory",
       {"sub"},
       "",
       "",
       53,
       "varnox: the configuration file \"sub\" was not found (taken as {DOS}\\sub)\n"
       "varnox: looked in {DIR} for sub: that is a directory, not a file\n"},
      {"list not found",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "nodir\\list.txt", "OUT.ANS"),
       "",
       53,
       "varnox: the list file \"nodir\\list.txt\" was not found (taken as "
       "{DOS}\\nodir\\list.txt)\n"
       "varnox: looked for list.txt in {DIR}/nodir: that directory does not exist\n"},
      {"header not found",
       {"run.cfg"},
       SmallConfig("nohead.txt", "LIST.TXT", "OUT.ANS"),
       "",
       53,
       "varnox: the header file \"nohead.txt\" was not found (taken as {DOS}\\nohead.txt)\n"
       "varnox: looked in {DIR} for nohead.txt: there is no file of that name\n"},
      {"a configuration of ten lines",
       {"run.cfg"},
       kFull.substr(0, kFull.rfind("15 values")),
       "",
       62,
       "varnox: error 62: Input past end of file\n"
       "varnox: configuration file \"run.cfg\" (host file {DIR}/RUN.CFG), after its last line, "
       "line "
       "10\n"
       "varnox: the configuration has 10 lines where 11 are needed\n"},
      {"a configuration with LF line ends",
       {"run.cfg"},
       LineFeedsOnly(kFull),
       "",
       62,
       "varnox: error 62: Input past end of file\n"
       "varnox: configuration file \"run.cfg\" (host file {DIR}/RUN.CFG), after its last line, "
       "line "
       "1\n"
       "varnox: the configuration has 1 line where 11 are needed; its lines end in LF alone, "
       "and a file with LF-only line ends reads as one line: convert it with unix2dos "
       "{DIR}/RUN.CFG\n"},
      {"a list ending inside an area",
       {"run.cfg"},
       "",
       kAreaOneOnly,
       62,
       "varnox: error 62: Input past end of file\n"
       "varnox: list file \"LIST.TXT\" (host file {DIR}/LIST.TXT), after its last line, line 6\n"
       "varnox: the list ended after line 6, inside area 1 (its box top at line 3) before the "
       "summary rule\n"
       "varnox: no output file \"OUT.ANS\" was made\n"},
      {"a list with LF line ends",
       {"run.cfg"},
       "",
       LineFeedsOnly(kSmallList),
       62,
       "varnox: error 62: Input past end of file\n"
       "varnox: list file \"LIST.TXT\" (host file {DIR}/LIST.TXT), after its last line, line 1\n"
       "varnox: the list ended after line 1 without an area box top (a line whose second "
       "character is the corner 0xDA), so all of it was taken for the preamble\n"
       "varnox: its lines end in LF alone, and a file with LF-only line ends reads as one line: "
       "convert it with unix2dos {DIR}/LIST.TXT\n"
       "varnox: no output file \"OUT.ANS\" was made\n"},
      {"a list in UTF-8",
       {"run.cfg"},
       "",
       "title" CRLF " \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90" CRLF " \xE2\x94\x82 Area" CRLF,
       62,
       "varnox: error 62: Input past end of file\n"
       "varnox: list file \"LIST.TXT\" (host file {DIR}/LIST.TXT), after its last line, line 3\n"
       "varnox: the list ended after line 3 without an area box top (a line whose second "
       "character is the corner 0xDA), so all of it was taken for the preamble\n"
       "varnox: line 2 holds UTF-8 box drawing (the corner is the bytes E2 94 8C there): "
       "convert the list to code page 437 with iconv -f UTF-8 -t CP437 {DIR}/LIST.TXT | "
       "unix2dos > NEWLIST.TXT\n"
       "varnox: no output file \"OUT.ANS\" was made\n"},
      {"a title line without its second bar",
       {"run.cfg"},
       "",
       Cp437Lines({"pre", " ┌──┐", " │ Area 1   │ Name"}),
       5,
       "varnox: error 5: Illegal function call\n"
       "varnox: list file \"LIST.TXT\" (host file {DIR}/LIST.TXT), line 3\n"
       "varnox: the area title line has no second bar (0xB3) after the one at column 13, or its "
       "coloured form would pass 32767 bytes\n"
       "varnox: no output file \"OUT.ANS\" was made\n"},
      {"a palette line that is no number",
       {"run.cfg"},
       "HEAD.TXT" CRLF "LIST.TXT" CRLF "OUT.ANS" CRLF "9" CRLF ".%" CRLF,
       "",
       13,
       "varnox: error 13: Type mismatch\n"
       "varnox: configuration file \"run.cfg\" (host file {DIR}/RUN.CFG), line 5\n"
       "varnox: palette line 5 (slot 2, area tag) is \".%\": a point or one of E, e, D, d "
       "followed by % or & is no number\n"},
      {"output = list, another spelling",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "LIST.TXT", "list.txt"),
       "",
       55,
       "varnox: error 55: File already open\n"
       "varnox: output file \"list.txt\" (host file {DIR}/LIST.TXT), opening it for output\n"
       "varnox: the output cannot be written: it is the same file as the list file "
       "\"LIST.TXT\", which keeps its bytes\n"},
      {"output = header, another spelling",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "LIST.TXT", "./head.txt"),
       "",
       55,
       "varnox: error 55: File already open\n"
       "varnox: output file \"./head.txt\" (host file {DIR}/HEAD.TXT), opening it for output\n"
       "varnox: the output cannot be written: it is the same file as the header file "
       "\"HEAD.TXT\", which keeps its bytes\n"},
      {"output = configuration, another spelling",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "LIST.TXT", "Run.Cfg"),
       "",
       55,
       "varnox: error 55: File already open\n"
       "varnox: output file \"Run.Cfg\"\n"
       "varnox: the output is the same file as the configuration file \"run.cfg\"; nothing was "
       "opened for output, so it keeps every byte\n"},
      {"output = configuration, through a link",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "LIST.TXT", "CFGLINK"),
       "",
       55,
       "varnox: error 55: File already open\n"
       "varnox: output file \"CFGLINK\"\n"
       "varnox: the output is the same file as the configuration file \"run.cfg\"; nothing was "
       "opened for output, so it keeps every byte\n"},
      {"a tail that is no name",
       {"\tx"},
       "",
       "",
       64,
       "varnox: error 64: Bad file name\n"
       "varnox: configuration file \"\\x09x\", testing whether it exists\n"
       "varnox: it is no valid name here: a control byte (such as a tab) or one of \" + , : ; "
       "< = > [ ] |, a name or folder beginning with a point, \"...\", \"..\" above the root, "
       "or more than 129 bytes with the working directory in front\n"},
      {"a read-only output",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "LIST.TXT", "RO.ANS"),
       "",
       75,
       "varnox: error 75: Path/File access error\n"
       "varnox: output file \"RO.ANS\" (host file {DIR}/RO.ANS), opening it for output\n"
       "varnox: the output cannot be written: the file is read-only\n"},
      {"an output that is a FIFO",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "LIST.TXT", "PIPE.ANS"),
       "",
       75,
       "varnox: error 75: Path/File access error\n"
       "varnox: output file \"PIPE.ANS\" (host file {DIR}/PIPE.ANS), opening it for output\n"
       "varnox: the output cannot be written: it is no ordinary file (a FIFO, a device or a "
       "socket)\n"},
      {"an output in a missing directory",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "LIST.TXT", "NODIR\\OUT.ANS"),
       "",
       76,
       "varnox: error 76: Path not found\n"
       "varnox: output file \"NODIR\\OUT.ANS\" (taken as {DOS}\\NODIR\\OUT.ANS), opening it for "
       "output\n"
       "varnox: the output cannot be written: a directory of its path does not exist\n"},
  };
  dir_.MakeDirectory("SUB");
  dir_.MakeSymlink("RUN.CFG", "CFGLINK");
  dir_.WriteFile("RO.ANS", "old", 0444);
  dir_.MakeFifo("PIPE.ANS");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string config = c.config.empty() ? kFull : c.config;
    dir_.WriteFile("RUN.CFG", config);
    dir_.WriteFile("LIST.TXT", c.list.empty() ? kSmallList : c.list);
    const VarnoxResult result = Run(c.arguments);
    EXPECT_EQ(result.status, ExitStatus::Code(c.status));
    EXPECT_EQ(result.err, InDirectory(c.error, dir_));
    EXPECT_EQ(dir_.ReadFile("RUN.CFG"), config);
    EXPECT_EQ(dir_.ReadFile("RO.ANS"), "old");
  }
}

// A full disk, as the file size limit makes it: the output line it struck, at the final close
// and while the list was still being written.
TEST_F(DiagnosticRun, ADiskFullTellsTheLineItStruck) {
  const size_t length = kSmallOutput.size();
  const struct {
    size_t limit;
    std::string error;
  } cases[] = {
      {length - length % 512 + 10,
       "varnox: error 61: Disk full\n"
       "varnox: output file \"OUT.ANS\" (host file {DIR}/OUT.ANS), line LINE\n"
       "varnox: the disk filled, or the file size limit (ulimit -f) was reached, while line LINE "
       "of the output was written at the final close\n"
       "varnox: no output file \"OUT.ANS\" was made\n"},
  };
  for (const auto& c : cases) {
    fileSizeLimit_ = c.limit;
    const VarnoxResult result = Run({"run.cfg"}, VarnoxRun::Output::kPipe);
    EXPECT_EQ(result.status, ExitStatus::Code(61));
    const std::string kept = kSmallOutput.substr(0, c.limit);
    size_t lines = 0;
    for (size_t at = kept.find(CRLF); at != std::string::npos; at = kept.find(CRLF, at + 2)) {
      ++lines;
    }
    std::string expected = InDirectory(c.error, dir_);
    for (size_t at = expected.find("LINE"); at != std::string::npos;
         at = expected.find("LINE", at)) {
      expected.replace(at, 4, std::to_string(lines + 1));
    }
    EXPECT_EQ(result.err, expected);
  }
}

// Written in place, as an output with a second name is, the final close can fail.
TEST_F(DiagnosticRun, TheUnhandledPathTellsBothErrors) {
  dir_.WriteFile("LIST.TXT", kSmallList.substr(0, kSmallList.find("SHORT")));
  dir_.WriteFile("OUT.ANS", "old");
  dir_.MakeHardLink("OUT.ANS", "COPY.ANS");
  fileSizeLimit_ = 100;
  const VarnoxResult result = Run({"run.cfg"}, VarnoxRun::Output::kPipe);
  EXPECT_EQ(result.status, ExitStatus::Code(255));
  EXPECT_EQ(result.err,
            InDirectory("varnox: error 62: Input past end of file\n"
                        "varnox: list file \"LIST.TXT\" (host file {DIR}/LIST.TXT), after its "
                        "last line, line 14\n"
                        "varnox: the list ended after line 14, inside area 2 (its box top at "
                        "line 12) before the summary rule\n"
                        "varnox: then error 61: Disk full (while the files were closed)\n"
                        "varnox: output file \"OUT.ANS\" (host file {DIR}/OUT.ANS), line 5\n"
                        "varnox: the disk filled, or the file size limit (ulimit -f) was "
                        "reached, while line 5 of the output was written at the final close; "
                        "what came before it is in the file\n",
                        dir_));
}

TEST_F(DiagnosticRun, AFinishedRunWritesNothingToStandardErrorButItsWarnings) {
  const VarnoxResult plain = Run();
  EXPECT_EQ(plain.status, ExitStatus::Code(0));
  EXPECT_EQ(plain.err, "");

  // "yellow" gives black, 16 is no colour, and a box top that lost its leading blank is
  // skipped with the preamble, its area with it.
  std::string config = kFull;
  config.replace(config.find("14 tag"), 6, "yellow");
  config.replace(config.find("1  rules"), 8, "16 rules");
  dir_.WriteFile("RUN.CFG", config);
  std::string list = kSmallList;
  list.replace(list.find(Cp437(" ┌───")), 1, "");
  dir_.WriteFile("LIST.TXT", list);
  const VarnoxResult warned = Run();
  EXPECT_EQ(warned.status, ExitStatus::Code(0));
  EXPECT_EQ(warned.err,
            "varnox: warning: configuration file \"run.cfg\", line 5: palette slot 2 (area tag) "
            "is \"yellow\", which holds no number in its first two characters, so it became 0 "
            "(black)\n"
            "varnox: warning: configuration file \"run.cfg\", line 9: palette slot 6 (rules) is "
            "\"16 rules\", which gives 16, outside the colours 0 to 15\n"
            "varnox: warning: list file \"LIST.TXT\", line 3: it looks like an area box top, but "
            "its corner 0xDA is not its second character; it was skipped with the preamble (11 "
            "lines before the first box top, at line 12), so its area is missing from the "
            "output\n");
}

// A preamble framed in double lines, with a title and blank lines, is decoration, not a lost
// area.
TEST_F(DiagnosticRun, AFramedBannerInThePreambleGivesNoWarning) {
  const std::string banner = Cp437Lines({
      "╔" + Repeated(40, "═") + "╗",
      "║   The Pralund BBS - File Listing       ║",
      "╚" + Repeated(40, "═") + "╝",
      "",
      "  Updated nightly",
      "",
  });
  dir_.WriteFile("LIST.TXT", banner + kSmallList);
  const VarnoxResult result = Run();
  EXPECT_EQ(result.status, ExitStatus::Code(0));
  EXPECT_EQ(result.err, "");
}

TEST_F(DiagnosticRun, TheShippedExampleGivesNoWarning) {
  CopyShippedExample(dir_);
  const VarnoxResult result = Run({"DEMO.CFG"});
  EXPECT_EQ(result.status, ExitStatus::Code(0));
  EXPECT_EQ(result.err, "");
}

TEST_F(DiagnosticRun, HelpAndVersion) {
  const VarnoxResult version = Run({"--version"}, VarnoxRun::Output::kPipe);
  EXPECT_EQ(version.status, ExitStatus::Code(0));
  EXPECT_EQ(version.out, "varnox 1.00\n");
  EXPECT_EQ(version.err, "");

  const VarnoxResult help = Run({"--help"}, VarnoxRun::Output::kPipe);
  EXPECT_EQ(help.status, ExitStatus::Code(0));
  EXPECT_EQ(help.out.rfind("usage: varnox CONFIG-FILE\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("  11  slot 8, totals value colour\n"), std::string::npos);
  EXPECT_NE(help.out.find("man varnox"), std::string::npos);
  EXPECT_EQ(help.out.find(kBell), std::string::npos);  // no bell, no banner

  // Typed otherwise, with more, or with a file of that name, it is a path as before.
  EXPECT_EQ(Run({"--Help"}).status, ExitStatus::Code(53));
  EXPECT_EQ(Run({"--help", "x"}).status, ExitStatus::Code(53));
  dir_.WriteFile("--HELP", kFull);
  const VarnoxResult file = Run({"--help"});
  EXPECT_EQ(file.status, ExitStatus::Code(0));
  EXPECT_EQ(file.out, SmallRunStdout("LIST.TXT"));
}

// In a terminal the diagnostic comes after everything the screen sent, the restore included
// (the cursor shown again, below the last message), as a later command's output would; and
// with standard error elsewhere, the screen is the same, cell for cell.
TEST_F(DiagnosticRun, InATerminalTheDiagnosticComesAfterTheScreenAndItsRestore) {
  if (!VTermAvailable()) GTEST_SKIP() << "built without libvterm";
  dir_.WriteFile("LIST.TXT", kAreaOneOnly);
  VarnoxRun run;
  run.arguments = {"run.cfg"};
  run.output = VarnoxRun::Output::kTerminal;
  const VarnoxResult apart = RunVarnox(dir_, run);
  run.errorToTerminal = true;
  const VarnoxResult together = RunVarnox(dir_, run);
  EXPECT_EQ(apart.status, ExitStatus::Code(62));
  EXPECT_EQ(together.status, ExitStatus::Code(62));

  // The terminal turns each LF of standard error into CR LF.
  std::string diagnostic;
  for (char c : apart.err) diagnostic += c == '\n' ? std::string(CRLF) : std::string(1, c);
  ASSERT_FALSE(diagnostic.empty());
  ASSERT_GT(together.out.size(), diagnostic.size());
  const size_t start = together.out.size() - diagnostic.size();
  EXPECT_EQ(together.out.substr(start), diagnostic);
  const std::string screenBytes = together.out.substr(0, start);
  EXPECT_EQ(screenBytes.substr(screenBytes.size() - kShowCursor.size()), kShowCursor);

  VTermScreen alone(25, 80);
  alone.Feed(apart.out);
  VTermScreen before(25, 80);
  before.Feed(screenBytes);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const VTermCell a = alone.Cell(row, column);
      const VTermCell b = before.Cell(row, column);
      EXPECT_TRUE(a.glyph == b.glyph && a.foreground == b.foreground &&
                  a.background == b.background && a.bold == b.bold && a.blink == b.blink)
          << "row " << row << ", column " << column;
    }
  }
  EXPECT_EQ(alone.RowText(9), "Error #62 Has Occured!");
  EXPECT_EQ(alone.CursorRow(), 11);
  EXPECT_EQ(alone.CursorColumn(), 1);

  // The diagnostic's lines start on the row below the report, at the cursor the run left.
  VTermScreen after(25, 80);
  after.Feed(together.out);
  EXPECT_EQ(after.RowText(11), "varnox: error 62: Input past end of file");
  EXPECT_EQ(after.RowText(9), "Error #62 Has Occured!");
}

// A signal still ends the run by itself, as before.
TEST_F(DiagnosticRun, ASignalEndsTheRunByThatSignal) {
  dir_.WriteFile("LIST.TXT", kAreaOneOnly);
  PtyOptions options;
  options.argv = {VARNOX_BINARY, "run.cfg"};
  options.workingDirectory = dir_.Path();
  PtySession session(options);
  ASSERT_TRUE(session.ReadUntil("Probable Cause", std::chrono::seconds(10)));
  session.Signal(SIGTERM);
  EXPECT_EQ(session.WaitForExit(std::chrono::seconds(10)), ExitStatus::Signal(SIGTERM));
}

}  // namespace
}  // namespace varnox::testing
