// Where the list goes: standard output, or a file that is replaced only once the whole list is
// in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/standard_streams.h"
#include "services/files/output_replacement.h"

namespace varnox::list {

// Why no list is written onto a kernel's pseudo file system (proc, sysfs and the like), where a
// file is one of the kernel's settings whatever its type and mode say.
std::string PseudoFileSystemReason(platform::FileSystemKind kind);

class ListOutput {
 public:
  virtual ~ListOutput() = default;
  // False, with `reason`, when the bytes could not be written.
  virtual bool Write(std::string_view bytes, std::string& reason) = 0;
  // Called once, after the last byte: the list is complete. False, with `reason`, when it could
  // not be put in its place; the reason ends with what the output now holds.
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

// The -o file, replaced whole: the list is written into a new file beside it that takes its
// name once the list is complete (the way varnox replaces its output, with the old file's
// permissions, owner, group and extended attributes, symbolic links followed). Until then the
// old file is untouched; when anything fails, or the list is never finished, the new file goes
// and the old one stays as it was. Where a new file would change what the user has (a file
// with hard links, an owner that cannot be given) the list is written into the file itself,
// at the end, once it is complete.
class ReplacedFile : public ListOutput {
 public:
  // `target` is an absolute path.
  ReplacedFile(platform::FileSystem& files, std::string target)
      : files_(files), target_(std::move(target)) {}

  // Opens the old file, if there is one, and makes the new one; false, with `reason`, when
  // neither can be written.
  bool Begin(std::string& reason);
  bool Write(std::string_view bytes, std::string& reason) override;
  bool Finish(std::string& reason) override;
  // Why the list goes into the file itself (also when the file system refused the new file the
  // output's place, and the list was copied into it); empty when it replaces the file.
  std::string InPlaceReasonText() const;

 private:
  // What the output holds after `failure` of Finish.
  std::string WhatTheFileHolds(const PublishResult& failure) const;

  platform::FileSystem& files_;
  std::string target_;
  OutputReplacement replacement_;
  std::string inPlace_;   // the whole list, when it is written in place at the end
  uint64_t written_ = 0;  // bytes the new file has taken so far
};

}  // namespace varnox::list
