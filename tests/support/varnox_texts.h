// What the real program shows, written once for every test that expects it: the banner, the
// notices, the refusals and the error reports, as the bytes a redirected standard output gets
// and as the rows a terminal shows.
#pragma once

#include <string>

#include "tests/support/ansi.h"
#include "tests/support/cp437_text.h"

namespace varnox::testing {

inline const std::string kTitle = "The Pralund Colorizer v1.00";
inline const std::string kCredit = "Freeware for bulletin board sysops";

// The banner's three rows on a terminal, as it shows them (UTF-8).
inline const std::string kTitleRow = std::string(27, ' ') + kTitle;
inline const std::string kCreditRow = std::string(23, ' ') + kCredit;
inline const std::string kRuleRow = Repeated(80, "═");

// The banner as a redirected standard output gets it.
inline const std::string kBanner = kTitleRow + kCrLf + kCreditRow + kCrLf + Cp437(kRuleRow) + kCrLf;

inline const std::string kReading = "Reading Config File..." + kCrLf;
inline std::string Colorizing(const std::string& listPath) {
  return "Colorizing " + listPath + kCrLf;
}
// The notice of an area; `name` is the title's text between its second and third bars.
inline std::string AreaNotice(const std::string& name) {
  return "Current Area:  " + name + kCrLf;
}
inline const std::string kDone = kCrLf + "Done!" + kCrLf;

// A refusal on a redirected standard output: the banner, what came `before`, the bell and the
// message.
inline std::string Refusal(const std::string& before, const std::string& message) {
  return kBanner + before + kBell + kCrLf + message + kCrLf;
}
inline std::string NotFound(const std::string& before, const std::string& path) {
  return Refusal(before, path + " Not Found!");
}

// The error trap's report of error `number`, from its empty line on.
inline std::string ErrorReport(int number) {
  return kCrLf + "Error #" + std::to_string(number) + " Has Occured!" + kCrLf +
         "Probable Cause is Invalid List Format" + kCrLf;
}
// The whole redirected standard output of a run that ends in that report.
inline std::string Report(const std::string& before, int number) {
  return kBanner + before + ErrorReport(number);
}

// The start of the report of an error raised while the files are closed after the trap's own
// report; the address follows it.
inline const std::string kUnhandledReportStart =
    "Disk full in line No line number in module VARNOX   at address ";

}  // namespace varnox::testing
