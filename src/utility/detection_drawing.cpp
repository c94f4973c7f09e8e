/*
 * Outlines the boxes on a private copy of the image and saves that copy as a PNG in the current
 * directory.
 */
#include "utility/detection_drawing.h"

#include <iostream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace Ketrun {

void DrawTextBoxes(const cv::Mat& image, const std::vector<TextBox>& boxes) {
  // Copying a cv::Mat shares its pixels, so a clone is needed to leave the caller's image
  // untouched.
  cv::Mat drawing = image.clone();
  for (const TextBox& box : boxes) {
    // Corners are joined in stored order and the last is linked back to the first; corners out of
    // ring order would give crossing lines.
    const cv::Point corners[4] = {cv::Point(box[0][0], box[0][1]), cv::Point(box[1][0], box[1][1]),
                                  cv::Point(box[2][0], box[2][1]), cv::Point(box[3][0], box[3][1])};
    const cv::Point* contours[1] = {corners};
    const int counts[1] = {4};
    cv::polylines(drawing, contours, counts, 1, true, cv::Scalar(0, 255, 0), 2, cv::LINE_8, 0);
  }
  cv::imwrite("./ocr_vis.png", drawing);
  std::cout << "The detection visualized image saved in ./ocr_vis.png" << std::endl;
}

}  // namespace Ketrun
