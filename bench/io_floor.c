/* The I/O floor of a varnox run: only the host transfers that reading a list and writing its
 * coloured copy in 512-byte blocks cannot do without, and nothing else.
 *
 * usage: io_floor LIST OUTPUT OUTPUT_BYTES
 *
 * Reads LIST to its end in 512-byte reads and writes OUTPUT_BYTES bytes to OUTPUT (created or
 * emptied) in 512-byte writes, the last one shorter. The writes are interleaved with the reads
 * as a streaming filter's would be: after each read, as many whole blocks go out as the share
 * of the output that the bytes read so far stand for. The bytes written are the list's own,
 * repeated as needed, so that the floor copies memory no more than a filter does.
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

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: io_floor LIST OUTPUT OUTPUT_BYTES\n");
    return 2;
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
        list_bytes == 0 ? output_bytes
                        : (unsigned long long)((long double)output_bytes * read_so_far /
                                               list_bytes);
    while (due > written && due - written >= kBlock) {
      WriteBlock(out, block, kBlock);
      written += kBlock;
    }
  }
  while (written < output_bytes) {
    const size_t size =
        output_bytes - written < kBlock ? (size_t)(output_bytes - written) : (size_t)kBlock;
    WriteBlock(out, block, size);
    written += size;
  }
  if (close(out) != 0) Fail("close");
  close(in);
  return 0;
}
