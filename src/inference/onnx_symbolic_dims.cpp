/*
 * Copies a serialised ONNX model field by field into a new byte vector, changing only what lies on
 * the way from graph to value info, type, tensor, shape and dimension. ForEachField walks each
 * level, and untouched fields are copied as raw bytes. A changed message is built in a vector of
 * its own, innermost first, because its length has to be written before its contents. A false from
 * any level stops the whole walk.
 */
#include "inference/onnx_symbolic_dims.h"

#include <cstdint>
#include <set>
#include <string>

#include "inference/onnx_wire.h"

namespace paddle_infer {

namespace {

// Field numbers have a meaning only within their own message: 1 is the name in a value info, the
// tensor in a type, a dimension in a shape and the value in a dimension.
constexpr uint32_t kModelGraph = 7;
constexpr uint32_t kGraphInitializer = 5;
constexpr uint32_t kGraphInput = 11;
constexpr uint32_t kGraphOutput = 12;
constexpr uint32_t kGraphValueInfo = 13;
constexpr uint32_t kTensorName = 8;
constexpr uint32_t kValueInfoName = 1;
constexpr uint32_t kValueInfoType = 2;
constexpr uint32_t kTypeTensor = 1;
constexpr uint32_t kTensorTypeShape = 2;
constexpr uint32_t kShapeDim = 1;
constexpr uint32_t kDimValue = 1;
constexpr uint32_t kDimParam = 2;

// One field as read, with the raw bytes it spans.
struct FieldView {
  uint32_t number = 0;
  uint32_t type = 0;
  const unsigned char* payload = nullptr;
  size_t length = 0;
  uint64_t varint = 0;
  // `begin` to `end` covers the key and length as well, so copying it repeats the whole field;
  // `payload` covers the contents alone.
  const unsigned char* begin = nullptr;
  const unsigned char* end = nullptr;
};

// Calls `visit` for every field of a message; false when the bytes are malformed
// or `visit` returns false.
template <typename Visit>
bool ForEachField(const unsigned char* data, size_t size, Visit visit) {
  WireReader reader(data, size);
  while (!reader.done()) {
    FieldView f;
    f.begin = reader.position();
    if (!reader.Field(f.number, f.type, f.payload, f.length, &f.varint)) return false;
    f.end = reader.position();
    if (!visit(f)) return false;
  }
  return true;
}

// A TensorShapeProto with the dimensions from `first_free` on made symbolic.
bool RewriteShape(const FieldView& shape, size_t first_free, const std::string& prefix,
                  std::vector<unsigned char>& out) {
  WireWriter writer(out);
  size_t index = 0;
  return ForEachField(shape.payload, shape.length, [&](const FieldView& f) {
    if (f.number != kShapeDim || f.type != 2) {
      writer.Raw(f.begin, f.end);
      return true;
    }
    // Counts copied dimensions too, so the index is the position in the shape.
    const size_t dim_index = index++;
    bool fixed = false;
    std::vector<unsigned char> dim;
    WireWriter dim_writer(dim);
    const bool ok = ForEachField(f.payload, f.length, [&](const FieldView& d) {
      if (d.number == kDimValue && d.type == 0) {
        // The number is not copied to `dim`, since a dimension holds either a value or a symbol,
        // not both.
        fixed = true;
      } else if (d.number != kDimParam) {
        dim_writer.Raw(d.begin, d.end);  // denotation
      }
      return true;
    });
    if (!ok) return false;
    // A dimension with no number, symbolic or unknown, is kept as it is.
    if (!fixed || dim_index < first_free) {
      writer.Raw(f.begin, f.end);
      return true;
    }
    std::vector<unsigned char> symbolic;
    // With `first_free` 2 and prefix "x_dim", the shape 1, 3, 640, 640 becomes 1, 3, x_dim_2,
    // x_dim_3.
    WireWriter(symbolic).String(kDimParam, prefix + std::to_string(dim_index));
    symbolic.insert(symbolic.end(), dim.begin(), dim.end());
    writer.Bytes(kShapeDim, symbolic);
    return true;
  });
}

// Counts the dimensions of a TensorShapeProto.
bool ShapeRank(const FieldView& shape, size_t& rank) {
  rank = 0;
  return ForEachField(shape.payload, shape.length, [&](const FieldView& f) {
    if (f.number == kShapeDim && f.type == 2) ++rank;
    return true;
  });
}

// The body of the message `field` with `rewrite_inner` giving the body of its
// sub-message `wanted`; every other sub-field is copied.
template <typename Rewrite>
bool RewriteBody(const FieldView& field, uint32_t wanted, Rewrite rewrite_inner,
                 std::vector<unsigned char>& body) {
  // `body` receives contents only; the caller adds the key and the new length.
  WireWriter writer(body);
  return ForEachField(field.payload, field.length, [&](const FieldView& f) {
    if (f.number != wanted || f.type != 2) {
      writer.Raw(f.begin, f.end);
      return true;
    }
    std::vector<unsigned char> inner;
    if (!rewrite_inner(f, inner)) return false;
    writer.Bytes(wanted, inner);
    return true;
  });
}

// A ValueInfoProto (key included) with its tensor shape rewritten. Inputs
// keep batch and channels, outputs the batch only.
bool RewriteValueInfo(const FieldView& value_info, const std::string& name, bool is_input,
                      std::vector<unsigned char>& out) {
  // Taken from the value's own name to keep symbols of different values apart: a shared symbol
  // would declare their sizes equal.
  const std::string prefix = name + "_dim";
  auto shape = [&](const FieldView& s, std::vector<unsigned char>& body) {
    size_t rank = 0;
    if (!ShapeRank(s, rank)) return false;
    // With fewer than three dimensions nothing follows batch and channels. Only the contents are
    // copied, as RewriteBody writes the key and length.
    if (is_input && rank < 3) {
      WireWriter(body).Raw(s.payload, s.payload + s.length);
      return true;
    }
    return RewriteShape(s, is_input ? 2 : 1, prefix, body);
  };
  auto tensor = [&](const FieldView& t, std::vector<unsigned char>& body) {
    return RewriteBody(t, kTensorTypeShape, shape, body);
  };
  // The three lambdas nest: `type` opens the tensor, `tensor` opens the shape, `shape` rewrites
  // it. A type without a tensor field passes through unchanged.
  auto type = [&](const FieldView& t, std::vector<unsigned char>& body) {
    return RewriteBody(t, kTypeTensor, tensor, body);
  };
  std::vector<unsigned char> body;
  if (!RewriteBody(value_info, kValueInfoType, type, body)) return false;
  // Reusing the field's number keeps an input an input and an output an output.
  WireWriter(out).Bytes(value_info.number, body);
  return true;
}

// The name field of a ValueInfoProto.
bool ValueInfoName(const FieldView& value_info, std::string& name) {
  return ForEachField(value_info.payload, value_info.length, [&](const FieldView& f) {
    if (f.number == kValueInfoName && f.type == 2) {
      name.assign(reinterpret_cast<const char*>(f.payload), f.length);
    }
    return true;
  });
}

bool RewriteGraph(const FieldView& graph, std::vector<unsigned char>& out) {
  // Inputs named like an initialiser are weights (older models list them).
  std::set<std::string> weights;
  // A separate pass, because an input may stand before the initialiser that marks it as a weight.
  bool ok = ForEachField(graph.payload, graph.length, [&](const FieldView& f) {
    if (f.number != kGraphInitializer || f.type != 2) return true;
    return ForEachField(f.payload, f.length, [&](const FieldView& t) {
      if (t.number == kTensorName && t.type == 2) {
        weights.emplace(reinterpret_cast<const char*>(t.payload), t.length);
      }
      return true;
    });
  });
  if (!ok) return false;

  std::vector<unsigned char> body;
  WireWriter writer(body);
  ok = ForEachField(graph.payload, graph.length, [&](const FieldView& f) {
    if (f.type == 2 && f.number == kGraphValueInfo) return true;  // dropped
    if (f.type == 2 && (f.number == kGraphInput || f.number == kGraphOutput)) {
      std::string name;
      if (!ValueInfoName(f, name)) return false;
      if (f.number == kGraphInput && weights.count(name) != 0) {
        writer.Raw(f.begin, f.end);
        return true;
      }
      // Appends to the same vector that `writer` fills, so the graph's fields keep their order.
      return RewriteValueInfo(f, name, f.number == kGraphInput, body);
    }
    writer.Raw(f.begin, f.end);
    return true;
  });
  if (!ok) return false;
  WireWriter(out).Bytes(kModelGraph, body);
  return true;
}

}  // namespace

bool MakeImageDimsSymbolic(const std::vector<unsigned char>& model,
                           std::vector<unsigned char>& rewritten) {
  // `rewritten` must not be the same vector as `model`, which this would empty before it is read.
  rewritten.clear();
  rewritten.reserve(model.size());
  bool has_graph = false;
  WireWriter writer(rewritten);
  const bool ok = ForEachField(model.data(), model.size(), [&](const FieldView& f) {
    if (f.number == kModelGraph && f.type == 2) {
      has_graph = true;
      return RewriteGraph(f, rewritten);
    }
    writer.Raw(f.begin, f.end);
    return true;
  });
  // A failed walk leaves a partial copy, which is discarded. An empty model ends here as well: the
  // walk succeeds but meets no graph.
  if (!ok || !has_graph) rewritten.clear();
  return ok && has_graph;
}

}  // namespace paddle_infer
