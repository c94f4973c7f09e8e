"""Small DB-style text detector: ReLU-only separable backbone, top-down feature pyramid, full-resolution head.

Built only from operations that OpenCV's DNN module runs fast and correctly at every input size: 3x3
(depthwise) convolutions, BatchNorm, ReLU, residual Add, nearest x2 upsampling and a final bilinear x2
upsampling of the one-channel logits, Sigmoid. No transposed convolutions, no size-dependent ops.
Input [1,3,H,W] (H, W multiples of 32), output [1,1,H,W] text probability.
"""
import torch
import torch.nn as nn
import torch.nn.functional as F


def cbr(cin, cout, k=3, s=1, groups=1, act=True):
    layers = [nn.Conv2d(cin, cout, k, s, k // 2, groups=groups, bias=False), nn.BatchNorm2d(cout)]
    if act:
        layers.append(nn.ReLU(inplace=True))
    return nn.Sequential(*layers)


class SepBlock(nn.Module):
    """Depthwise kxk (stride s) + pointwise 1x1; residual when shapes match."""

    def __init__(self, cin, cout, s=1, k=3):
        super().__init__()
        self.dw = cbr(cin, cin, k, s, groups=cin)
        self.pw = cbr(cin, cout, 1, act=not (s == 1 and cin == cout))
        self.res = s == 1 and cin == cout

    def forward(self, x):
        y = self.pw(self.dw(x))
        return F.relu(x + y) if self.res else y


class Detector(nn.Module):
    HEADS = ("full", "lite", "sighalf")

    def __init__(self, widths=(8, 24, 64, 128, 160), depths=(2, 3, 3), fpn=24, head=8, head_kind="full"):
        """head_kind "lite" leaves out the separable block at 1/2 resolution (the 1x1 logit is
        taken straight from the merged 1/2 features), the costliest layer left at that size;
        "sighalf" takes the sigmoid at 1/2 and upsamples the probability, so that nothing but
        the bilinear x2 runs at full size."""
        super().__init__()
        assert head_kind in self.HEADS, head_kind
        self.head_kind = head_kind
        c1, c2, c3, c4, c5 = widths
        d3, d4, d5 = depths
        self.stem = cbr(3, c1, 3, 2)                                                         # 1/2
        self.s2 = nn.Sequential(SepBlock(c1, c2, 2), SepBlock(c2, c2))                      # 1/4
        # Blocks per stage after its stride-2 block: the deep stages are cheap per
        # block, the 1/8 stage is not, so it stays short.
        self.s3 = nn.Sequential(SepBlock(c2, c3, 2), *[SepBlock(c3, c3) for _ in range(d3 - 1)])  # 1/8
        self.s4 = nn.Sequential(SepBlock(c3, c4, 2), *[SepBlock(c4, c4) for _ in range(d4 - 1)])  # 1/16
        self.s5 = nn.Sequential(SepBlock(c4, c5, 2), *[SepBlock(c5, c5) for _ in range(d5 - 1)])  # 1/32
        self.l2 = cbr(c2, fpn, 1, act=False)
        self.l3 = cbr(c3, fpn, 1, act=False)
        self.l4 = cbr(c4, fpn, 1, act=False)
        self.l5 = cbr(c5, fpn, 1, act=False)
        self.p2 = SepBlock(fpn, fpn)
        self.h4 = cbr(fpn, head, 1, act=False)                                             # 1/4 -> 1/2
        self.l1 = cbr(c1, head, 1, act=False)
        self.h2 = nn.Identity() if head_kind == "lite" else SepBlock(head, head)
        self.out = nn.Conv2d(head, 1, 1)
        self._init()

    def identity_blocks(self, names):
        """Make the residual blocks among these state-dict key prefixes ("s5.3", ...) pass their input
        through unchanged (the last BatchNorm's scale zeroed), so that a deeper detector initialised
        from a shallower one starts out computing what it did."""
        for n in names:
            block = self.get_submodule(n)
            assert isinstance(block, SepBlock) and block.res, n
            nn.init.zeros_(block.pw[1].weight)

    def _init(self):
        for m in self.modules():
            if isinstance(m, nn.Conv2d):
                nn.init.kaiming_normal_(m.weight, mode="fan_out", nonlinearity="relu")
                if m.bias is not None:
                    nn.init.zeros_(m.bias)
        nn.init.constant_(self.out.bias, -3.0)

    def half_logit(self, x):
        """The text logit at 1/2 resolution."""
        f1 = self.stem(x)
        f2 = self.s2(f1)
        f3 = self.s3(f2)
        f4 = self.s4(f3)
        f5 = self.s5(f4)
        up = lambda t: F.interpolate(t, scale_factor=2.0, mode="nearest")
        p = self.l5(f5)
        p = self.l4(f4) + up(p)
        p = self.l3(f3) + up(p)
        p = F.relu(self.l2(f2) + up(p))
        p = self.p2(p)
        q = F.relu(self.l1(f1) + up(self.h4(p)))
        q = self.h2(q)
        return self.out(q)                                                                # 1/2

    def logits(self, x):
        """The logit of forward()'s probability at input resolution (what the loss sees)."""
        if self.head_kind == "sighalf":
            return torch.logit(self.forward(x), eps=1e-6)
        return F.interpolate(self.half_logit(x), scale_factor=2.0, mode="bilinear", align_corners=False)

    def forward(self, x):
        if self.head_kind == "sighalf":
            return F.interpolate(torch.sigmoid(self.half_logit(x)), scale_factor=2.0, mode="bilinear",
                                 align_corners=False)
        return torch.sigmoid(self.logits(x))


def count_macs(model, h=640, w=640):
    macs = 0

    def hook(m, i, o):
        nonlocal macs
        if isinstance(m, nn.Conv2d):
            macs += o.numel() * (m.in_channels // m.groups) * m.kernel_size[0] * m.kernel_size[1]

    hs = [m.register_forward_hook(hook) for m in model.modules() if isinstance(m, nn.Conv2d)]
    with torch.no_grad():
        model.eval()(torch.zeros(1, 3, h, w))
    for x in hs:
        x.remove()
    return macs


if __name__ == "__main__":
    m = Detector()
    print("params", sum(p.numel() for p in m.parameters()), "MACs@640^2", count_macs(m) / 1e9, "G")
