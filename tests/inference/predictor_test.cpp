/*
 * Runs small detector and recogniser models through the Predictor interface on the CPU and
 * compares the results with values computed by hand. Load builds a predictor from a model
 * directory, and CheckDetectorAt does a full pass: reshape the input handle, fill it, run, read
 * the output handle. Repeating that pass on one predictor at changing sizes, on clones in parallel
 * threads and with different thread counts shows whether state leaks from one run to the next. The
 * remaining tests cover load errors, a wrong input shape and the settings kept by the
 * configuration.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

#include "inference/inference_api.h"

namespace {

namespace fs = std::filesystem;

const std::string kModels = std::string(KETRUN_SOURCE_DIR) + "/tests/data/models";

// Takes a directory with the two fixed file names. Load problems surface as an InferenceError from
// CreatePredictor, which the PredictorLoadFailure tests rely on.
std::shared_ptr<paddle_infer::Predictor> Load(const std::string& dir, int cpu_threads = 1) {
  paddle::AnalysisConfig config;
  config.SetModel(dir + "/inference.pdmodel", dir + "/inference.pdiparams");
  config.DisableGpu();
  config.SetCpuMathLibraryNumThreads(cpu_threads);
  return paddle_infer::CreatePredictor(config);
}

// Runs the test detector (sigmoid of -4/3 times the channel sum) on a
// rows x cols input whose values follow a fixed pattern, copied in or written
// into the input's own memory.
void CheckDetectorAt(paddle_infer::Predictor& predictor, int rows, int cols,
                     bool in_place = false) {
  // The cast comes before the second product, so the element count is computed in size_t rather
  // than int.
  std::vector<float> input(3 * static_cast<size_t>(rows) * cols);
  // Values change from one position to the next, so shifted data or data left from an earlier run
  // gives wrong sums.
  for (size_t i = 0; i < input.size(); ++i) input[i] = std::sin(0.37f * static_cast<float>(i));
  auto in = predictor.GetInputHandle(predictor.GetInputNames()[0]);
  // The shape has to be set before the data: it tells CopyFromCpu how much to read, and
  // mutable_data throws without it.
  in->Reshape({1, 3, rows, cols});
  if (in_place) {
    std::copy(input.begin(), input.end(), in->mutable_data<float>());
  } else {
    in->CopyFromCpu(input.data());
  }
  ASSERT_TRUE(predictor.Run());
  auto out = predictor.GetOutputHandle(predictor.GetOutputNames()[0]);
  ASSERT_EQ(out->shape(), (std::vector<int>{1, 1, rows, cols}));
  std::vector<float> output(static_cast<size_t>(rows) * cols);
  out->CopyToCpu(output.data());
  const size_t plane = static_cast<size_t>(rows) * cols;
  // Checks a sample of the pixels. The step of 97 divides none of the widths used here, so the
  // samples wander across the columns; at 32 x 32 it checks 11 of 1024 values.
  for (size_t i = 0; i < plane; i += 97) {
    // The three channels lie one after another as whole planes, so the same pixel is found again
    // one and two planes further on.
    const float sum = input[i] + input[plane + i] + input[2 * plane + i];
    // The sigmoid of -4/3 times the sum, written out: a sum of 0 gives 0.5, and a sum of 3 gives 1
    // / (1 + e^4), about 0.018.
    const float expected = 1.0f / (1.0f + std::exp(4.0f / 3.0f * sum));
    ASSERT_NEAR(output[i], expected, 1e-5) << rows << "x" << cols << " at " << i;
  }
}

TEST(Predictor, NamesComeFromTheGraph) {
  auto predictor = Load(kModels + "/rec");
  EXPECT_EQ(predictor->GetInputNames(), (std::vector<std::string>{"x"}));  // weights are no input
  EXPECT_EQ(predictor->GetOutputNames(), (std::vector<std::string>{"prob"}));
}

TEST(Predictor, OneLoadedNetRunsAtSeveralSizesInTurn) {
  // det_static declares 64 x 64 as a static export does; every size still runs.
  for (const char* model : {"/det", "/det_static"}) {
    SCOPED_TRACE(model);
    auto predictor = Load(kModels + model);
    // Sizes grow and then shrink again on the same net, so buffers kept from a larger run would
    // show up in the smaller ones.
    for (auto [rows, cols] :
         {std::pair{32, 32}, {640, 640}, {1088, 1920}, {64, 4096}, {64, 64}, {32, 64}}) {
      CheckDetectorAt(*predictor, rows, cols);
    }
  }
}

TEST(Predictor, AnInputWrittenInPlaceRunsAsACopiedOne) {
  auto predictor = Load(kModels + "/det");
  EXPECT_THROW(predictor->GetInputHandle("x")->mutable_data<float>(),
               paddle_infer::InferenceError);  // not reshaped yet
  // An output's memory is refused as well.
  EXPECT_THROW(predictor->GetOutputHandle(predictor->GetOutputNames()[0])->mutable_data<float>(),
               paddle_infer::InferenceError);
  // Each size in place after one of another size, in place or copied.
  for (auto [rows, cols, in_place] : {std::tuple{64, 64, true},
                                      {1088, 1920, true},
                                      {64, 64, false},
                                      {32, 96, true},
                                      {32, 96, true}}) {
    CheckDetectorAt(*predictor, rows, cols, in_place);
  }
}

TEST(Predictor, ClonesRunAtTheSameTimeAndAgree) {
  auto predictor = Load(kModels + "/det");
  std::vector<std::unique_ptr<paddle_infer::Predictor>> clones;
  for (int i = 0; i < 3; ++i) clones.push_back(predictor->Clone());
  EXPECT_EQ(clones[0]->GetInputNames(), predictor->GetInputNames());
  EXPECT_EQ(clones[0]->GetOutputNames(), predictor->GetOutputNames());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < clones.size(); ++i) {
    // The index is captured by value because the loop goes on changing it; the rest is by
    // reference and stays alive until the joins below. Each thread works on its own clone at its
    // own height: clone 1 runs at 128 rows and widths 160 to 288.
    threads.emplace_back([&, i] {
      for (int round = 0; round < 5; ++round) {
        CheckDetectorAt(*clones[i], 96 + 32 * static_cast<int>(i), 160 + 32 * round);
      }
    });
  }
  CheckDetectorAt(*predictor, 640, 640);  // the original, meanwhile
  for (auto& t : threads) t.join();
}

TEST(Predictor, EachRunComputesOnItsOwnPredictorsThreads) {
  // OpenCV's thread count is process-wide: a detector at 3 threads must not be
  // left at the one thread of a recogniser loaded after it. (ONNX Runtime's
  // sessions hold their own thread pools.)
  if (paddle_infer::RuntimeName().rfind("opencv", 0) != 0) GTEST_SKIP() << "threads per session";
  auto wide = Load(kModels + "/det", 3);
  auto narrow = Load(kModels + "/det", 1);
  auto wide_clone = wide->Clone();
  // The expected counts alternate 3, 1, 3, 1, so every run has to set its own count and cannot
  // live on the previous one. The clone must have taken over the 3 of its source.
  for (auto [predictor, threads] :
       {std::pair{wide.get(), 3}, {narrow.get(), 1}, {wide_clone.get(), 3}, {narrow.get(), 1}}) {
    CheckDetectorAt(*predictor, 64, 64);
    EXPECT_EQ(cv::getNumThreads(), threads);
  }
}

TEST(Predictor, RecogniserOutputHasOneStepPerColumn) {
  auto predictor = Load(kModels + "/rec");
  for (int cols : {10, 320, 2000, 57}) {
    std::vector<float> input(3 * 32 * static_cast<size_t>(cols), 1.0f);  // white
    auto in = predictor->GetInputHandle("x");
    in->Reshape({1, 3, 32, cols});
    in->CopyFromCpu(input.data());
    predictor->Run();
    auto out = predictor->GetOutputHandle("prob");
    // One step per input column with 5 class scores each: 10 columns give 50 floats.
    ASSERT_EQ(out->shape(), (std::vector<int>{1, cols, 5}));
    std::vector<float> scores(static_cast<size_t>(cols) * 5);
    out->CopyToCpu(scores.data());
    // The first value is class 0 of the first step; an all-white image must score as blank there.
    EXPECT_GT(scores[0], 0.99f);  // blank
  }
}

// Builds a broken model directory piece by piece. The process id in its name keeps test processes
// running at the same time apart.
class PredictorLoadFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ketrun-bad-model-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& file, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the next load. An existing file is replaced.
    std::ofstream(dir_ / file, std::ios::binary) << bytes;
  }
  // An empty string means that the load succeeded. Exceptions of other types are not caught and
  // fail the test.
  std::string Error() {
    try {
      Load(dir_.string());
    } catch (const paddle_infer::InferenceError& e) {
      return e.what();
    }
    return "";
  }
  fs::path dir_;
};

TEST_F(PredictorLoadFailure, EachReasonIsReportedWithTheFile) {
  EXPECT_NE(Error().find(dir_.string() + "/inference.pdmodel"), std::string::npos);  // missing
  // The length is given because the last byte is zero, and a plain C string would end before it.
  Write("inference.pdmodel", std::string("\x08\x07\x12\x00", 4));
  EXPECT_NE(Error().find("inference.pdiparams"), std::string::npos);  // weights file missing
  // An empty weights file is enough to get past the check for its presence, so the next error is
  // about the graph.
  Write("inference.pdiparams", "");
  EXPECT_NE(Error().find("not an ONNX graph"), std::string::npos);  // no graph in it
  Write("inference.pdmodel", "this is not a model at all \xff\xff\xff\xff\xff\xff\xff\xff\xff\xff");
  EXPECT_NE(Error().find("not an ONNX graph"), std::string::npos);
  std::ifstream good(kModels + "/det/inference.pdmodel", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(good)), std::istreambuf_iterator<char>());
  Write("inference.pdmodel", bytes.substr(0, bytes.size() - 20));  // cut short
  // Where the cut is noticed depends on the parser, so some error is demanded but not its wording.
  EXPECT_NE(Error(), "");
}

TEST(Predictor, RunWithAnInputOfTheWrongShapeThrows) {
  auto predictor = Load(kModels + "/det");
  auto in = predictor->GetInputHandle("x");
  in->Reshape({1, 2, 8, 8});  // the model wants three channels
  std::vector<float> input(2 * 8 * 8, 0.0f);
  in->CopyFromCpu(input.data());
  // Reshape and the copy accept two channels; the mismatch is reported by the run, so that is the
  // call expected to throw.
  EXPECT_THROW(predictor->Run(), paddle_infer::InferenceError);
}

TEST(AnalysisConfig, RecordsEverySetting) {
  paddle::AnalysisConfig config;
  config.EnableUseGpu(4000, 1);
  config.EnableTensorRtEngine(1 << 20, 10, 3, paddle::AnalysisConfig::Precision::kHalf, false,
                              false);
  config.SetTRTDynamicShapeInfo({{"x", {1, 3, 32, 10}}}, {{"x", {1, 3, 32, 2000}}},
                                {{"x", {1, 3, 32, 320}}}, false);
  EXPECT_TRUE(config.use_gpu());
  EXPECT_EQ(config.gpu_memory_mb(), 4000u);
  EXPECT_EQ(config.gpu_device_id(), 1);
  EXPECT_EQ(config.trt_precision(), paddle::AnalysisConfig::Precision::kHalf);
  // The second map is the maximum, after the minimum and before the optimum; its width of 2000
  // tells it from 10 and 320.
  EXPECT_EQ(config.max_input_shape().at("x"), (std::vector<int>{1, 3, 32, 2000}));
  // Calls are logged by method name in the order they were made.
  EXPECT_EQ(config.calls(), (std::vector<std::string>{"EnableUseGpu", "EnableTensorRtEngine",
                                                      "SetTRTDynamicShapeInfo"}));
}

}  // namespace
