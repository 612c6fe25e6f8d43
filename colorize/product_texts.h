// The product's own texts, which the banner (the driver) and the trailer (the walker) both show.
#pragma once

namespace varnox {

// The title of the banner, and the end of the trailer's "Colorized by" line.
inline constexpr const char* kTitleText = "The Pralund Colorizer v1.00";

// The credit text of the banner and the trailer: exactly 34 characters, so that the banner
// centres it with 23 blanks and the trailer's framed texts are both 40 characters wide.
inline constexpr const char* kCreditText = "Freeware for bulletin board sysops";

}  // namespace varnox
