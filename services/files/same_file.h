// When two entries of the host are one file.
#pragma once

#include "platform/file_system.h"

namespace varnox {

// The same device and inode; or, where either lies on an overlay mount, whose lower and merged
// views show one file under two device numbers, the same inode, size and modification time
// to the nanosecond. Elsewhere equal inodes on two devices are two files (a snapshot, a copy).
inline bool SameHostFile(const platform::FileInfo& a, const platform::FileInfo& b) {
  if (a.inode != b.inode) return false;
  if (a.device == b.device) return true;
  return (a.onOverlay || b.onOverlay) && a.size == b.size &&
         a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

}  // namespace varnox
