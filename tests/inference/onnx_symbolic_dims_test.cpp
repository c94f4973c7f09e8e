/*
 * Checks the rewrite that replaces fixed image sizes in an ONNX model with symbolic names, using
 * small models from the test data. The bytes are read back by a little protobuf walker: Sub
 * collects the nested messages of one field number, Shape follows them down to the dimensions of a
 * tensor, and Read gathers the shapes of a whole graph. Tests compare these declarations before
 * and after the rewrite, then feed it broken and truncated bytes. The walker returns pointers into
 * the model's bytes, so the vector must stay alive and unchanged while they are in use.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "inference/onnx_graph_names.h"
#include "inference/onnx_symbolic_dims.h"
#include "inference/onnx_wire.h"

namespace paddle_infer {
namespace {

const std::string kModels = std::string(KETRUN_SOURCE_DIR) + "/tests/data/models";

// A file that cannot be opened gives an empty vector, not an error; the shape checks of the tests
// then fail on it.
std::vector<unsigned char> ReadModel(const std::string& name) {
  std::ifstream in(kModels + "/" + name + "/inference.pdmodel", std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// A dimension as declared: its value, or its symbolic name.
using Dim = std::variant<int64_t, std::string>;

// Holds one shape per graph input and output, in file order. The intermediate tensors are merely
// counted, since the rewrite is expected to drop their entries.
struct Declared {
  std::vector<std::vector<Dim>> inputs, outputs;
  int value_infos = 0;
};

// Sub-messages `number` of a message.
std::vector<std::pair<const unsigned char*, size_t>> Sub(const unsigned char* data, size_t size,
                                                         uint32_t number) {
  std::vector<std::pair<const unsigned char*, size_t>> found;
  WireReader reader(data, size);
  while (!reader.done()) {
    uint32_t n, type;
    const unsigned char* payload = nullptr;
    size_t length = 0;
    if (!reader.Field(n, type, payload, length)) ADD_FAILURE() << "malformed";
    // Wire type 2 is protobuf's length-delimited form, the one nested messages use. Fields of the
    // same number in another form are passed over.
    if (n == number && type == 2) found.emplace_back(payload, length);
  }
  return found;
}

// Descends by ONNX field numbers: type 2, tensor type 1, shape 2, then one entry of field 1 per
// dimension. A level that is absent yields no dimensions.
std::vector<Dim> Shape(std::pair<const unsigned char*, size_t> value_info) {
  std::vector<Dim> dims;
  for (auto type : Sub(value_info.first, value_info.second, 2)) {
    for (auto tensor : Sub(type.first, type.second, 1)) {
      for (auto shape : Sub(tensor.first, tensor.second, 2)) {
        for (auto dim : Sub(shape.first, shape.second, 1)) {
          WireReader reader(dim.first, dim.second);
          while (!reader.done()) {
            uint32_t n, t;
            const unsigned char* payload = nullptr;
            size_t length = 0;
            uint64_t value = 0;
            reader.Field(n, t, payload, length, &value);
            // Field 1 of a dimension is its number, delivered through the extra value argument;
            // field 2 is its name, delivered as payload bytes.
            if (n == 1) dims.emplace_back(static_cast<int64_t>(value));
            if (n == 2)
              dims.emplace_back(std::string(reinterpret_cast<const char*>(payload), length));
          }
        }
      }
    }
  }
  return dims;
}

// In an ONNX model field 7 is the graph; within the graph 11 holds inputs, 12 outputs and 13 the
// recorded shapes of intermediate tensors.
Declared Read(const std::vector<unsigned char>& model) {
  Declared d;
  for (auto graph : Sub(model.data(), model.size(), 7)) {
    for (auto v : Sub(graph.first, graph.second, 11)) d.inputs.push_back(Shape(v));
    for (auto v : Sub(graph.first, graph.second, 12)) d.outputs.push_back(Shape(v));
    d.value_infos += static_cast<int>(Sub(graph.first, graph.second, 13).size());
  }
  return d;
}

TEST(MakeImageDimsSymbolic, FreesHeightAndWidthOfAStaticExport) {
  const auto model = ReadModel("det_static");
  const Declared before = Read(model);
  // The test means something only if the model starts with fixed sizes and a recorded intermediate
  // shape, so both are confirmed first.
  ASSERT_EQ(before.inputs, (std::vector<std::vector<Dim>>{{1, 3, 64, 64}}));
  ASSERT_EQ(before.value_infos, 1);

  std::vector<unsigned char> rewritten;
  ASSERT_TRUE(MakeImageDimsSymbolic(model, rewritten));
  const Declared after = Read(rewritten);
  EXPECT_EQ(after.inputs,
            (std::vector<std::vector<Dim>>{{1, 3, std::string("x_dim2"), std::string("x_dim3")}}));
  // New names are the tensor's name plus the position of the dimension counted from 0: position 2
  // of prob becomes prob_dim2. In the output the channel position is freed too, while in the input
  // the 3 channels stay fixed; the batch of 1 stays in both.
  EXPECT_EQ(after.outputs,
            (std::vector<std::vector<Dim>>{{1, std::string("prob_dim1"), std::string("prob_dim2"),
                                            std::string("prob_dim3")}}));
  EXPECT_EQ(after.value_infos, 0);  // the sizes of the export are gone

  // Names, weights and nodes are untouched; a second pass changes nothing.
  std::vector<std::string> inputs, outputs;
  ASSERT_TRUE(ReadOnnxGraphNames(rewritten, inputs, outputs));
  EXPECT_EQ(inputs, (std::vector<std::string>{"x"}));
  EXPECT_EQ(outputs, (std::vector<std::string>{"prob"}));
  std::vector<unsigned char> again;
  ASSERT_TRUE(MakeImageDimsSymbolic(rewritten, again));
  EXPECT_EQ(again, rewritten);
}

TEST(MakeImageDimsSymbolic, KeepsSymbolicDimsAndSmallInputs) {
  std::vector<unsigned char> rewritten;
  ASSERT_TRUE(MakeImageDimsSymbolic(ReadModel("rec"), rewritten));
  const Declared after = Read(rewritten);
  // Names already in the model, h, w and t, are kept as they are; the output's last position is
  // the one that receives a generated name.
  EXPECT_EQ(after.inputs,
            (std::vector<std::vector<Dim>>{{1, 3, std::string("h"), std::string("w")}}));
  EXPECT_EQ(after.outputs,
            (std::vector<std::vector<Dim>>{{1, std::string("t"), std::string("prob_dim2")}}));
}

TEST(MakeImageDimsSymbolic, RefusesBytesThatAreNoModel) {
  const auto model = ReadModel("det_static");
  std::vector<unsigned char> rewritten;
  const std::vector<std::vector<unsigned char>> bad = {
      {},
      {0x08, 0x07},                    // a version field, no graph
      {0x3a, 0x05, 0x01},              // graph longer than the bytes
      {0x3a, 0x02, 0x5a, 0x09},        // input longer than the graph
      {0x3a, 0x03, 0x5a, 0x01, 0x0f},  // bad wire type inside an input
      {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},  // endless varint
  };
  for (const auto& bytes : bad) {
    EXPECT_FALSE(MakeImageDimsSymbolic(bytes, rewritten));
    // Refusal must leave the output empty, so that a half-rewritten model cannot be taken for a
    // result.
    EXPECT_TRUE(rewritten.empty());
  }
  // Every cut of a real model is either refused or rewritten, never overrun.
  for (size_t cut = 0; cut < model.size(); ++cut) {
    // A vector of its own ends exactly at the cut, so a read too far leaves the allocation instead
    // of landing in the rest of the model. The return value is ignored because a cut may fall
    // where the remaining bytes still parse.
    const std::vector<unsigned char> prefix(model.begin(), model.begin() + cut);
    MakeImageDimsSymbolic(prefix, rewritten);
  }
}

}  // namespace
}  // namespace paddle_infer
