// A host that ends at once, for the suite's cases of a host's end:
//   test_host WORKER IMAGE [FLAG...]
// starts WORKER with the worker flags FLAG... as a host does, posts it the
// image file IMAGE as a request unless IMAGE is "-", prints the worker's pid
// and ends without a word to the worker, leaving it running.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "client/worker_client.h"
#include "protocol/messages.h"

int main(int argc, char** argv) {
  constexpr int kUsage = 100;
  constexpr int kNotStarted = 2;
  if (argc < 3) return kUsage;
  Ketrun::WorkerOptions options;
  options.worker_path = argv[1];
  options.worker_flags.assign(argv + 3, argv + argc);
  options.buffer_size = 1 << 20;
  auto* worker = new Ketrun::WorkerClient(options);  // never destroyed: the host just ends
  if (!worker->Start()) return kNotStarted;
  if (std::string(argv[2]) != "-") {
    std::ifstream in(argv[2], std::ios::binary);
    const std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    worker->Write(image.data(), image.size());
    worker->Post(Ketrun::OcrRequestMessage, image.size());
  }
  std::printf("%d\n", worker->worker_pid());
  std::fflush(stdout);
  std::_Exit(0);
}
