#include "driver/read_config_file.h"

namespace varnox {

ConfigFile ReadConfigFile(LineFileTable& files, const Text& path) {
  constexpr int16_t kConfig = 1;
  files.LineFileOpen(path, kConfig, FileMode::kInput);
  ConfigFile configuration;
  configuration.headerPath = files.LineFileReadLine(kConfig);
  configuration.listPath = files.LineFileReadLine(kConfig);
  configuration.outputPath = files.LineFileReadLine(kConfig);
  for (int16_t& slot : configuration.palette) {
    slot = RoundToInteger(TextToNumber(TextLeft(files.LineFileReadLine(kConfig), 2)));
  }
  files.LineFileClose(kConfig);
  return configuration;
}

}  // namespace varnox
