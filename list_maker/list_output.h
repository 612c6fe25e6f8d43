// Where the list goes: standard output, or a file that is replaced only once the whole list is
// in it.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/standard_streams.h"

namespace varnox::list {

class ListOutput {
 public:
  virtual ~ListOutput() = default;
  // False, with `reason`, when the bytes could not be written.
  virtual bool Write(std::string_view bytes, std::string& reason) = 0;
  // Called once, after the last byte: the list is complete.
  virtual bool Finish(std::string& reason) = 0;
};

class StandardOutput : public ListOutput {
 public:
  explicit StandardOutput(platform::StandardStreams& streams) : streams_(streams) {}
  bool Write(std::string_view bytes, std::string& reason) override;
  bool Finish(std::string&) override { return true; }

 private:
  platform::StandardStreams& streams_;
};

// The list is written into a new hidden file beside the target (".NAME.XXXXXX" in its folder,
// with the target's permission bits), brought to the disk and renamed over the target when it
// is complete. Until then the target is untouched; when anything fails, or the list is never
// finished, the hidden file is removed and the target stays as it was.
class ReplacedFile : public ListOutput {
 public:
  ReplacedFile(platform::FileSystem& files, std::string target)
      : files_(files), target_(std::move(target)) {}
  ~ReplacedFile() override;
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  // Makes the hidden file; false, with `reason`, when it cannot be made.
  bool Begin(std::string& reason);
  bool Write(std::string_view bytes, std::string& reason) override;
  bool Finish(std::string& reason) override;

 private:
  void Abandon();

  platform::FileSystem& files_;
  std::string target_;
  std::string hidden_;  // empty when there is none
  platform::FileHandle handle_ = -1;
};

}  // namespace varnox::list
