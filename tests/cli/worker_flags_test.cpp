/*
 * Checks that the worker's XML flag listing is reduced to the flags the worker defines itself,
 * with name, type, default and meaning read from each entry.
 */
#include "cli/worker_flags.h"

#include <gtest/gtest.h>

namespace Ketrun::Cli {
namespace {

TEST(WorkerFlagsTest, ListingKeepsTheWorkersOwnFlags) {
  const std::string xml =
      "<?xml version=\"1.0\"?>\n<AllFlags>\n<program>ketrun-worker</program>\n"
      "<flag><file>/build/gflags-2.2.2/src/gflags.cc</file><name>flagfile</name><meaning>load flags"
      "</meaning><default></default><current></current><type>string</type></flag>\n"
      "<flag><file>C:\\src\\gflags_reporting.cc</file><name>helpxml</name><meaning>x</meaning>"
      "<default>false</default><current>false</current><type>bool</type></flag>\n"
      "<flag><file>src/main/flags.cpp</file><name>precision</name><meaning>Precision &lt;fp32&gt; "
      "&amp; "
      "&quot;so&quot;</meaning><default>fp32</default><current>fp32</current><type>string</type></"
      "flag>\n"
      "<flag><file>src/main/flags.cpp</file><name>cut";  // a listing cut short
  const std::vector<WorkerFlag> flags = ParseFlagListing(xml);
  // Four entries go in and one comes out. The two from the flag library's own sources are dropped,
  // whether their path uses slashes or backslashes, and the one cut short is ignored.
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0].name, "precision");
  EXPECT_EQ(flags[0].type, "string");
  EXPECT_EQ(flags[0].default_value, "fp32");
  // XML entities in the meaning are turned back into plain characters.
  EXPECT_EQ(flags[0].meaning, "Precision <fp32> & \"so\"");
}

}  // namespace
}  // namespace Ketrun::Cli
