/*
 * Parses a command line with gflags and checks that the two settings structures built from the
 * global flags carry its values. Parse fills the flags, then OcrSettingsFromFlags and
 * HostLinkSettingsFromFlags read them, so parsing has to come first.
 */
#include <gtest/gtest.h>

#include <gflags/gflags.h>

#include <string>
#include <vector>

#include "main/settings_from_flags.h"

namespace Ketrun {
namespace {

// Parses `args` as the worker's command line (callers hold a gflags::FlagSaver).
void Parse(std::vector<std::string> args) {
  // The first entry of a command line is the program name, which gflags does not parse as a flag.
  // It is inserted before any pointer is taken, since the insertion moves the strings.
  args.insert(args.begin(), "ketrun-worker");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  int argc = static_cast<int>(argv.size());
  char** p = argv.data();
  // With true, gflags removes the parsed flags from the argument list; that changes only the local
  // count and pointer here.
  gflags::ParseCommandLineFlags(&argc, &p, true);
}

// Every flag reaches the member of its name: the values differ from their
// defaults and numbers of one type differ from each other.
TEST(SettingsFromFlags, EveryFlagReachesItsMember) {
  // Flags are process-wide; the saver puts the old values back when the test ends.
  gflags::FlagSaver saver;
  Parse({"--use_gpu",
         "--gpu_id=3",
         "--gpu_mem=1234",
         "--cpu_threads=5",
         "--noenable_mkldnn",
         "--use_tensorrt",
         "--precision=int8",
         "--det_model_dir=/m/det",
         "--max_side_len=768",
         "--det_db_thresh=0.21",
         "--det_db_box_thresh=0.43",
         "--det_db_unclip_ratio=2.5",
         "--use_polygon_score",
         "--visualize",
         "--use_angle_cls",
         "--cls_model_dir=/m/cls",
         "--cls_thresh=0.77",
         "--rec_model_dir=/m/rec",
         "--char_list_file=/m/keys.txt",
         "--engine_kind=7",
         "--host_process_id=11",
         "--host_thread_id=13",
         "--shared_buffer_name=buf",
         "--shared_buffer_size=4096",
         "--max_image_pixels=17"});
  const OcrSettings ocr = OcrSettingsFromFlags();
  EXPECT_TRUE(ocr.use_gpu);
  EXPECT_EQ(ocr.gpu_id, 3);
  EXPECT_EQ(ocr.gpu_mem, 1234);
  EXPECT_EQ(ocr.cpu_threads, 5);
  EXPECT_FALSE(ocr.enable_mkldnn);
  EXPECT_TRUE(ocr.use_tensorrt);
  EXPECT_EQ(ocr.precision, "int8");
  EXPECT_EQ(ocr.det_model_dir, "/m/det");
  EXPECT_EQ(ocr.max_side_len, 768);
  // Exact comparison works because the text 0.21 and the literal round to the same double. A value
  // that had passed through float would differ.
  EXPECT_EQ(ocr.det_db_thresh, 0.21);
  EXPECT_EQ(ocr.det_db_box_thresh, 0.43);
  EXPECT_EQ(ocr.det_db_unclip_ratio, 2.5);
  EXPECT_TRUE(ocr.use_polygon_score);
  EXPECT_TRUE(ocr.visualize);
  EXPECT_TRUE(ocr.use_angle_cls);
  EXPECT_EQ(ocr.cls_model_dir, "/m/cls");
  EXPECT_EQ(ocr.cls_thresh, 0.77);
  EXPECT_EQ(ocr.rec_model_dir, "/m/rec");
  EXPECT_EQ(ocr.char_list_file, "/m/keys.txt");

  const HostLinkSettings link = HostLinkSettingsFromFlags();
  EXPECT_EQ(link.engine_kind, 7);
  EXPECT_EQ(link.host_process_id, 11);
  EXPECT_EQ(link.host_thread_id, 13);
  EXPECT_EQ(link.shared_buffer_name, "buf");
  EXPECT_EQ(link.shared_buffer_size, 4096);
  EXPECT_EQ(link.max_image_pixels, 17);
}

}  // namespace
}  // namespace Ketrun
