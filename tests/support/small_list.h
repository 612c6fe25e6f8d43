// A small list in the box layout, its configuration, and the output and screen bytes that a
// complete run must give for it, written out by hand: the list a line per list line, in the
// glyphs a reader sees, and its coloured output a line per line of the list.
#pragma once

#include <initializer_list>
#include <string>

#include "tests/support/ansi.h"
#include "tests/support/cp437_text.h"
#include "tests/support/varnox_texts.h"

namespace varnox::testing {

// `lines` in code page 437, each ended by CR LF.
inline std::string Cp437Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += Cp437(line) + kCrLf;
  return text;
}

inline const std::string kSmallHeader = "HEADER LINE" + kCrLf + "second header line";  // no end

inline const std::string kTotalsLine =
    // f1 (1-18)          f2 (19-27)  f3 (28-35) f4 (36-44)  f5 (45-56)     f6 (57-)
    "   Downloads . . :"
    "      27 "
    " Rated: "
    "    ***  "
    " Uploader : "
    "Sysop";

inline const std::string kSmallList = Cp437Lines({
    "preamble line",
    "",
    " ┌───┬──┐",
    " │ Area 1   │ First area │",
    " └───┴──┘",
    "",
    "FILE1.ZIP      1234 desc one",
    "             │ more about it",
    "             " + std::string(50, '-'),
    kTotalsLine,
    "",
    " ┌──┐",
    " │ Area 2   │ Second │   ",
    " └──┘",
    "SHORT",
    "             " + std::string(20, '-'),  // 33 bytes: never a block rule
    "             " + std::string(21, '-'),  // 34 bytes: still not
    "             " + std::string(22, '-'),  // 35 bytes: the block rule
    "short totals",
    "  " + Repeated(30, "─") + " end",
    "Totals line",
    "╔══╗",
    "║ Thanks ║   ",
    "╚══╝",
    "made today",
    "not read",
});

// Slots 1 to 8: frame 9, tag 14, name 15, lead 11, text 7, rules 1, labels 10, values 15.
inline std::string SmallConfig(const std::string& header, const std::string& list,
                               const std::string& output) {
  return header + kCrLf + list + kCrLf + output + kCrLf + "9  frame" + kCrLf + "14 tag" + kCrLf +
         "15 name" + kCrLf + "11 lead" + kCrLf + "7  text" + kCrLf + "1  rules" + kCrLf +
         "10 labels" + kCrLf + "15 values" + kCrLf;
}

inline const std::string kSmallOutput = [] {
  // The slots of SmallConfig in the terminal's colours. A bright one (8 to 15) turns bold on
  // where bold was off, a dim one turns it off (kReset) where it was on; with bold on, 30 to 37
  // show in their bright forms.
  const int frame = Fg(kBlue);    // 9
  const int tag = Fg(kYellow);    // 14
  const int name = Fg(kWhite);    // 15
  const int lead = Fg(kCyan);     // 11
  const int text = Fg(kWhite);    // 7
  const int rules = Fg(kBlue);    // 1
  const int labels = Fg(kGreen);  // 10
  const int values = Fg(kWhite);  // 15
  return Cp437Lines({
      "HEADER LINE",
      "second header line",
      "",
      // Area 1: the box top in the frame colour turns bold on.
      Sgr(kBold, frame) + " ┌───┬──┐",
      " │" + Sgr(tag) + " Area 1   " + Sgr(frame) + "│" + Sgr(name) + " First area " + Sgr(frame) +
          "│",
      " └───┴──┘",
      "",
      Sgr(lead) + "FILE1.ZIP    " + Sgr(kReset, text) + "  1234 desc one",
      "             │ more about it",
      Sgr(rules) + "             " + std::string(50, '-'),
      Sgr(kBold, labels) + "   Downloads . . :" + Sgr(values) + "      27 " + Sgr(labels) +
          " Rated: " + Sgr(values) + "    ***  " + Sgr(labels) + " Uploader : " + Sgr(values) +
          "Sysop",
      "",
      // Area 2: trailing blanks after the third bar are dropped.
      Sgr(frame) + " ┌──┐",
      " │" + Sgr(tag) + " Area 2   " + Sgr(frame) + "│" + Sgr(name) + " Second " + Sgr(frame) + "│",
      " └──┘",
      Sgr(lead) + "SHORT" + Sgr(kReset, text),
      "             " + std::string(20, '-'),
      "             " + std::string(21, '-'),
      Sgr(rules) + "             " + std::string(22, '-'),
      Sgr(kBold, labels) + "short totals" + Sgr(values) + Sgr(labels) + Sgr(values) + Sgr(labels) +
          Sgr(values),
      // The summary.
      Sgr(kReset, rules) + "  " + Repeated(30, "─") + " end",
      Sgr(kBold, values) + "Totals line",
      Sgr(frame) + "╔══╗",
      Sgr(frame) + "║ " + Sgr(name) + "Thanks " + Sgr(frame) + "║",
      "╚══╝",
      Sgr(tag) + "made today",
      // The trailer, in colours of its own with bold still on: 9, 11, 13 and 10, and the reset
      // line.
      Sgr(Fg(kBlue)) + "                ░▒▓" + Sgr(Fg(kCyan)) + "▌" + Sgr(Fg(kMagenta)) +
          "Colorized by The Pralund Colorizer v1.00" + Sgr(Fg(kCyan)) + "▐" + Sgr(Fg(kBlue)) +
          "▓▒░",
      Sgr(Fg(kBlue)) + "                ░▒▓" + Sgr(Fg(kCyan)) + "▌" + Sgr(Fg(kGreen)) +
          "   Freeware for bulletin board sysops   " + Sgr(Fg(kCyan)) + "▐" + Sgr(Fg(kBlue)) +
          "▓▒░",
      Sgr(kReset),
  });
}();

// What a complete run writes to a redirected standard output, for list path `list`.
inline std::string SmallRunStdout(const std::string& list) {
  return kBanner + kReading + Colorizing(list) + AreaNotice("First area ") + AreaNotice("Second ") +
         kDone;
}

}  // namespace varnox::testing
