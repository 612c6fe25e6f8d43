/*
 * Judges a name one byte at a time: NamePartRules::Feed first turns away refused bytes, then lets
 * NamePartKind tell the dot names from ordinary ones, and counts only the latter towards the 8.3
 * limits.
 */
#include "services/files/name_part.h"

#include <string_view>

namespace varnox {

bool IsRefusedNameByte(unsigned char byte) {
  constexpr std::string_view kRefused = "\"+,:;<=>[]|";
  return byte < 0x20 || kRefused.find(static_cast<char>(byte)) != std::string_view::npos;
}

bool NamePartKind::Feed(unsigned char byte) {
  switch (kind_) {
    case Kind::kEmpty:
      kind_ = byte == '.' ? Kind::kDot : Kind::kName;
      return true;
    case Kind::kDot:
      // kind_ stays kDot here, so callers must stop at the first refusal.
      if (byte != '.') return false;
      kind_ = Kind::kDotDot;
      return true;
    case Kind::kDotDot:
      return false;
    case Kind::kName:
      return true;
  }
  return true;
}

NamePartRules::Step NamePartRules::Feed(unsigned char byte) {
  Step step;
  if (IsRefusedNameByte(byte) || !kind_.Feed(byte)) {
    step.refused = true;
    return step;
  }
  if (kind_.Current() != Kind::kName) {
    step.keep = true;  // a point of "." or ".."
    return step;
  }
  if (byte == '.') {
    if (inExtension_) {
      step.refused = true;  // a second point, even one among the dropped bytes
    } else {
      inExtension_ = true;
      step.keep = true;
    }
    return step;
  }
  if (!inExtension_) {
    if (baseLength_ < kBaseLength) {
      ++baseLength_;
      step.keep = true;
      return step;
    }
    // The ninth byte of the base starts the extension without a point: "reportdirectory_a" gives
    // REPORTDI, then a point and REC, and the remaining bytes are dropped.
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
