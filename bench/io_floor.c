/* The I/O floor of a varnox run: only the host transfers that reading a list and writing its
 * coloured copy in 512-byte blocks cannot do without, and nothing else.
 *
 * usage: io_floor LIST OUTPUT OUTPUT_BYTES [CONSOLE_WRITES CONSOLE_BYTES]
 *
 * Reads LIST to its end in 512-byte reads and writes OUTPUT_BYTES bytes to OUTPUT (created or
 * emptied) in 512-byte writes, the last one shorter. The writes are interleaved with the reads
 * as a streaming filter's would be: after each read, as many whole blocks go out as the share
 * of the output that the bytes read so far stand for. The bytes written are the list's own,
 * repeated as needed, so that the floor copies memory no more than a filter does.
 *
 * With CONSOLE_WRITES and CONSOLE_BYTES it also writes CONSOLE_BYTES bytes to standard output in
 * CONSOLE_WRITES writes, spread over the run in the same proportion: the floor of a run whose
 * console sends each of its lines in a write of its own (varnox redirected), to show what those
 * writes cost on their own.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBlock = 512 };

static void Fail(const char* what) {
  fprintf(stderr, "io_floor: %s: %s\n", what, strerror(errno));
  exit(1);
}

static void WriteBlock(int fd, const char* data, size_t size) {
  ssize_t n;
  do {
    n = write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0 || (size_t)n != size) Fail("write");
}

/* Standard output's share of the run: writes of about equal size, as many as are due. */
struct Console {
  unsigned long long writes, bytes, writes_done, bytes_done;
};

static void WriteConsoleDue(struct Console* console, unsigned long long due_writes,
                            const char* data) {
  while (console->writes_done < due_writes) {
    ++console->writes_done;
    const unsigned long long until = console->bytes * console->writes_done / console->writes;
    size_t size = (size_t)(until - console->bytes_done);
    if (size > kBlock) size = kBlock;
    WriteBlock(1, data, size);
    console->bytes_done += size;
  }
}

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    fprintf(stderr, "usage: io_floor LIST OUTPUT OUTPUT_BYTES [CONSOLE_WRITES CONSOLE_BYTES]\n");
    return 2;
  }
  struct Console console = {0, 0, 0, 0};
  if (argc == 6) {
    console.writes = strtoull(argv[4], NULL, 10);
    console.bytes = strtoull(argv[5], NULL, 10);
  }
  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail(argv[1]);
  struct stat st;
  if (fstat(in, &st) != 0) Fail("fstat");
  const unsigned long long list_bytes = (unsigned long long)st.st_size;
  const unsigned long long output_bytes = strtoull(argv[3], NULL, 10);
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) Fail(argv[2]);

  char block[kBlock];
  unsigned long long read_so_far = 0;
  unsigned long long written = 0;
  for (;;) {
    ssize_t n;
    do {
      n = read(in, block, sizeof block);
    } while (n < 0 && errno == EINTR);
    if (n < 0) Fail("read");
    if (n == 0) break;
    read_so_far += (unsigned long long)n;
    /* The output that the list read so far stands for, in whole blocks. */
    const unsigned long long due =
        list_bytes == 0
            ? output_bytes
            : (unsigned long long)((long double)output_bytes * read_so_far / list_bytes);
    while (due > written && due - written >= kBlock) {
      WriteBlock(out, block, kBlock);
      written += kBlock;
    }
    if (console.writes > 0) {
      WriteConsoleDue(&console,
                      (unsigned long long)((long double)console.writes * read_so_far /
                                           (list_bytes ? list_bytes : 1)),
                      block);
    }
  }
  WriteConsoleDue(&console, console.writes, block);
  while (written < output_bytes) {
    const size_t size =
        output_bytes - written < kBlock ? (size_t)(output_bytes - written) : (size_t)kBlock;
    WriteBlock(out, block, size);
    written += size;
  }
  /* varnox brings its finished output to the disk before it takes the output's name. */
  if (fsync(out) != 0) Fail("fsync");
  if (close(out) != 0) Fail("close");
  close(in);
  return 0;
}
