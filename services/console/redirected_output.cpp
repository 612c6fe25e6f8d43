#include "services/console/redirected_output.h"

namespace varnox {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kScreenWidth = 80;

// The bytes that act on the column: tab, LF, VT, FF and CR, 0x09 to 0x0D.
bool MovesTheColumn(char c) {
  return static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

}  // namespace

void RedirectedOutput::Append(std::string& out, std::string_view text) {
  const int cellsLeft = kScreenWidth + 1 - column_;
  // Past column 81 not even an empty text fits.
  if (cellsLeft < 0 || (static_cast<int>(text.size()) > cellsLeft && column_ != 1)) {
    out += kLineEnd;
    column_ = 1;
  }
  // Nearly every byte goes out as it is and takes a column: such bytes go out by runs.
  while (!text.empty()) {
    size_t plain = 0;
    while (plain < text.size() && !MovesTheColumn(text[plain])) ++plain;
    out.append(text.data(), plain);
    column_ += static_cast<int>(plain);
    if (plain == text.size()) break;
    const char c = text[plain];
    text.remove_prefix(plain + 1);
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
      default:  // tab
        out += c;
        column_ = (column_ + 8) / 8 * 8 + 1;
        break;
    }
  }
}

void RedirectedOutput::AppendPrint(std::string& out, std::string_view text) {
  Append(out, text);
}

void RedirectedOutput::AppendPrintLine(std::string& out, std::string_view text) {
  Append(out, text);
  out += kLineEnd;
  column_ = 1;
}

std::string RedirectedOutput::Print(std::string_view text) {
  std::string out;
  AppendPrint(out, text);
  return out;
}

std::string RedirectedOutput::PrintLine(std::string_view text) {
  std::string out;
  AppendPrintLine(out, text);
  return out;
}

}  // namespace varnox
