/*
 * Folds one name part to 8.3 form a byte at a time. Each answer depends on the bytes fed before
 * it, so they must come in order, and feeding should stop at the first refusal.
 */
#include "services/name_part.h"

#include <string_view>

namespace varnox {

bool IsRefusedNameByte(unsigned char byte) {
  constexpr std::string_view kRefused = "\"+,:;<=>[]|";
  return byte < 0x20 || kRefused.find(static_cast<char>(byte)) != std::string_view::npos;
}

NamePartRules::Step NamePartRules::Feed(unsigned char byte) {
  Step step;
  if (IsRefusedNameByte(byte)) {
    step.refused = true;
    return step;
  }
  if (kind_ == Kind::kDot || kind_ == Kind::kDotDot) {
    // Only "." and ".." may begin with a point, and "..." is not a name.
    if (byte == '.' && kind_ == Kind::kDot) {
      kind_ = Kind::kDotDot;
      step.keep = true;
    } else {
      step.refused = true;
    }
    return step;
  }
  if (byte == '.') {
    if (kind_ == Kind::kEmpty) {
      kind_ = Kind::kDot;
      step.keep = true;
    } else if (inExtension_) {
      step.refused = true;  // a second point, even one among the dropped bytes
    } else {
      inExtension_ = true;
      step.keep = true;
    }
    return step;
  }
  kind_ = Kind::kName;
  if (!inExtension_) {
    if (baseLength_ < kBaseLength) {
      ++baseLength_;
      step.keep = true;
      return step;
    }
    // The ninth byte of a base opens the extension by itself: "longfilename" gives its first eight
    // bytes, a point, then "nam", and the last "e" is dropped.
    inExtension_ = true;
    step.insertPoint = true;
  }
  if (extensionLength_ < kExtensionLength) {
    ++extensionLength_;
    step.keep = true;
  }
  return step;
}

}  // namespace varnox
