// A small list in the box layout, its configuration, and the output and screen bytes that a
// complete run must give for it, written out by hand.
#pragma once

#include <string>

namespace varnox::testing {

#define ESC "\x1b"
#define CRLF "\r\n"

inline const std::string kSmallHeader = "HEADER LINE" CRLF "second header line";  // no line end

inline const std::string kTotalsLine =
    // f1 (1-18)          f2 (19-27)  f3 (28-35) f4 (36-44)  f5 (45-56)     f6 (57-)
    "   Downloads . . :"
    "      27 "
    " Rated: "
    "    ***  "
    " Uploader : "
    "Sysop";

inline const std::string kSmallList =
    "preamble line" CRLF "" CRLF " \xDA\xC4\xC4\xC4\xC2\xC4\xC4\xBF" CRLF
    " \xB3 Area 1   \xB3 First area \xB3" CRLF " \xC0\xC4\xC4\xC4\xC1\xC4\xC4\xD9" CRLF "" CRLF
    "FILE1.ZIP      1234 desc one" CRLF "             \xB3 more about it" CRLF
    "             --------------------------------------------------" CRLF +
    kTotalsLine +
    CRLF
    "" CRLF " \xDA\xC4\xC4\xBF" CRLF " \xB3 Area 2   \xB3 Second \xB3   " CRLF
    " \xC0\xC4\xC4\xD9" CRLF "SHORT" CRLF
    "             --------------------" CRLF    // 33 bytes: never a block rule
    "             ---------------------" CRLF   // 34 bytes: still not
    "             ----------------------" CRLF  // 35 bytes: the block rule
    "short totals" CRLF
    "  \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 end" CRLF "Totals line" CRLF "\xC9\xCD\xCD\xBB" CRLF
    "\xBA Thanks \xBA   " CRLF "\xC8\xCD\xCD\xBC" CRLF "made today" CRLF "not read" CRLF;

// Slots 1 to 8: frame 9, tag 14, name 15, lead 11, text 7, rules 1, labels 10, values 15.
inline std::string SmallConfig(const std::string& header, const std::string& list,
                               const std::string& output) {
  return header + CRLF + list + CRLF + output + CRLF +
         "9  frame" CRLF "14 tag" CRLF "15 name" CRLF "11 lead" CRLF "7  text" CRLF "1  rules" CRLF
         "10 labels" CRLF "15 values" CRLF;
}

inline const std::string kSmallOutput =
    "HEADER LINE" CRLF "second header line" CRLF CRLF
        // Area 1: the box top in the frame colour turns bold on.
        ESC
    "[1;34m"
    " \xDA\xC4\xC4\xC4\xC2\xC4\xC4\xBF" CRLF " \xB3" ESC
    "[33m"
    " Area 1   " ESC
    "[34m"
    "\xB3" ESC
    "[37m"
    " First area " ESC
    "[34m"
    "\xB3" CRLF " \xC0\xC4\xC4\xC4\xC1\xC4\xC4\xD9" CRLF CRLF ESC
    "[36m"
    "FILE1.ZIP    " ESC
    "[0;37m"
    "  1234 desc one" CRLF "             \xB3 more about it" CRLF ESC
    "[34m"
    "             --------------------------------------------------" CRLF ESC
    "[1;32m"
    "   Downloads . . :" ESC
    "[37m"
    "      27 " ESC
    "[32m"
    " Rated: " ESC
    "[37m"
    "    ***  " ESC
    "[32m"
    " Uploader : " ESC
    "[37m"
    "Sysop" CRLF CRLF
        // Area 2: trailing blanks after the third bar are dropped.
        ESC
    "[34m"
    " \xDA\xC4\xC4\xBF" CRLF " \xB3" ESC
    "[33m"
    " Area 2   " ESC
    "[34m"
    "\xB3" ESC
    "[37m"
    " Second " ESC
    "[34m"
    "\xB3" CRLF " \xC0\xC4\xC4\xD9" CRLF ESC
    "[36m"
    "SHORT" ESC "[0;37m" CRLF "             --------------------" CRLF
    "             ---------------------" CRLF ESC
    "[34m"
    "             ----------------------" CRLF ESC
    "[1;32m"
    "short totals" ESC "[37m" ESC "[32m" ESC "[37m" ESC "[32m" ESC "[37m" CRLF
        // The summary.
        ESC
    "[0;34m"
    "  \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 end" CRLF ESC
    "[1;37m"
    "Totals line" CRLF ESC
    "[34m"
    "\xC9\xCD\xCD\xBB" CRLF ESC
    "[34m"
    "\xBA " ESC
    "[37m"
    "Thanks " ESC
    "[34m"
    "\xBA" CRLF "\xC8\xCD\xCD\xBC" CRLF ESC
    "[33m"
    "made today" CRLF
        // The trailer and the reset line.
        ESC
    "[34m"
    "                \xB0\xB1\xB2" ESC
    "[36m"
    "\xDD" ESC
    "[35m"
    "Colorized by The Pralund Colorizer v1.00" ESC
    "[36m"
    "\xDE" ESC
    "[34m"
    "\xB2\xB1\xB0" CRLF ESC
    "[34m"
    "                \xB0\xB1\xB2" ESC
    "[36m"
    "\xDD" ESC
    "[32m"
    "   Freeware for bulletin board sysops   " ESC
    "[36m"
    "\xDE" ESC
    "[34m"
    "\xB2\xB1\xB0" CRLF ESC "[0m" CRLF;

// What a complete run writes to a redirected standard output, for list path `list`.
inline std::string SmallRunStdout(const std::string& list) {
  return std::string(27, ' ') + "The Pralund Colorizer v1.00" CRLF + std::string(23, ' ') +
         "Freeware for bulletin board sysops" CRLF + std::string(80, '\xCD') +
         CRLF "Reading Config File..." CRLF "Colorizing " + list +
         CRLF "Current Area:  First area " CRLF "Current Area:  Second " CRLF CRLF "Done!" CRLF;
}

#undef ESC
#undef CRLF

}  // namespace varnox::testing
