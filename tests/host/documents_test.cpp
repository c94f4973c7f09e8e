/*
 * Pins the exact text of the JSON documents sent to the host: status, result and failure. Whole
 * documents are compared where the layout matters, down to tabs, the space on both sides of a
 * colon and the final newline; other cases search for single lines. The builders are called
 * directly, so no worker, engine or model is involved.
 */
#include <gtest/gtest.h>

#include "host/result_document.h"
#include "host/status_document.h"

namespace Ketrun {
namespace {

// The pid and tid differ (812 and 940), so swapping the two arguments would show.
TEST(StatusDocument, ReadyDocumentBytes) {
  EXPECT_EQ(BuildStatusDocument(true, "Ketrun process is ready", 0, 812, 940),
            "{\n"
            "\t\"engine\" : 0,\n"
            "\t\"errorCode\" : 0,\n"
            "\t\"errorMessage\" : \"Ketrun process is ready\",\n"
            "\t\"pid\" : 812,\n"
            "\t\"tid\" : 940\n"
            "}\n");
}

// A failure changes errorCode from 0 to 1, while the engine number is written as given, negative
// sign included. The last check also fixes the wording behind kTimerFailedMessage.
TEST(StatusDocument, FailureCarriesCodeOneAndEngineKind) {
  const std::string document = BuildStatusDocument(false, kTimerFailedMessage, -7, 1, 2);
  EXPECT_NE(document.find("\t\"engine\" : -7,\n"), std::string::npos);
  EXPECT_NE(document.find("\t\"errorCode\" : 1,\n"), std::string::npos);
  EXPECT_NE(document.find("\"Failed to create host check timer\""), std::string::npos);
}

// An empty text is still a result: the box keeps its entry and errorCode stays 0. Corners are
// written in the order given, and the "result" and "box" keys are followed by a space before the
// line break.
TEST(ResultDocument, OneEntryWithEmptyText) {
  const std::vector<TextBox> boxes = {{{24, 31}, {190, 31}, {190, 58}, {24, 58}}};
  EXPECT_EQ(BuildResultDocument(boxes, {""}),
            "{\n"
            "\t\"errorCode\" : 0,\n"
            "\t\"errorMessage\" : \"\",\n"
            "\t\"result\" : \n"
            "\t[\n"
            "\t\t{\n"
            "\t\t\t\"box\" : \n"
            "\t\t\t[\n"
            "\t\t\t\t[\n\t\t\t\t\t24,\n\t\t\t\t\t31\n\t\t\t\t],\n"
            "\t\t\t\t[\n\t\t\t\t\t190,\n\t\t\t\t\t31\n\t\t\t\t],\n"
            "\t\t\t\t[\n\t\t\t\t\t190,\n\t\t\t\t\t58\n\t\t\t\t],\n"
            "\t\t\t\t[\n\t\t\t\t\t24,\n\t\t\t\t\t58\n\t\t\t\t]\n"
            "\t\t\t],\n"
            "\t\t\t\"text\" : \"\"\n"
            "\t\t}\n"
            "\t]\n"
            "}\n");
}

// One empty list is enough for code 2 and a null result, since no pair can be formed: a box
// without text and a text without a box both give the same document as nothing at all.
TEST(ResultDocument, EmptyWhenEitherListIsEmpty) {
  const std::string empty =
      "{\n"
      "\t\"errorCode\" : 2,\n"
      "\t\"errorMessage\" : \"Empty result\",\n"
      "\t\"result\" : null\n"
      "}\n";
  EXPECT_EQ(BuildResultDocument({}, {}), empty);
  EXPECT_EQ(BuildResultDocument({{{0, 0}, {9, 0}, {9, 9}, {0, 9}}}, {}), empty);
  EXPECT_EQ(BuildResultDocument({}, {"orphan"}), empty);
}

TEST(ResultDocument, EntriesPairBoxesAndTextsInOrder) {
  const std::vector<TextBox> boxes = {{{1, 2}, {3, 2}, {3, 4}, {1, 4}},
                                      {{5, 6}, {7, 6}, {7, 8}, {5, 8}},
                                      {{9, 9}, {9, 9}, {9, 9}, {9, 9}}};
  const std::string document = BuildResultDocument(boxes, {"first", "second"});
  const size_t first = document.find("\"first\"");
  const size_t second = document.find("\"second\"");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  // Five tabs are the indent of a coordinate, and 9 occurs in the third box alone, so finding this
  // would mean that box was written.
  EXPECT_EQ(document.find("\t\t\t\t\t9"), std::string::npos);  // third box has no text: no entry
}

TEST(ResultDocument, TextsAreWrittenAsAsciiEscapes) {
  struct Case {
    std::string text;
    std::string written;
  };
  // The pair for U+1F600 comes from 0x1F600 - 0x10000 = 0xF600: its upper ten bits, 0x3D, give
  // d83d and its lower ten, 0x200, give de00. The malformed case is split into two literals
  // because "\xFFb" would be read as one longer hex escape.
  const Case cases[] = {
      {"\xE4\xB8\xAD", "\"\\u4e2d\""},             // U+4E2D
      {"caf\xC3\xA9", "\"caf\\u00e9\""},           // U+00E9
      {"\xF0\x9F\x98\x80", "\"\\ud83d\\ude00\""},  // U+1F600, a surrogate pair
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},  // quote and backslash
      {"tab\there", "\"tab\\there\""},             // control character
      {"a\xFF"
       "b",
       "\"a\\ufffdb\""},  // malformed UTF-8
  };
  const TextBox box = {{0, 0}, {9, 0}, {9, 9}, {0, 9}};
  for (const auto& c : cases) {
    const std::string document = BuildResultDocument({box}, {c.text});
    // The newline right after the closing quote shows that nothing follows the text, not even a
    // comma, as it is the last key of its entry.
    EXPECT_NE(document.find("\"text\" : " + c.written + "\n"), std::string::npos)
        << "text " << c.text << " gave\n"
        << document;
    // Read as unsigned char, because a plain char may be signed and a byte from 0x80 up would then
    // be negative and pass.
    for (unsigned char byte : document) EXPECT_LT(byte, 0x80) << document;
  }
}

// Code 3 sets a failed request apart from code 2, an empty result; both carry a null result.
TEST(ResultDocument, FailureDocument) {
  EXPECT_EQ(BuildFailureDocument("Out of memory"),
            "{\n"
            "\t\"errorCode\" : 3,\n"
            "\t\"errorMessage\" : \"Out of memory\",\n"
            "\t\"result\" : null\n"
            "}\n");
}

}  // namespace
}  // namespace Ketrun
