#include "preprocess/normalize.h"

namespace Ketrun {

void Normalize::Apply(cv::Mat& img, const std::vector<float>& mean, const std::vector<float>& scale,
                      bool scale_to_unit) {
  const double unit = scale_to_unit ? 1.0 / 255.0 : 1.0;
  // Going to float first keeps the fractions and negative values of the next step from being
  // rounded or clamped to the source's integer type.
  img.convertTo(img, CV_32F, unit);

  std::vector<cv::Mat> planes(static_cast<size_t>(img.channels()));
  cv::split(img, planes);
  for (size_t i = 0; i < planes.size(); ++i) {
    const double factor = static_cast<double>(scale[i]);
    // convertTo computes v * factor + offset, so the subtraction is folded into the offset: mean
    // 0.5 and scale 2 give offset -1, and v = 1 becomes 2 - 1 = 1.
    const double offset = (0.0 - static_cast<double>(mean[i])) * factor;
    planes[i].convertTo(planes[i], CV_32F, factor, offset);
  }
  cv::merge(planes, img);
}

}  // namespace Ketrun
