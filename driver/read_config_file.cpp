#include "driver/read_config_file.h"

#include "colorize/file_numbers.h"

namespace varnox {

std::string ReadConfigFile(LineFileTable& files, const Text& path, ConfigFile& configuration) {
  configuration.configurationPath = path;
  files.LineFileOpen(path, kConfigurationFile, FileMode::kInput);
  configuration.headerPath = files.LineFileReadLine(kConfigurationFile);
  configuration.listPath = files.LineFileReadLine(kConfigurationFile);
  configuration.outputPath = files.LineFileReadLine(kConfigurationFile);
  for (size_t slot = 0; slot < configuration.palette.size(); ++slot) {
    configuration.paletteText[slot] = files.LineFileReadLine(kConfigurationFile);
    configuration.palette[slot] =
        RoundToInteger(TextToNumber(TextLeft(configuration.paletteText[slot], 2)));
  }
  return files.LineFileClose(kConfigurationFile).hostPath;
}

}  // namespace varnox
