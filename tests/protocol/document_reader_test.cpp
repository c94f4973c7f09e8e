/*
 * Feeds hand-written and writer-built JSON to ReadResultDocument and ReadStatusDocument, then
 * checks the parsed fields or the reason given for a refusal. Small helpers wrap an entry, a box
 * or a text in an otherwise valid result document, so that a refusal can be put down to the
 * wrapped part. Table-driven tests cover accepted spellings and refused shapes. The truncation and
 * round-trip tests take their bytes from the Build functions instead, which ties the readers to
 * what the writers produce.
 */
#include "protocol/document_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/result_document.h"
#include "host/status_document.h"
#include "protocol/messages.h"

namespace Ketrun {
namespace {

// The worker's bytes for one line: box (24,31)-(190,58), text U+4E2D "b".
const char* const kWorkerOneLine =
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
    "\t\t\t\"text\" : \"\\u4e2d b\"\n"
    "\t\t}\n"
    "\t]\n"
    "}\n";

// The same corners as in kWorkerOneLine, without white space, so that both spellings can be
// compared with one expected line.
const std::string kOneLineBox = "[[24,31],[190,31],[190,58],[24,58]]";

// A result document whose only entry is `entry`.
std::string WithEntry(const std::string& entry) {
  // The status fields are valid here, so the reader gets past them and its verdict depends on the
  // entry alone.
  return "{\"errorCode\":0,\"errorMessage\":\"\",\"result\":[" + entry + "]}";
}

// A result document whose only entry has the box `box` and the text "t".
std::string WithBox(const std::string& box) {
  // The box is spliced in as raw JSON, which lets a case pass an object, a string or too few
  // corners.
  return WithEntry("{\"box\":" + box + ",\"text\":\"t\"}");
}

// A result document whose only entry has the text literal `text`.
std::string WithText(const std::string& text) {
  // The caller supplies the quotes as part of the literal: "5" in plain form becomes a JSON
  // number, and only a quoted one becomes a JSON string.
  return WithEntry("{\"box\":" + kOneLineBox + ",\"text\":" + text + "}");
}

// All of a literal that holds NUL bytes.
template <size_t N>
std::string WithNul(const char (&literal)[N]) {
  // The length is passed explicitly because construction from a plain pointer would stop at the
  // first NUL. N also counts the terminator the language adds, hence N - 1: the literal a\0b has N
  // = 4 and yields 3 bytes.
  return std::string(literal, N - 1);
}

// PrintToString escapes control and non-ASCII bytes, so a failure trace shows exactly which input
// was read.
std::string Describe(const std::string& bytes) {
  return "document " + testing::PrintToString(bytes);
}

// Spacing, member order, escaping and unknown members must not change what is read. Each accepted
// document is compared field by field with the expected code, message and lines.
TEST(ResultDocumentReader, ReadsAnySpacingAndMemberOrder) {
  struct Case {
    std::string bytes;
    int error_code;
    std::string error_message;
    std::vector<DocumentLine> lines;
  };
  // The expected text is UTF-8: E4 B8 AD is U+4E2D, so the escaped and the raw spelling in the
  // cases below must both decode to these bytes.
  const DocumentLine one_line{{{{24, 31}, {190, 31}, {190, 58}, {24, 58}}}, "\xE4\xB8\xAD b"};
  // The corner limits differ from those of the code. A coordinate may reach 1073741824 (2 to the
  // 30th) in either direction, while errorCode may use the full 32-bit range up to 2147483647. The
  // refusal test holds the neighbours just outside, 1073741825 and 2147483648.
  const Case cases[] = {
      {kWorkerOneLine, kResultOk, "", {one_line}},
      // The same without any white space, without the final line feed.
      {"{\"errorCode\":0,\"errorMessage\":\"\",\"result\":[{\"box\":" + kOneLineBox +
           ",\"text\":\"\\u4e2d b\"}]}",
       kResultOk,
       "",
       {one_line}},
      // Members in another order, spaces and CR LF where the writer puts none,
      // the text as raw UTF-8 rather than escaped, and a member nobody knows.
      {"\r\n {  \"result\" :[ { \"text\":\"\xE4\xB8\xAD b\" ,\"box\" : [ [24 ,31],[ 190,31 ] "
       ",[190,58],[24,58]]"
       ",\"score\":0.9} ] ,\r\n\"errorMessage\" : \"\" , \"errorCode\":0 , \"version\": {\"x\": "
       "[1]}}\r\n\r\n",
       kResultOk,
       "",
       {one_line}},
      {"{\n\t\"errorCode\" : 2,\n\t\"errorMessage\" : \"Empty result\",\n\t\"result\" : null\n}\n",
       kResultEmpty,
       "Empty result",
       {}},
      {"{\"errorCode\":3,\"errorMessage\":\"Out of memory\",\"result\":null}",
       kResultFailed,
       "Out of memory",
       {}},
      // An empty array: no lines, as null.
      {"{\"errorCode\":0,\"errorMessage\":\"\",\"result\":[]}", kResultOk, "", {}},
      // Codes the reader does not know are the caller's to judge.
      {"{\"errorCode\":-7,\"errorMessage\":\"x\",\"result\":null}", -7, "x", {}},
      // Lines in the order given; negative corners and the int32 limits of the
      // code; a surrogate pair; an escaped U+0000 inside a text.
      {"{\"errorCode\":2147483647,\"errorMessage\":\"caf\\u00e9\",\"result\":["
       "{\"box\":[[-5,0],[1073741824,0],[1,-1073741824],[0,1]],\"text\":\"\\ud83d\\ude00\"},"
       "{\"box\":[[9,9],[9,9],[9,9],[9,9]],\"text\":\"a\\u0000b\"}]}",
       2147483647,
       "caf\xC3\xA9",
       {{{{{-5, 0}, {1073741824, 0}, {1, -1073741824}, {0, 1}}}, "\xF0\x9F\x98\x80"},
        {{{{9, 9}, {9, 9}, {9, 9}, {9, 9}}}, std::string("a\0b", 3)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.bytes));
    ResultDocument document;
    std::string error;
    // An assertion rather than an expectation, since the fields mean nothing after a failed read.
    // It ends the whole test, so the cases after a failing one do not run.
    ASSERT_TRUE(ReadResultDocument(c.bytes, document, error)) << error;
    EXPECT_EQ(document.error_code, c.error_code);
    EXPECT_EQ(document.error_message, c.error_message);
    // The counts must agree before the loop below indexes both vectors with the same i.
    ASSERT_EQ(document.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(document.lines[i].text, c.lines[i].text) << "line " << i;
      // Corners are compared by position, so a reader that returned the right four points in
      // another order would fail.
      for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(document.lines[i].box[k].x, c.lines[i].box[k].x)
            << "line " << i << " corner " << k;
        EXPECT_EQ(document.lines[i].box[k].y, c.lines[i].box[k].y)
            << "line " << i << " corner " << k;
      }
    }
  }
}

// Covers refusals from the outside in: the bytes as JSON and UTF-8, then the status fields, then
// the entries with their boxes and texts. The reason must name the failing part, so a case also
// pins down which check reports it.
TEST(ResultDocumentReader, RefusesWhatIsNotAResultDocumentAndSaysWhy) {
  struct Case {
    std::string bytes;
    std::string error;  // a part of the reason
  };
  // Byte positions in the reasons count from zero. The compact document with an empty message is
  // 47 bytes long, so a NUL after it is at byte 47; the opening quote of the message is at byte
  // 30, so a bad first byte inside it is at byte 31. Integers are judged by spelling and not by
  // value: 0.0 and 2e0 are refused although both are whole. A lone high surrogate escape already
  // fails as JSON, while a lone low one is reported as bad UTF-8 of the member that holds it.
  const Case cases[] = {
      // Not one JSON object.
      {"", "not JSON"},
      {"\n\t \n", "not JSON"},
      {"[]", "not a JSON object"},
      {"null", "not JSON"},
      {"\"errorCode\"", "not JSON"},
      {"{\"errorCode\":0,\"errorMessage\":\"\",\"result\":null}x", "not JSON"},
      {"{\"errorCode\":0,\"errorMessage\":\"\",\"result\":null}{}", "not JSON"},
      {WithNul("{\"errorCode\":0,\"errorMessage\":\"\",\"result\":null}\0"),
       "not JSON: a NUL byte at byte 47"},
      {WithNul("{\"errorCode\":0,\"errorMessage\":\"a\0b\",\"result\":null}"),
       "not JSON: a NUL byte at byte 32"},
      {"{\"errorCode\":0,\"errorMessage\":\"\",\"result\":null,}", "not JSON"},
      {"{\"errorCode\":/* ok */0,\"errorMessage\":\"\",\"result\":null}", "not JSON"},
      {"{'errorCode':0,\"errorMessage\":\"\",\"result\":null}", "not JSON"},
      {"{\"errorCode\":0,\"errorCode\":3,\"errorMessage\":\"\",\"result\":null}", "not JSON"},
      {"{\"errorCode\":NaN,\"errorMessage\":\"\",\"result\":null}", "not JSON"},
      {"\xEF\xBB\xBF{\"errorCode\":0,\"errorMessage\":\"\",\"result\":null}", "not JSON"},  // a BOM
      {"{\"errorCode\":0,\"errorMessage\":\"\\ud800\",\"result\":null}",
       "not JSON"},  // half a pair
      {"{\"errorCode\":0,\"errorMessage\":\"\\x41\",\"result\":null}", "not JSON"},
      {"{\"errorCode\":0,\"errorMessage\":\"\",\"result\":" + std::string(100000, '[') + "}",
       "not JSON"},
      // Not UTF-8, inside a text or out of it.
      {WithText("\"a\xFF"
                "b\""),
       "not UTF-8 (byte "},
      {WithText("\"caf\xE9\""), "not UTF-8"},
      {WithText("\"\xC0\xAF\""), "not UTF-8"},
      {WithText("\"\xED\xA0\x80\""), "not UTF-8"},
      {WithText("\"\xE4\xB8\""), "not UTF-8"},
      {"{\"errorCode\":0,\"errorMessage\":\"\xFE\",\"result\":null}", "not UTF-8 (byte 31)"},
      {"{\"errorCode\":0\x80,\"errorMessage\":\"\",\"result\":null}", "not UTF-8 (byte 14)"},
      {WithText("\"\\udc00\""), "entry 1 of \"result\": \"text\" is not UTF-8"},
      {"{\"errorCode\":0,\"errorMessage\":\"\\ude00\",\"result\":null}",
       "\"errorMessage\" is not UTF-8"},
      // The status fields missing or of other types.
      {"{}", "\"errorCode\" is missing"},
      {"{\"errorMessage\":\"\",\"result\":null}", "\"errorCode\" is missing"},
      {"{\"errorCode\":\"0\",\"errorMessage\":\"\",\"result\":null}",
       "\"errorCode\" is not a 32-bit integer"},
      {"{\"errorCode\":null,\"errorMessage\":\"\",\"result\":null}",
       "\"errorCode\" is not a 32-bit integer"},
      {"{\"errorCode\":true,\"errorMessage\":\"\",\"result\":null}",
       "\"errorCode\" is not a 32-bit integer"},
      {"{\"errorCode\":0.0,\"errorMessage\":\"\",\"result\":null}",
       "\"errorCode\" is not a 32-bit integer"},
      {"{\"errorCode\":2e0,\"errorMessage\":\"\",\"result\":null}",
       "\"errorCode\" is not a 32-bit integer"},
      {"{\"errorCode\":2147483648,\"errorMessage\":\"\",\"result\":null}",
       "\"errorCode\" is not a 32-bit integer"},
      {"{\"errorCode\":-2147483649,\"errorMessage\":\"\",\"result\":null}",
       "\"errorCode\" is not a 32-bit integer"},
      {"{\"errorCode\":99999999999999999999999,\"errorMessage\":\"\",\"result\":null}",
       "\"errorCode\" is not a 32-bit integer"},
      {"{\"errorCode\":[0],\"errorMessage\":\"\",\"result\":null}",
       "\"errorCode\" is not a 32-bit integer"},
      {"{\"errorCode\":0,\"result\":null}", "\"errorMessage\" is missing"},
      {"{\"errorCode\":0,\"errorMessage\":5,\"result\":null}", "\"errorMessage\" is not a string"},
      {"{\"errorCode\":0,\"errorMessage\":null,\"result\":null}",
       "\"errorMessage\" is not a string"},
      {"{\"errorCode\":0,\"errorMessage\":\"\"}", "\"result\" is missing"},
      {"{\"errorCode\":0,\"errorMessage\":\"\",\"result\":{}}",
       "\"result\" is neither null nor an array"},
      {"{\"errorCode\":0,\"errorMessage\":\"\",\"result\":\"\"}",
       "\"result\" is neither null nor an array"},
      {"{\"errorCode\":0,\"errorMessage\":\"\",\"result\":0}",
       "\"result\" is neither null nor an array"},
      // Entries and their boxes.
      {WithEntry("5"), "entry 1 of \"result\": not an object"},
      {WithEntry("null"), "entry 1 of \"result\": not an object"},
      {WithEntry("[" + kOneLineBox + ",\"t\"]"), "entry 1 of \"result\": not an object"},
      {WithEntry("{\"text\":\"t\"}"), "entry 1 of \"result\": \"box\" is missing"},
      {WithEntry("{\"box\":" + kOneLineBox + "}"), "entry 1 of \"result\": \"text\" is missing"},
      {WithText("5"), "entry 1 of \"result\": \"text\" is not a string"},
      {WithText("null"), "entry 1 of \"result\": \"text\" is not a string"},
      {WithText("[\"t\"]"), "entry 1 of \"result\": \"text\" is not a string"},
      {WithBox("[[1,2],[3,4],[5,6]]"), "\"box\" is not an array of 4 corners"},
      {WithBox("[[1,2],[3,4],[5,6],[7,8],[9,10]]"), "\"box\" is not an array of 4 corners"},
      {WithBox("[]"), "\"box\" is not an array of 4 corners"},
      {WithBox("{\"0\":[1,2],\"1\":[3,4],\"2\":[5,6],\"3\":[7,8]}"),
       "\"box\" is not an array of 4 corners"},
      {WithBox("\"[[1,2],[3,4],[5,6],[7,8]]\""), "\"box\" is not an array of 4 corners"},
      {WithBox("[[1,2],[3,4],[5,6],[7]]"), "corner 4 of \"box\" is not 2 integers"},
      {WithBox("[[1,2,0],[3,4],[5,6],[7,8]]"), "corner 1 of \"box\" is not 2 integers"},
      {WithBox("[[1,2],[\"3\",4],[5,6],[7,8]]"), "corner 2 of \"box\" is not 2 integers"},
      {WithBox("[[1,2],[3,4],[5.5,6],[7,8]]"), "corner 3 of \"box\" is not 2 integers"},
      {WithBox("[[1,2],[3,4],[5,6.0],[7,8]]"), "corner 3 of \"box\" is not 2 integers"},
      {WithBox("[[1,2],[3,4],[5,6],[7,null]]"), "corner 4 of \"box\" is not 2 integers"},
      {WithBox("[[1,2],[3,4],[5,6],{\"x\":7,\"y\":8}]"), "corner 4 of \"box\" is not 2 integers"},
      {WithBox("[[1073741825,2],[3,4],[5,6],[7,8]]"), "corner 1 of \"box\" is not 2 integers"},
      {WithBox("[[1,-1073741825],[3,4],[5,6],[7,8]]"), "corner 1 of \"box\" is not 2 integers"},
      {WithBox("[[1,2],[3,4],[5,6],[7,2147483648]]"), "corner 4 of \"box\" is not 2 integers"},
      // The first bad entry is named, whichever it is.
      {"{\"errorCode\":0,\"errorMessage\":\"\",\"result\":[{\"box\":" + kOneLineBox +
           ",\"text\":\"a\"},{\"box\":" + kOneLineBox + ",\"text\":1}]}",
       "entry 2 of \"result\": \"text\" is not a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.bytes));
    ResultDocument document;
    std::string error;
    // Only the return value and the reason are checked here; what a refused read leaves in the
    // document is not part of the test.
    EXPECT_FALSE(ReadResultDocument(c.bytes, document, error));
    // A substring match leaves the reader free to put more detail around the expected part, such
    // as the parser's own message.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // The reason has to stay on one line even where the input itself contains line feeds, as in
    // the case made of white space only.
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
}

// Every cut of the worker's documents short of their closing brace is
// refused, wherever it falls (inside a number, an escape, a member name).
TEST(DocumentReaders, RefuseEveryTruncation) {
  // The content is picked so that cuts fall in many kinds of token: a negative number, quotes that
  // need escaping, and characters outside ASCII, one of them beyond U+FFFF.
  const std::string result = BuildResultDocument(
      {{{24, 31}, {190, 31}, {190, 58}, {24, 58}}, {{-3, 1000}, {5, 1000}, {5, 1012}, {-3, 1012}}},
      {"\xE4\xB8\xAD say \"hi\"", "\xF0\x9F\x98\x80"});
  const std::string status = BuildStatusDocument(true, "Ketrun process is ready", 0, 812, 940);
  // The last brace closes the whole document. A search from the front would stop at the brace that
  // ends the first entry, and most cuts would go untested.
  const size_t result_end = result.rfind('}');
  const size_t status_end = status.rfind('}');
  // Length 0 is the empty input, and length result_end keeps everything except the closing brace.
  // Longer cuts are left out because they hold the complete object and lack at most white space
  // after it.
  for (size_t length = 0; length <= result_end; ++length) {
    ResultDocument document;
    // Declared inside the loop so that a reason left by an earlier length cannot satisfy the check
    // that this one is not empty.
    std::string error;
    EXPECT_FALSE(ReadResultDocument(result.substr(0, length), document, error)) << length;
    EXPECT_FALSE(error.empty()) << length;
  }
  // The same sweep for the status document, which is flat, so its only closing brace is the final
  // one.
  for (size_t length = 0; length <= status_end; ++length) {
    StatusDocument document;
    std::string error;
    EXPECT_FALSE(ReadStatusDocument(status.substr(0, length), document, error)) << length;
    EXPECT_FALSE(error.empty()) << length;
  }
}

// Round trips through the real writers. One ResultDocument is reused for several reads, so the
// checks also show that a read replaces the lines of the one before: three lines, then one, then
// none.
TEST(DocumentReaders, ReadBackWhatTheWorkerWrites) {
  // The last box has all its corners at the origin and goes with an empty text; it must still come
  // back as a line of its own and not be dropped.
  const std::vector<TextBox> boxes = {{{24, 31}, {190, 31}, {190, 58}, {24, 58}},
                                      {{-3, 1000}, {5, 1000}, {5, 1012}, {-3, 1012}},
                                      {{0, 0}, {0, 0}, {0, 0}, {0, 0}}};
  // The first text holds quotes, a backslash and a tab, which JSON cannot carry unescaped inside a
  // string.
  const std::vector<std::string> texts = {"\xE4\xB8\xAD say \"hi\"\\\t", "\xF0\x9F\x98\x80", ""};
  ResultDocument result;
  std::string error;
  ASSERT_TRUE(ReadResultDocument(BuildResultDocument(boxes, texts), result, error)) << error;
  EXPECT_EQ(result.error_code, kResultOk);
  EXPECT_EQ(result.error_message, "");
  ASSERT_EQ(result.lines.size(), boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(result.lines[i].text, texts[i]);
    for (size_t k = 0; k < 4; ++k) {
      // The writer takes a corner as an indexed pair and the reader returns named fields, so this
      // fixes index 0 as x and index 1 as y.
      EXPECT_EQ(result.lines[i].box[k].x, boxes[i][k][0]) << i << " " << k;
      EXPECT_EQ(result.lines[i].box[k].y, boxes[i][k][1]) << i << " " << k;
    }
  }

  // Malformed UTF-8 given to the writer comes back as U+FFFD.
  ASSERT_TRUE(ReadResultDocument(BuildResultDocument({boxes[0]}, {"a\xFF"
                                                                  "b"}),
                                 result, error))
      << error;
  // The document held three lines before this read; a reader that appended would now report four.
  ASSERT_EQ(result.lines.size(), 1u);
  // The single bad byte FF becomes one replacement character, EF BF BD in UTF-8, and its
  // neighbours a and b are kept.
  EXPECT_EQ(result.lines[0].text,
            "a\xEF\xBF\xBD"
            "b");

  // Without boxes the writer reports kResultEmpty with its own message rather than success with no
  // lines, and the line left by the previous read must be gone.
  ASSERT_TRUE(ReadResultDocument(BuildResultDocument({}, {}), result, error)) << error;
  EXPECT_EQ(result.error_code, kResultEmpty);
  EXPECT_EQ(result.error_message, kEmptyResultMessage);
  EXPECT_TRUE(result.lines.empty());

  // A failure document carries the caller's message, here with a non-ASCII character that must
  // survive escaping and parsing.
  ASSERT_TRUE(
      ReadResultDocument(BuildFailureDocument("Image too large: \xE4\xB8\xAD"), result, error))
      << error;
  EXPECT_EQ(result.error_code, kResultFailed);
  EXPECT_EQ(result.error_message, "Image too large: \xE4\xB8\xAD");
  EXPECT_TRUE(result.lines.empty());

  // The writer's last three arguments are engine, pid and tid in that order; distinct values make
  // a swap between them visible.
  StatusDocument status;
  ASSERT_TRUE(
      ReadStatusDocument(BuildStatusDocument(true, kReadyMessage, 0, 812, 940), status, error))
      << error;
  EXPECT_EQ(status.error_code, kStatusReady);
  EXPECT_EQ(status.error_message, kReadyMessage);
  EXPECT_EQ(status.engine, 0);
  EXPECT_EQ(status.pid, 812);
  EXPECT_EQ(status.tid, 940);
  // The false flag selects kStatusStartFailed. The numbers cover a negative engine and the largest
  // 32-bit tid, 2147483647.
  ASSERT_TRUE(ReadStatusDocument(BuildStatusDocument(false, kTimerFailedMessage, -7, 1, 2147483647),
                                 status, error))
      << error;
  EXPECT_EQ(status.error_code, kStatusStartFailed);
  EXPECT_EQ(status.error_message, kTimerFailedMessage);
  EXPECT_EQ(status.engine, -7);
  EXPECT_EQ(status.tid, 2147483647);
}

// One table serves both outcomes: an empty expected reason means that the document must be read,
// any other that it must be refused with that reason.
TEST(StatusDocumentReader, ReadsAnySpacingAndRefusesOtherShapes) {
  struct Case {
    std::string bytes;
    std::string error;  // empty: read, with engine 5, pid 6, tid 7
  };
  // The tid 4294967296 is 2 to the 32nd, which would turn into 0 if it were cut to 32 bits instead
  // of being refused. The pid -6.0 is refused for its decimal point, not its sign. The bad byte C3
  // is at byte 42, counted from zero, right after the opening quote of the message.
  const Case cases[] = {
      {"{\"engine\":5,\"errorCode\":0,\"errorMessage\":\"ok\",\"pid\":6,\"tid\":7}", ""},
      {" { \"tid\" : 7 ,\"pid\":6,\r\n\"errorMessage\":\"ok\" ,\"errorCode\" :0,\"engine\":5, "
       "\"host\":null }\n",
       ""},
      {"{\"engine\":5,\"errorCode\":0,\"errorMessage\":\"ok\",\"pid\":6}", "\"tid\" is missing"},
      {"{\"engine\":5,\"errorCode\":0,\"errorMessage\":\"ok\",\"pid\":6,\"tid\":\"7\"}",
       "\"tid\" is not a 32-bit integer"},
      {"{\"engine\":5,\"errorCode\":0,\"errorMessage\":\"ok\",\"pid\":6,\"tid\":7.5}",
       "\"tid\" is not a 32-bit integer"},
      {"{\"engine\":5,\"errorCode\":0,\"errorMessage\":\"ok\",\"pid\":6,\"tid\":4294967296}",
       "\"tid\" is not a 32-bit integer"},
      {"{\"engine\":5,\"errorCode\":0,\"errorMessage\":\"ok\",\"pid\":-6.0,\"tid\":7}",
       "\"pid\" is not a 32-bit integer"},
      {"{\"errorCode\":0,\"errorMessage\":\"ok\",\"pid\":6,\"tid\":7}", "\"engine\" is missing"},
      {"{\"engine\":5,\"errorCode\":false,\"errorMessage\":\"ok\",\"pid\":6,\"tid\":7}",
       "\"errorCode\" is not a 32-bit integer"},
      {"{\"engine\":5,\"errorCode\":0,\"errorMessage\":[],\"pid\":6,\"tid\":7}",
       "\"errorMessage\" is not a string"},
      {"{\"engine\":5,\"errorCode\":0,\"errorMessage\":\"\xC3\",\"pid\":6,\"tid\":7}",
       "not UTF-8 (byte 42)"},
      {"{\"engine\":5,\"errorCode\":0,\"errorMessage\":\"ok\",\"pid\":6,\"tid\":7", "not JSON"},
      {"[{\"engine\":5,\"errorCode\":0,\"errorMessage\":\"ok\",\"pid\":6,\"tid\":7}]",
       "not a JSON object"},
      // A result document is no status document.
      {"{\n\t\"errorCode\" : 2,\n\t\"errorMessage\" : \"Empty result\",\n\t\"result\" : null\n}\n",
       "\"engine\" is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.bytes));
    StatusDocument document;
    std::string error;
    // The result is kept in a variable because the table decides only afterwards which outcome is
    // right.
    const bool read = ReadStatusDocument(c.bytes, document, error);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << error;
      // The accepted documents carry errorCode 0, the value of kStatusReady.
      EXPECT_EQ(document.error_code, kStatusReady);
      EXPECT_EQ(document.error_message, "ok");
      EXPECT_EQ(document.engine, 5);
      EXPECT_EQ(document.pid, 6);
      EXPECT_EQ(document.tid, 7);
    } else {
      EXPECT_FALSE(read);
      // As for result documents, only a part of the reason has to match.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace Ketrun
