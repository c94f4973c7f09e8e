#pragma once

#include <vector>

#include "cli/formats.h"
#include "cli/page.h"

namespace Ketrun::Cli {

// Whether `bytes` decode to an image the way the worker decodes them.
bool Decodes(const std::vector<unsigned char>& bytes);

// Fills what `needs` asks of `page` from the encoded image: its size, and the
// image in a form browsers show (the bytes themselves for PNG, JPEG, GIF, BMP
// and WebP, else the image re-encoded as PNG). False when it does not decode.
bool DescribeImage(const std::vector<unsigned char>& bytes, FormatNeeds needs, Page& page);

}  // namespace Ketrun::Cli
