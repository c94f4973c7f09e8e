// Each output format of ketrun-ocr on the sample screenshot with the bundled
// models, checked against the worker's own result document for it.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <json/json.h>
#include <opencv2/imgcodecs.hpp>

#include "cli_runner.h"
#include "platform/process.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

namespace fs = std::filesystem;

// One recognised line: the corners of its box in the document's order, and its text.
struct Entry {
  std::vector<std::pair<int, int>> box;
  std::string text;
};

// A parse error is recorded as a test failure but does not stop the caller, which goes on with
// whatever value was read.
Json::Value ParseJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string error;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &error))
      << error << "\n"
      << text;
  return value;
}

// Serves both the worker's "result" array and the "lines" array of JSONL, since their items have
// the same shape.
std::vector<Entry> EntriesOf(const Json::Value& result, const char* box_key = "box") {
  std::vector<Entry> entries;
  for (const auto& item : result) {
    Entry entry;
    for (const auto& point : item[box_key])
      entry.box.emplace_back(point[0].asInt(), point[1].asInt());
    entry.text = item["text"].asString();
    entries.push_back(entry);
  }
  return entries;
}

// A separator at the very end adds no empty part, so output that ends in a newline splits into
// just its rows. Empty parts in the middle are kept.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

std::string TsvUnescaped(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A backslash with nothing after it is kept as it is.
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    // Taking the escaped character together with its backslash keeps pairs in step: backslash,
    // backslash, t becomes a backslash and a t, not a backslash and a tab.
    const char c = field[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// left, top, right, bottom of a box; right and bottom one past its last pixel.
std::vector<int> Bounds(const Entry& entry) {
  // The extreme start values let the first corner set all four sides. Corners 40,20 159,20 159,39
  // 40,39 end as 40, 20, 160, 40.
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (const auto& [x, y] : entry.box) {
    left = std::min(left, x), top = std::min(top, y);
    right = std::max(right, x), bottom = std::max(bottom, y);
  }
  return {left, top, right + 1, bottom + 1};
}

// Holds the reference that the formats are checked against. The worker is asked once for the whole
// suite, directly and not through the CLI, and each test compares its output with that document or
// with the entries parsed from it.
class CliFormatsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WorkerOptions options;
    options.worker_path = WorkerPath();
    // The same thread setting as the CLI runs below.
    options.worker_flags = {"--cpu_threads=1"};
    options.request_timeout_ms = 60000;
    WorkerClient worker(options);
    std::string document;
    // Start has to succeed before Recognize is called, which the && guarantees.
    ASSERT_TRUE(worker.Start() && worker.Recognize(ReadBytes(SamplePath()), document))
        << worker.error();
    // The copies live on the heap so that they outlast this function; TearDownTestSuite frees
    // them.
    document_ = new std::string(document);
    entries_ = new std::vector<Entry>(EntriesOf(ParseJson(document)["result"]));
  }
  static void TearDownTestSuite() {
    delete document_;
    delete entries_;
  }
  void SetUp() override {
    // With no entries, the loops over them would check nothing and still pass.
    ASSERT_FALSE(entries_->empty()) << "the bundled models read nothing in the sample";
    dir_ = fs::temp_directory_path() / ("ketrun-cli-formats-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Besides returning the output, it requires a clean exit and an empty standard error.
  static CliRun Cli(const std::string& format) {
    CliRun run = RunCli({"--cpu_threads=1", "--format", format, SamplePath()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run;
  }

  static std::string* document_;
  static std::vector<Entry>* entries_;
  fs::path dir_;
};

std::string* CliFormatsTest::document_ = nullptr;
std::vector<Entry>* CliFormatsTest::entries_ = nullptr;

TEST_F(CliFormatsTest, JsonIsTheWorkersDocument) { EXPECT_EQ(Cli("json").out, *document_); }

TEST_F(CliFormatsTest, TextIsTheTextsInOrder) {
  std::string expected;
  for (const Entry& entry : *entries_) expected += entry.text + "\n";
  EXPECT_EQ(Cli("text").out, expected);
}

TEST_F(CliFormatsTest, TsvRowsHoldEachBoxAndText) {
  const std::vector<std::string> rows = Split(Cli("tsv").out, '\n');
  // One row more than entries, for the header.
  ASSERT_EQ(rows.size(), entries_->size() + 1);
  EXPECT_EQ(rows[0], "image\tline\tx1\ty1\tx2\ty2\tx3\ty3\tx4\ty4\ttext");
  for (size_t i = 0; i < entries_->size(); ++i) {
    const std::vector<std::string> fields = Split(rows[i + 1], '\t');
    // Image, line number, eight coordinates and text make 11. This stops the test before the
    // indexing below could run past the end.
    ASSERT_EQ(fields.size(), 11u) << rows[i + 1];
    EXPECT_EQ(fields[0], SamplePath());
    EXPECT_EQ(fields[1], std::to_string(i + 1));
    for (int c = 0; c < 4; ++c) {
      // Corner c has its x in column 2 + 2c and its y in the next, so the last corner is in
      // columns 8 and 9 and the text follows in 10.
      EXPECT_EQ(std::stoi(fields[2 + 2 * c]), (*entries_)[i].box[c].first);
      EXPECT_EQ(std::stoi(fields[3 + 2 * c]), (*entries_)[i].box[c].second);
    }
    EXPECT_EQ(TsvUnescaped(fields[10]), (*entries_)[i].text);
  }
}

TEST_F(CliFormatsTest, JsonlIsOneObjectPerImage) {
  // The same image given twice must give two equal rows, not one.
  const std::string out =
      RunCli({"--cpu_threads=1", "--format=jsonl", SamplePath(), SamplePath()}).out;
  const std::vector<std::string> rows = Split(out, '\n');
  ASSERT_EQ(rows.size(), 2u);
  for (const std::string& row : rows) {
    const Json::Value object = ParseJson(row);
    EXPECT_EQ(object["image"].asString(), SamplePath());
    EXPECT_EQ(object["errorCode"].asInt(), 0);
    const std::vector<Entry> entries = EntriesOf(object["lines"]);
    ASSERT_EQ(entries.size(), entries_->size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].box, (*entries_)[i].box);
      EXPECT_EQ(entries[i].text, (*entries_)[i].text);
    }
  }
}

// Reads the four numbers after "bbox " in an hOCR title and ignores what follows them. A title
// without one leaves all four at -1, which matches no real box.
std::vector<int> BboxOf(const std::string& title) {
  const size_t at = title.find("bbox ");
  std::istringstream in(at == std::string::npos ? "" : title.substr(at + 5));
  std::vector<int> box(4, -1);
  for (int& v : box) in >> v;
  return box;
}

std::string Attribute(xmlNodePtr node, const char* name) {
  // xmlGetProp returns a copy that the caller has to free, or null if the attribute is missing,
  // which becomes an empty string here.
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  const std::string text = value == nullptr ? "" : reinterpret_cast<const char*>(value);
  xmlFree(value);
  return text;
}

TEST_F(CliFormatsTest, HocrParsesAndItsLinesAreTheDocumentsBoxes) {
  const std::string out = Cli("hocr").out;
  // Well-formed XML, read without fetching the DTD.
  const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlReadMemory(out.data(), static_cast<int>(out.size()), "page.hocr", nullptr,
                    XML_PARSE_NONET),
      xmlFreeDoc);
  ASSERT_NE(doc, nullptr) << out;
  // The context refers to the document, so it is declared after it and destroyed first.
  const std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> xpath(
      xmlXPathNewContext(doc.get()), xmlXPathFreeContext);
  // An XPath name without a prefix matches only elements in no namespace. The hOCR elements are in
  // the XHTML one, so the paths below need the prefix h.
  xmlXPathRegisterNs(xpath.get(), BAD_CAST "h", BAD_CAST "http://www.w3.org/1999/xhtml");
  const auto select = [&](const char* path) {
    return std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)>(
        xmlXPathEvalExpression(BAD_CAST path, xpath.get()), xmlXPathFreeObject);
  };

  const auto pages = select("//h:div[@class='ocr_page']");
  ASSERT_EQ(xmlXPathNodeSetGetLength(pages->nodesetval), 1);
  const cv::Mat sample = cv::imread(SamplePath());
  // The page box must cover the whole image, whose size is read from the file and not from the
  // output.
  EXPECT_EQ(BboxOf(Attribute(pages->nodesetval->nodeTab[0], "title")),
            (std::vector<int>{0, 0, sample.cols, sample.rows}));

  // Nodes come in document order, so line i belongs to entry i. The equal counts asserted next
  // also keep the nodeTab index in range.
  const auto lines = select("//h:div[@class='ocr_page']/h:span[@class='ocr_line']");
  ASSERT_EQ(static_cast<size_t>(xmlXPathNodeSetGetLength(lines->nodesetval)), entries_->size());
  for (size_t i = 0; i < entries_->size(); ++i) {
    const xmlNodePtr line = lines->nodesetval->nodeTab[i];
    const std::vector<int> bounds = Bounds((*entries_)[i]);
    EXPECT_EQ(BboxOf(Attribute(line, "title")), bounds) << (*entries_)[i].text;
    // The words spell the line and lie inside its box.
    std::string words;
    for (xmlNodePtr word = line->children; word != nullptr; word = word->next) {
      // The text between two word elements is a node too, and is passed over.
      if (word->type != XML_ELEMENT_NODE) continue;
      EXPECT_EQ(Attribute(word, "class"), "ocrx_word");
      const std::vector<int> box = BboxOf(Attribute(word, "title"));
      EXPECT_GE(box[0], bounds[0]);
      EXPECT_LE(box[2], bounds[2]);
      // Words divide a line only from left to right, so each keeps its full height.
      EXPECT_EQ(box[1], bounds[1]);
      EXPECT_EQ(box[3], bounds[3]);
      // This string is a copy as well and is freed once its text has been added.
      xmlChar* text = xmlNodeGetContent(word);
      words += (words.empty() ? "" : " ") + std::string(reinterpret_cast<const char*>(text));
      xmlFree(text);
    }
    std::string spaced = (*entries_)[i].text;  // runs of blanks become one
    // unique drops a blank that follows another, so "a  b" becomes "a b". A blank at either end is
    // then removed too, because words joined with single blanks have none there.
    spaced.erase(std::unique(spaced.begin(), spaced.end(),
                             [](char a, char b) { return a == ' ' && b == ' '; }),
                 spaced.end());
    if (!spaced.empty() && spaced.front() == ' ') spaced.erase(0, 1);
    if (!spaced.empty() && spaced.back() == ' ') spaced.pop_back();
    EXPECT_EQ(words, spaced);
  }
}

