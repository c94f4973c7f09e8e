// One include, compiled against one library (tests/layering/CMakeLists.txt).
#include KETRUN_PROBE_HEADER
