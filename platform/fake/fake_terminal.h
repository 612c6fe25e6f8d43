// A terminal for tests: keeps everything written to standard output, and can be told to be a
// file, to fail its writes, or to have been resized.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal.h"

namespace varnox::platform {

class FakeTerminal : public Terminal {
 public:
  // Standard output is a terminal unless set otherwise.
  void SetStandardOutputIsTerminal(bool isTerminal) { outputIsTerminal_ = isTerminal; }
  void SetStandardInputIsTerminal(bool isTerminal) { inputIsTerminal_ = isTerminal; }
  void SetFailWrites(bool fail) { failWrites_ = fail; }
  void Resize(TerminalSize size);
  // As if the process had been stopped and continued in the foreground.
  void Resume();

  bool StandardOutputIsTerminal() override { return outputIsTerminal_; }
  bool StandardInputIsTerminal() override { return inputIsTerminal_; }
  void Write(std::string_view bytes) override;
  TerminalSize Size() override;
  bool TakeResize() override;
  bool TakeResumed() override;
  void BeginSession(bool watchScreen) override;
  void EndSession() override;
  void SetEmergencyRestore(std::string_view bytes) override;
  void BeginWriterThread() override;

  // Everything written, and each write on its own.
  std::string Output();
  std::vector<std::string> Writes();
  std::string EmergencyRestore();
  bool InSession() const { return inSession_; }
  // The threads that called BeginWriterThread, in order.
  std::vector<std::thread::id> WriterThreads();
  bool WatchingResize() const { return watchResize_; }

 private:
  std::mutex mutex_;
  bool outputIsTerminal_ = true;
  bool inputIsTerminal_ = true;
  bool failWrites_ = false;
  bool resized_ = false;
  bool resumed_ = false;
  bool inSession_ = false;
  bool watchResize_ = false;
  TerminalSize size_;
  std::vector<std::string> writes_;
  std::vector<std::thread::id> writerThreads_;
  std::string emergency_;
};

}  // namespace varnox::platform
