// The byte rules of one name part of a path: the refused bytes, the points, the 8.3 folding.
//
// A path is resolved with its names kept as written; the 8.3 folding is what lets a DOS short
// name written in a configuration still find the long host name it stands for.
#pragma once

#include <cstdint>

namespace varnox {

inline bool IsPathSeparator(unsigned char byte) {
  return byte == '\\' || byte == '/';
}
inline bool IsWildcard(unsigned char byte) {
  return byte == '*' || byte == '?';
}
inline unsigned char UpperAscii(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

// Bytes below 0x20 and the eleven punctuation bytes that no name may hold.
bool IsRefusedNameByte(unsigned char byte);

// What the bytes so far make of a name part: "." and ".." name directories, and no other part
// may begin with a point, so "...", ".." followed by more and ".profile" are refused.
class NamePartKind {
 public:
  enum class Kind { kEmpty, kDot, kDotDot, kName };

  // False when the byte, which is never a separator, makes a part that cannot be written.
  bool Feed(unsigned char byte);
  Kind Current() const { return kind_; }

 private:
  Kind kind_ = Kind::kEmpty;
};

// The DOS folding of a name part into 8.3 form, byte by byte.
class NamePartRules {
 public:
  using Kind = NamePartKind::Kind;

  // What one byte does to the short name being built.
  struct Step {
    bool refused = false;      // the part has no 8.3 form
    bool insertPoint = false;  // put a point in front of the byte: it starts the extension
    bool keep = false;         // the byte goes into the name; otherwise it is dropped
  };

  // `byte` is never a separator: a separator ends the part, and a new part needs new rules.
  Step Feed(unsigned char byte);
  Kind PartKind() const { return kind_.Current(); }

 private:
  static constexpr int kBaseLength = 8;
  static constexpr int kExtensionLength = 3;

  NamePartKind kind_;
  bool inExtension_ = false;
  int baseLength_ = 0;
  int extensionLength_ = 0;
};

}  // namespace varnox
