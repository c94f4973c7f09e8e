#pragma once

#include <gflags/gflags.h>

// Every flag of the worker: its only configuration, set once when the command
// line is parsed. Only main reads them, once, into the settings it hands down
// (settings_from_flags.h).
DECLARE_bool(use_gpu);
DECLARE_int32(gpu_id);
DECLARE_int32(gpu_mem);
DECLARE_int32(cpu_threads);
DECLARE_bool(enable_mkldnn);
DECLARE_bool(use_tensorrt);
DECLARE_string(precision);
DECLARE_bool(benchmark);
DECLARE_string(save_log_path);
DECLARE_string(image_dir);
DECLARE_string(det_model_dir);
DECLARE_int32(max_side_len);
DECLARE_double(det_db_thresh);
DECLARE_double(det_db_box_thresh);
DECLARE_double(det_db_unclip_ratio);
DECLARE_bool(use_polygon_score);
DECLARE_bool(visualize);
DECLARE_bool(use_angle_cls);
DECLARE_string(cls_model_dir);
DECLARE_double(cls_thresh);
DECLARE_string(rec_model_dir);
DECLARE_int32(rec_batch_num);
DECLARE_string(char_list_file);
DECLARE_int32(engine_kind);
DECLARE_int32(host_process_id);
DECLARE_int32(host_thread_id);
DECLARE_string(shared_buffer_name);
DECLARE_int32(shared_buffer_size);
DECLARE_int32(max_image_pixels);
