#include "driver/read_config_file.h"

namespace varnox {

ConfigFile ReadConfigFile(LineFileTable& files, const Text& path) {
  ConfigFile configuration;
  ReadConfigFile(files, path, configuration);
  return configuration;
}

void ReadConfigFile(LineFileTable& files, const Text& path, ConfigFile& configuration) {
  constexpr int16_t kConfig = 1;
  configuration.configurationPath = path;
  files.LineFileOpen(path, kConfig, FileMode::kInput);
  configuration.headerPath = files.LineFileReadLine(kConfig);
  configuration.listPath = files.LineFileReadLine(kConfig);
  configuration.outputPath = files.LineFileReadLine(kConfig);
  for (size_t slot = 0; slot < configuration.palette.size(); ++slot) {
    configuration.paletteText[slot] = files.LineFileReadLine(kConfig);
    configuration.palette[slot] =
        RoundToInteger(TextToNumber(TextLeft(configuration.paletteText[slot], 2)));
  }
  files.LineFileClose(kConfig);
}

}  // namespace varnox
