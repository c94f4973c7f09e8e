// A stand-in for the worker that links to its host the way the worker does,
// but writes the status document it is given instead of its own: the bytes in
// hex in --status_hex=<hex>. It then waits to be ended.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "platform/message_queue.h"
#include "platform/shared_memory.h"
#include "protocol/messages.h"

namespace {

// The value of --<name>=<value> among the arguments, or "".
std::string Flag(int argc, char** argv, const std::string& name) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return argv[i] + prefix.size();
  }
  return "";
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  namespace P = Ketrun::Platform;
  const std::string document = FromHex(Flag(argc, argv, "status_hex"));
  const auto size = static_cast<std::size_t>(std::stoul(Flag(argc, argv, "shared_buffer_size")));
  const P::SharedMapping mapping = P::OpenSharedMapping(Flag(argc, argv, "shared_buffer_name"));
  const P::SharedView view = P::MapSharedView(mapping, size);
  if (!view || document.size() > size) return 2;
  std::memcpy(view.data(), document.data(), document.size());
  const auto host_thread = static_cast<int32_t>(std::stol(Flag(argc, argv, "host_thread_id")));
  if (!P::PostThreadMessage(host_thread, Ketrun::OcrStatusMessage, 0,
                            static_cast<int64_t>(document.size()))) {
    return 3;
  }
  std::this_thread::sleep_for(std::chrono::minutes(1));
  return 0;
}
