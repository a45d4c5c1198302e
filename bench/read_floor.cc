// Reads a file in 8192-byte pieces, as sumbox does, and does nothing else:
// the cost of the reads alone, which no digest can go below.
// Usage: read_floor FILE
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  static char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) return 1;
  }
}
