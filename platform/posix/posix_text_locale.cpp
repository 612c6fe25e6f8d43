#include "platform/posix/posix_text_locale.h"

#include <clocale>

namespace varnox::platform::posix {

void UseUtf8CharacterTypes() {
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace varnox::platform::posix
