"""Draws tests/data/cjk_screen.png: a small settings dialog of our own in Chinese and Japanese
with Latin names, numbers and a path, the end-to-end test's CJK screenshot. Its lines, in
reading order, are LINES below (the test holds the same list).

  /usr/bin/python3 tests/data/make_cjk_screen.py     (needs fonts-noto-cjk)
"""
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
SANS = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
SC, JP = 2, 0          # face indices in the Noto Sans CJK collections

# (x, y, text, face index, size, bold)
LINES = [
    (24, 16, "系统设置", SC, 20, True),
    (24, 64, "语言：简体中文", SC, 16, False),
    (24, 100, "已保存 3 个文件 (2.5 MB)", SC, 16, False),
    (24, 136, "保存位置: /home/user/文档", SC, 16, False),
    (24, 172, "ファイルを開く", JP, 16, False),
    (24, 208, "ネットワークに接続しました", JP, 16, False),
]
BUTTONS = [(300, 256, "取消", SC), (392, 256, "确定", SC)]


def main():
    img = Image.new("RGB", (480, 300), (246, 246, 248))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, 479, 52], fill=(232, 234, 240))
    for x, y, text, face, size, bold in LINES:
        font = ImageFont.truetype(BOLD if bold else SANS, size, index=face)
        d.text((x, y), text, font=font, fill=(30, 30, 34))
    for x, y, text, face in BUTTONS:
        d.rounded_rectangle([x, y - 6, x + 76, y + 28], radius=4, outline=(150, 150, 160), fill=(255, 255, 255))
        font = ImageFont.truetype(SANS, 15, index=face)
        w = font.getlength(text)
        d.text((x + 38 - w / 2, y), text, font=font, fill=(30, 30, 34))
    img.save(os.path.join(HERE, "cjk_screen.png"), optimize=True)


if __name__ == "__main__":
    main()
