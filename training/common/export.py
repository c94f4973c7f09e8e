"""ONNX export in the form OpenCV 4.6 DNN runs correctly, and the check against PyTorch.

Opset 14, batch 1, no dynamic axes (declared input/output dims may be renamed symbolic), constant folding; Identity nodes that constant folding
leaves behind (OpenCV cannot import them) and nodes whose outputs nothing reads are removed. The file is written as
<dir>/inference.pdmodel next to an empty <dir>/inference.pdiparams.
"""
import os

import cv2
import numpy as np
import onnx
import torch


def _strip_identity(model):
    g = model.graph
    outputs = {o.name for o in g.output}
    inits = {i.name: i for i in g.initializer}
    rename = {}
    keep = []
    for n in g.node:
        if n.op_type == "Identity" and n.output[0] not in outputs:
            rename[n.output[0]] = n.input[0]
        else:
            keep.append(n)

    def resolve(x):
        while x in rename:
            x = rename[x]
        return x

    for n in keep:
        for i, x in enumerate(n.input):
            n.input[i] = resolve(x)
    del g.node[:]
    g.node.extend(keep)
    del inits
    return model


def _constant_initial_states(model):
    """An LSTM's zero initial states are exported as a zero constant expanded to the batch size
    read from the input's Shape; the batch is always 1 here, so they become zero constants of
    their full size. OpenCV cannot import a Shape of a recurrent layer's output, which a second
    stacked LSTM would otherwise need."""
    from onnx import helper, numpy_helper
    g = model.graph
    inits = {i.name: i for i in g.initializer}
    producer = {o: n for n in g.node for o in n.output}
    for n in g.node:
        if n.op_type != "LSTM":
            continue
        attrs = {a.name: helper.get_attribute_value(a) for a in n.attribute}
        dirs = 2 if attrs.get("direction", b"forward") == b"bidirectional" else 1
        for k in (5, 6):
            if len(n.input) <= k or n.input[k] not in producer:
                continue
            src = producer[n.input[k]]
            if src.op_type != "Expand":
                continue
            value = src.input[0]
            if value in inits:
                value = numpy_helper.to_array(inits[value])
            elif value in producer and producer[value].op_type == "Constant":
                value = numpy_helper.to_array(producer[value].attribute[0].t)
            else:
                continue
            if np.any(value):
                continue
            name = n.name + "_initial_%d" % k
            g.initializer.append(numpy_helper.from_array(
                np.zeros((dirs, 1, attrs["hidden_size"]), np.float32), name))
            n.input[k] = name
    return model


def _strip_dead(model):
    """Removes nodes whose outputs nothing reads. The LSTM export leaves a Shape/Expand branch
    for initial states that the LSTM node does not take; OpenCV cannot import a Shape of a
    recurrent layer's output (a second stacked LSTM)."""
    g = model.graph
    while True:
        used = {o.name for o in g.output} | {x for n in g.node for x in n.input}
        keep = [n for n in g.node if any(o in used for o in n.output)]
        if len(keep) == len(g.node):
            return model
        del g.node[:]
        g.node.extend(keep)


def symbolic_dims(model, inputs, outputs):
    """Rename fixed graph input/output dims to symbolic ones, e.g. inputs={2: "height", 3: "width"}.

    The graph is exported at one size; runtimes that check input shapes against the declared
    ones (ONNX Runtime) then accept any size. Only the graph's declared input and output shapes
    change, no constant inside; OpenCV ignores declared shapes and runs the file as before."""
    for values, dims in ((model.graph.input, inputs), (model.graph.output, outputs)):
        for v in values:
            shape = v.type.tensor_type.shape
            for axis, name in dims.items():
                shape.dim[axis].ClearField("dim_value")
                shape.dim[axis].dim_param = name
    return model


def export(model, dummy, out_dir, inputs=None, outputs=None):
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, "inference.pdmodel")
    tmp = path + ".tmp.onnx"
    model = model.eval()
    torch.onnx.export(model, dummy, tmp, opset_version=14, do_constant_folding=True,
                      input_names=["x"], output_names=["y"])
    m = _strip_dead(_constant_initial_states(_strip_identity(onnx.load(tmp))))
    if inputs or outputs:
        symbolic_dims(m, inputs or {}, outputs or {})
    onnx.checker.check_model(m)
    onnx.save(m, path)
    os.remove(tmp)
    open(os.path.join(out_dir, "inference.pdiparams"), "wb").close()
    return path


def check_cv(model, path, shapes, tol=1e-4, seed=0):
    """Run one loaded cv2.dnn net over the input shapes, in order, against PyTorch."""
    net = cv2.dnn.readNetFromONNX(path)
    rng = np.random.default_rng(seed)
    worst = 0.0
    for shp in shapes:
        x = rng.uniform(-1, 1, shp).astype(np.float32)
        net.setInput(x)
        y = net.forward()
        with torch.no_grad():
            r = model.eval()(torch.from_numpy(x)).numpy()
        if y.shape != r.shape:
            raise AssertionError("shape %s: cv2 %s vs torch %s" % (shp, y.shape, r.shape))
        d = float(np.abs(y - r).max())
        worst = max(worst, d)
        print("  cv2.dnn %-18s -> %-16s max |diff| %.2e" % (shp, tuple(y.shape), d))
        if d > tol:
            raise AssertionError("cv2.dnn differs from PyTorch by %g at %s" % (d, shp))
    return worst


def time_cv(path, shape, threads=1, reps=50):
    cv2.setNumThreads(threads)
    net = cv2.dnn.readNetFromONNX(path)
    x = np.zeros(shape, np.float32)
    import time
    for _ in range(5):
        net.setInput(x)
        net.forward()
    ts = []
    for _ in range(reps):
        t = time.perf_counter()
        net.setInput(x)
        net.forward()
        ts.append(time.perf_counter() - t)
    cv2.setNumThreads(cv2.getNumberOfCPUs())
    return float(np.median(ts)) * 1000


def pattern(h, w, phase=0.0):
    """A fixed [1,3,h,w] input that the C++ model test computes the same way:
    v(c,y,x) = sin(0.0731*x*(c+1) + 0.377*y + phase) * cos(0.0113*x - 0.5*c), in double, as float."""
    c = np.arange(3, dtype=np.float64)[:, None, None]
    y = np.arange(h, dtype=np.float64)[None, :, None]
    x = np.arange(w, dtype=np.float64)[None, None, :]
    v = np.sin(0.0731 * x * (c + 1) + 0.377 * y + phase) * np.cos(0.0113 * x - 0.5 * c)
    return v.astype(np.float32)[None]
