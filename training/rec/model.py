"""Text-line recognisers (CTC): v3 (shipped) and v2 (kept for its checkpoint).

Input [B,3,32,W]; output [B,T,C] with T = ceil(W/2). Height is reduced 32 -> 1 by stride-2
steps in height only after the stem, so every second input column keeps its own time step:
the crops carry generous margins, so glyphs cover only about half the 32 rows.
The backbone uses 3x3 depthwise kernels only: OpenCV's DNN module has a fast path for them
and runs larger depthwise kernels several times slower. The sequence head works on one row
with dilated 1x5 kernels: 3x3 ones would be faster there, but OpenCV 4.6's fast depthwise
path returns wrong values on a one-row map (it passes on two rows and more).
Export form (export=True): batch 1, softmax over classes, reshape with constant sizes only.
"""
import torch
import torch.nn as nn


class ConvBNAct(nn.Sequential):
    def __init__(self, cin, cout, k, stride=1, groups=1, dilation=(1, 1), act=True):
        if isinstance(k, int):
            k = (k, k)
        pad = ((k[0] - 1) // 2 * dilation[0], (k[1] - 1) // 2 * dilation[1])
        layers = [nn.Conv2d(cin, cout, k, stride, pad, dilation=dilation, groups=groups, bias=False),
                  nn.BatchNorm2d(cout)]
        if act:
            layers.append(nn.Hardswish())
        super().__init__(*layers)


class DSBlock(nn.Module):
    """Depthwise kxk (+BN+act), pointwise 1x1 (+BN+act); residual when the shape is kept."""

    def __init__(self, cin, cout, k=3, stride=1, dilation=(1, 1)):
        super().__init__()
        self.dw = ConvBNAct(cin, cin, k, stride, groups=cin, dilation=dilation)
        self.pw = ConvBNAct(cin, cout, 1)
        self.res = cin == cout and stride == 1

    def forward(self, x):
        y = self.pw(self.dw(x))
        return x + y if self.res else y


class RecognizerV2(nn.Module):
    """v2 (0.2 M): kept so that its checkpoint can still be exported."""

    def __init__(self, num_classes, export=False, head=160):
        super().__init__()
        self.export = export
        self.num_classes = num_classes
        self.backbone = nn.Sequential(
            ConvBNAct(3, 16, 3, stride=2),                 # 16 x W/2
            DSBlock(16, 32, 3, stride=(2, 1)),             # 8
            DSBlock(32, 64, 3, stride=(2, 1)),             # 4
            DSBlock(64, 64, 3),
            DSBlock(64, 128, 3, stride=(2, 1)),            # 2
            DSBlock(128, 128, 3),
            DSBlock(128, 160, 3, stride=(2, 1)),           # 1
        )
        self.head = nn.Sequential(
            DSBlock(160, head, (1, 5)),
            DSBlock(head, head, (1, 5), dilation=(1, 2)),
            DSBlock(head, head, (1, 5), dilation=(1, 4)),
        )
        self.drop = nn.Dropout(0.1)
        self.fc = nn.Conv2d(head, num_classes, 1)

    def forward(self, x):
        y = self.fc(self.drop(self.head(self.backbone(x))))     # [B, C, 1, T]
        if self.export:
            # Softmax over the class axis before the transpose: OpenCV runs it
            # faster on channels than on the last axis; the values are the same.
            y = torch.softmax(y.reshape(1, self.num_classes, -1), dim=1)
            return y.permute(0, 2, 1)                                  # [1, T, C]
        return y.flatten(2).permute(2, 0, 1)                      # [T, B, C] logits for CTC


class Recognizer(nn.Module):
    """v3: a dense 3x3 stem that keeps 16 rows, depthwise-separable stages down to one row, one
    dilated 1x5 block and a bidirectional LSTM over the whole line, 1x1 conv to the classes.

    The case of o/O, s/S, w/W ... is told only by a glyph's height against its neighbours', so the
    stem keeps half the input rows and the LSTM carries context along the line.
    Input [B,3,32,W]; output as v2: [T,B,C] logits in training, [1,T,C] softmax when exported,
    T = ceil(W/2); with time_stride=4 (the CJK recogniser, whose classes make the last layer
    the costliest) the last stride-2 block also halves the width: T = ceil(W/4). Export form: batch 1, the LSTM fed [T,1,C] with constant zero initial states
    (the form OpenCV's importer runs at every width), reshapes with constant sizes only.
    """

    #: Channels of the stages at 8, 4, 2 and 1 rows.
    WIDTHS = (64, 128, 192, 256)

    def __init__(self, num_classes, export=False, hidden=128, time_stride=2, widths=WIDTHS, stem=24, hires=0):
        super().__init__()
        self.export = export
        self.num_classes = num_classes
        self.hidden = hidden
        self.time_stride = time_stride
        c8, c4, c2, c1 = widths
        self.feat = c1
        self.backbone = nn.Sequential(
            ConvBNAct(3, stem, 3, stride=2),               # 16 x W/2
            ConvBNAct(stem, c8, 3, stride=(2, 1)),         # 8
            DSBlock(c8, c8, 3),
            DSBlock(c8, c8, 3),
            DSBlock(c8, c4, 3, stride=(2, 1)),             # 4
            DSBlock(c4, c4, 3),
            DSBlock(c4, c4, 3),
            DSBlock(c4, c2, 3, stride=(2, 1)),             # 2
            DSBlock(c2, c2, 3),
            DSBlock(c2, c2, 3),
            DSBlock(c2, c1, 3, stride=(2, time_stride // 2)),   # 1
            DSBlock(c1, c1, (1, 5), dilation=(1, 2)),
        )
        # Residual blocks at the stem's 16 rows, between backbone[0] and backbone[1]: the finest
        # strokes of small text are still apart there. Each starts as the identity (its last
        # batch norm scales by zero), so they can join a trained model without changing it.
        self.hires = None
        if hires:
            self.hires = nn.Sequential(*[DSBlock(stem, stem, 3) for _ in range(hires)])
            for b in self.hires:
                nn.init.zeros_(b.pw[1].weight)
        self.rnn = nn.LSTM(c1, hidden, num_layers=1, bidirectional=True)
        self.drop = nn.Dropout(0.1)
        self.fc = nn.Conv2d(2 * hidden, num_classes, 1)

    def features(self, x):
        """[B,3,32,W] -> [B,F,1,T]."""
        if self.hires is None:
            return self.backbone(x)
        return self.backbone[1:](self.hires(self.backbone[0](x)))

    def forward(self, x):
        y = self.features(x)                                        # [B, F, 1, T]
        if self.export:
            s = y.reshape(1, self.feat, -1).permute(2, 0, 1)        # [T, 1, F]
            z = torch.zeros(2, 1, self.hidden)
            s, _ = self.rnn(s, (z, z))                              # [T, 1, 2H]
            s = s.permute(1, 2, 0).reshape(1, 2 * self.hidden, 1, -1)
            y = self.fc(s)                                          # [1, C, 1, T]
            # Softmax over the class axis before the transpose: OpenCV runs it
            # faster on channels than on the last axis; the values are the same.
            y = torch.softmax(y.reshape(1, self.num_classes, -1), dim=1)
            return y.permute(0, 2, 1)                               # [1, T, C]
        s, _ = self.rnn(y.flatten(2).permute(2, 0, 1))              # [T, B, 2H]
        y = self.fc(self.drop(s).permute(1, 2, 0).unsqueeze(2))     # [B, C, 1, T]
        return y.flatten(2).permute(2, 0, 1)                        # [T, B, C] logits for CTC


class RecognizerDeep(Recognizer):
    """v3 with a second bidirectional LSTM over the first one's output, added through a learned
    gate that starts at zero: initialised from a v3 checkpoint it computes exactly what v3 does,
    and fine-tuning grows the second layer's share (more context along the line for case and
    look-alike glyphs). Export form as v3; the gate is one constant multiply and an add."""

    def __init__(self, num_classes, export=False, hidden=128, time_stride=2, widths=Recognizer.WIDTHS):
        super().__init__(num_classes, export, hidden, time_stride, widths)
        self.rnn2 = nn.LSTM(2 * hidden, hidden, num_layers=1, bidirectional=True)
        self.gate = nn.Parameter(torch.zeros(1))

    def forward(self, x):
        y = self.features(x)                                        # [B, F, 1, T]
        if self.export:
            s = y.reshape(1, self.feat, -1).permute(2, 0, 1)        # [T, 1, F]
            z = torch.zeros(2, 1, self.hidden)
            s, _ = self.rnn(s, (z, z))                              # [T, 1, 2H]
            # The second LSTM is fed through the same reshape and transpose as the first, the
            # input form OpenCV's importer takes for a recurrent layer.
            s = s.permute(1, 2, 0).reshape(1, 2 * self.hidden, -1)  # [1, 2H, T]
            s2, _ = self.rnn2(s.permute(2, 0, 1), (z, z))           # [T, 1, 2H]
            s = s + self.gate * s2.permute(1, 2, 0)
            s = s.reshape(1, 2 * self.hidden, 1, -1)
            y = self.fc(s)                                          # [1, C, 1, T]
            y = torch.softmax(y.reshape(1, self.num_classes, -1), dim=1)
            return y.permute(0, 2, 1)                               # [1, T, C]
        s, _ = self.rnn(y.flatten(2).permute(2, 0, 1))              # [T, B, 2H]
        s2, _ = self.rnn2(s)
        s = s + self.gate * s2
        y = self.fc(self.drop(s).permute(1, 2, 0).unsqueeze(2))     # [B, C, 1, T]
        return y.flatten(2).permute(2, 0, 1)                        # [T, B, C] logits for CTC


class RecognizerWide(Recognizer):
    """v3 with stages half as wide again (96 ... 384 channels): more filters for telling look-alike
    glyphs apart (o/O, l/I/1, rn/m) at the same 16-row stem and time resolution. Started from a v3
    checkpoint by widen_checked, it first computes exactly what that did. Not the shipped Latin
    recogniser: it reads a little more exactly but takes 1.5 times v3's time per line."""

    WIDTHS = (96, 192, 288, 384)

    def __init__(self, num_classes, export=False, hidden=128, time_stride=2, widths=WIDTHS):
        super().__init__(num_classes, export, hidden, time_stride, widths)


class RecognizerHiRes(Recognizer):
    """v3 with two residual blocks at the stem's 16 rows (3 % more time per line than v3). Started
    from a v3 checkpoint it first computes exactly what that did. Tried, not shipped: the time
    target leaves no room for its 3 %, and it showed no gain in its first 800 steps."""

    def __init__(self, num_classes, export=False, hidden=128, time_stride=2, widths=Recognizer.WIDTHS):
        super().__init__(num_classes, export, hidden, time_stride, widths, hires=2)


class RecognizerHiRes96(Recognizer):
    """v3 with four residual blocks at the stem's 16 rows and an LSTM of 96 units a direction
    instead of 128: the LSTM is a third of v3's time per line, and this arch takes about 15 %
    less than v3. From a v3 checkpoint, narrow_lstm_into keeps the LSTM units that the output
    layer weighs most, but the start reads far worse than v3 and the first 800 steps did not
    win it back (tried, not shipped)."""

    def __init__(self, num_classes, export=False, hidden=96, time_stride=2, widths=Recognizer.WIDTHS):
        super().__init__(num_classes, export, hidden, time_stride, widths, hires=4)


class RecognizerLongLSTM(Recognizer):
    """v3 with an LSTM of 160 units a direction instead of 128: more state for the context along
    the line that tells o/O, l/I/1 and a cut last glyph apart. Started from a v3 checkpoint by
    widen_lstm_into, it first computes exactly what that did."""

    def __init__(self, num_classes, export=False, hidden=160, time_stride=2, widths=Recognizer.WIDTHS):
        super().__init__(num_classes, export, hidden, time_stride, widths)


ARCHS = {"v2": RecognizerV2, "v3": Recognizer, "v3deep": RecognizerDeep, "v3w": RecognizerWide,
         "v3h": RecognizerHiRes, "v3h96": RecognizerHiRes96, "v3l": RecognizerLongLSTM}


def narrow_lstm_into(model, sd):
    """Loads sd, a recogniser's state dict whose bidirectional LSTM has more units than model's,
    into model: in each direction the units whose columns in the output layer (fc) have the
    largest norm are kept, with their rows in the four gate blocks, their recurrent columns and
    their fc columns; every other tensor must fit model as it is (model's own tensors that sd
    lacks, such as added blocks, keep their initialisation). Returns a description."""
    own = model.state_dict()
    h, hs = model.hidden, sd["rnn.weight_hh_l0"].shape[1]
    if hs <= h:
        raise ValueError("the checkpoint's LSTM (%d units) is not wider than %d" % (hs, h))
    fc = sd["fc.weight"]                                    # [C, 2 * hs, 1, 1]
    keep = []
    for d in range(2):
        score = fc[:, d * hs:(d + 1) * hs].flatten(1).norm(dim=0)
        keep.append(torch.sort(torch.topk(score, h).indices).values)
    for k, v in sd.items():
        if k not in own:
            raise ValueError("the narrower model has no tensor %s" % k)
        if k.startswith("rnn."):
            idx = keep[1 if k.endswith("_reverse") else 0]
            rows = torch.cat([g * hs + idx for g in range(4)])
            v = v[rows]
            if "weight_hh" in k:
                v = v[:, idx]
        elif k == "fc.weight":
            v = v[:, torch.cat([keep[0], hs + keep[1]])]
        if v.shape != own[k].shape:
            raise ValueError("%s: %s does not fit %s" % (k, tuple(v.shape), tuple(own[k].shape)))
        own[k] = v
    model.load_state_dict(own)
    return "LSTM narrowed from %d to %d units a direction" % (hs, h)


def widen_lstm_into(model, sd, seed=0):
    """Loads sd, a recogniser's state dict whose bidirectional LSTM has fewer units than model's,
    into model so that model computes exactly what sd does: in each direction the old units keep
    their rows in the four gate blocks, the added units get small random input and recurrent
    weights (so that they carry a signal from the first step), nothing of theirs reaches an old
    unit's gates, and their columns in the output layer (fc) are zero. Every other tensor must fit
    model as it is. Returns a description."""
    own = model.state_dict()
    h, hs = model.hidden, sd["rnn.weight_hh_l0"].shape[1]
    if hs >= h:
        raise ValueError("the checkpoint's LSTM (%d units) is not narrower than %d" % (hs, h))
    gen = torch.Generator().manual_seed(seed)
    old = torch.cat([g * h + torch.arange(hs) for g in range(4)])   # the old units' gate rows
    for k, v in sd.items():
        if k not in own:
            raise ValueError("the wider model has no tensor %s" % k)
        w = own[k]
        if k.startswith("rnn."):
            w = torch.zeros_like(w) if "bias" in k else 0.02 * torch.randn(w.shape, generator=gen)
            if "weight_hh" in k:
                w[old] = 0                 # old units see none of the added ones
                w[old[:, None], torch.arange(hs)[None, :]] = v
            else:
                w[old] = v
        elif k == "fc.weight":
            w = torch.zeros_like(w)
            w[:, :hs], w[:, h:h + hs] = v[:, :hs], v[:, hs:]
        elif w.shape != v.shape:
            raise ValueError("%s: %s does not fit %s" % (k, tuple(v.shape), tuple(w.shape)))
        else:
            w = v
        own[k] = w
    model.load_state_dict(own)
    return "LSTM widened from %d to %d units a direction" % (hs, h)


def widen_into(model, narrow):
    """Loads the state dict of a narrower recogniser of the same layout into model, so that model
    computes exactly what the narrow one does: each tensor's narrow part is copied into its leading
    slice, and the weights from the added input channels to the kept outputs are zero (a conv's
    or the LSTM's input columns). The added outputs keep model's own initialisation, so training
    grows them from there. The LSTM's hidden size must stay (only its input may widen).
    Returns the names of the tensors that were widened."""
    own = model.state_dict()
    widened = []
    for k, v in narrow.items():
        if k not in own:
            raise ValueError("the wider model has no tensor %s" % k)
        w = own[k]
        if w.shape == v.shape:
            own[k] = v
            continue
        if w.dim() != v.dim() or any(a < b for a, b in zip(w.shape, v.shape)) or (
                k.startswith("rnn") and w.shape[0] != v.shape[0]):   # LSTM gate blocks would shift
            raise ValueError("%s: %s does not widen to %s" % (k, tuple(v.shape), tuple(w.shape)))
        w = w.clone()
        if w.dim() >= 2 and w.shape[1] > v.shape[1]:
            w[:v.shape[0], v.shape[1]:] = 0
        w[tuple(slice(0, n) for n in v.shape)] = v
        own[k] = w
        widened.append(k)
    model.load_state_dict(own)
    return widened


def widen_checked(model, narrow, sd):
    """widen_into(model, sd), then checks that model computes what narrow (the narrower
    architecture, loaded with sd here) does on random lines; raises ValueError if it does not.
    Returns how many tensors were widened and the largest output difference."""
    widened = widen_into(model, sd)
    narrow.load_state_dict(sd)
    was_training = model.training
    model.eval()
    narrow.eval()
    with torch.no_grad():
        x = torch.randn(2, 3, 32, 96)
        diff = (model(x) - narrow(x)).abs().max().item()
    model.train(was_training)
    if diff > 1e-3:
        raise ValueError("widening changed the output by %g" % diff)
    return "all layers, %d widened (output unchanged within %.1e)" % (len(widened), diff)


def out_len(w, time_stride=2):
    """Time steps for an input of w columns: ceil(w / time_stride) (stride-2 steps in turn)."""
    while time_stride > 1:
        w = (w + 1) // 2
        time_stride //= 2
    return w


def count_macs(model, h, w):
    """Multiply-accumulates of convolutions and linear layers for one [1,3,h,w] input."""
    macs = []

    def hook(m, inp, out):
        if isinstance(m, nn.Conv2d):
            k = m.kernel_size[0] * m.kernel_size[1] * m.in_channels // m.groups
            macs.append(out.numel() * k)
        elif isinstance(m, nn.LSTM):
            steps = inp[0].shape[0]
            dirs = 2 if m.bidirectional else 1
            macs.append(steps * dirs * 4 * m.hidden_size * (m.input_size + m.hidden_size))

    hs = [m.register_forward_hook(hook) for m in model.modules() if isinstance(m, (nn.Conv2d, nn.LSTM))]
    with torch.no_grad():
        model.eval()(torch.zeros(1, 3, h, w))
    for x in hs:
        x.remove()
    return sum(macs)


if __name__ == "__main__":
    from common.charset import NUM_CLASSES
    m = Recognizer(NUM_CLASSES)
    print("params %.3f M" % (sum(p.numel() for p in m.parameters()) / 1e6))
    print("MACs at 32x320: %.1f M" % (count_macs(m, 32, 320) / 1e6))
    print(m.eval()(torch.zeros(1, 3, 32, 320)).shape)
