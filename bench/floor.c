/* The floor that tbl2pdb and pdb2tbl are measured against: the least work any
 * program doing their job must do, in a process that starts as a C program's.
 *
 *   korvel_floor INPUT PASSES OUTPUT BYTES
 *     reads INPUT PASSES times through 1 MiB blocks, looking at every byte
 *     (memchr for line feeds), then writes BYTES bytes safely: to a new file
 *     beside OUTPUT, synced, renamed onto OUTPUT, and the folder synced.
 *   korvel_floor --line
 *     writes a line to standard output and ends: a C program's start.
 *
 * Its exit status is 0 only when every step succeeded. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlockBytes = 1 << 20 };

static char gBlock[kBlockBytes];

/* The line feeds in one pass over `path`, or -1 when it cannot be read. */
static long long LinesIn(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  long long lines = 0;
  for (;;) {
    const ssize_t got = read(fd, gBlock, sizeof gBlock);
    if (got < 0) {
      close(fd);
      return -1;
    }
    if (got == 0) break;
    const char* at = gBlock;
    const char* const end = gBlock + got;
    while ((at = memchr(at, '\n', (size_t)(end - at))) != NULL) {
      ++lines;
      ++at;
    }
  }
  close(fd);
  return lines;
}

static int WriteAll(int fd, long long bytes) {
  while (bytes > 0) {
    const size_t chunk = bytes < kBlockBytes ? (size_t)bytes : kBlockBytes;
    const ssize_t put = write(fd, gBlock, chunk);
    if (put <= 0) return -1;
    bytes -= put;
  }
  return 0;
}

static void FolderOf(const char* path, char* folder, size_t size) {
  const char* slash = strrchr(path, '/');
  if (slash == NULL) {
    snprintf(folder, size, ".");
  } else if (slash == path) {
    snprintf(folder, size, "/");
  } else {
    snprintf(folder, size, "%.*s", (int)(slash - path), path);
  }
}

static int WriteSafely(const char* output, long long bytes) {
  char folder[4096];
  char unfinished[4096 + 64];
  FolderOf(output, folder, sizeof folder);
  snprintf(unfinished, sizeof unfinished, "%s/.korvel-floor-%ld", folder, (long)getpid());
  const int fd = open(unfinished, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  /* Only what is written is touched: each new page costs the process a fault. */
  memset(gBlock, 'x', bytes < kBlockBytes ? (size_t)bytes : kBlockBytes);
  if (WriteAll(fd, bytes) != 0 || fsync(fd) != 0 || close(fd) != 0 || rename(unfinished, output) != 0) {
    unlink(unfinished);
    return -1;
  }
  const int folderFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return -1;
  const int synced = fsync(folderFd);
  close(folderFd);
  return synced;
}

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--line") == 0) return puts("korvel_floor") < 0;
  if (argc != 5) {
    fputs("usage: korvel_floor INPUT PASSES OUTPUT BYTES | --line\n", stderr);
    return 2;
  }
  const int passes = atoi(argv[2]);
  long long lines = 0;
  for (int pass = 0; pass < passes; ++pass) {
    const long long found = LinesIn(argv[1]);
    if (found < 0) {
      perror(argv[1]);
      return 1;
    }
    lines += found;
  }
  if (WriteSafely(argv[3], atoll(argv[4])) != 0) {
    perror(argv[3]);
    return 1;
  }
  /* What was looked at is used, so that no compiler may leave the look out. */
  return lines < 0;
}
