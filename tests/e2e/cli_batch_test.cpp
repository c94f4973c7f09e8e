// ketrun-ocr over many inputs: folders, standard input, failures that do not
// stop the batch (a result document that did not fit among them), parallel
// workers, a worker killed mid-batch, the progress line, drawings, --help and
// --version.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_runner.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so the caller's comparison fails rather than
// this function.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The two-line page moved by `dx` pixels, so that each image has its own result.
std::vector<unsigned char> ShiftedPage(int dx) {
  const cv::Mat page = cv::imdecode(TwoLinePng(), cv::IMREAD_COLOR);
  cv::Mat shifted(page.size(), page.type(), cv::Scalar(255, 255, 255));
  // Both rectangles have the same size, so copyTo writes into the view of `shifted` instead of
  // allocating a new image. The rightmost `dx` columns fall off and the leftmost `dx` stay white;
  // `dx` must be at least 0 and less than the page width.
  page(cv::Rect(0, 0, page.cols - dx, page.rows))
      .copyTo(shifted(cv::Rect(dx, 0, page.cols - dx, page.rows)));
  std::vector<unsigned char> png;
  cv::imencode(".png", shifted, png);
  return png;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Gives each test an empty folder of its own. The process id in the name keeps test processes that
// run at the same time apart, and SetUp clears what an earlier run with the same id may have left.
class CliBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ketrun-cli-batch-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // `name` may hold subfolders, which are created on the way. The stream is a temporary, so the
  // file is flushed and closed before the path is returned and a CLI started next sees all of it.
  fs::path Put(const std::string& name, const std::vector<unsigned char>& bytes) {
    const fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  fs::path Put(const std::string& name, const std::string& text) {
    return Put(name, std::vector<unsigned char>(text.begin(), text.end()));
  }

  // The CLI with the test models.
  static CliRun Cli(std::vector<std::string> args, const CliStreams& streams = {}) {
    std::vector<std::string> all = TestModelFlags();
    all.insert(all.end(), args.begin(), args.end());
    return RunCli(all, streams);
  }

  fs::path dir_;
};

TEST_F(CliBatchTest, FolderIsWalkedInOrderAndABadFileDoesNotStopIt) {
  Put("shots/b.png", ShiftedPage(0));
  Put("shots/a/deep/c.png", ShiftedPage(10));
  Put("shots/a/b.PNG", ShiftedPage(20));  // same stem as shots/b.png
  Put("shots/a/broken.png", "not an image at all");
  Put("shots/a/empty.jpg", "");
  Put("shots/notes.txt", "not an image extension: skipped");
  const CliRun run =
      Cli({"--format", "tsv", "--output", (dir_ / "out").string(), (dir_ / "shots").string()});
  // Status 1 says that some images failed, although the others were written.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find((dir_ / "shots/a/broken.png").string()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find((dir_ / "shots/a/empty.jpg").string()), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("notes.txt"), std::string::npos) << run.err;
  // One line for each of the two bad files, and nothing else.
  EXPECT_EQ(Count(run.err, "\n"), 2u) << run.err;
  // Sorted: shots/a/b.PNG, shots/a/broken.png, shots/a/deep/c.png, ..., shots/b.png;
  // the second "b" gets b-2.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir_ / "out"))
    files.push_back(entry.path().filename().string());
  // A directory iterator gives no particular order, so the names are sorted before they are
  // compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"b-2.tsv", "b.tsv", "c.tsv"}));
  // The file names alone do not tell which image got which name, so the path inside each result is
  // checked.
  EXPECT_NE(Slurp(dir_ / "out" / "b.tsv").find((dir_ / "shots/a/b.PNG").string()),
            std::string::npos);
  EXPECT_NE(Slurp(dir_ / "out" / "b-2.tsv").find((dir_ / "shots/b.png").string()),
            std::string::npos);
  EXPECT_NE(Slurp(dir_ / "out" / "c.tsv").find("\tR GB\n"), std::string::npos);
}

TEST_F(CliBatchTest, StandardInputIsOneImage) {
  const fs::path page = Put("page.png", TwoLinePng());
  CliStreams streams;
  streams.stdin_path = page.string();
  const CliRun from_stdin = Cli({"--format", "text", "-"}, streams);
  EXPECT_EQ(from_stdin.status, 0) << from_stdin.err;
  EXPECT_EQ(from_stdin.out, "R GB\nB\n");
  const CliRun jsonl = Cli({"--format", "jsonl", "-"}, streams);
  // rfind from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(jsonl.out.rfind("{\"image\":\"-\",\"errorCode\":0,", 0), 0u) << jsonl.out;
  EXPECT_EQ(Cli({"-", "-"}, streams).status, 2);  // one standard input only
}

TEST_F(CliBatchTest, ParallelWorkersKeepTheInputOrder) {
  std::vector<std::string> images;
  for (int i = 0; i < 9; ++i) {
    // Images 3 and 7 are blank and the others are shifted by 4 * i pixels, so results with and
    // without lines are mixed. Each JSONL row also names its image, so two swapped rows make the
    // outputs differ.
    images.push_back(
        Put("img" + std::to_string(i) + ".png", i % 4 == 3 ? BlankPng() : ShiftedPage(4 * i))
            .string());
  }
  std::vector<std::string> one = {"--jobs", "1", "--format", "jsonl"},
                           three = {"--jobs=3", "--format", "jsonl"};
  one.insert(one.end(), images.begin(), images.end());
  three.insert(three.end(), images.begin(), images.end());
  const CliRun serial = Cli(one), parallel = Cli(three);
  EXPECT_EQ(serial.status, 0) << serial.err;
  EXPECT_EQ(parallel.status, 0) << parallel.err;
  // Blank pages get a row as well, which makes nine.
  EXPECT_EQ(Count(serial.out, "\n"), 9u);
  EXPECT_EQ(parallel.out, serial.out);
}

// Forks the CLI directly instead of using RunCli, because the test must read the output while the
// CLI still runs and needs its process id to find the worker.
TEST_F(CliBatchTest, AKilledWorkerIsReportedAndReplaced) {
  // The bundled models take long enough per image to kill the worker mid-batch.
  std::vector<std::string> args = {CliPath(), "--cpu_threads=1", "--jobs=1", "--format=jsonl"};
  for (int i = 0; i < 6; ++i) {
    args.push_back((dir_ / ("copy" + std::to_string(i) + ".png")).string());
    fs::copy_file(SamplePath(), args.back());
  }
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const fs::path err = dir_ / "err.txt";
  std::vector<char*> argv;
  // argv points into the strings of `args`, so `args` must not change from here until execv.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t cli = fork();
  if (cli == 0) {
    dup2(out[1], STDOUT_FILENO);
    freopen(err.c_str(), "w", stderr);
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit leaves without running the test program's exit handlers
    // or flushing its buffers a second time.
    _exit(127);
  }
  // The parent must give up its own write end, or read would never report the end of the output
  // after the CLI exits.
  close(out[1]);
  std::string stdout_text;
  char c;
  bool killed = false;
  // Reading byte by byte shows the first newline as soon as it arrives. The kill has to happen
  // while images are still left to do.
  while (read(out[0], &c, 1) == 1) {
    stdout_text += c;
    if (c == '\n' && !killed) {
      // The first image is done: end its worker.
      const std::vector<int> workers = ChildrenOf(cli);
      // With --jobs=1 the CLI has a single child, so there is no doubt which process to kill.
      ASSERT_EQ(workers.size(), 1u);
      kill(workers[0], SIGKILL);
      killed = true;
    }
  }
  close(out[0]);
  int status = 0;
  waitpid(cli, &status, 0);
  ASSERT_TRUE(killed);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string messages = Slurp(err);
  EXPECT_EQ(Count(messages, "a new worker takes over"), 1u) << messages;
  // Six images give five rows: the one lost with the killed worker is reported as failed, not
  // tried again.
  EXPECT_EQ(Count(stdout_text, "\n"), 5u);
}

TEST_F(CliBatchTest, ADocumentThatDoesNotFitIsReportedAndTheSameWorkerGoesOn) {
  // ketrun-ocr sizes its buffer for the largest image (16 MiB at least); the
  // worker is told of a smaller one, which holds the images but not the
  // many-line page's document. The wrapper counts the workers started.
  const std::vector<unsigned char> many = ManyLinePng(40);
  // Derived from the image itself, so the PNG still fits with 1024 bytes to spare.
  const size_t told = many.size() + 1024;
  const fs::path starts = dir_ / "starts";
  // The script adds a line to `starts` at each start, then exec puts the worker in the shell's
  // place, with the same process id and open files. The size flag stands after the CLI's own
  // arguments because the last value given for a flag wins.
  const fs::path wrapper = Put(
      "worker.sh", "#!/bin/sh\necho started >> '" + starts.string() + "'\nexec '" + WorkerPath() +
                       "' \"$@\" --shared_buffer_size=" + std::to_string(told) + "\n");
  // A file written through a stream is not executable, and the CLI has to run this one.
  fs::permissions(wrapper, fs::perms::owner_all);
  const std::string many_path = Put("many.png", many).string();
  const std::string two_path = Put("two.png", TwoLinePng()).string();
  const CliRun run =
      Cli({"--worker", wrapper.string(), "--jobs=1", "--format=text", many_path, two_path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "R GB\nB\n");
  EXPECT_EQ(run.err,
            "ketrun-ocr: " + many_path + ": its result document did not fit the shared buffer\n");
  // One start for two images shows that the worker was kept after the failure.
  EXPECT_EQ(Slurp(starts), "started\n");
}

TEST_F(CliBatchTest, ProgressOnlyOnATerminal) {
  std::vector<std::string> images;
  for (int i = 0; i < 3; ++i)
    images.push_back(Put("b" + std::to_string(i) + ".png", BlankPng()).string());
  CliStreams terminal;
  terminal.stderr_on_terminal = true;
  const CliRun shown = Cli(images, terminal);
  EXPECT_EQ(shown.status, 0);
  // The carriage return redraws the count on the same terminal line.
  EXPECT_NE(shown.err.find("\r3/3 images"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("images/s"), std::string::npos) << shown.err;

  // The same images without a terminal on standard error must leave it empty, so logs and pipes
  // get no progress text.
  const CliRun piped = Cli(images);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");

  std::vector<std::string> quiet = {"--quiet"};
  quiet.insert(quiet.end(), images.begin(), images.end());
  EXPECT_EQ(Cli(quiet, terminal).err, "");
  EXPECT_EQ(Cli({images[0]}, terminal).err, "");  // one image: nothing to count
}

TEST_F(CliBatchTest, DrawingsOfParallelWorkersLandUnderEachImagesName) {
  std::vector<std::string> args = {"--jobs", "2", "--draw", (dir_ / "drawn").string()};
  for (int i = 0; i < 4; ++i)
    args.push_back(Put("p" + std::to_string(i) + ".png", ShiftedPage(20 * i)).string());
  const CliRun run = Cli(args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // the worker's "saved in ./ocr_vis.png" lines are not passed on
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir_ / "drawn"))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"p0.png", "p1.png", "p2.png", "p3.png"}));
  // The outline position in the first drawing, against which the other three are measured.
  int first_leftmost = 0;
  for (int i = 0; i < 4; ++i) {
    // Each drawing is its own image: the outlines move with the page.
    const cv::Mat drawn =
        cv::imread((dir_ / "drawn" / ("p" + std::to_string(i) + ".png")).string());
    ASSERT_FALSE(drawn.empty());
    // The input is rebuilt without outlines. PNG loses nothing, so the pixels that differ from it
    // are those drawn over.
    const cv::Mat page = cv::imdecode(ShiftedPage(20 * i), cv::IMREAD_COLOR);
    cv::Mat differs;
    cv::compare(drawn, page, differs, cv::CMP_NE);
    cv::Mat any;
    // compare gives a mask for each colour channel. Reshaped to one row per pixel, the maximum
    // over the row is nonzero if any channel differs; the reshape below restores the rows of the
    // image, so that findNonZero returns pixel positions.
    cv::reduce(differs.reshape(1, drawn.rows * drawn.cols), any, 1, cv::REDUCE_MAX);
    std::vector<cv::Point> changed;
    cv::findNonZero(any.reshape(1, drawn.rows), changed);
    ASSERT_FALSE(changed.empty());
    const int leftmost = std::min_element(changed.begin(), changed.end(), [](auto a, auto b) {
                           return a.x < b.x;
                         })->x;
    if (i == 0) first_leftmost = leftmost;
    // Page i was moved by 20 * i pixels, so the outlines of drawing 2 must start 40 pixels right
    // of those of drawing 0, give or take one. A drawing stored under another image's name would
    // be off by 20 or more.
    EXPECT_NEAR(leftmost - first_leftmost, 20 * i, 1) << "drawing " << i;
  }
}

