#include "main/flags.h"

#include <string>

#include "platform/executable.h"

// Defaults that depend on where the executable lies, computed during static
// initialisation, before main runs.
namespace {
// "models/" on Linux, "models\\" on Windows.
const std::string kModels = std::string("models") + Ketrun::Platform::kPathSeparator;
}  // namespace

DEFINE_bool(use_gpu, false, "Infering with GPU or CPU.");
DEFINE_int32(gpu_id, 0, "Device id of GPU to execute.");
DEFINE_int32(gpu_mem, 4000, "GPU id when infering with GPU.");
DEFINE_int32(cpu_threads, 2, "Num of threads with CPU.");
DEFINE_bool(enable_mkldnn, true, "Whether use mkldnn with CPU.");
DEFINE_bool(use_tensorrt, false, "Whether use tensorrt.");
DEFINE_string(precision, "fp32", "Precision be one of fp32/fp16/int8");
DEFINE_bool(benchmark, false, "Whether use benchmark.");
DEFINE_string(save_log_path, "./log_output/", "Save benchmark log path.");
DEFINE_string(image_dir, "", "Dir of input image.");
DEFINE_string(det_model_dir, Ketrun::Platform::ExecutableDirectory() + kModels + "det",
              "Path of det inference model.");
DEFINE_int32(max_side_len, 4096, "max_side_len of input image.");
DEFINE_double(det_db_thresh, 0.3, "Threshold of det_db_thresh.");
DEFINE_double(det_db_box_thresh, 0.5, "Threshold of det_db_box_thresh.");
DEFINE_double(det_db_unclip_ratio, 1.6, "Threshold of det_db_unclip_ratio.");
DEFINE_bool(use_polygon_score, false, "Whether use polygon score.");
DEFINE_bool(visualize, false, "Whether show the detection results.");
DEFINE_bool(use_angle_cls, false, "Whether use use_angle_cls.");
DEFINE_string(cls_model_dir, Ketrun::Platform::ExecutableDirectory() + kModels + "cls",
              "Path of cls inference model.");
DEFINE_double(cls_thresh, 0.9, "Threshold of cls_thresh.");
DEFINE_string(rec_model_dir, Ketrun::Platform::ExecutableDirectory() + kModels + "rec",
              "Path of rec inference model.");
DEFINE_int32(rec_batch_num, 1, "rec_batch_num.");
DEFINE_string(char_list_file, Ketrun::Platform::ExecutableDirectory() + "ketrun_keys_v1.txt",
              "Path of dictionary.");
DEFINE_int32(engine_kind, 0, "OCR engine kind");
DEFINE_int32(host_process_id, 0, "Host process ID");
DEFINE_int32(host_thread_id, 0, "Host thread ID");
DEFINE_string(shared_buffer_name, "", "The interprocess buffer's name");
DEFINE_int32(shared_buffer_size, 0, "The interprocess buffer's size");
DEFINE_int32(max_image_pixels, Ketrun::kDefaultMaxImagePixels,
             "Largest image accepted, in pixels (width x height, read from the image's header "
             "before decoding); a larger one is answered with errorCode 3.");
