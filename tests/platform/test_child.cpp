// A helper program of the platform suite, started by it:
//   exit N     ends with exit code N (any 32-bit value on Windows)
//   sleep MS   sleeps MS milliseconds, then ends with 0
//   post TID   posts two messages to thread TID: 7001 with its own thread id
//              and process id, 7002 with 64-bit values
//   cwd        prints its working directory

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/message_queue.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  namespace P = Ketrun::Platform;
  if (argc < 2) return 100;
  const std::string mode = argv[1];
  if (mode == "exit" && argc == 3) return static_cast<int>(std::stoul(argv[2]));
  if (mode == "sleep" && argc == 3) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoul(argv[2])));
    return 0;
  }
  if (mode == "post" && argc == 3) {
    const auto tid = static_cast<int32_t>(std::stol(argv[2]));
    const bool first = P::PostThreadMessage(tid, 7001, static_cast<uint64_t>(P::CurrentThreadId()),
                                            P::CurrentProcessId());
    const bool second = P::PostThreadMessage(tid, 7002, 0xFFFFFFFFFFFFFFF9ull, -4);
    return first && second ? 0 : 1;
  }
  if (mode == "cwd" && argc == 2) {
    std::printf("%s", std::filesystem::current_path().string().c_str());
    return 0;
  }
  return 100;
}
