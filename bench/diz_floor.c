/* The floor that varnox-list's reading of archives is measured against: every file of the
 * folders given opened once with libarchive, with the formats and filters varnox-list enables,
 * and its entries' headers read once, to the end, doing nothing else (no entry's data). That
 * much any program taking the FILE_ID.DIZ out of each archive has to do, and in one process.
 * It prints the number of archives and entries it saw, so that nothing is left out.
 *
 *   diz_floor DIRECTORY...
 */
#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  unsigned long long archives = 0, entries = 0;
  for (int a = 1; a < argc; ++a) {
    DIR* dir = opendir(argv[a]);
    if (!dir) {
      perror(argv[a]);
      return 1;
    }
    struct dirent* found;
    char path[4096];
    while ((found = readdir(dir)) != NULL) {
      if (found->d_name[0] == '.') continue;
      snprintf(path, sizeof path, "%s/%s", argv[a], found->d_name);
      int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat st;
      if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        continue;
      }
      struct archive* reading = archive_read_new();
      archive_read_support_format_zip(reading);
      archive_read_support_format_lha(reading);
      archive_read_support_format_rar(reading);
      archive_read_support_format_rar5(reading);
      archive_read_support_format_7zip(reading);
      archive_read_support_format_cab(reading);
      archive_read_support_format_tar(reading);
      archive_read_support_filter_gzip(reading);
      archive_read_support_filter_bzip2(reading);
      archive_read_support_filter_xz(reading);
      if (archive_read_open_fd(reading, fd, 65536) == ARCHIVE_OK) {
        ++archives;
        struct archive_entry* entry;
        while (archive_read_next_header(reading, &entry) >= ARCHIVE_WARN) ++entries;
      }
      archive_read_free(reading);
      close(fd);
    }
    closedir(dir);
  }
  printf("%llu archives, %llu entries\n", archives, entries);
  return 0;
}
