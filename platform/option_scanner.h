// The command line taken apart in the ordinary way of the host: options, their values, and the
// operands after them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace varnox::platform {

struct OptionSpec {
  std::string longName;  // "board" for --board
  char shortName = 0;    // 'o' for -o; 0 for none
  bool takesValue = false;
};

struct ScannedOption {
  std::string longName;  // the option's long name, also when given by its short name
  std::string value;
  size_t operandsBefore = 0;  // how many operands came before it on the command line
};

struct OptionScan {
  std::vector<ScannedOption> options;  // in the order given
  std::vector<std::string> operands;   // what is not an option, and all after "--"
  std::string error;                   // one line naming the bad option; empty when none
};

class OptionScanner {
 public:
  virtual ~OptionScanner() = default;
  // `arguments` includes the program's name first. Options and operands may be mixed.
  virtual OptionScan Scan(const std::vector<std::string>& arguments,
                          const std::vector<OptionSpec>& specs) = 0;
};

}  // namespace varnox::platform
