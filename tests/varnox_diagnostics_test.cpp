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

// Runs the real varnox program on small inputs and compares its exit status and its whole standard
// error text. The fixture tests write their files into the scratch directory, start the program
// through Run, RunVarnox or a PtySession, and check what comes back; InDirectory first fills the
// directory's own path into the expected texts. Many faulty inputs are cut or edited from the good
// texts kFull and kSmallList, so the line numbers in the expected messages follow those texts and
// must change with them. CRLF is a macro rather than a constant so that it joins neighbouring
// string literals.
#define CRLF "\r\n"

// `text` with {DIR} standing for the scratch directory's host path and {DOS} for the same
// directory as the program resolves it ("C:\tmp\vxABCDEF").
std::string InDirectory(std::string text, const ScratchDirectory& dir) {
  // No separator follows the drive, because the scratch path is absolute and its own leading slash
  // becomes the backslash after "C:".
  std::string dos = "C:";
  for (char c : dir.Path()) dos += c == '/' ? '\\' : c;
  // Both marks go through the same loop, one after the other; a text that holds neither comes back
  // unchanged.
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{DIR}", dir.Path()},
                                    std::pair<std::string, std::string>{"{DOS}", dos}}) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), value);
      // The search goes on behind the inserted value, so the value itself is not searched for the
      // mark again.
      at += value.size();
    }
  }
  return text;
}

// Adds to the small-list fixture a way to run the program with chosen arguments and an optional
// file size limit. GoogleTest makes a new fixture object for each test, so a limit set in one test
// does not reach the next; within one test it stays in force for later calls of Run.
class DiagnosticRun : public SmallListRun {
 protected:
  // Without arguments this runs "run.cfg". An explicitly empty vector is something else: it starts
  // the program with no argument at all, which the usage case relies on.
  VarnoxResult Run(std::vector<std::string> arguments = {"run.cfg"},
                   VarnoxRun::Output output = VarnoxRun::Output::kFile) {
    VarnoxRun run;
    run.arguments = std::move(arguments);
    run.output = output;
    run.fileSizeLimit = fileSizeLimit_;
    // A process's file size limit covers every regular file it writes, so a diagnostic going to a
    // file could be cut by the very limit under test. A terminal is not under that limit, so
    // limited runs send standard error there.
    run.errorToTerminal = fileSizeLimit_.has_value();
    return RunVarnox(dir_, run);
  }

  // The limit in bytes, to be set before Run; while it is empty the run has no limit of this kind
  // and standard error does not go to the terminal.
  std::optional<rlim_t> fileSizeLimit_;
};

const std::string kFull = SmallConfig("HEAD.TXT", "LIST.TXT", "OUT.ANS");
const std::string kAreaOneOnly = kSmallList.substr(0, kSmallList.find("FILE1.ZIP"));

// Replaces the first occurrence only. `from` must be in the text: otherwise find gives npos and
// replace throws std::out_of_range.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// Takes the CR out of each CR LF pair: "a\r\nb" becomes "a\nb". After the erase, `at` stands on
// the LF that is left, so the next search starts there and misses no pair. A lone LF stays as it
// is.
std::string LineFeedsOnly(std::string text) {
  for (size_t at = text.find(CRLF); at != std::string::npos; at = text.find(CRLF, at)) {
    text.erase(at, 1);
  }
  return text;
}

