/*
 * Passes KETRUN_TEST_CHILD through NativePath for the tests that spawn it.
 */
#include "platform_harness.h"

#include "host_harness.h"

namespace Ketrun::Testing {

std::string ChildPath() { return NativePath(KETRUN_TEST_CHILD); }

}  // namespace Ketrun::Testing
