// Archives read with libarchive, from a descriptor of the host's file system.
#pragma once

#include "platform/archive_reader.h"

namespace varnox::platform {

class PosixArchiveReader : public ArchiveReader {
 public:
  // Names the local time zone for the C library once, where TZ does not (see the source).
  PosixArchiveReader();

  std::unique_ptr<ArchiveReading> Open(FileHandle handle, ArchiveCondition& condition,
                                       std::string& reason) override;
};

}  // namespace varnox::platform