// Loads an html page in headless Chromium with a script that, for every
// expected text, asks the DOM which elements lie at its box's centre; the
// page's DOM after loading is returned.
std::string DomAfterCheck(const fs::path& page, const std::vector<Entry>& entries,
                          const fs::path& dir) {
  std::ifstream in(page);
  std::stringstream html;
  html << in.rdbuf();
  Json::Value expected(Json::arrayValue);
  for (const Entry& entry : entries) {
    double x = 0, y = 0;
    // The mean of the four corners is the centre, which also holds for a tilted box.
    for (const auto& [px, py] : entry.box) x += px / 4.0, y += py / 4.0;
    Json::Value item(Json::arrayValue);
    item.append(entry.text);
    item.append(x);
    item.append(y);
    expected.append(item);
  }
  // The JSON array is pasted in as a JavaScript literal. The check waits for the load event, when
  // the image has its final position, and adds that position because the boxes are measured from
  // the image's corner.
  const std::string check = "<script>const EXPECTED = " + Json::FastWriter().write(expected) + R"(;
window.addEventListener('load', () => {
  const image = document.querySelector('.sheet img').getBoundingClientRect();
  const report = EXPECTED.map(([text, x, y]) =>
    document.elementsFromPoint(image.left + x, image.top + y)
        .some(e => e.classList.contains('line') && e.textContent === text) ? 'found' : 'missing ' + text);
  const pre = document.createElement('pre');
  pre.id = 'check';
  pre.textContent = '[' + report.join('][') + ']';
  document.body.appendChild(pre);
});
</script>)";
  std::string text = html.str();
  const size_t end = text.rfind("</body>");
  // Without a body end the result is empty, and the caller's search for the report then fails.
  if (end == std::string::npos) return "";
  text.insert(end, check);
  const fs::path checked = dir / "checked.html";
  // The temporary stream closes the file at the end of this statement, before Chromium opens it.
  std::ofstream(checked) << text;

  // --dump-dom prints the document after its scripts have run, which is how the report gets back
  // to the test. The profile lies in the test's folder, so TearDown removes it as well.
  std::vector<std::string> args = {"--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--user-data-dir=" + (dir / "profile").string(),
                                   "--window-size=1600,1200",
                                   "--virtual-time-budget=5000",
                                   "--dump-dom",
                                   "file://" + checked.string()};
  // Chromium's sandbox cannot run as root; as any other user it stays on.
  if (geteuid() == 0) args.insert(args.begin(), "--no-sandbox");
  std::string dom;
  const int status = RunCaptured("/usr/bin/chromium", args, dom, 120000);
  EXPECT_EQ(status, 0) << "headless Chromium failed (scripts/setup.sh installs it)";
  return dom;
}

TEST_F(CliFormatsTest, HtmlShowsEveryTextAtItsBoxInChromium) {
  ASSERT_TRUE(fs::exists("/usr/bin/chromium")) << "scripts/setup.sh installs chromium";
  const CliRun run = RunCli(
      {"--cpu_threads=1", "--format", "html", "--output", (dir_ / "out").string(), SamplePath()});
  ASSERT_EQ(run.status, 0) << run.err;
  // The output file is named after the image's stem.
  const fs::path page = dir_ / "out" / "sample.html";
  ASSERT_TRUE(fs::exists(page));
  const std::string dom = DomAfterCheck(page, *entries_, dir_);
  std::string expected;
  // The script reports one mark for each text. One that is not at its box shows up as "missing"
  // with the text itself, so the failure message names it.
  for (size_t i = 0; i < entries_->size(); ++i) expected += "[found]";
  const size_t at = dom.find("<pre id=\"check\">");
  ASSERT_NE(at, std::string::npos) << dom.substr(0, 2000);
  // 16 is the length of the opening pre tag found above; the report runs from there to the closing
  // tag.
  EXPECT_EQ(dom.substr(at + 16, dom.find("</pre>", at) - at - 16), expected);
}

}  // namespace
}  // namespace Ketrun::Testing
