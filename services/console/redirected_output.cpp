#include "services/console/redirected_output.h"

namespace varnox {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kScreenWidth = 80;

}  // namespace

void RedirectedOutput::Append(std::string& out, std::string_view text) {
  const int cells_left = kScreenWidth + 1 - column_;
  // Past column 81 not even an empty text fits.
  if (cells_left < 0 || (static_cast<int>(text.size()) > cells_left && column_ != 1)) {
    out += kLineEnd;
    column_ = 1;
  }
  for (char c : text) {
    switch (c) {
      case '\n':
      case '\r':
        out += kLineEnd;
        column_ = 1;
        break;
      case '\v':
      case '\f':
        out += c;
        column_ = 1;
        break;
      case '\t':
        out += c;
        column_ = (column_ + 8) / 8 * 8 + 1;
        break;
      default:
        out += c;
        ++column_;
        break;
    }
  }
}

std::string RedirectedOutput::Print(std::string_view text) {
  std::string out;
  Append(out, text);
  return out;
}

std::string RedirectedOutput::PrintLine(std::string_view text) {
  std::string out;
  Append(out, text);
  out += kLineEnd;
  column_ = 1;
  return out;
}

}  // namespace varnox
