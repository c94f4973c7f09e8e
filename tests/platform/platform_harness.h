#pragma once

#include <string>

namespace Ketrun::Testing {

// The platform suite's helper program (tests/platform/test_child.cpp).
std::string ChildPath();

}  // namespace Ketrun::Testing
