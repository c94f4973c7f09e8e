/*
 * Checks how ParseCommandLine sorts arguments into options, worker flags and images, and which
 * command lines it refuses. Each case goes through Parse, which builds an argc/argv pair from a
 * list of strings.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace Ketrun::Cli {
namespace {

// args is taken by value because the pointers in argv must be writable and refer to strings that
// live until the parser returns.
bool Parse(std::vector<std::string> args, CommandLine& out, std::string& error) {
  // Fills the program name's slot, so the listed arguments start at index 1.
  args.insert(args.begin(), "ketrun-ocr");
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  // argv has no closing null pointer here, so the parser has to go by the count.
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, error);
}

TEST(CommandLineTest, OptionsWorkerFlagsAndImages) {
  CommandLine line;
  std::string error;
  // Mixes both ways of giving a value, \"--jobs=4\" and \"--format hocr\", and puts images between
  // options. After \"--\" even a name with leading dashes is an image.
  ASSERT_TRUE(Parse({"--format", "hocr", "--jobs=4", "--det_db_thresh=0.4", "-q", "a.png",
                     "--output=out", "--draw", "vis", "-", "--", "--odd-name.png"},
                    line, error))
      << error;
  EXPECT_EQ(line.format, Format::kHocr);
  EXPECT_EQ(line.jobs, 4);
  EXPECT_TRUE(line.quiet);
  EXPECT_EQ(line.output_dir, "out");
  EXPECT_EQ(line.draw_dir, "vis");
  // The worker flag is kept whole, with its dashes and value.
  EXPECT_EQ(line.worker_flags, std::vector<std::string>{"--det_db_thresh=0.4"});
  EXPECT_EQ(line.images, (std::vector<std::string>{"a.png", "-", "--odd-name.png"}));
  // No language was given, so this checks the default.
  EXPECT_EQ(line.lang, "latin");
}

// Covers the separate and the joined form, before and after the image; the empty worker_flags
// shows that the option is not passed on as well.
TEST(CommandLineTest, LanguageIsAnOptionNotAWorkerFlag) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--lang", "cjk", "a.png"},
                                               {"--lang=cjk", "a.png"},
                                               {"a.png", "--lang=cjk"}}) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(Parse(args, line, error)) << error;
    EXPECT_EQ(line.lang, "cjk");
    EXPECT_TRUE(line.worker_flags.empty());
  }
}

TEST(CommandLineTest, UnusableCommandLines) {
  // Groups no image at all, job counts of 0, 257 and with trailing letters, unknown formats and
  // languages (case matters), missing or empty values, \"-\" given twice, and two flags refused
  // with either one or two dashes.
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"--jobs", "0", "a.png"},
                                               {"--jobs=257", "a.png"},
                                               {"--jobs", "2x", "a.png"},
                                               {"--format=pdf", "a.png"},
                                               {"a.png", "--output"},
                                               {"--output=", "a.png"},
                                               {"-", "-"},
                                               {"--shared_buffer_size=9", "a.png"},
                                               {"-host_process_id=1", "a.png"},
                                               {"--lang=zh", "a.png"},
                                               {"--lang=CJK", "a.png"},
                                               {"--lang=", "a.png"},
                                               {"a.png", "--lang"}}) {
    CommandLine line;
    std::string error;
    // EXPECT rather than ASSERT lets the remaining rows run after a failure; the message guards
    // args[0] because the first row is empty.
    EXPECT_FALSE(Parse(args, line, error)) << (args.empty() ? "(none)" : args[0]);
    EXPECT_FALSE(error.empty());
  }
  CommandLine line;
  std::string error;
  EXPECT_TRUE(Parse({"--help"}, line, error) && line.help);  // no image needed
}

}  // namespace
}  // namespace Ketrun::Cli
