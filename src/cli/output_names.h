#pragma once

#include <string>
#include <vector>

#include "cli/inputs.h"

namespace Ketrun::Cli {

// The base name (without extension) under which each input's outputs are
// written to --output and --draw folders: the input's file stem ("stdin" for
// standard input). When stems repeat (ignoring letter case, which some file
// systems ignore), the first input in order keeps the stem and each later one
// gets "<stem>-2", "<stem>-3", ..., the smallest number whose name no other
// input has.
std::vector<std::string> UniqueOutputNames(const std::vector<Input>& inputs);

}  // namespace Ketrun::Cli
