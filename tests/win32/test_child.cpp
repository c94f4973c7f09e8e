// A helper program for the Windows suites, started by them:
//   exit N                 ends with exit code N (any 32-bit value)
//   sleep MS               sleeps MS milliseconds, then ends with 0
//   post TID               posts two messages to thread TID: 7001 with its own
//                          thread id and process id, 7002 with 64-bit values
//   host WORKER [request]  starts WORKER as a host would, optionally posts it
//                          a request (the image file REQUEST), prints the
//                          worker's pid and ends at once, leaving it running

#include <windows.h>

// The OS layer's names, not the system's A/W macros.
#undef DispatchMessage
#undef GetMessage
#undef PostThreadMessage

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "client/worker_client.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "protocol/messages.h"

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  const std::string mode = argv[1];
  if (mode == "exit" && argc == 3) return static_cast<int>(std::stoul(argv[2]));
  if (mode == "sleep" && argc == 3) {
    Sleep(static_cast<DWORD>(std::stoul(argv[2])));
    return 0;
  }
  if (mode == "post" && argc == 3) {
    const auto tid = static_cast<int32_t>(std::stol(argv[2]));
    namespace P = Ketrun::Platform;
    const bool first = P::PostThreadMessage(tid, 7001, static_cast<uint64_t>(P::CurrentThreadId()),
                                            P::CurrentProcessId());
    const bool second = P::PostThreadMessage(tid, 7002, 0xFFFFFFFFFFFFFFF9ull, -4);
    return first && second ? 0 : 1;
  }
  if (mode == "host" && argc >= 3) {
    Ketrun::WorkerOptions options;
    options.worker_path = argv[2];
    options.buffer_size = 1 << 20;
    auto* worker = new Ketrun::WorkerClient(options);  // never destroyed: the host just ends
    if (!worker->Start()) return 2;
    if (argc >= 4) {
      std::ifstream in(argv[3], std::ios::binary);
      const std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      worker->Write(image.data(), image.size());
      worker->Post(Ketrun::OcrRequestMessage, image.size());
    }
    std::printf("%d\n", worker->worker_pid());
    std::fflush(stdout);
    ExitProcess(0);
  }
  return 100;
}