TEST_F(CliBatchTest, BadCommandLinesGiveStatusTwo) {
  const std::string image = Put("b.png", BlankPng()).string();
  // Each row breaks one rule: a job count of zero or not a number, an unknown format, an option
  // without its value, no input, and two flags that are refused. Status 2 keeps these apart from
  // status 1 for failed images.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--jobs", "0", image},
                                               {"--jobs=x", image},
                                               {"--format", "pdf", image},
                                               {"--output"},
                                               {},
                                               {"--host_thread_id=5", image},
                                               {"--no_such_flag=1", image}}) {
    std::string line;
    for (const auto& arg : args) line += arg + " ";
    EXPECT_EQ(Cli(args).status, 2) << line;
  }
}

TEST_F(CliBatchTest, HelpListsTheWorkersFlagsWithTheirDefaults) {
  // Runs without the test model flags, so that the defaults listed are the worker's own.
  const CliRun run = RunCli({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option :
       {"--format", "--output", "--draw", "--jobs", "--quiet", "--worker", "--version"}) {
    EXPECT_NE(run.out.find(std::string("  ") + option), std::string::npos) << option;
  }
  // The model and dictionary defaults are expected as full paths in the CLI's folder.
  const std::string bin = fs::path(CliPath()).parent_path().string();
  for (const std::string& listed : std::vector<std::string>{
           "--det_db_thresh=double  (default: 0.3)", "--cpu_threads=int32  (default: 2)",
           "--precision=string  (default: fp32)", "--use_angle_cls=bool  (default: false)",
           "--rec_model_dir=string  (default: " + bin + "/models/rec)",
           "--char_list_file=string  (default: " + bin + "/ketrun_keys_v1.txt)"}) {
    EXPECT_NE(run.out.find(listed), std::string::npos) << listed << "\n" << run.out;
  }
  EXPECT_EQ(run.out.find("--host_thread_id="), std::string::npos);
  EXPECT_EQ(run.out.find("--helpxml"), std::string::npos);  // the flag library's own
}

TEST_F(CliBatchTest, VersionNamesTheModelsVersionBesideTheWorker) {
  const fs::path bin = dir_ / "bin";
  // No worker is ever put into this folder, so --version has to answer without starting one.
  fs::create_directories(bin / "models");
  // The models folder has no VERSION file yet, which gives "unknown" rather than a failure.
  EXPECT_NE(RunCli({"--version", "--worker", (bin / "ketrun-worker").string()})
                .out.find("models unknown"),
            std::string::npos);
  std::ofstream(bin / "models" / "VERSION") << "v9.1\n";
  const CliRun run = RunCli({"--version", "--worker", (bin / "ketrun-worker").string()});
  EXPECT_EQ(run.status, 0);
  // The file's own newline must not show up as an extra empty line.
  EXPECT_EQ(run.out, "ketrun-ocr " KETRUN_VERSION "\nmodels v9.1\n");
}

}  // namespace
}  // namespace Ketrun::Testing
