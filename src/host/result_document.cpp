#include "host/result_document.h"

#include <algorithm>

#include <json/value.h>

#include "host/document_writer.h"
#include "protocol/messages.h"

namespace Ketrun {

std::string BuildResultDocument(const std::vector<TextBox>& boxes,
                                const std::vector<std::string>& texts) {
  const size_t n = std::min(boxes.size(), texts.size());
  Json::Value result;  // null until the first entry is appended
  for (size_t i = 0; i < n; ++i) {
    Json::Value entry(Json::objectValue);
    Json::Value box(Json::arrayValue);
    for (const auto& corner : boxes[i]) {
      Json::Value point(Json::arrayValue);
      for (int coordinate : corner) point.append(coordinate);
      box.append(point);
    }
    entry["box"] = box;
    entry["text"] = texts[i];
    result.append(entry);
  }
  Json::Value document(Json::objectValue);
  document["errorCode"] = n == 0 ? kResultEmpty : kResultOk;
  document["errorMessage"] = n == 0 ? kEmptyResultMessage : "";
  document["result"] = result;
  return SerializeDocument(document);
}

std::string BuildFailureDocument(const std::string& description) {
  Json::Value document(Json::objectValue);
  document["errorCode"] = kResultFailed;
  document["errorMessage"] = description;
  document["result"] = Json::Value();
  return SerializeDocument(document);
}

}  // namespace Ketrun
