// A file system that holds one file under two names, `/slow.wav` and `/late.wav`,
// and answers every question about them (their attributes, opening, reading)
// only after a delay, a tenth of it for `late.wav`: a network mount that has
// stopped answering for a while. The root answers at once, so the mount itself
// comes up. Every question is said on standard output as it arrives ("asked
// getattr /slow.wav") and once answered ("answered getattr /slow.wav"). After
// SIGUSR1 no read is answered for as long as the file system runs: a mount that
// has died between opening a file and reading it.
//   slow-fs <file to serve> <delay in ms> <mount point>
#define FUSE_USE_VERSION 31
#include <errno.h>
#include <signal.h>
#include <unistd.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

static char* contents;
static size_t size;
static long delayMs;
static volatile sig_atomic_t readsHang;

static void startHangingReads(int signal) {
  (void)signal;
  readsHang = 1;
}

static int isSlowFile(const char* path) {
  return strcmp(path, "/slow.wav") == 0 || strcmp(path, "/late.wav") == 0;
}

static void answerLate(const char* what, const char* path) {
  printf("asked %s %s\n", what, path);
  fflush(stdout);
  while (readsHang && strcmp(what, "read") == 0) sleep(60);
  const long ms = strcmp(path, "/late.wav") == 0 ? delayMs / 10 : delayMs;
  struct timespec delay = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
  printf("answered %s %s\n", what, path);
  fflush(stdout);
}

static void* start(struct fuse_conn_info* conn, struct fuse_config* config) {
  (void)conn;
  // Every question reaches this program: nothing is answered from the kernel's caches.
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->direct_io = 1;
  return NULL;
}

static int getAttributes(const char* path, struct stat* info, struct fuse_file_info* file) {
  (void)file;
  memset(info, 0, sizeof *info);
  if (strcmp(path, "/") == 0) {
    info->st_mode = S_IFDIR | 0755;
    info->st_nlink = 2;
    return 0;
  }
  if (!isSlowFile(path)) return -ENOENT;
  answerLate("getattr", path);
  info->st_mode = S_IFREG | 0444;
  info->st_nlink = 1;
  info->st_size = (off_t)size;
  return 0;
}

static int openFile(const char* path, struct fuse_file_info* file) {
  if (!isSlowFile(path)) return -ENOENT;
  if ((file->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
  answerLate("open", path);
  return 0;
}

static int readFile(const char* path, char* buffer, size_t length, off_t offset,
                    struct fuse_file_info* file) {
  (void)file;
  if (!isSlowFile(path)) return -ENOENT;
  answerLate("read", path);
  if ((size_t)offset >= size) return 0;
  if (length > size - (size_t)offset) length = size - (size_t)offset;
  memcpy(buffer, contents + offset, length);
  return (int)length;
}

static int readDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                         struct fuse_file_info* file, enum fuse_readdir_flags flags) {
  (void)offset;
  (void)file;
  (void)flags;
  if (strcmp(path, "/") != 0) return -ENOENT;
  fill(buffer, ".", NULL, 0, 0);
  fill(buffer, "..", NULL, 0, 0);
  fill(buffer, "slow.wav", NULL, 0, 0);
  fill(buffer, "late.wav", NULL, 0, 0);
  return 0;
}

static const struct fuse_operations operations = {
    .init = start,
    .getattr = getAttributes,
    .open = openFile,
    .read = readFile,
    .readdir = readDirectory,
};

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s <file to serve> <delay in ms> <mount point>\n", argv[0]);
    return 2;
  }
  FILE* source = fopen(argv[1], "rb");
  if (!source) {
    perror(argv[1]);
    return 1;
  }
  fseek(source, 0, SEEK_END);
  size = (size_t)ftell(source);
  rewind(source);
  contents = malloc(size ? size : 1);
  if (!contents || fread(contents, 1, size, source) != size) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  fclose(source);
  delayMs = strtol(argv[2], NULL, 10);
  signal(SIGUSR1, startHangingReads);
  char* fuseArgs[] = {argv[0], "-f", "-o", "ro,fsname=slow-fs", argv[3], NULL};
  return fuse_main(5, fuseArgs, &operations, NULL);
}
