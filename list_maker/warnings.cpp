/*
 * Writes each message to standard error as one prefixed line; Warn also counts it, Fail does not.
 */
#include "list_maker/warnings.h"

namespace varnox::list {

std::string Printable(std::string_view bytes) {
  std::string shown(bytes);
  for (char& c : shown) {
    // Where char is signed, bytes from 0x80 up would compare as negative.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

void Warnings::Warn(std::string_view subject, std::string_view what) {
  ++count_;
  streams_.WriteError("varnox-list: " + Printable(subject) + ": " + std::string(what) + "\n");
}

void Warnings::Fail(std::string_view what) {
  streams_.WriteError("varnox-list: " + std::string(what) + "\n");
}

}  // namespace varnox::list
