#include <iostream>
#include <string>

#include <gflags/gflags.h>

#include "host/host_link.h"
#include "host/image_request.h"
#include "host/request_loop.h"
#include "main/settings_check.h"
#include "main/settings_from_flags.h"
#include "ocr/ocr_pipeline.h"

namespace {

// The command-line checks without which no host can be served.
bool HostSettingsValid(const Ketrun::HostLinkSettings& link, const Ketrun::OcrSettings& ocr) {
  if (link.host_process_id == 0) return false;
  if (link.host_thread_id == 0) return false;
  if (link.shared_buffer_name.empty()) return false;
  if (link.shared_buffer_size <= 0) return false;
  const std::string& p = ocr.precision;
  return p == "fp32" || p == "fp16" || p == "int8";
}

}  // namespace

int main(int argc, char** argv) {
  gflags::ParseCommandLineFlags(&argc, &argv, true);
  const Ketrun::OcrSettings ocr = Ketrun::OcrSettingsFromFlags();
  const Ketrun::HostLinkSettings link = Ketrun::HostLinkSettingsFromFlags();
  if (!HostSettingsValid(link, ocr)) return 1;
  // Settings no image could be served with are refused here, not answered
  // with an empty result at every request.
  const std::string unusable = Ketrun::UnusableEngineSetting(ocr, link);
  if (!unusable.empty()) {
    std::cerr << "ketrun-worker: " << unusable << "\n";
    return 1;
  }
  // The models load at the first request.
  Ketrun::OcrEngine engine(ocr);
  const auto handle = [&engine, &link](const unsigned char* buffer, uint32_t count,
                                       std::vector<Ketrun::TextBox>& boxes,
                                       std::vector<std::string>& texts) {
    return Ketrun::HandleImageRequest(engine, link, buffer, count, boxes, texts);
  };
  if (!Ketrun::StartHostLink(link, handle)) return 1;
  Ketrun::RunRequestLoop();
  return 0;
}
