"""The arithmetic of our models and the machine's rate for it, for the speed floor.

count_macs(model_file, rows, cols): multiply-accumulates of one run on a 1x3xrowsxcols input,
  summed over Conv, ConvTranspose, Gemm, MatMul and LSTM nodes (shapes from ONNX shape
  inference at that size; element-wise work is not arithmetic here).
sgemm_rate(threads): GMAC/s of a 1024^3 float32 matrix product through numpy's BLAS (best of
  several), in a child process held to `threads` BLAS threads.
"""
import functools, os, subprocess, sys

import onnx
from onnx import shape_inference


@functools.lru_cache(maxsize=None)
def _graph(model_file):
    return onnx.load(model_file)


def _dims(value_info):
    return [d.dim_value for d in value_info.type.tensor_type.shape.dim]


@functools.lru_cache(maxsize=None)
def count_macs(model_file, rows, cols):
    model = onnx.ModelProto()
    model.CopyFrom(_graph(model_file))
    g = model.graph
    del g.value_info[:]  # exported at one size: shapes inside are inferred anew
    for out in g.output:
        for d in out.type.tensor_type.shape.dim:
            d.dim_param = "any"
    dims = g.input[0].type.tensor_type.shape.dim
    for axis, value in ((0, 1), (1, 3), (2, rows), (3, cols)):
        dims[axis].dim_value = value
    g = shape_inference.infer_shapes(model).graph
    shapes = {v.name: _dims(v) for v in list(g.value_info) + list(g.input) + list(g.output)}
    shapes.update({t.name: list(t.dims) for t in g.initializer})

    def prod(xs):
        n = 1
        for x in xs:
            n *= x
        return n

    macs = 0
    for n in g.node:
        attrs = {a.name: onnx.helper.get_attribute_value(a) for a in n.attribute}
        if n.op_type == "Conv":
            w = shapes[n.input[1]]  # [Cout, Cin/groups, kh, kw]
            macs += prod(shapes[n.output[0]]) * prod(w[1:])
        elif n.op_type == "ConvTranspose":
            w = shapes[n.input[1]]  # [Cin, Cout/groups, kh, kw]
            macs += prod(shapes[n.input[0]]) * prod(w[1:])
        elif n.op_type in ("Gemm", "MatMul"):
            a = shapes[n.input[0]]
            k = a[0] if attrs.get("transA", 0) else a[-1]
            macs += prod(shapes[n.output[0]]) * k
        elif n.op_type == "LSTM":
            x, w, r = shapes[n.input[0]], shapes[n.input[1]], shapes[n.input[2]]
            steps, batch = x[0], x[1]
            macs += steps * batch * prod(w) + steps * batch * prod(r)  # [dirs, 4H, I], [dirs, 4H, H]
    return macs


_SGEMM = r"""
import time, numpy as np
n = 1024
a = np.random.default_rng(0).standard_normal((n, n)).astype(np.float32)
b = np.random.default_rng(1).standard_normal((n, n)).astype(np.float32)
a @ b
best = min((lambda t: (a @ b, time.perf_counter() - t)[1])(time.perf_counter()) for _ in range(12))
print(n ** 3 / best / 1e9)
"""


def sgemm_rate(threads):
    env = dict(os.environ, OPENBLAS_NUM_THREADS=str(threads), OMP_NUM_THREADS=str(threads))
    out = subprocess.run([sys.executable, "-c", _SGEMM], env=env, check=True, capture_output=True,
                         text=True).stdout
    return float(out.strip())


def blas_library():
    """The BLAS that numpy computes with here (the floor is only as fast as it)."""
    probe = "import numpy, re; numpy.ones((64, 64), numpy.float32) @ numpy.ones((64, 64), numpy.float32);" \
            "print(' '.join(sorted({l.split()[-1] for l in open('/proc/self/maps') if re.search(r'blas', l)})))"
    return subprocess.run([sys.executable, "-c", probe], check=True, capture_output=True,
                          text=True).stdout.strip()
