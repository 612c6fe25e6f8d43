// Archives made in memory by libarchive's own writer, for the tests of what varnox-list reads
// inside them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnox::testing {

struct Member {
  std::string name;
  std::string data;
  uint64_t zeros = 0;  // that many zero bytes after `data`, written a piece at a time
  // Not a file but a symbolic link to this path (a hard link to this member, with `hardLink`).
  std::string linkTo = "";
  bool hardLink = false;
};

// An archive of regular files and links: `format` as archive_write_set_format_by_name knows it
// ("zip", "7zip", "ustar"), `options` and `passphrase` for its compression and encryption. A failed
// step of the writer fails the test.
std::string Written(const std::string& format, const std::vector<Member>& members,
                    const std::string& options = "", const std::string& passphrase = "");

// `bytes` compressed by gzip.
std::string Gzipped(const std::string& bytes);

}  // namespace varnox::testing
