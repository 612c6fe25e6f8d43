/* The floors that varnox-list is measured against: for every area folder given, each entry
 * listed and stat-ed once, and the folder's FILES.BBS read once to its end in 64 KiB reads.
 * That much any program making the list has to do; everything varnox-list takes beyond it is
 * its own work. With --sniff, the walk and sniff: besides, every regular file that FILES.BBS
 * does not name (the names compared ignoring case) is opened and its first 512 bytes read,
 * which any program looking for a description inside those files has to do to tell an
 * archive from another file. It prints the number of files and bytes it saw, so that nothing
 * is left out.
 *
 *   list_floor [--sniff] DIRECTORY...
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static char buffer[65536];

/* The names a FILES.BBS describes: the first word of each line that begins with one. */
struct Names {
  char** names;
  size_t count, room;
  char* text;
};

static int FoldedOrder(const void* a, const void* b) {
  return strcasecmp(*(char* const*)a, *(char* const*)b);
}

static unsigned long long ReadDescriptions(const char* folder, struct Names* described) {
  char path[4096];
  snprintf(path, sizeof path, "%s/FILES.BBS", folder);
  described->count = 0;
  int fd = open(path, O_RDONLY);
  if (fd < 0) return 0;
  size_t size = 0, room = 1 << 16;
  char* text = malloc(room + 1);
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    if (size + (size_t)n > room) text = realloc(text, (room = 2 * (size + (size_t)n)) + 1);
    memcpy(text + size, buffer, (size_t)n);
    size += (size_t)n;
  }
  close(fd);
  text[size] = '\0';
  free(described->text);
  described->text = text;
  for (char* line = text; line < text + size;) {
    char* end = strchr(line, '\n');
    if (end == NULL) end = text + size;
    if (*line != ' ' && *line != '\t' && *line != '-' && *line != '\r' && line != end) {
      char* word = line;
      while (line < end && *line != ' ' && *line != '\t' && *line != '\r') ++line;
      *line = '\0';
      if (described->count == described->room) {
        described->room = described->room ? 2 * described->room : 1024;
        described->names = realloc(described->names, described->room * sizeof(char*));
      }
      described->names[described->count++] = word;
    }
    line = end + 1;
  }
  qsort(described->names, described->count, sizeof(char*), FoldedOrder);
  return size;
}

int main(int argc, char** argv) {
  unsigned long long files = 0, bytes = 0, descriptions = 0, sniffed = 0;
  int first = 1;
  const int sniff = argc > 1 && strcmp(argv[1], "--sniff") == 0;
  if (sniff) ++first;
  struct Names described = {0};
  for (int a = first; a < argc; ++a) {
    DIR* dir = opendir(argv[a]);
    if (!dir) {
      perror(argv[a]);
      return 1;
    }
    descriptions += ReadDescriptions(argv[a], &described);
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
      if (entry->d_name[0] == '.') continue;
      struct stat st;
      if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      ++files;
      bytes += (unsigned long long)st.st_size;
      if (!sniff || strcasecmp(entry->d_name, "FILES.BBS") == 0) continue;
      const char* name = entry->d_name;
      if (bsearch(&name, described.names, described.count, sizeof(char*), FoldedOrder)) continue;
      int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      const ssize_t n = read(fd, buffer, 512);
      if (n > 0) sniffed += (unsigned long long)n;
      close(fd);
    }
    closedir(dir);
  }
  printf("%llu files, %llu bytes, %llu bytes of descriptions, %llu bytes sniffed\n", files, bytes,
         descriptions, sniffed);
  return 0;
}
