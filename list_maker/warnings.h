// Where the warnings of a run go: standard error, one line each, as they come.
#pragma once

#include <string>
#include <string_view>

#include "platform/standard_streams.h"

namespace varnox::list {

class Warnings {
 public:
  explicit Warnings(platform::StandardStreams& streams) : streams_(&streams) {}
  // Warnings that go nowhere: for a text cleaned only to be looked at, not listed.
  Warnings() = default;

  // "varnox-list: SUBJECT: WHAT", the subject a file or folder as the host names it. Both are
  // shown by Printable, so that no byte of a name or a file's text acts on the terminal.
  void Warn(std::string_view subject, std::string_view what);
  // "varnox-list: WHAT", for a warning whose text names its subject within it.
  void Warn(std::string_view what);
  // A line of its own, for the failure that ends the run or a usage error: "varnox-list: WHAT".
  void Fail(std::string_view what);
  int Count() const { return count_; }

 private:
  platform::StandardStreams* streams_ = nullptr;
  int count_ = 0;
};

// `bytes` made safe for a terminal line: each control (C0, DEL, a C1 byte that is no part of a
// UTF-8 character, U+0080 to U+009F in UTF-8) shown as "?" (services/text/terminal_safe.h).
std::string Printable(std::string_view bytes);

}  // namespace varnox::list
