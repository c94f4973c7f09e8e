// Recognition end to end: the worker with the tiny test models.

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <json/json.h>

#include "platform/process.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

namespace fs = std::filesystem;

// A document that is not valid JSON is recorded as a failure but does not stop the test; the
// caller goes on with whatever root holds.
Json::Value Parse(const std::string& document) {
  Json::Value root;
  std::string errors;
  // newCharReader hands over ownership of the reader, so the unique_ptr has to free it.
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  EXPECT_TRUE(reader->parse(document.data(), document.data() + document.size(), &root, &errors))
      << errors;
  return root;
}

TEST(Engine, TwoLinesInReadingOrderWithBoxesAndTexts) {
  struct Case {
    std::vector<std::string> flags;
    std::string first_text;
  };
  // A turned line is read backwards, so "R GB" becomes "BG R". The second line is the single
  // letter "B" and reads the same either way.
  const Case cases[] = {
      // Without the classifier its model directory is never opened.
      {{"--cls_model_dir=/nonexistent"}, "R GB"},
      {{"--use_angle_cls"}, "BG R"},  // the test classifier turns every line
      // Lines read on several threads: the same document.
      {{"--cpu_threads=4"}, "R GB"},
      {{"--use_angle_cls", "--cpu_threads=3"}, "BG R"},
      // More threads than any machine has: as many as this one runs at once.
      {{"--use_angle_cls", "--cpu_threads=1000000"}, "BG R"},
  };
  for (const auto& c : cases) {
    WorkerClient worker(Options(c.flags));
    ASSERT_TRUE(worker.Start()) << worker.error();
    std::string document;
    ASSERT_TRUE(worker.Recognize(TwoLinePng(), document)) << worker.error();
    const Json::Value root = Parse(document);
    EXPECT_EQ(root["errorCode"].asInt(), 0) << document;
    EXPECT_EQ(root["errorMessage"].asString(), "");
    // Stops the test here if the count is wrong, since the checks below index into both entries.
    ASSERT_EQ(root["result"].size(), 2u) << document;
    EXPECT_EQ(root["result"][0]["text"].asString(), c.first_text);
    EXPECT_EQ(root["result"][1]["text"].asString(), "B");
    // The upper line's blocks span x 40..160, y 20..40, grown on every side.
    const Json::Value& box = root["result"][0]["box"];
    ASSERT_EQ(box.size(), 4u);
    // Corner 0 is the upper left and corner 2 the lower right. With a growth of 15 and a tolerance
    // of 4, corner 0 may lie at x 21..29, y 1..9, and corner 2 at x 171..179, y 51..59.
    EXPECT_NEAR(box[0][0].asInt(), 40 - 15, 4);
    EXPECT_NEAR(box[0][1].asInt(), 20 - 15, 4);
    EXPECT_NEAR(box[2][0].asInt(), 160 + 15, 4);
    EXPECT_NEAR(box[2][1].asInt(), 40 + 15, 4);
  }
}

TEST(Engine, ModelThatCannotBeLoadedIsReportedAndRetried) {
  const fs::path dir = fs::temp_directory_path() /
                       ("ketrun-late-model-" + std::to_string(Platform::CurrentProcessId()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  WorkerClient worker(Options({"--det_model_dir=" + dir.string()}));
  ASSERT_TRUE(worker.Start()) << worker.error();

  std::string document;
  // Recognize succeeds because a reply did arrive; the failure to load is reported inside the
  // document.
  ASSERT_TRUE(worker.Recognize(TwoLinePng(), document)) << worker.error();
  Json::Value root = Parse(document);
  EXPECT_EQ(root["errorCode"].asInt(), 3);
  EXPECT_NE(root["errorMessage"].asString().find(dir.string()), std::string::npos) << document;
  EXPECT_TRUE(root["result"].isNull());

  // The model arrives; the next request loads it.
  const std::string models = std::string(KETRUN_SOURCE_DIR) + "/tests/data/models/det";
  fs::copy(models, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // The same worker is asked again without a restart, which shows that the failed load was not
  // remembered.
  ASSERT_TRUE(worker.Recognize(TwoLinePng(), document)) << worker.error();
  root = Parse(document);
  EXPECT_EQ(root["errorCode"].asInt(), 0) << document;
  EXPECT_EQ(root["result"].size(), 2u);
  fs::remove_all(dir);
}

TEST(Engine, MissingDictionaryEndsTheWorkerAtTheFirstRequest) {
  // Run with one thread and with several, since the end of the process must look the same in both.
  for (const char* threads : {"--cpu_threads=1", "--cpu_threads=4"}) {
    SCOPED_TRACE(threads);
    FILE* out = tmpfile();
    WorkerOptions options = Options({"--char_list_file=/nonexistent/keys.txt", threads});
    // Must be set before the worker is started, as this message is expected on its standard
    // output, not on standard error.
    options.worker_stdout_fd = fileno(out);
    WorkerClient worker(options);
    ASSERT_TRUE(worker.Start()) << "start-up does not read the dictionary: " << worker.error();
    std::string document;
    EXPECT_FALSE(worker.Recognize(TwoLinePng(), document));  // no reply: the worker has ended
    EXPECT_EQ(worker.WaitForExit(5000), 1);
    // The worker's writes moved the offset that this file shares with it.
    rewind(out);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof(line), out), nullptr);
    EXPECT_STREQ(line, "no such label file: /nonexistent/keys.txt, exit the program...\n");
    fclose(out);
  }
}

TEST(Engine, EmptyDictionaryEndsTheWorkerAtTheFirstRequest) {
  const fs::path keys =
      fs::temp_directory_path() /
      ("ketrun-empty-keys-" + std::to_string(Platform::CurrentProcessId()) + ".txt");
  // Creates the file with no content, so that it opens without error but holds no entry.
  std::ofstream(keys).close();
  FILE* err = tmpfile();
  WorkerClient worker(Options({"--char_list_file=" + keys.string()}));
  // Descriptor 2 points at the file only during Start, when the worker is launched and inherits
  // it. The worker keeps it for its whole life, so the message written at the later request still
  // lands there.
  const int saved = dup(2);
  dup2(fileno(err), 2);  // the worker's standard error
  const bool started = worker.Start();
  dup2(saved, 2);
  close(saved);
  ASSERT_TRUE(started) << "start-up does not read the dictionary: " << worker.error();
  std::string document;
  EXPECT_FALSE(worker.Recognize(TwoLinePng(), document)) << document;
  EXPECT_EQ(worker.WaitForExit(5000), 1);
  rewind(err);
  // The message contains the full path of the temporary file, so the line needs more room than a
  // fixed text would.
  char line[512] = {};
  ASSERT_NE(fgets(line, sizeof(line), err), nullptr);
  EXPECT_EQ(std::string(line), "empty label file: " + keys.string() + ", exit the program...\n");
  fclose(err);
  fs::remove(keys);
}

}  // namespace
}  // namespace Ketrun::Testing