// The small list with LF line ends, again and again: one line of more than 40 KB.
std::string LongLineFeedsOnlyList() {
  std::string list;
  while (list.size() < 40 * 1024) list += LineFeedsOnly(kSmallList);
  return list;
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
       "varnox: looked for list.txt in {DIR}/nodir: that directory does not exist\n"
       "varnox: paths in a configuration are taken from the working directory, {DIR}\n"},
      {"a list whose path holds C1 controls",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "Caf\xC3\xA9\x9BJ\xC2\x9Bm\\LIST.TXT", "OUT.ANS"),
       "",
       53,
       // A CSI as one byte and as U+009B, shown as their bytes; the UTF-8 letter as it is.
       "varnox: the list file \"Caf\xC3\xA9\\x9BJ\\xC2\\x9Bm\\LIST.TXT\" was not found (taken as "
       "{DOS}\\Caf\xC3\xA9\\x9BJ\\xC2\\x9Bm\\LIST.TXT)\n"
       "varnox: looked for LIST.TXT in {DIR}/Caf\xC3\xA9\\x9BJ\\xC2\\x9Bm: that directory does "
       "not exist\n"
       "varnox: paths in a configuration are taken from the working directory, {DIR}\n"},
      {"header not found",
       {"run.cfg"},
       SmallConfig("nohead.txt", "LIST.TXT", "OUT.ANS"),
       "",
       53,
       "varnox: the header file \"nohead.txt\" was not found (taken as {DOS}\\nohead.txt)\n"
       "varnox: looked in {DIR} for nohead.txt: there is no file of that name\n"
       "varnox: paths in a configuration are taken from the working directory, {DIR}\n"},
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
      {"a 40 KB list with LF line ends",
       {"run.cfg"},
       "",
       LongLineFeedsOnlyList(),
       5,
       "varnox: error 5: Illegal function call\n"
       "varnox: list file \"LIST.TXT\" (host file {DIR}/LIST.TXT), line 1\n"
       "varnox: line 1 is longer than 32766 bytes\n"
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
       "varnox: it is no valid name here: byte 1 of the path is a tab \"\\x09\", which no name "
       "may hold (control bytes and \" + , : ; < = > [ ] | are kept out)\n"},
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
      // Not writable even by root: nothing can change, should the refusal fail.
      {"an output on a kernel's pseudo file system",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "LIST.TXT", "C:\\proc\\version"),
       "",
       75,
       "varnox: error 75: Path/File access error\n"
       "varnox: output file \"C:\\proc\\version\" (host file /proc/version), opening it for "
       "output\n"
       "varnox: the output is on proc, a kernel's pseudo file system\n"},
      {"an output in a missing directory",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "LIST.TXT", "NODIR\\OUT.ANS"),
       "",
       76,
       "varnox: error 76: Path not found\n"
       "varnox: output file \"NODIR\\OUT.ANS\", opening it for output\n"
       "varnox: the output cannot be written: the directory {DIR}/NODIR does not exist; mkdir -p "
       "{DIR}/NODIR would make it\n"},
      {"an output two missing directories down",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "LIST.TXT", "A\\B/OUT.ANS"),
       "",
       76,
       "varnox: error 76: Path not found\n"
       "varnox: output file \"A\\B/OUT.ANS\", opening it for output\n"
       "varnox: the output cannot be written: the directory {DIR}/A does not exist; mkdir -p "
       "{DIR}/A/B would make it\n"},
      {"an output in the home directory",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "LIST.TXT", "~/x"),
       "",
       76,
       "varnox: error 76: Path not found\n"
       "varnox: output file \"~/x\", opening it for output\n"
       "varnox: the output cannot be written: the directory {DIR}/~ does not exist\n"
       "varnox: a path beginning with ~ is no home directory here: the shell expands ~ on a "
       "command line, but a configuration is read as written; write the full path\n"},
      {"a list in the home directory",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "~/x", "OUT.ANS"),
       "",
       53,
       "varnox: the list file \"~/x\" was not found (taken as {DOS}\\~/x)\n"
       "varnox: looked for x in {DIR}/~: that directory does not exist\n"
       "varnox: a path beginning with ~ is no home directory here: the shell expands ~ on a "
       "command line, but a configuration is read as written; write the full path\n"},
      {"a run from another folder",
       {"bbs/night.cfg"},
       "",
       "",
       53,
       "varnox: the list file \"ONLY.TXT\" was not found (taken as {DOS}\\ONLY.TXT)\n"
       "varnox: looked in {DIR} for ONLY.TXT: there is no file of that name\n"
       "varnox: paths in a configuration are taken from the working directory, {DIR}, not from "
       "the configuration's directory, {DIR}/BBS\n"
       "varnox: ONLY.TXT is there: run cd {DIR}/BBS && varnox night.cfg, or write full paths in "
       "the configuration\n"},
      {"a configuration with one line ending in LF alone",
       {"run.cfg"},
       Replaced(kFull, "14 tag" CRLF, "14 tag\n"),
       "",
       62,
       "varnox: error 62: Input past end of file\n"
       "varnox: configuration file \"run.cfg\" (host file {DIR}/RUN.CFG), after its last line, "
       "line 10\n"
       "varnox: the configuration has 10 lines where 11 are needed; line 5 ends in LF alone "
       "where the other lines end in CR LF, so it ran on into the next line: convert it with "
       "unix2dos {DIR}/RUN.CFG\n"},
      {"a name beginning with a point",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", ".hidden\\list.txt", "OUT.ANS"),
       "",
       64,
       "varnox: error 64: Bad file name\n"
       "varnox: list file \".hidden\\list.txt\", testing whether it exists\n"
       "varnox: it is no valid name here: the name \".hidden\" begins with a point, as only "
       "\".\" and \"..\" may (on Linux such a name is hidden)\n"},
      {"\"..\" above the root",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "\\..\\LIST.TXT", "OUT.ANS"),
       "",
       64,
       "varnox: error 64: Bad file name\n"
       "varnox: list file \"\\..\\LIST.TXT\", testing whether it exists\n"
       "varnox: it is no valid name here: the \"..\" at byte 2 of the path goes above the root "
       "directory\n"},
      {"a refused byte",
       {"run.cfg"},
       SmallConfig("LIST;.TXT", "LIST.TXT", "OUT.ANS"),
       "",
       64,
       "varnox: error 64: Bad file name\n"
       "varnox: header file \"LIST;.TXT\", testing whether it exists\n"
       "varnox: it is no valid name here: byte 5 of the path is \";\", which no name may hold "
       "(control bytes and \" + , : ; < = > [ ] | are kept out)\n"},
      {"an absolute path past 129 bytes",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "/" + std::string(130, 'N'), "OUT.ANS"),
       "",
       64,
       "varnox: error 64: Bad file name\n"
       "varnox: list file \"/" +
           std::string(130, 'N') +
           "\", testing whether it exists\n"
           "varnox: it is no valid name here: the resolved name grows past 129 bytes at byte 128 "
           "of the path\n"},
      {"a relative path past 129 bytes",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", std::string(120, 'N'), "OUT.ANS"),
       "",
       64,
       "varnox: error 64: Bad file name\n"
       "varnox: list file \"" +
           std::string(120, 'N') +
           "\", testing whether it exists\n"
           "varnox: it is no valid name here: with the working directory {DIR} in front, the "
           "resolved name grows past 129 bytes at byte 114 of the path: run from a shallower "
           "directory, or give an absolute path\n"},
      {"a pattern where a file is needed",
       {"run.cfg"},
       SmallConfig("HEAD?TXT", "LIST.TXT", "OUT.ANS"),
       "",
       64,
       "varnox: error 64: Bad file name\n"
       "varnox: header file \"HEAD?TXT\", opening it for input\n"
       "varnox: it is no valid name to open\n"
       "varnox: byte 5 of the path is the wildcard \"?\": a pattern, where one file is needed\n"},
      {"another drive",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "D:\\LIST.TXT", "OUT.ANS"),
       "",
       68,
       "varnox: error 68: Device unavailable\n"
       "varnox: list file \"D:\\LIST.TXT\", testing whether it exists\n"
       "varnox: it names a drive that is not there (C:\\ is the root directory and C:NAME a name "
       "in the working directory; there is no other drive)\n"},
      {"a second word",
       {"run.cfg", "--dry-run"},
       "",
       "",
       0,
       "varnox: warning: \"--dry-run\" on the command line was not read: varnox takes one "
       "configuration path and no other argument, and the path rules dropped what followed the "
       "first blank from the name, so the configuration read was {DIR}/RUN.CFG\n"},
      {"a second word, the list not found",
       {"run.cfg", "x"},
       SmallConfig("HEAD.TXT", "NOLIST.TXT", "OUT.ANS"),
       "",
       53,
       "varnox: the list file \"NOLIST.TXT\" was not found (taken as {DOS}\\NOLIST.TXT)\n"
       "varnox: looked in {DIR} for NOLIST.TXT: there is no file of that name\n"
       "varnox: paths in a configuration are taken from the working directory, {DIR}\n"
       "varnox: \"x\" on the command line was not read: varnox takes one configuration path and "
       "no other argument, and the path rules dropped what followed the first blank from the "
       "name, so the configuration read was {DIR}/RUN.CFG\n"},
      {"a second word, the configuration not found",
       {"missing.cfg", "--help"},
       "",
       "",
       53,
       "varnox: the configuration file \"missing.cfg --help\" was not found (taken as "
       "{DOS}\\missing.cfg --help)\n"
       "varnox: looked in {DIR} for missing.cfg --help: there is no file of that name\n"
       "varnox: \"--help\" on the command line was not read as an argument: varnox takes one "
       "configuration path and no other argument, and everything after the program name is that "
       "path\n"},
      {"a configuration saved with a byte order mark",
       {"run.cfg"},
       "\xEF\xBB\xBF" + kFull,
       "",
       53,
       "varnox: the header file \"\xEF\xBB\xBF"
       "HEAD.TXT\" was not found (taken as {DOS}\\\xEF\xBB\xBF"
       "HEAD.TXT)\n"
       "varnox: looked in {DIR} for \xEF\xBB\xBF"
       "HEAD.TXT: there is no file of that name\n"
       "varnox: paths in a configuration are taken from the working directory, {DIR}\n"
       "varnox: configuration file \"run.cfg\", line 1: it begins with the UTF-8 byte order mark "
       "(the bytes EF BB BF, which Notepad writes at the start of a file saved as UTF-8), and "
       "the header path is read with those bytes in front, as written: save the configuration "
       "without the mark (as ANSI, or as UTF-8 without BOM), or remove it with sed -i "
       "'1s/^\\xEF\\xBB\\xBF//' {DIR}/RUN.CFG\n"},
      // Its first line names no header; its second, empty, names the directory, which holds
      // files.
      {"a list given as the configuration",
       {"list.txt"},
       "",
       "",
       53,
       "varnox: the header file \"preamble line\" was not found (taken as {DOS}\\preamble "
       "line)\n"
       "varnox: looked in {DIR} for preamble line: there is no file of that name\n"
       "varnox: paths in a configuration are taken from the working directory, {DIR}\n"
       "varnox: \"list.txt\" may be the list, not the configuration: its line 3 has the corner "
       "0xDA as its second character, as a list's area box top has; give varnox the "
       "configuration file, whose line 2 names the list\n"},
      {"a list given as the configuration, a colon in its first line",
       {"list.txt"},
       "",
       Replaced(kSmallList, "preamble line", "Files: all"),
       64,
       "varnox: error 64: Bad file name\n"
       "varnox: header file \"Files: all\", testing whether it exists\n"
       "varnox: it is no valid name here: byte 6 of the path is \":\", which no name may hold "
       "(control bytes and \" + , : ; < = > [ ] | are kept out)\n"
       "varnox: \"list.txt\" may be the list, not the configuration: its line 3 has the corner "
       "0xDA as its second character, as a list's area box top has; give varnox the "
       "configuration file, whose line 2 names the list\n"},
      {"a command line cut after 126 bytes",
       {"/" + std::string(129, 'a')},
       "",
       "",
       53,
       "varnox: the configuration file \"/" + std::string(125, 'a') +
           "\" was not found (taken as C:/" + std::string(125, 'a') +
           ")\nvarnox: looked in / for " + std::string(125, 'a') +
           ": there is no file of that name\n"
           "varnox: that is the command line cut after its first 126 bytes, as the program takes "
           "it; 130 were typed\n"},
      {"a list notice past 32767 bytes",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", "LIST.TXT" + std::string(32750, ' '), "OUT.ANS"),
       "",
       5,
       "varnox: error 5: Illegal function call\n"
       "varnox: list file \"LIST.TXT                                \"... (32758 bytes), "
       "announcing it\n"
       "varnox: \"Colorizing \" and the path make 32769 bytes, more than the 32767 a text may "
       "hold\n"},
      // "./" parts drop out of the resolved name, as blanks at the end of a name do.
      {"a list notice past 32767 bytes, made of ./ parts",
       {"run.cfg"},
       SmallConfig("HEAD.TXT", Repeated(16375, "./") + "LIST.TXT", "OUT.ANS"),
       "",
       5,
       "varnox: error 5: Illegal function call\n"
       "varnox: list file \"" +
           Repeated(20, "./") +
           "\"... (32758 bytes), announcing it\n"
           "varnox: \"Colorizing \" and the path make 32769 bytes, more than the 32767 a text "
           "may hold\n"},
      {"a refusal past 32767 bytes",
       {"run.cfg"},
       SmallConfig("NOPE.TXT" + std::string(32750, ' '), "LIST.TXT", "OUT.ANS"),
       "",
       5,
       "varnox: error 5: Illegal function call\n"
       "varnox: header file \"NOPE.TXT                                \"... (32758 bytes), "
       "which was not found, reporting it\n"
       "varnox: the path and \" Not Found!\" make 32769 bytes, more than the 32767 a text may "
       "hold\n"},
  };
  dir_.MakeDirectory("SUB");
  dir_.MakeDirectory("BBS");
  dir_.WriteFile("BBS/NIGHT.CFG", SmallConfig("HEAD.TXT", "ONLY.TXT", "OUT.ANS"));
  dir_.WriteFile("BBS/ONLY.TXT", kSmallList);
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
  // The limit is set ten bytes past the last multiple of 512 within the output: for 1300 bytes it
  // would be 1300 - 276 + 10 = 1034. It is below the full length only if the size of kSmallOutput
  // leaves more than 10 when divided by 512; otherwise the whole output would fit and no error
  // would come.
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
    // Standard output goes to a pipe, which the file size limit does not cover, so what the
    // program prints to its screen cannot run into the limit ahead of the output file.
    const VarnoxResult result = Run({"run.cfg"}, VarnoxRun::Output::kPipe);
    EXPECT_EQ(result.status, ExitStatus::Code(61));
    // The part of the good output that still fits under the limit; the line being written at its
    // end is the one the message must name.
    const std::string kept = kSmallOutput.substr(0, c.limit);
    size_t lines = 0;
    // Counts the line ends that are complete in the kept part. With "a\r\nb\r\nc" the count is 2
    // and the struck line is 3. A cut between CR and LF leaves that line uncounted, so it is
    // itself the struck line.
    for (size_t at = kept.find(CRLF); at != std::string::npos; at = kept.find(CRLF, at + 2)) {
      ++lines;
    }
    std::string expected = InDirectory(c.error, dir_);
    // The search may start again at the same place, because the digits put in can never spell the
    // mark.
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
  // The second name for the same file is what makes the program write in place. That is why the
  // expected text ends with what is already in the file, and not with the words that no output
  // file was made.
  dir_.MakeHardLink("OUT.ANS", "COPY.ANS");
  fileSizeLimit_ = 100;
  const VarnoxResult result = Run({"run.cfg"}, VarnoxRun::Output::kPipe);
  // When a second error strikes while the first is being dealt with, the status is 255 and neither
  // 62 nor 61; the two numbers stand only in the text.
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

