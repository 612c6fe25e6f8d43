// The byte rules of one name part of a path: the 8.3 folding, the points, the refused bytes.
//
// Both the resolution of a path and the folding of a host's file names go through these rules,
// so that a host name matches exactly when a user could have written it.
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

class NamePartRules {
 public:
  enum class Kind { kEmpty, kDot, kDotDot, kName };

  // What one byte does to the name being built.
  struct Step {
    bool refused = false;      // the path is malformed (error 64)
    bool insertPoint = false;  // put a point in front of the byte: it starts the extension
    bool keep = false;         // the byte goes into the name; otherwise it is dropped
  };

  // `byte` is never a separator: a separator ends the part, and a new part needs new rules.
  Step Feed(unsigned char byte);
  Kind PartKind() const { return kind_; }

 private:
  static constexpr int kBaseLength = 8;
  static constexpr int kExtensionLength = 3;

  Kind kind_ = Kind::kEmpty;
  bool inExtension_ = false;
  int baseLength_ = 0;
  int extensionLength_ = 0;
};

}  // namespace varnox
