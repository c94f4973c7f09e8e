/*
 * Turns a format name into a Format and sends each stage of an output to that format's own writer.
 * NeedsOf has to be asked before the images are described, because HOCR and HTML pages use data
 * that is gathered only on request. The text of one output is FormatBegin, then FormatPage for
 * each page, then FormatEnd.
 */
#include "cli/formats.h"

namespace Ketrun::Cli {

bool ParseFormat(const std::string& name, Format& format) {
  static const struct {
    const char* name;
    Format format;
  } kFormats[] = {{"json", Format::kJson},   {"text", Format::kText}, {"tsv", Format::kTsv},
                  {"jsonl", Format::kJsonl}, {"hocr", Format::kHocr}, {"html", Format::kHtml}};
  for (const auto& entry : kFormats) {
    if (name == entry.name) {
      format = entry.format;
      return true;
    }
  }
  // format is left as it was when no name matches.
  return false;
}

std::string FormatExtension(Format format) {
  switch (format) {
    case Format::kJson: return ".json";
    case Format::kText: return ".txt";
    case Format::kTsv: return ".tsv";
    case Format::kJsonl: return ".jsonl";
    case Format::kHocr: return ".hocr";
    case Format::kHtml: return ".html";
  }
  return "";
}

FormatNeeds NeedsOf(Format format) {
  switch (format) {
    case Format::kHocr: return {true, false};
    case Format::kHtml: return {true, true};
    // The remaining formats use neither size nor picture, so their images need no decoding for
    // them.
    default: return {};
  }
}

std::string FormatBegin(Format format) {
  switch (format) {
    case Format::kTsv: return TsvHeader();
    case Format::kHocr: return HocrBegin();
    case Format::kHtml: return HtmlBegin();
    default: return "";
  }
}

std::string FormatPage(Format format, const Page& page, int number) {
  switch (format) {
    // The worker's document passes through unchanged, with no line feed added.
    case Format::kJson: return page.document;
    case Format::kText: return TextPage(page);
    case Format::kTsv: return TsvPage(page);
    case Format::kJsonl: return JsonlPage(page);
    case Format::kHocr: return HocrPage(page, number);
    case Format::kHtml: return HtmlPage(page, number);
  }
  return "";
}

std::string FormatEnd(Format format) {
  switch (format) {
    case Format::kHocr: return HocrEnd();
    case Format::kHtml: return HtmlEnd();
    default: return "";
  }
}

}  // namespace Ketrun::Cli