// Two runs that both end with status 0: the untouched inputs must leave standard error empty, and
// the edited ones must give only warnings, the configuration's in line order and then the list's.
TEST_F(DiagnosticRun, AFinishedRunWritesNothingToStandardErrorButItsWarnings) {
  const VarnoxResult plain = Run();
  EXPECT_EQ(plain.status, ExitStatus::Code(0));
  EXPECT_EQ(plain.err, "");

  // "yellow" and "O9" give black, 16 is no colour, and a box top that lost its leading blank is
  // skipped with the preamble, its area with it.
  std::string config = kFull;
  config.replace(config.find("14 tag"), 6, "yellow");
  config.replace(config.find("15 name"), 7, "O9 name");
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
            "varnox: warning: configuration file \"run.cfg\", line 6: palette slot 3 (area name) "
            "is \"O9 name\", which begins with the letter \"O\", not a digit, so it became 0 "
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
  // The double-line corners and bars are other code page 437 bytes than the single corner 0xDA
  // that marks an area's box top, so no banner line can be taken for one.
  const std::string banner = Cp437Lines({
      "╔" + Repeated(40, "═") + "╗",
      "║   The Pralund BBS - File Listing       ║",
      "╚" + Repeated(40, "═") + "╝",
      "",
      "  Updated nightly",
      "",
  });
  // The whole small list follows the banner, so no area is really lost and a warning here would be
  // a false one.
  dir_.WriteFile("LIST.TXT", banner + kSmallList);
  const VarnoxResult result = Run();
  EXPECT_EQ(result.status, ExitStatus::Code(0));
  EXPECT_EQ(result.err, "");
}

