#include "platform/posix/posix_option_scanner.h"

#include <getopt.h>

#include <string>

namespace varnox::platform {

OptionScan PosixOptionScanner::Scan(const std::vector<std::string>& arguments,
                                    const std::vector<OptionSpec>& specs) {
  OptionScan scan;
  // getopt_long permutes its argument vector and keeps its place in globals; it is given
  // copies, and started afresh (optind 0) on every scan.
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // A leading "-" hands each operand over in its place among the options (code 1), so that
  // options may follow the areas and a caller can tell what came before what; "+" would stop
  // at the first operand. The ":" after it tells a missing value apart from an unknown option.
  std::string shortOptions = "-:";
  std::vector<option> longOptions;
  for (const OptionSpec& spec : specs) {
    if (spec.shortName != 0) {
      shortOptions += spec.shortName;
      if (spec.takesValue) shortOptions += ':';
    }
    longOptions.push_back(
        {spec.longName.c_str(), spec.takesValue ? required_argument : no_argument, nullptr, 0});
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  optind = 0;
  opterr = 0;
  const int argc = static_cast<int>(copies.size());
  for (;;) {
    int index = -1;
    const int c = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), &index);
    if (c == -1) break;
    if (c == 1) {
      scan.operands.emplace_back(optarg);
      continue;
    }
    // The argument that was at fault, as written.
    const std::string written = optind >= 1 && optind - 1 < argc ? argv[optind - 1] : "";
    if (c == '?') {
      scan.error = optopt != 0 ? "unknown option -" + std::string(1, static_cast<char>(optopt))
                               : "unknown option " + written.substr(0, written.find('='));
      return scan;
    }
    if (c == ':') {
      scan.error = "option " +
                   (optopt != 0 && optopt < 128 && written.rfind("--", 0) != 0
                        ? "-" + std::string(1, static_cast<char>(optopt))
                        : written) +
                   " needs a value";
      return scan;
    }
    const OptionSpec* spec = nullptr;
    if (c == 0 && index >= 0) {
      spec = &specs[static_cast<size_t>(index)];
    } else {
      for (const OptionSpec& candidate : specs) {
        if (candidate.shortName == c) spec = &candidate;
      }
    }
    if (spec == nullptr) {
      scan.error = "unknown option " + written;
      return scan;
    }
    scan.options.push_back({spec->longName, optarg != nullptr ? optarg : "", scan.operands.size()});
  }
  // What follows "--".
  for (int i = optind; i < argc; ++i) scan.operands.emplace_back(argv[static_cast<size_t>(i)]);
  return scan;
}

}  // namespace varnox::platform
