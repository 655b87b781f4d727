// Where emscripten's C library, on which the file layer runs under node in
// the tests (the page itself opens no file), differs from a POSIX system's.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

namespace {

// It starts with a umask of 0777, which gives every new file no permissions
// at all; a process started from a shell has 022. Set before the file layer
// reads it while the program starts.
__attribute__((constructor(101))) void StartWithAShellsUmask() { ::umask(022); }

}  // namespace

// It declares extended attributes but has none: these answer as a file
// system without them does (ENOTSUP), so that none are taken over.
extern "C" {

ssize_t listxattr(const char*, char*, size_t) {
  errno = ENOTSUP;
  return -1;
}

ssize_t getxattr(const char*, const char*, void*, size_t) {
  errno = ENOTSUP;
  return -1;
}

int fsetxattr(int, const char*, const void*, size_t, int) {
  errno = ENOTSUP;
  return -1;
}

int fremovexattr(int, const char*) {
  errno = ENOTSUP;
  return -1;
}

}  // extern "C"