// The slips in a list or a header that a finished run warns of, and their look-alikes that it
// does not; the output is what the same run wrote before the warnings were said.
TEST_F(DiagnosticRun, SlipsInTheListAndHeaderAreWarnedOf) {
  const std::string headerTail = kSmallOutput.substr(kSmallOutput.find("second header line"));
  const std::string afterHeader = headerTail.substr(headerTail.find(CRLF) + 2);
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string utf8Header = "Pralund BBS" CRLF "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90";
  const std::string boxPairsHeader = "\xC4\xB3 Pralund" CRLF "\xCD\xBB\xCD\xBC";
  const struct {
    std::string name;
    std::string header;  // empty: the small header
    std::string list;
    std::string warning;
  } cases[] = {
      {"a gap line of blanks", "",
       replaced(kSmallList, Cp437(" └───┴──┘") + CRLF CRLF, Cp437(" └───┴──┘") + CRLF "   " CRLF),
       "varnox: warning: list file \"LIST.TXT\", line 6: it holds only blanks where a gap line "
       "(an empty line) could stand, so it was taken as the first line of an entry block: lines "
       "7 to 8 went out uncoloured as lines of that block, up to its block rule at line 9\n"},
      {"a later box top without its corner in place", "",
       replaced(kSmallList, Cp437(" ┌──┐"), Cp437("┌──┐")),
       "varnox: warning: list file \"LIST.TXT\", line 12: it looks like an area box top (0xC4 "
       "lines and the corner 0xBF at its end), but its corner 0xDA is not its second "
       "character, so it was taken as the first line of an entry block: lines 13 to 17 went "
       "out uncoloured as lines of that block, up to its block rule at line 18\n"},
      {"a description that ends in a drawn corner", "",
       replaced(kSmallList, "desc one", Cp437("desc one ──┐")), ""},
      {"a UTF-8 header", utf8Header, kSmallList,
       "varnox: warning: header file \"HEAD.TXT\", line 2: the file is UTF-8 (the bytes E2 94 "
       "8C there), copied as it is, so its characters show garbled on a code page 437 "
       "terminal: convert it with iconv -f UTF-8 -t CP437 {DIR}/HEAD.TXT | unix2dos > "
       "NEWHEAD.TXT\n"},
      {"a code page 437 header whose box pairs are valid UTF-8", boxPairsHeader, kSmallList, ""},
      {"a header with LF line ends", LineFeedsOnly(kSmallHeader), kSmallList,
       "varnox: warning: header file \"HEAD.TXT\", line 1: its lines end in LF alone; the "
       "header is copied as it is, so on a caller's terminal a line after such an end begins "
       "where the one before it ended (they stair-step): convert it with unix2dos "
       "{DIR}/HEAD.TXT\n"},
      {"a decorative box in the preamble", "",
       Cp437Lines({"┌────┐", "│ Pralund BBS files │", "└────┘"}) + kSmallList, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.WriteFile("HEAD.TXT", c.header.empty() ? kSmallHeader : c.header);
    dir_.WriteFile("LIST.TXT", c.list);
    const VarnoxResult result = Run();
    EXPECT_EQ(result.status, ExitStatus::Code(0));
    EXPECT_EQ(result.err, InDirectory(c.warning, dir_));
    if (!c.header.empty()) {
      EXPECT_EQ(dir_.ReadFile("OUT.ANS"), c.header + CRLF + afterHeader);
    } else if (c.list.find(kSmallList) != std::string::npos) {
      EXPECT_EQ(dir_.ReadFile("OUT.ANS"), kSmallOutput);
    }
  }
}

// Keeps the warning rules from firing on the example that users start from: a new rule that finds
// something in its files fails here.
TEST_F(DiagnosticRun, TheShippedExampleGivesNoWarning) {
  CopyShippedExample(dir_);
  const VarnoxResult result = Run({"DEMO.CFG"});
  EXPECT_EQ(result.status, ExitStatus::Code(0));
  EXPECT_EQ(result.err, "");
}

// In a terminal the diagnostic comes after everything the screen sent, the restore included
// (the cursor shown again, below the last message), as a later command's output would; and
// with standard error elsewhere, the screen is the same, cell for cell.
TEST_F(DiagnosticRun, InATerminalTheDiagnosticComesAfterTheScreenAndItsRestore) {
  if (!VTermAvailable()) GTEST_SKIP() << "built without libvterm";
  dir_.WriteFile("LIST.TXT", kAreaOneOnly);
  // Set up by hand and not through Run, because Run sends standard error to the terminal only
  // together with a file size limit.
  VarnoxRun run;
  run.arguments = {"run.cfg"};
  run.output = VarnoxRun::Output::kTerminal;
  // The same failing run twice: first with standard error kept apart, to learn the diagnostic and
  // the bare screen, then with both going to one terminal. The first run leaves no output file, so
  // the second starts from the same files.
  const VarnoxResult apart = RunVarnox(dir_, run);
  run.errorToTerminal = true;
  const VarnoxResult together = RunVarnox(dir_, run);
  EXPECT_EQ(apart.status, ExitStatus::Code(62));
  EXPECT_EQ(together.status, ExitStatus::Code(62));

  // The terminal turns each LF of standard error into CR LF.
  std::string diagnostic;
  for (char c : apart.err) diagnostic += c == '\n' ? std::string(CRLF) : std::string(1, c);
  ASSERT_FALSE(diagnostic.empty());
  // The sizes are unsigned: without this check a shorter output would make the subtraction below
  // wrap round to a huge start position.
  ASSERT_GT(together.out.size(), diagnostic.size());
  const size_t start = together.out.size() - diagnostic.size();
  // The diagnostic has to be the very end of the stream, in one piece; a screen byte after it or
  // among it would break the match.
  EXPECT_EQ(together.out.substr(start), diagnostic);
  const std::string screenBytes = together.out.substr(0, start);
  // The bytes before the diagnostic must end by showing the cursor again, so the screen was
  // restored before the first word of it was written.
  EXPECT_EQ(screenBytes.substr(screenBytes.size() - kShowCursor.size()), kShowCursor);

  // Both byte streams are played into emulated screens and compared by cell, with colours, bold
  // and blink, rather than by byte: what counts is that the user sees the same picture.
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
  // Row 11, column 1 is where the run leaves the cursor, and so where the first line of a
  // following text must appear; the checks on the third screen build on this.
  EXPECT_EQ(alone.CursorRow(), 11);
  EXPECT_EQ(alone.CursorColumn(), 1);

  // The diagnostic's lines start on the row below the report, at the cursor the run left.
  VTermScreen after(25, 80);
  after.Feed(together.out);
  EXPECT_EQ(after.RowText(11), "varnox: error 62: Input past end of file");
  // The report still stands in row 9, so the diagnostic fitted into the rows from 11 to 25 and did
  // not scroll the screen.
  EXPECT_EQ(after.RowText(9), "Error #62 Has Occured!");
}

// A signal still ends the run by itself, as before.
TEST_F(DiagnosticRun, ASignalEndsTheRunByThatSignal) {
  // A list that ends early brings the run to its error report, whose words the test waits for
  // below.
  dir_.WriteFile("LIST.TXT", kAreaOneOnly);
  PtyOptions options;
  options.argv = {VARNOX_BINARY, "run.cfg"};
  options.workingDirectory = dir_.Path();
  // The session is driven directly because the signal has to arrive while the program is running,
  // whereas RunVarnox returns only with the status of a finished run.
  PtySession session(options);
  // Waiting for this text makes sure that the program is up and has begun its report before the
  // signal is sent; a run that does not get that far within ten seconds fails the test here.
  ASSERT_TRUE(session.ReadUntil("Probable Cause", std::chrono::seconds(10)));
  session.Signal(SIGTERM);
  // Expects death by the signal itself, not an exit code: a program that caught SIGTERM and then
  // left by exit, even with a code such as 143, would not match.
  EXPECT_EQ(session.WaitForExit(std::chrono::seconds(10)), ExitStatus::Signal(SIGTERM));
}

}  // namespace
}  // namespace varnox::testing
