/*
 * Defines the worker's command-line flags and their defaults. Most defaults come from
 * default-constructed settings objects, so a changed default there reaches the command line too.
 * The model and dictionary paths are built from the executable's directory instead. All of this
 * runs during static initialisation, in the order written here, so the constants must stay above
 * the flags that use them.
 */
#include "main/flags.h"

#include <string>

#include "host/host_link_settings.h"
#include "ocr/ocr_settings.h"
#include "platform/executable.h"

namespace {
// The defaults of the settings the flags are read into: code that builds its
// settings itself (tests, benches) runs with the worker's defaults.
const Ketrun::OcrSettings kOcr;
const Ketrun::HostLinkSettings kHost;
// Defaults that depend on where the executable lies, computed during static
// initialisation, before main runs. "models/" on Linux, "models\\" on Windows.
const std::string kModels = std::string("models") + Ketrun::Platform::kPathSeparator;
}  // namespace

DEFINE_bool(use_gpu, kOcr.use_gpu, "Infering with GPU or CPU.");
DEFINE_int32(gpu_id, kOcr.gpu_id, "Device id of GPU to execute.");
DEFINE_int32(gpu_mem, kOcr.gpu_mem, "GPU id when infering with GPU.");
// The classifier and the recognizer pass this through SplitLineThreads rather than giving it whole
// to one predictor.
DEFINE_int32(cpu_threads, kOcr.cpu_threads, "Num of threads with CPU.");
DEFINE_bool(enable_mkldnn, kOcr.enable_mkldnn, "Whether use mkldnn with CPU.");
DEFINE_bool(use_tensorrt, kOcr.use_tensorrt, "Whether use tensorrt.");
// main compares this exactly, case included, and exits with 1 on any other value.
DEFINE_string(precision, kOcr.precision, "Precision be one of fp32/fp16/int8");
DEFINE_bool(benchmark, false, "Whether use benchmark.");
DEFINE_string(save_log_path, "./log_output/", "Save benchmark log path.");
DEFINE_string(image_dir, "", "Dir of input image.");
// Nothing is put between the directory and "models", so ExecutableDirectory must end in a
// separator: "/opt/app/" gives "/opt/app/models/det" on Linux.
DEFINE_string(det_model_dir, Ketrun::Platform::ExecutableDirectory() + kModels + "det",
              "Path of det inference model.");
DEFINE_int32(max_side_len, kOcr.max_side_len, "max_side_len of input image.");
DEFINE_double(det_db_thresh, kOcr.det_db_thresh, "Threshold of det_db_thresh.");
DEFINE_double(det_db_box_thresh, kOcr.det_db_box_thresh, "Threshold of det_db_box_thresh.");
// Unlike the thresholds around it, this may exceed 1: UnusableEngineSetting asks only for a
// positive finite number.
DEFINE_double(det_db_unclip_ratio, kOcr.det_db_unclip_ratio, "Threshold of det_db_unclip_ratio.");
DEFINE_bool(use_polygon_score, kOcr.use_polygon_score, "Whether use polygon score.");
DEFINE_bool(visualize, kOcr.visualize, "Whether show the detection results.");
DEFINE_bool(use_angle_cls, kOcr.use_angle_cls, "Whether use use_angle_cls.");
DEFINE_string(cls_model_dir, Ketrun::Platform::ExecutableDirectory() + kModels + "cls",
              "Path of cls inference model.");
// A score must be strictly greater than this for a line to be turned; an equal one leaves it as it
// is.
DEFINE_double(cls_thresh, kOcr.cls_thresh, "Threshold of cls_thresh.");
DEFINE_string(rec_model_dir, Ketrun::Platform::ExecutableDirectory() + kModels + "rec",
              "Path of rec inference model.");
DEFINE_int32(rec_batch_num, 1, "rec_batch_num.");
DEFINE_string(char_list_file, Ketrun::Platform::ExecutableDirectory() + "ketrun_keys_v1.txt",
              "Path of dictionary.");
DEFINE_int32(engine_kind, kHost.engine_kind, "OCR engine kind");
// 0 counts as not given: main exits with 1 when this or host_thread_id is 0.
DEFINE_int32(host_process_id, kHost.host_process_id, "Host process ID");
DEFINE_int32(host_thread_id, kHost.host_thread_id, "Host thread ID");
DEFINE_string(shared_buffer_name, kHost.shared_buffer_name, "The interprocess buffer's name");
DEFINE_int32(shared_buffer_size, kHost.shared_buffer_size, "The interprocess buffer's size");
DEFINE_int32(max_image_pixels, kHost.max_image_pixels,
             "Largest image accepted, in pixels (width x height, read from the image's header "
             "before decoding); a larger one is answered with errorCode 3.");
