// Reads a file natively, the way a page's chunk read would if it were free:
// open, read it whole into one buffer, close. Prints one JSON line with the
// median time and throughput over the rounds.
//   bench_native_read FILE ROUNDS
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_native_read FILE ROUNDS\n");
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[2]));
  std::vector<double> ms;
  std::size_t bytes = 0;
  for (int r = 0; r < rounds + 2; ++r) {
    auto start = std::chrono::steady_clock::now();
    int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::perror("open");
      return 1;
    }
    std::vector<char> buffer(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)));
    std::size_t got = 0;
    while (got < buffer.size()) {
      ssize_t n = pread(fd, buffer.data() + got, buffer.size() - got, static_cast<off_t>(got));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    close(fd);
    bytes = got;
    double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (r >= 2) ms.push_back(t);  // two rounds warm the cache
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  std::printf("{\"bytes\":%zu,\"medianMs\":%.4f,\"mbPerS\":%.1f}\n", bytes, median, bytes / 1e6 / (median / 1e3));
  return 0;
}
