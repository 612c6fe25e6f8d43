// Where the warnings of a run go: standard error, one line each, as they come.
#pragma once

#include <string>
#include <string_view>

#include "platform/standard_streams.h"

namespace varnox::list {

class Warnings {
 public:
  explicit Warnings(platform::StandardStreams& streams) : streams_(streams) {}

  // "varnox-list: SUBJECT: WHAT", the subject a file or folder as the host names it.
  void Warn(std::string_view subject, std::string_view what);
  // A line of its own, for the failure that ends the run: "varnox-list: WHAT".
  void Fail(std::string_view what);
  int Count() const { return count_; }

 private:
  platform::StandardStreams& streams_;
  int count_ = 0;
};

// `bytes` made safe for a terminal line: control bytes shown as "?".
std::string Printable(std::string_view bytes);

}  // namespace varnox::list
