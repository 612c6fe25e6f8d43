// Whether a file of code page 437 text is in truth UTF-8. Many CP437 box and block pairs are
// valid UTF-8 by chance (C4 B3, CD BB: a byte C2 to DF and one of 80 to BF), so a pair proves
// nothing; a file is taken for UTF-8 when it is valid UTF-8 throughout and holds at least one
// sequence of three or four bytes, as box drawing in UTF-8 does (E2 94 8C).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnox {

class Utf8Evidence {
 public:
  // The bytes of the file's next line (a line end never falls inside a sequence).
  void FeedLine(std::string_view line);

  bool IsUtf8() const { return valid_ && !firstLong_.empty(); }
  // The first sequence of three or four bytes, and the line (counted from 1) that holds it.
  const std::string& FirstLongSequence() const { return firstLong_; }
  int64_t FirstLongSequenceLine() const { return firstLongLine_; }

 private:
  bool valid_ = true;
  int64_t lines_ = 0;
  std::string firstLong_;
  int64_t firstLongLine_ = 0;
};

}  // namespace varnox
