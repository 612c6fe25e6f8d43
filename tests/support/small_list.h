// A small list in the box layout, its configuration, and the output and screen bytes that a
// complete run must give for it, written out by hand: the list a line per list line, in the
// glyphs a reader sees, and its coloured output a line per line of the list.
#pragma once

#include <string>

#include "tests/support/ansi.h"
#include "tests/support/cp437_text.h"
#include "tests/support/varnox_texts.h"

namespace varnox::testing {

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

// The slots of SmallConfig in the terminal's colours. A bright one (8 to 15) turns bold on
// where bold was off, a dim one turns it off (kReset) where it was on; with bold on, 30 to 37
// show in their bright forms.
namespace slot {
inline constexpr int kFrame = Fg(kBlue);    // 9
inline constexpr int kTag = Fg(kYellow);    // 14
inline constexpr int kName = Fg(kWhite);    // 15
inline constexpr int kLead = Fg(kCyan);     // 11
inline constexpr int kText = Fg(kWhite);    // 7
inline constexpr int kRules = Fg(kBlue);    // 1
inline constexpr int kLabels = Fg(kGreen);  // 10
inline constexpr int kValues = Fg(kWhite);  // 15
}  // namespace slot

inline const std::string kSmallOutput = [] {
  using namespace slot;
  return Cp437Lines({
      "HEADER LINE",
      "second header line",
      "",
      // Area 1: the box top in the frame colour turns bold on.
      Sgr(kBold, kFrame) + " ┌───┬──┐",
      " │" + Sgr(kTag) + " Area 1   " + Sgr(kFrame) + "│" + Sgr(kName) + " First area " +
          Sgr(kFrame) + "│",
      " └───┴──┘",
      "",
      Sgr(kLead) + "FILE1.ZIP    " + Sgr(kReset, kText) + "  1234 desc one",
      "             │ more about it",
      Sgr(kRules) + "             " + std::string(50, '-'),
      Sgr(kBold, kLabels) + "   Downloads . . :" + Sgr(kValues) + "      27 " + Sgr(kLabels) +
          " Rated: " + Sgr(kValues) + "    ***  " + Sgr(kLabels) + " Uploader : " + Sgr(kValues) +
          "Sysop",
      "",
      // Area 2: trailing blanks after the third bar are dropped.
      Sgr(kFrame) + " ┌──┐",
      " │" + Sgr(kTag) + " Area 2   " + Sgr(kFrame) + "│" + Sgr(kName) + " Second " + Sgr(kFrame) +
          "│",
      " └──┘",
      Sgr(kLead) + "SHORT" + Sgr(kReset, kText),
      "             " + std::string(20, '-'),
      "             " + std::string(21, '-'),
      Sgr(kRules) + "             " + std::string(22, '-'),
      Sgr(kBold, kLabels) + "short totals" + Sgr(kValues) + Sgr(kLabels) + Sgr(kValues) +
          Sgr(kLabels) + Sgr(kValues),
      // The summary.
      Sgr(kReset, kRules) + "  " + Repeated(30, "─") + " end",
      Sgr(kBold, kValues) + "Totals line",
      Sgr(kFrame) + "╔══╗",
      Sgr(kFrame) + "║ " + Sgr(kName) + "Thanks " + Sgr(kFrame) + "║",
      "╚══╝",
      Sgr(kTag) + "made today",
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
