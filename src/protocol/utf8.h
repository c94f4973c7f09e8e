#pragma once

#include <cstddef>
#include <string_view>

namespace Ketrun {

// The offset of the first byte of `text` that does not begin or continue a
// well-formed UTF-8 sequence (no overlong forms, no surrogates, nothing past
// U+10FFFF); text.size() when all of it is well formed.
std::size_t FirstIllFormedUtf8(std::string_view text);

}  // namespace Ketrun
