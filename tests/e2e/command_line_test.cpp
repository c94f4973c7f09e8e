/*
 * Starts the worker with good and bad flags and checks how it takes them. Refused command lines
 * must end it with exit code 1 and no message to the host, which is why those tests open this
 * thread's queue and create a real shared buffer first. Accepted ones only have to bring a worker
 * through start-up; no image is sent. The last test compares the worker's own help listing with a
 * table of its flags.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <stdlib.h>
#include <unistd.h>
#endif

#include <cstdio>

#include <cctype>

#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

// The queue, buffer and ids are all real, so each row below is refused for its one defect and not
// because the host could not be reached.
TEST(CommandLine, RefusedCommandLinesExitWithOneAndTellTheHostNothing) {
  const Platform::ThreadQueue queue = Platform::OpenThreadQueue();
  ASSERT_TRUE(queue);
  const std::string name = "ketrun-cli-test-" + std::to_string(Platform::CurrentProcessId());
  const Platform::SharedMapping buffer = Platform::CreateSharedMapping(name, 4096);
  ASSERT_TRUE(buffer);
  const std::string pid = "--host_process_id=" + std::to_string(Platform::CurrentProcessId());
  const std::string tid = "--host_thread_id=" + std::to_string(Platform::CurrentThreadId());
  const std::string buffer_name = "--shared_buffer_name=" + name;
  const std::string size = "--shared_buffer_size=4096";

  // The precision rows show that the value is matched exactly: upper case, an empty value and a
  // leading blank are all refused.
  const std::vector<std::vector<std::string>> refused = {
      {tid, buffer_name, size},                        // no host process
      {pid, "--host_thread_id=0", buffer_name, size},  // no host thread
      {pid, tid, size},                                // no buffer name
      {pid, tid, buffer_name},                         // no buffer size
      {pid, tid, buffer_name, "--shared_buffer_size=-5"},
      {pid, tid, buffer_name, size, "--precision=FP16"},
      {pid, tid, buffer_name, size, "--precision=fp64"},
      {pid, tid, buffer_name, size, "--precision="},
      {pid, tid, buffer_name, size, "--precision= fp32"},
      {pid, tid, buffer_name, size, "--no_such_flag=1"},  // refused by the flag parser
      {pid, tid, buffer_name, size, "--max_side_len=big"},
  };
  for (const auto& args : refused) {
    // Names the failing row in the messages, since the loop goes on after a failed expectation.
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    const int32_t worker = Platform::SpawnProcess(WorkerPath(), args);
    ASSERT_GT(worker, 0);
    EXPECT_EQ(Platform::WaitForChild(worker, 5000), 1) << joined;
    // Checked after the worker's end, so that a message posted just before it exited is caught
    // too.
    EXPECT_TRUE(NothingArrives(50)) << joined;
  }
  // The name is removed only after the last worker, because every row that carries it refers to
  // the same buffer.
  Platform::RemoveSharedMappingName(name);
}

#ifndef _WIN32
// Settings that no image can be served with end the worker at start-up with
// exit code 1 and a message on standard error naming the flag; the host is
// told nothing, as for the other refused command lines. (A Windows worker
// has a standard error only when its host hands it one, which SpawnProcess
// does only along with a standard output.)
TEST(CommandLine, UnusableEngineSettingsAreRefusedWithAMessage) {
  const Platform::ThreadQueue queue = Platform::OpenThreadQueue();
  ASSERT_TRUE(queue);
  const std::string name = "ketrun-settings-test-" + std::to_string(Platform::CurrentProcessId());
  const Platform::SharedMapping buffer = Platform::CreateSharedMapping(name, 4096);
  ASSERT_TRUE(buffer);
  // A complete set of host flags, so that the one flag added per case is the sole reason for the
  // refusal.
  const std::vector<std::string> host = {
      "--host_process_id=" + std::to_string(Platform::CurrentProcessId()),
      "--host_thread_id=" + std::to_string(Platform::CurrentThreadId()),
      "--shared_buffer_name=" + name, "--shared_buffer_size=4096"};
  struct Case {
    const char* flag;
    const char* message;
  };
  // The nan rows matter because nan compares false with everything: a test such as "v < 0 || v >
  // 1" would let it pass. Likewise inf is greater than 0, so only a check for finiteness stops it.
  const Case cases[] = {
      {"--max_side_len=0", "--max_side_len=0: must be greater than 0"},
      {"--max_side_len=-1", "--max_side_len=-1: must be greater than 0"},
      {"--max_image_pixels=0", "--max_image_pixels=0: must be greater than 0"},
      {"--det_db_thresh=-1", "--det_db_thresh=-1: must lie in [0, 1]"},
      {"--det_db_thresh=nan", "--det_db_thresh=nan: must lie in [0, 1]"},
      {"--det_db_box_thresh=1.5", "--det_db_box_thresh=1.5: must lie in [0, 1]"},
      {"--cls_thresh=-0.01", "--cls_thresh=-0.01: must lie in [0, 1]"},
      {"--det_db_unclip_ratio=nan", "--det_db_unclip_ratio=nan: must be a positive finite number"},
      {"--det_db_unclip_ratio=inf", "--det_db_unclip_ratio=inf: must be a positive finite number"},
      {"--det_db_unclip_ratio=0", "--det_db_unclip_ratio=0: must be a positive finite number"},
      {"--det_db_unclip_ratio=-2", "--det_db_unclip_ratio=-2: must be a positive finite number"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = host;
    args.push_back(c.flag);
    FILE* err = std::tmpfile();
    // The child inherits descriptor 2 when it is spawned, so the test's own is swapped for the
    // file just around that call. It is put back before any assertion, so that failure messages
    // still reach the real standard error.
    const int saved = dup(2);
    dup2(fileno(err), 2);  // the worker's standard error
    const int32_t worker = Platform::SpawnProcess(WorkerPath(), args);
    dup2(saved, 2);
    close(saved);
    ASSERT_GT(worker, 0);
    EXPECT_EQ(Platform::WaitForChild(worker, 5000), 1) << c.flag;
    EXPECT_TRUE(NothingArrives(50)) << c.flag;
    // The worker wrote through the same open file and moved the shared offset, so reading must
    // start over from the beginning.
    std::rewind(err);
    // Zeroed so that the comparison below works on an empty string when the worker wrote nothing.
    char line[256] = {};
    EXPECT_NE(std::fgets(line, sizeof(line), err), nullptr) << c.flag;
    // fgets keeps the newline, so this also checks that the message ends its line. Only the first
    // line is compared.
    EXPECT_EQ(std::string(line), std::string("ketrun-worker: ") + c.message + "\n");
    std::fclose(err);
  }
  Platform::RemoveSharedMappingName(name);
}
#endif

// Getting through start-up is all that is asked here, so directories that do not exist do no harm:
// no request is made that would open them.
TEST(CommandLine, AcceptedSettingsThatChangeNothing) {
  const std::vector<std::vector<std::string>> accepted = {
      {"--precision=fp16"},
      {"--precision=int8"},
      {"--benchmark", "--image_dir=D:\\images", "--save_log_path=x", "--rec_batch_num=8"},
      {"--use_angle_cls", "--cls_model_dir=/nonexistent"},  // models load at the first request
      // The edges of the ranges that can work.
      {"--det_db_thresh=0", "--det_db_box_thresh=1", "--cls_thresh=1", "--max_side_len=1",
       "--max_image_pixels=1", "--det_db_unclip_ratio=0.001"},
  };
  // One new worker per row; a row that fails does not keep the others from being tried.
  for (const auto& flags : accepted) {
    WorkerClient worker(Options(flags));
    EXPECT_TRUE(worker.Start()) << flags.front() << ": " << worker.error();
    EXPECT_GT(worker.status_code(), 0);
  }
}

#ifndef _WIN32
// Every flag with its type, default and help text, as the flag library lists
// them (doubles with all 17 significant digits). (In the Windows build the
// flag library matches no file to --helpon: it looks for a backslash in the
// source file names, which the cross compiler writes with slashes.)
TEST(CommandLine, FlagsTypesDefaultsAndHelp) {
  // realpath needs room for PATH_MAX bytes, which is 4096 on Linux.
  char resolved[4096];
  // The expected default paths are absolute and start with the resolved directory, so links in the
  // build path must be followed before comparing.
  ASSERT_NE(realpath(KETRUN_BIN_DIR, resolved), nullptr);
  const std::string bin = std::string(resolved) + "/";
  struct Flag {
    const char* name;
    const char* help;
    const char* type;
    std::string value;
  };
  // Strings are listed in quotes. Decimal defaults look odd because most have no exact binary
  // form: 0.3 is listed as 0.29999999999999999, while 0.5 is exact and stays short.
  const Flag flags[] = {
      {"use_gpu", "Infering with GPU or CPU.", "bool", "false"},
      {"gpu_id", "Device id of GPU to execute.", "int32", "0"},
      {"gpu_mem", "GPU id when infering with GPU.", "int32", "4000"},
      {"cpu_threads", "Num of threads with CPU.", "int32", "2"},
      {"enable_mkldnn", "Whether use mkldnn with CPU.", "bool", "true"},
      {"use_tensorrt", "Whether use tensorrt.", "bool", "false"},
      {"precision", "Precision be one of fp32/fp16/int8", "string", "\"fp32\""},
      {"benchmark", "Whether use benchmark.", "bool", "false"},
      {"save_log_path", "Save benchmark log path.", "string", "\"./log_output/\""},
      {"image_dir", "Dir of input image.", "string", "\"\""},
      {"det_model_dir", "Path of det inference model.", "string", "\"" + bin + "models/det\""},
      {"max_side_len", "max_side_len of input image.", "int32", "4096"},
      {"det_db_thresh", "Threshold of det_db_thresh.", "double", "0.29999999999999999"},
      {"det_db_box_thresh", "Threshold of det_db_box_thresh.", "double", "0.5"},
      {"det_db_unclip_ratio", "Threshold of det_db_unclip_ratio.", "double", "1.6000000000000001"},
      {"use_polygon_score", "Whether use polygon score.", "bool", "false"},
      {"visualize", "Whether show the detection results.", "bool", "false"},
      {"use_angle_cls", "Whether use use_angle_cls.", "bool", "false"},
      {"cls_model_dir", "Path of cls inference model.", "string", "\"" + bin + "models/cls\""},
      {"cls_thresh", "Threshold of cls_thresh.", "double", "0.90000000000000002"},
      {"rec_model_dir", "Path of rec inference model.", "string", "\"" + bin + "models/rec\""},
      {"rec_batch_num", "rec_batch_num.", "int32", "1"},
      {"char_list_file", "Path of dictionary.", "string", "\"" + bin + "ketrun_keys_v1.txt\""},
      {"engine_kind", "OCR engine kind", "int32", "0"},
      {"host_process_id", "Host process ID", "int32", "0"},
      {"host_thread_id", "Host thread ID", "int32", "0"},
      {"shared_buffer_name", "The interprocess buffer's name", "string", "\"\""},
      {"shared_buffer_size", "The interprocess buffer's size", "int32", "0"},
  };
  std::string raw;
  // The exit code is not looked at; only the listing counts.
  RunCaptured(WorkerPath(), {"--helpon=flags"}, raw);
  std::string help;  // the listing with its line wrapping undone
  for (char c : raw) {
    // The cast is needed because isspace is undefined for negative values, which a plain char may
    // hold.
    if (std::isspace(static_cast<unsigned char>(c))) {
      // A run of blanks and line breaks becomes one space and leading ones are dropped, so "type:
      // int32\n      default: 0" turns into "type: int32 default: 0".
      if (!help.empty() && help.back() != ' ') help += ' ';
    } else {
      help += c;
    }
  }
  for (const auto& flag : flags) {
    // For gpu_id this gives "-gpu_id (Device id of GPU to execute.) type: int32 default: 0".
    const std::string line = std::string("-") + flag.name + " (" + flag.help +
                             ") type: " + flag.type + " default: " + flag.value;
    EXPECT_NE(help.find(line), std::string::npos) << "missing: " << line;
  }
}
#endif

}  // namespace
}  // namespace Ketrun::Testing
