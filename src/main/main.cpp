#include <iostream>
#include <string>

#include "host/host_link.h"
#include "host/image_request.h"
#include "host/request_loop.h"
#include "main/flags.h"
#include "main/settings_check.h"

namespace {

// The command-line checks without which no host can be served.
bool HostSettingsValid() {
  if (FLAGS_host_process_id == 0) return false;
  if (FLAGS_host_thread_id == 0) return false;
  if (FLAGS_shared_buffer_name.empty()) return false;
  if (FLAGS_shared_buffer_size <= 0) return false;
  const std::string& p = FLAGS_precision;
  return p == "fp32" || p == "fp16" || p == "int8";
}

}  // namespace

int main(int argc, char** argv) {
  gflags::ParseCommandLineFlags(&argc, &argv, true);
  if (!HostSettingsValid()) return 1;
  // Settings no image could be served with are refused here, not answered
  // with an empty result at every request.
  const std::string unusable = Ketrun::UnusableEngineSetting();
  if (!unusable.empty()) {
    std::cerr << "ketrun-worker: " << unusable << "\n";
    return 1;
  }
  if (!Ketrun::StartHostLink(Ketrun::HandleImageRequest)) return 1;
  Ketrun::RunRequestLoop();
  return 0;
}
