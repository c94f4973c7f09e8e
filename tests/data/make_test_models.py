#!/usr/bin/env python3
"""Writes the tiny models the engine's tests run, each with a behaviour that is
known exactly, into tests/data/models/:

det  probability = sigmoid(-4 * mean of the three normalised channels): high on
     dark or saturated pixels, about 0 on white.
rec  one time step per input column, 5 classes read from the mean colour of
     rows 12..20 of the column: white -> blank, red -> class 1, green -> 2,
     blue -> 3, black -> 4 (the space of a 3-entry dictionary "R", "G", "B").
cls  a fixed output of (0.05, 0.95): every line is "upside down".
det_static  det as a static export declares it: input, output and the
     intermediate logits fixed at 64 x 64 (a runtime that holds a graph to its
     declared shapes must still run it at every size).

Run with Debian's python3 and python3-onnx; the outputs are committed.
"""
import math
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

HERE = os.path.dirname(os.path.abspath(__file__))
OPSET = [helper.make_opsetid("", 13)]


def save(graph, name):
    model = helper.make_model(graph, opset_imports=OPSET, producer_name="ketrun-tests")
    model.ir_version = 7
    onnx.checker.check_model(model)
    folder = os.path.join(HERE, "models", name)
    os.makedirs(folder, exist_ok=True)
    onnx.save(model, os.path.join(folder, "inference.pdmodel"))
    open(os.path.join(folder, "inference.pdiparams"), "wb").close()


def image_input():
    return helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 3, "h", "w"])


def detector():
    weight = numpy_helper.from_array(np.full((1, 3, 1, 1), -4.0 / 3.0, np.float32), "w")
    bias = numpy_helper.from_array(np.zeros((1,), np.float32), "b")
    nodes = [helper.make_node("Conv", ["x", "w", "b"], ["logit"], kernel_shape=[1, 1]),
             helper.make_node("Sigmoid", ["logit"], ["prob"])]
    out = helper.make_tensor_value_info("prob", TensorProto.FLOAT, [1, 1, "h", "w"])
    save(helper.make_graph(nodes, "det", [image_input()], [out], [weight, bias]), "det")


def static_detector():
    weight = numpy_helper.from_array(np.full((1, 3, 1, 1), -4.0 / 3.0, np.float32), "w")
    bias = numpy_helper.from_array(np.zeros((1,), np.float32), "b")
    nodes = [helper.make_node("Conv", ["x", "w", "b"], ["logit"], kernel_shape=[1, 1]),
             helper.make_node("Sigmoid", ["logit"], ["prob"])]
    inp = helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 3, 64, 64])
    out = helper.make_tensor_value_info("prob", TensorProto.FLOAT, [1, 1, 64, 64])
    logit = helper.make_tensor_value_info("logit", TensorProto.FLOAT, [1, 1, 64, 64])
    graph = helper.make_graph(nodes, "det_static", [inp], [out], [weight, bias],
                              value_info=[logit])
    save(graph, "det_static")


def recogniser():
    # Channel order of the input planes: blue, green, red.
    colours = [[1, 1, 1],     # blank: white
               [-1, -1, 1],   # class 1: red
               [-1, 1, -1],   # class 2: green
               [1, -1, -1],   # class 3: blue
               [-1, -1, -1]]  # class 4: black, the space
    w = np.zeros((5, 3, 32, 1), np.float32)
    for m, coefficients in enumerate(colours):
        for c, coefficient in enumerate(coefficients):
            w[m, c, 12:21, 0] = 5.0 * coefficient / 9.0
    weight = numpy_helper.from_array(w, "w")
    shape = numpy_helper.from_array(np.array([1, 5, -1], np.int64), "shape")
    nodes = [helper.make_node("Conv", ["x", "w"], ["scores"], kernel_shape=[32, 1]),
             helper.make_node("Reshape", ["scores", "shape"], ["flat"]),
             helper.make_node("Transpose", ["flat"], ["steps"], perm=[0, 2, 1]),
             helper.make_node("Softmax", ["steps"], ["prob"], axis=2)]
    out = helper.make_tensor_value_info("prob", TensorProto.FLOAT, [1, "t", 5])
    save(helper.make_graph(nodes, "rec", [image_input()], [out], [weight, shape]), "rec")
    with open(os.path.join(HERE, "models", "keys.txt"), "w") as keys:
        keys.write("R\nG\nB\n")


def classifier():
    weight = numpy_helper.from_array(np.zeros((2, 3, 1, 1), np.float32), "w")
    bias = numpy_helper.from_array(np.array([0.0, math.log(19.0)], np.float32), "b")
    nodes = [helper.make_node("GlobalAveragePool", ["x"], ["pooled"]),
             helper.make_node("Conv", ["pooled", "w", "b"], ["logits"], kernel_shape=[1, 1]),
             helper.make_node("Flatten", ["logits"], ["flat"], axis=1),
             helper.make_node("Softmax", ["flat"], ["prob"], axis=1)]
    out = helper.make_tensor_value_info("prob", TensorProto.FLOAT, [1, 2])
    save(helper.make_graph(nodes, "cls", [image_input()], [out], [weight, bias]), "cls")


if __name__ == "__main__":
    detector()
    static_detector()
    recogniser()
    classifier()
