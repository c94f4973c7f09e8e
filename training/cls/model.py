"""Direction classifier: is a text line turned by 180 degrees? Input [1,3,48,192], output [1,2]."""
import torch
import torch.nn as nn

from rec.model import ConvBNAct, DSBlock


class DirectionClassifier(nn.Module):
    def __init__(self, export=False):
        super().__init__()
        self.export = export
        self.features = nn.Sequential(
            ConvBNAct(3, 24, 3, stride=2),        # 24 x 96
            DSBlock(24, 48, 3, stride=2),         # 12 x 48
            DSBlock(48, 96, 3, stride=2),         # 6 x 24
            DSBlock(96, 96, 3),
            DSBlock(96, 160, 3, stride=2),        # 3 x 12
            DSBlock(160, 160, 3),
            nn.AdaptiveAvgPool2d(1),
        )
        self.drop = nn.Dropout(0.1)
        self.fc = nn.Linear(160, 2)

    def forward(self, x):
        y = self.fc(self.drop(torch.flatten(self.features(x), 1)))
        return torch.softmax(y, dim=1) if self.export else y
