// The console's text when standard output is a file or a pipe: the bytes as printed, with CR LF
// line ends and the fit rule on the output column, and nothing that acts on a screen.
#pragma once

#include <string>
#include <string_view>

namespace varnox {

class RedirectedOutput {
 public:
  // The bytes that ConsolePrint and ConsolePrintLine write for `text`.
  std::string Print(std::string_view text);
  std::string PrintLine(std::string_view text);
  // The same bytes added to `out`, for a caller that gathers them.
  void AppendPrint(std::string& out, std::string_view text);
  void AppendPrintLine(std::string& out, std::string_view text);

  // The column that the next byte written will take, from 1.
  int Column() const { return column_; }

 private:
  void Append(std::string& out, std::string_view text);

  int column_ = 1;
};

}  // namespace varnox
