"""Direction classifier: is a text line turned by 180 degrees? Input [1,3,48,192], output [1,2]."""
import torch
import torch.nn as nn

from rec.model import ConvBNAct, DSBlock


class DirectionClassifier(nn.Module):
    def __init__(self, export=False):
        super().__init__()
        self.export = export
        self.features = nn.Sequential(
            ConvBNAct(3, 32, 3, stride=2),        # 24 x 96
            DSBlock(32, 64, 3, stride=2),         # 12 x 48
            DSBlock(64, 64, 3),
            DSBlock(64, 128, 3, stride=2),        # 6 x 24
            DSBlock(128, 128, 3),
            DSBlock(128, 192, 3, stride=2),       # 3 x 12
            DSBlock(192, 192, 3),
            nn.AdaptiveAvgPool2d(1),
        )
        self.drop = nn.Dropout(0.1)
        self.fc = nn.Linear(192, 2)

    def forward(self, x):
        y = self.fc(self.drop(torch.flatten(self.features(x), 1)))
        return torch.softmax(y, dim=1) if self.export else y
