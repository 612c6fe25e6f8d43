#include "list_maker/warnings.h"

#include "services/text/terminal_safe.h"

namespace varnox::list {

std::string Printable(std::string_view bytes) {
  return TerminalSafe(bytes, ControlNotation::kQuestionMark);
}

void Warnings::Warn(std::string_view subject, std::string_view what) {
  ++count_;
  if (streams_ == nullptr) return;
  streams_->WriteError("varnox-list: " + Printable(subject) + ": " + Printable(what) + "\n");
}

void Warnings::Warn(std::string_view what) {
  ++count_;
  if (streams_ == nullptr) return;
  streams_->WriteError("varnox-list: " + Printable(what) + "\n");
}

void Warnings::Fail(std::string_view what) {
  if (streams_ == nullptr) return;
  streams_->WriteError("varnox-list: " + Printable(what) + "\n");
}

}  // namespace varnox::list
