/* The floor that varnox-list is measured against: for every area folder given, each entry
 * listed and stat-ed once, and the folder's FILES.BBS read once to its end in 64 KiB reads.
 * That much any program making the list has to do; everything varnox-list takes beyond it is
 * its own work. It prints the number of files and bytes it saw, so that nothing is left out.
 *
 *   list_floor DIRECTORY...
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char buffer[65536];
  unsigned long long files = 0, bytes = 0, described = 0;
  for (int a = 1; a < argc; ++a) {
    DIR* dir = opendir(argv[a]);
    if (!dir) {
      perror(argv[a]);
      return 1;
    }
    struct dirent* entry;
    char path[4096];
    while ((entry = readdir(dir)) != NULL) {
      if (entry->d_name[0] == '.') continue;
      snprintf(path, sizeof path, "%s/%s", argv[a], entry->d_name);
      struct stat st;
      if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) continue;
      ++files;
      bytes += (unsigned long long)st.st_size;
    }
    closedir(dir);
    snprintf(path, sizeof path, "%s/FILES.BBS", argv[a]);
    int fd = open(path, O_RDONLY);
    if (fd >= 0) {
      ssize_t n;
      while ((n = read(fd, buffer, sizeof buffer)) > 0) described += (unsigned long long)n;
      close(fd);
    }
  }
  printf("%llu files, %llu bytes, %llu bytes of descriptions\n", files, bytes, described);
  return 0;
}
