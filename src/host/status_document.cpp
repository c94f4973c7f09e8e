#include "host/status_document.h"

#include <json/value.h>

#include "host/document_writer.h"
#include "protocol/messages.h"

namespace Ketrun {

std::string BuildStatusDocument(bool ok, const std::string& message, int32_t engine,
                                int32_t pid, int32_t tid) {
  Json::Value document(Json::objectValue);
  document["errorCode"] = ok ? kStatusReady : kStatusStartFailed;
  document["errorMessage"] = message;
  document["engine"] = engine;
  document["pid"] = pid;
  document["tid"] = tid;
  return SerializeDocument(document);
}

}  // namespace Ketrun
