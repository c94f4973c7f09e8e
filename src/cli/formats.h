#pragma once

#include <string>

#include "cli/page.h"

// The output formats of ketrun-ocr. An output is Begin, one Page per image,
// then End: on standard output all images go into one output, with --output
// each image gets an output (a file) of its own.
namespace Ketrun::Cli {

enum class Format { kJson, kText, kTsv, kJsonl, kHocr, kHtml };

// "json", "text", "tsv", "jsonl", "hocr", "html".
bool ParseFormat(const std::string& name, Format& format);

// File name extension of one output, dot included.
std::string FormatExtension(Format format);

// What a format needs of the image besides the document.
struct FormatNeeds {
  bool size = false;     // Page::width, height
  bool picture = false;  // Page::picture, picture_type
};
FormatNeeds NeedsOf(Format format);

std::string FormatBegin(Format format);
// `number` counts the pages of one output from 1.
std::string FormatPage(Format format, const Page& page, int number);
std::string FormatEnd(Format format);

// The single formats.
std::string TextPage(const Page& page);
std::string TsvHeader();
std::string TsvPage(const Page& page);
std::string JsonlPage(const Page& page);
std::string HocrBegin();
std::string HocrPage(const Page& page, int number);
std::string HocrEnd();
std::string HtmlBegin();
std::string HtmlPage(const Page& page, int number);
std::string HtmlEnd();

}  // namespace Ketrun::Cli
