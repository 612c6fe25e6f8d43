#include "tests/support/written_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace varnox::testing {

std::string Written(const std::string& format, const std::vector<Member>& members,
                    const std::string& options, const std::string& passphrase) {
  std::string bytes;
  archive* out = archive_write_new();
  EXPECT_EQ(archive_write_set_format_by_name(out, format.c_str()), ARCHIVE_OK);
  if (!options.empty()) {
    EXPECT_EQ(archive_write_set_options(out, options.c_str()), ARCHIVE_OK)
        << archive_error_string(out);
  }
  if (!passphrase.empty()) archive_write_set_passphrase(out, passphrase.c_str());
  const auto write = [](archive*, void* to, const void* data, size_t size) -> la_ssize_t {
    static_cast<std::string*>(to)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
  };
  archive_write_set_bytes_in_last_block(out, 1);
  EXPECT_EQ(archive_write_open(out, &bytes, nullptr, write, nullptr), ARCHIVE_OK);
  for (const Member& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(member.data.size() + member.zeros));
    if (member.hardLink) {
      archive_entry_set_hardlink(entry, member.linkTo.c_str());
      archive_entry_set_size(entry, 0);
    } else if (!member.linkTo.empty()) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, member.linkTo.c_str());
      archive_entry_set_size(entry, 0);
    }
    archive_entry_set_mtime(entry, 668908800, 0);
    EXPECT_EQ(archive_write_header(out, entry), ARCHIVE_OK) << archive_error_string(out);
    EXPECT_EQ(archive_write_data(out, member.data.data(), member.data.size()),
              static_cast<la_ssize_t>(member.data.size()));
    const std::string piece(1 << 20, '\0');
    for (uint64_t left = member.zeros; left > 0;) {
      const size_t size = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
      EXPECT_EQ(archive_write_data(out, piece.data(), size), static_cast<la_ssize_t>(size));
      left -= size;
    }
    archive_entry_free(entry);
  }
  EXPECT_EQ(archive_write_close(out), ARCHIVE_OK);
  archive_write_free(out);
  return bytes;
}

std::string Gzipped(const std::string& bytes) {
  std::string out;
  archive* writer = archive_write_new();
  // The raw format adds no header of its own, so the gzip stream holds just `bytes`. It takes a
  // single entry, which must be a regular file.
  archive_write_set_format_raw(writer);
  archive_write_add_filter_gzip(writer);
  const auto write = [](archive*, void* to, const void* data, size_t size) -> la_ssize_t {
    static_cast<std::string*>(to)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
  };
  archive_write_set_bytes_in_last_block(writer, 1);
  archive_write_open(writer, &out, nullptr, write, nullptr);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
  archive_write_header(writer, entry);
  archive_write_data(writer, bytes.data(), bytes.size());
  archive_entry_free(entry);
  archive_write_close(writer);
  archive_write_free(writer);
  return out;
}

}  // namespace varnox::testing
