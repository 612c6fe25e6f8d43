/*
 * Records what is written and hands a test back what it has set up. Resize and Resume each raise a
 * pending flag that the matching Take call reports once and clears, and only while a session
 * watches the screen. Output and Writes read the same list of writes.
 */
#include "platform/fake/fake_terminal.h"

namespace varnox::platform {

void FakeTerminal::Resize(TerminalSize size) {
  std::lock_guard lock(mutex_);
  size_ = size;
  resized_ = true;
}

void FakeTerminal::Resume() {
  std::lock_guard lock(mutex_);
  resumed_ = true;
}

bool FakeTerminal::TakeResumed() {
  std::lock_guard lock(mutex_);
  // A resume taken while nothing watches is cleared and lost; one not yet taken stays pending into
  // a later watching session.
  const bool resumed = resumed_ && watchResize_;
  resumed_ = false;
  return resumed;
}

void FakeTerminal::Write(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  // A failed write is dropped without a report, so Output simply lacks it.
  if (!failWrites_) writes_.emplace_back(bytes);
}

TerminalSize FakeTerminal::Size() {
  std::lock_guard lock(mutex_);
  return size_;
}

bool FakeTerminal::TakeResize() {
  std::lock_guard lock(mutex_);
  const bool resized = resized_ && watchResize_;
  resized_ = false;
  return resized;
}

void FakeTerminal::BeginWriterThread() {
  std::lock_guard lock(mutex_);
  writerThreads_.push_back(std::this_thread::get_id());
}

std::vector<std::thread::id> FakeTerminal::WriterThreads() {
  std::lock_guard lock(mutex_);
  return writerThreads_;
}

void FakeTerminal::BeginSession(bool watchScreen) {
  inSession_ = true;
  watchResize_ = watchScreen;
}

void FakeTerminal::EndSession() {
  inSession_ = false;
  watchResize_ = false;
}

void FakeTerminal::SetEmergencyRestore(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  // A longer sequence is cut, not refused.
  emergency_ = bytes.substr(0, kMaxEmergencyBytes);
}

std::string FakeTerminal::Output() {
  std::lock_guard lock(mutex_);
  std::string all;
  for (const auto& write : writes_) all += write;
  return all;
}

std::vector<std::string> FakeTerminal::Writes() {
  std::lock_guard lock(mutex_);
  return writes_;
}

std::string FakeTerminal::EmergencyRestore() {
  std::lock_guard lock(mutex_);
  return emergency_;
}

}  // namespace varnox::platform
