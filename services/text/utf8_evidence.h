// Whether a file of code page 437 text is in truth UTF-8. BBS files are code page 437, and some
// of its box and block pairs happen to be valid UTF-8 as well (a byte C2 to DF, which is a box
// or block glyph, followed by one of B0 to BF, another: C4 BF is the corner of a box top, C4 B3
// a bar). So a file is taken as UTF-8 only when it is valid UTF-8 throughout and holds at least
// one sequence that is no such pair: three or four bytes (box drawing in UTF-8 is E2 94 xx), or
// two whose second byte is 80 to AF (an accented letter). varnox tells a header by this rule and
// varnox-list a description file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnox {

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0 when none starts there
// (overlong forms, surrogates and code points past U+10FFFF are not valid).
size_t Utf8SequenceLength(std::string_view bytes);

class Utf8Evidence {
 public:
  // The bytes of the file's next line (a line end never falls inside a sequence); a caller
  // with no lines may feed the whole file as one.
  void FeedLine(std::string_view line);

  bool IsUtf8() const { return valid_ && !firstEvidence_.empty(); }
  // The first sequence that is no code page 437 pair, and the line (counted from 1) that
  // holds it.
  const std::string& FirstEvidence() const { return firstEvidence_; }
  int64_t FirstEvidenceLine() const { return firstEvidenceLine_; }

 private:
  bool valid_ = true;
  int64_t lines_ = 0;
  std::string firstEvidence_;
  int64_t firstEvidenceLine_ = 0;
};

}  // namespace varnox
