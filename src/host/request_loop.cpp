/*
 * Takes messages off the queue one by one, runs a request on the bytes in the buffer shared with
 * the host, and writes the resulting document over that same buffer. The document is a separate
 * string, complete before the copy starts, so the handler has returned by then. Serving and
 * replying run on the loop's own thread, so the next message waits until both are done.
 */
#include "host/request_loop.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "host/host_link.h"
#include "host/image_request.h"
#include "host/result_document.h"
#include "protocol/messages.h"

namespace Ketrun {

std::string ServeRequest(const RequestHandler& handler, const unsigned char* buffer,
                         uint32_t count) {
  std::vector<TextBox> boxes;
  std::vector<std::string> texts;
  try {
    handler(buffer, count, boxes, texts);
    return BuildResultDocument(boxes, texts);
  } catch (const RequestRefused& e) {
    return BuildFailureDocument(e.what());
  } catch (const cv::Exception& e) {
    // cv::Exception and std::bad_alloc derive from std::exception, so their handlers must stand
    // before the general one to be reached.
    return BuildFailureDocument("Image processing failed: " + e.err);
  } catch (const std::bad_alloc&) {
    return BuildFailureDocument("Out of memory");
  } catch (const std::exception& e) {
    return BuildFailureDocument(std::string("Request failed: ") + e.what());
  } catch (...) {
    return BuildFailureDocument("Request failed");
  }
}

namespace {

void ReplyToHost(const std::string& document) {
  const HostLinkState& link = HostLink();
  const HostLinkSettings& settings = link.settings;
  if (settings.host_thread_id == 0 || !link.buffer_view) return;
  // Keeps this value unless the copy below takes place, so the host is told even when no document
  // was written.
  int64_t length = kResultDocumentDidNotFit;
  // A buffer the host has shrunk below the document is not written: the
  // write would fault.
  if (!document.empty() && document.size() <= static_cast<size_t>(settings.shared_buffer_size) &&
      Platform::SharedMappingHolds(link.mapping, document.size())) {
    std::memcpy(link.buffer_view.data(), document.data(), document.size());
    length = static_cast<int64_t>(document.size());
  }
  // Posted after the copy, so the document is in place before the host can see the message.
  Platform::PostThreadMessage(settings.host_thread_id, OcrResultMessage,
                              static_cast<uint64_t>(static_cast<int64_t>(settings.engine_kind)),
                              length);
}

// Messages that arrive through the queue from another process are taken only
// from the host; anything else posted by a third process is dropped.
bool FromHostOrSelf(const Platform::Message& message) {
  return message.sender_pid == HostLink().settings.host_process_id ||
         message.sender_pid == Platform::CurrentProcessId();
}

}  // namespace

void RunRequestLoop() {
  Platform::Message message;
  while (Platform::GetMessage(message)) {
    if (!FromHostOrSelf(message)) continue;
    if (message.number == OcrRequestMessage) {
      const HostLinkState& link = HostLink();
      if (link.request_handler == nullptr) continue;
      // The byte count is the low 32 bits: 0x100000005 gives 5.
      const auto count = static_cast<uint32_t>(message.wparam & 0xFFFFFFFFu);
      ReplyToHost(ServeRequest(link.request_handler, link.buffer_view.data(), count));
      continue;
    }
    Platform::DispatchMessage(message);
  }
  // Reached once GetMessage returns false.
  StopHostLink();
}

}  // namespace Ketrun
