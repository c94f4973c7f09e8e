/*
 * Takes the image apart channel by channel, normalises each one and writes it to its own plane, so
 * the float scratch space is one channel at a time.
 */
#include "preprocess/model_input.h"

namespace Ketrun {

void WriteModelInput(const cv::Mat& resized, Normalize& normalizer, Permute& permuter,
                     const std::vector<float>& mean, const std::vector<float>& scale,
                     bool scale_to_unit, float* data) {
  const size_t plane = static_cast<size_t>(resized.rows) * resized.cols;
  for (int c = 0; c < resized.channels(); ++c) {
    cv::Mat channel;
    cv::extractChannel(resized, channel, c);
    // Works in place on the extracted copy, so resized keeps its values; mean and scale need an
    // entry for each channel.
    normalizer.Apply(channel, {mean[c]}, {scale[c]}, scale_to_unit);
    permuter.Apply(channel, data + c * plane);
  }
}

}  // namespace Ketrun
