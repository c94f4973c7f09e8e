/*
 * Copies the parsed flags into plain settings objects, one for the engine and one for the host
 * link. Each call takes a snapshot, so a flag changed later does not reach settings already handed
 * out.
 */
#include "main/settings_from_flags.h"

#include "main/flags.h"

namespace Ketrun {

OcrSettings OcrSettingsFromFlags() {
  // Starts with the struct's own defaults: a field without a line below keeps its default whatever
  // the command line says.
  OcrSettings s;
  s.use_gpu = FLAGS_use_gpu;
  s.gpu_id = FLAGS_gpu_id;
  s.gpu_mem = FLAGS_gpu_mem;
  s.cpu_threads = FLAGS_cpu_threads;
  s.enable_mkldnn = FLAGS_enable_mkldnn;
  s.use_tensorrt = FLAGS_use_tensorrt;
  s.precision = FLAGS_precision;
  s.det_model_dir = FLAGS_det_model_dir;
  s.max_side_len = FLAGS_max_side_len;
  s.det_db_thresh = FLAGS_det_db_thresh;
  s.det_db_box_thresh = FLAGS_det_db_box_thresh;
  s.det_db_unclip_ratio = FLAGS_det_db_unclip_ratio;
  s.use_polygon_score = FLAGS_use_polygon_score;
  s.visualize = FLAGS_visualize;
  s.use_angle_cls = FLAGS_use_angle_cls;
  s.cls_model_dir = FLAGS_cls_model_dir;
  s.cls_thresh = FLAGS_cls_thresh;
  s.rec_model_dir = FLAGS_rec_model_dir;
  s.char_list_file = FLAGS_char_list_file;
  return s;
}

HostLinkSettings HostLinkSettingsFromFlags() {
  HostLinkSettings s;
  s.engine_kind = FLAGS_engine_kind;
  s.host_process_id = FLAGS_host_process_id;
  s.host_thread_id = FLAGS_host_thread_id;
  s.shared_buffer_name = FLAGS_shared_buffer_name;
  s.shared_buffer_size = FLAGS_shared_buffer_size;
  // Belongs to the host link, though UnusableEngineSetting checks it along with the engine's
  // sizes.
  s.max_image_pixels = FLAGS_max_image_pixels;
  return s;
}

}  // namespace Ketrun
