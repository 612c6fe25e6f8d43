// A file system that passes every call on to another one and keeps what a check needs to know
// afterwards: the bytes each handle's writes got onto the medium, the calls that failed, and
// where the console's output stood at each failure. It can also hand out reads in small pieces,
// as a pipe or a network file system may.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/fake/forwarding_file_system.h"
#include "platform/file_system.h"

namespace varnox::fuzzing {

class RecordingFileSystem : public platform::ForwardingFileSystem {
 public:
  struct HandleRecord {
    std::string path;
    platform::Access access = platform::Access::kRead;
    bool created = false;
    bool truncated = false;
    bool closed = false;
    size_t openedAt = 0;  // the order of opens and closes over all handles
    size_t closedAt = 0;
    // The console output's length at each failed description, read, write, truncation or
    // close of this handle.
    std::vector<size_t> failuresAt;
    std::string written;       // what the writes got onto the medium since the last truncation
    size_t readsAfterEnd = 0;  // reads asked for after one that delivered nothing
    bool sawEnd = false;
    std::vector<size_t> readSizes;   // bytes asked for, per read
    std::vector<size_t> readCounts;  // bytes delivered, per read
  };

  // `outputLength` tells how much the console has written so far.
  RecordingFileSystem(platform::FileSystem& inner, std::function<size_t()> outputLength)
      : ForwardingFileSystem(inner), outputLength_(std::move(outputLength)) {}

  // Each read delivers at most `bytes` (0: as many as asked for).
  void SetReadPieces(size_t bytes) { readPieces_ = bytes; }

  const std::map<platform::FileHandle, HandleRecord>& Handles() const { return handles_; }

  // The calls it records; every other passes on unrecorded. A failed lock probe is not noted:
  // the opener takes a host that cannot answer it for one that has no locks, and goes on.
  platform::HostCondition Open(const std::string& path, platform::Access access,
                               platform::FileHandle& handle) override;
  platform::HostCondition Create(const std::string& path, platform::FileHandle& handle) override;
  platform::HostCondition Describe(platform::FileHandle handle, platform::FileInfo& info) override;
  platform::HostCondition ReadAt(platform::FileHandle handle, char* buffer, size_t size,
                                 uint64_t offset, size_t& count) override;
  platform::HostCondition WriteAt(platform::FileHandle handle, const char* data, size_t size,
                                  uint64_t offset, size_t& count) override;
  platform::HostCondition Truncate(platform::FileHandle handle) override;
  platform::HostCondition Close(platform::FileHandle handle) override;
  platform::HostCondition CreateUnnamed(const std::string& directory,
                                        platform::FileHandle& handle) override;
  platform::HostCondition CreateHidden(const std::string& directory, const std::string& stem,
                                       platform::FileHandle& handle, std::string& path) override;

 private:
  void NoteOpen(platform::FileHandle handle, HandleRecord record);
  // A new file open for writing, under `path`.
  void NoteCreated(platform::FileHandle handle, const std::string& path);
  void NoteFailure(HandleRecord& record);
  // A read or write of either kind, recorded; the inner call is made by `read` (given the size
  // to ask for) or `write`. A write with no `offset` continues where the last one ended.
  template <typename InnerRead>
  platform::HostCondition RecordRead(platform::FileHandle handle, size_t size, size_t& count,
                                     InnerRead read);
  template <typename InnerWrite>
  platform::HostCondition RecordWrite(platform::FileHandle handle, const char* data, size_t size,
                                      uint64_t offset, size_t& count, InnerWrite write);

  std::function<size_t()> outputLength_;
  size_t readPieces_ = 0;
  size_t events_ = 0;
  std::map<platform::FileHandle, HandleRecord> handles_;
  HandleRecord unknown_;  // calls on a handle that was never opened
};

}  // namespace varnox::fuzzing
