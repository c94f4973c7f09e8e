/*
 * Serialises through a builder made afresh for each call, so no settings carry over.
 */
#include "protocol/document_writer.h"

#include <json/writer.h>

namespace Ketrun {

std::string SerializeDocument(const Json::Value& document) {
  Json::StreamWriterBuilder builder;
  return Json::writeString(builder, document) + "\n";
}

}  // namespace Ketrun
