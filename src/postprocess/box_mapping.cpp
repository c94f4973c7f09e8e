#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "postprocess/box_constants.h"
#include "postprocess/text_box_extractor.h"

namespace Ketrun {
namespace {

int ClampToRange(int value, int last) { return std::min(std::max(value, 0), last); }

// Distance between two points in double precision, truncated toward zero.
int EdgeLength(const std::vector<int>& a, const std::vector<int>& b) {
  const double dx = static_cast<double>(a[0] - b[0]);
  const double dy = static_cast<double>(a[1] - b[1]);
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

TextBox TextBoxExtractor::OrderCorners(const TextBox& box) const {
  TextBox points = box;
  std::stable_sort(
      points.begin(), points.end(),
      [](const std::vector<int>& a, const std::vector<int>& b) { return a[0] < b[0]; });
  // Within each pair the smaller y comes first; on equal y the earlier point
  // stays first.
  if (points[1][1] < points[0][1]) std::swap(points[0], points[1]);
  if (points[3][1] < points[2][1]) std::swap(points[2], points[3]);
  return {points[0], points[2], points[3], points[1]};
}

std::vector<TextBox> TextBoxExtractor::MapBoxesToImage(const std::vector<TextBox>& boxes,
                                                       float ratio_h, float ratio_w,
                                                       const cv::Mat& image) const {
  const int height = image.rows;
  const int width = image.cols;

  std::vector<TextBox> result;
  result.reserve(boxes.size());
  for (const TextBox& map_box : boxes) {
    TextBox box = OrderCorners(map_box);
    for (std::vector<int>& point : box) {
      const int x = static_cast<int>(static_cast<float>(point[0]) / ratio_w);
      const int y = static_cast<int>(static_cast<float>(point[1]) / ratio_h);
      point[0] = ClampToRange(x, width - 1);
      point[1] = ClampToRange(y, height - 1);
    }
    // Measured after clamping: a box pushed onto the border can become too
    // small.
    if (EdgeLength(box[0], box[1]) > box_constants::kMinBoxSide &&
        EdgeLength(box[0], box[3]) > box_constants::kMinBoxSide) {
      result.push_back(std::move(box));
    }
  }
  return result;
}

}  // namespace Ketrun
