"""Training text for the Chinese/Japanese recogniser: screen-like lines over dictionary cjk_v1.

random_line(rng) -> (text, script): script is "hans", "hant", "ja" or "latin"; the text holds
only dictionary characters and the space (never empty, no leading/trailing or double spaces).

Word sources, all input-method and conversion data from Debian packages (no manuals, no
translation catalogues, no sources):
  - libopencc-data: the phrase tables STPhrases (Simplified keys, Traditional values),
    TSPhrases, TWPhrases, and the character tables, turned to text with opencc_dict (opencc);
  - skkdic / skkdic-extra: SKK-JISYO.L (Japanese readings in kana and their kanji / kana
    words), SKK-JISYO.pinyin (Simplified Chinese words), SKK-JISYO.china_taiwan, .geo,
    .jinmei, .propernoun, .station (names), .edict and .assoc (their katakana entries:
    loanwords, drawn with LOAN_SHARE);
  - the Latin generators of common.text (words, identifiers, paths, numbers, code).
Lines are built from them with generated frames: sentences with particles and function
words, UI labels with accelerators, dialog messages, menu paths, key-value rows, dates,
times, sizes, counts, versions, command-line usage and option rows, file names and paths.
"""
import os
import re
import subprocess
import threading

from . import screen_text
from . import text as latin
from .charset_cjk import CHARSET

OPENCC_DIR = "/usr/share/opencc"
SKK_DIR = "/usr/share/skk"
_CACHE = os.path.join(os.path.dirname(__file__), "..", "cache", "text_cjk")

# Particles, function words and endings: what joins the words of a real sentence.
_ZH_FUNC = ("的 的 的 了 是 在 和 与 或 不 已 将 被 把 对 从 到 为 请 可以 无法 正在 已经 没有 "
            "如果 但是 因为 所以 这个 那个 所有 每个 当前 新的 一个 其他 以及 并且 或者 需要 使用 "
            "选择 输入 显示 打开 关闭 保存 删除 创建 设置 文件 目录 用户 系统 错误 警告 信息").split()
_ZH_END = ("。", "。", "，", "：", "！", "？", "…", "", "", "", "")
_ZH_UI = ("文件 编辑 视图 插入 格式 工具 窗口 帮助 设置 选项 打开 保存 另存为 关闭 退出 取消 确定 应用 "
          "删除 重命名 复制 粘贴 剪切 撤销 重做 搜索 查找 替换 新建 导出 导入 打印 分享 发送 回复 转发 "
          "主页 个人资料 账户 登录 注销 注册 下一步 上一步 继续 完成 提交 下载 上传 安装 更新 刷新 同步 "
          "添加 详细信息 属性 常规 高级 隐私 安全 网络 显示 声音 通知 仪表板 概览 报告 项目 任务 消息 "
          "联系人 日历 文档 图片 音乐 视频 桌面 收藏夹 最近 状态 名称 日期 大小 类型 修改日期 所有者 "
          "是 否 全部 无 默认 自定义 启用 禁用 开 关 语言 键盘 鼠标 电源 蓝牙 存储 应用程序 权限").split()
_JA_PART = ("の の の は が を に で と も から まで より へ や か ね よ な").split()
_JA_END = ("ます。", "です。", "しました。", "しています", "してください。", "できません。", "されました",
           "します", "する", "した", "ません", "ですか？", "。", "、", "", "", "")
_JA_UI = ("ファイル 編集 表示 挿入 書式 ツール ウィンドウ ヘルプ 設定 オプション 開く 保存 名前を付けて保存 "
          "閉じる 終了 キャンセル 適用 削除 名前の変更 コピー 貼り付け 切り取り 元に戻す やり直し 検索 置換 "
          "新規作成 エクスポート インポート 印刷 共有 送信 返信 転送 ホーム プロフィール アカウント ログイン "
          "ログアウト 登録 次へ 戻る 続行 完了 ダウンロード アップロード インストール 更新 同期 追加 詳細 "
          "プロパティ 全般 詳細設定 プライバシー セキュリティ ネットワーク ディスプレイ サウンド 通知 "
          "ダッシュボード 概要 レポート プロジェクト タスク メッセージ 連絡先 カレンダー ドキュメント 写真 "
          "音楽 ビデオ デスクトップ お気に入り 最近使用した項目 状態 名前 日付 サイズ 種類 更新日時 所有者 "
          "はい いいえ すべて なし 既定 カスタム 有効 無効 オン オフ 言語 キーボード マウス 電源 ストレージ").split()
_ACCEL = "FEVIOTWHSNPRDAC"
_FW_PUNCT = "，。、：；！？"
_BRACKETS = ("「%s」", "『%s』", "【%s】", "《%s》", "（%s）", "“%s”", "‘%s’", "〈%s〉", "(%s)", "[%s]", "\"%s\"", "'%s'")
_ZH_UNITS = ("个", "项", "条", "次", "页", "行", "秒", "分钟", "小时", "天", "人", "件", "张", "台", "字节")
_JA_UNITS = ("個", "件", "回", "ページ", "行", "秒", "分", "時間", "日", "人", "枚", "台", "バイト", "つ")

_lists = None
_lists_lock = threading.Lock()

#: Share of the Japanese katakana words that are loanwords (SKK-JISYO.edict, .assoc), a third
#: of these holding a half-voiced kana (パ, プ ...), which small text tells from the voiced one
#: (バ, ブ ...) by a few pixels. 0 draws every fixed set as before.
LOAN_SHARE = 0.0
MARKED_SHARE = 1.0 / 3.0
_HALF_VOICED = re.compile("[\u3071\u3074\u3077\u307a\u307d\u30d1\u30d4\u30d7\u30da\u30dd]")


def _ok(w):
    return w and all(c in CHARSET for c in w)


def _opencc_text(name):
    """Lines of an OpenCC table as text (key TAB values), converted once and cached."""
    os.makedirs(_CACHE, exist_ok=True)
    out = os.path.join(_CACHE, name + ".txt")
    if not os.path.exists(out):
        subprocess.run(["opencc_dict", "-i", os.path.join(OPENCC_DIR, name + ".ocd2"), "-o", out + ".tmp",
                        "-f", "ocd2", "-t", "text"], check=True, capture_output=True)
        os.replace(out + ".tmp", out)
    with open(out, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if "\t" in line]


def _skk(name, encoding):
    path = os.path.join(SKK_DIR, name)
    if not os.path.exists(path):
        return []
    out = []
    with open(path, encoding=encoding, errors="ignore") as f:
        for line in f:
            if line.startswith(";") or " /" not in line:
                continue
            reading, rest = line.rstrip("\n").split(" /", 1)
            cands = [c.split(";", 1)[0] for c in rest.split("/") if c]
            out.append((reading, [c for c in cands if c and "(" not in c]))
    return out


# Okurigana for SKK's okuri-ari entries (the reading ends in the consonant of the ending).
_OKURI = {"k": ("く", "き", "か", "いた"), "s": ("す", "し", "さ"), "t": ("つ", "ち", "った"),
          "r": ("る", "り", "れ", "った"), "u": ("う", "い", "った"), "m": ("む", "み", "んだ"),
          "n": ("ぬ", "んだ"), "g": ("ぐ", "ぎ", "いだ"), "b": ("ぶ", "び", "んだ"),
          "i": ("い", "く", "かった"), "e": ("える", "えた"), "z": ("ずる", "じる")}
_HIRA = re.compile("^[\u3041-\u3096\u30fc]+$")
_KATA = re.compile("^[\u30a1-\u30fa\u30fc]+$")
_KATA_WORD = re.compile("^[\u30a1-\u30fa\u30fc\u30fb]+$")   # with the middle dot of "ア・ウェア"


def _katakana(w):
    return "".join(chr(ord(c) + 0x60) if "\u3041" <= c <= "\u3096" else c for c in w)


def _load():
    # Pages are drawn by several threads at once (det.valpages.draw_pages): one builds the
    # lists while the others wait, so that none sees them half filled.
    with _lists_lock:
        if _lists is None:
            _build()
    return _lists


def _build():
    global _lists
    hans, hant, ja_words, ja_okuri, kana, kata, names_zh, names_ja = [], [], [], [], [], [], [], []
    for row in _opencc_text("STPhrases"):
        if _ok(row[0]):
            hans.append(row[0])
        t = row[1].split(" ")[0]
        if _ok(t):
            hant.append(t)
    for name in ("TSPhrases", "TWPhrases"):
        for row in _opencc_text(name):
            for w in (row[0], row[1].split(" ")[0]):
                if _ok(w):
                    hant.append(w)
    for _, cands in _skk("utf8/SKK-JISYO.pinyin", "utf-8"):
        hans += [c for c in cands if _ok(c)]
    for _, cands in _skk("SKK-JISYO.china_taiwan", "euc-jp"):
        names_zh += [c for c in cands if _ok(c) and not _HIRA.match(c)]
    for reading, cands in _skk("SKK-JISYO.L", "euc-jp"):
        if reading[-1:].isascii() and reading[-1:].isalpha():
            ends = _OKURI.get(reading[-1])
            if ends:
                ja_okuri += [(c, ends) for c in cands if _ok(c)]
            continue
        if _HIRA.match(reading) and _ok(reading):
            kana.append(reading)
        for c in cands:
            if _ok(c):
                (kata if _KATA.match(c) else ja_words).append(c)
    for name in ("SKK-JISYO.geo", "SKK-JISYO.jinmei", "SKK-JISYO.propernoun", "SKK-JISYO.station"):
        for _, cands in _skk(name, "euc-jp"):
            names_ja += [c for c in cands if _ok(c) and len(c) <= 8]
    _lists = {k: sorted(set(v)) for k, v in (("hans", hans), ("hant", hant), ("ja", ja_words),
                                                ("kana", kana), ("kata", kata), ("names_zh", names_zh),
                                                ("names_ja", names_ja))}
    # SKK lists few loanwords in katakana; kana readings written in katakana stand in for them.
    _lists["kata"] += [_katakana(w) for w in _lists["kana"][::4] if len(w) >= 2]
    loan = set()
    for name in ("SKK-JISYO.edict", "SKK-JISYO.assoc"):
        for _, cands in _skk(name, "euc-jp"):
            loan.update(c for c in cands if _KATA_WORD.match(c) and _ok(c))
    _lists["loan"] = sorted(loan)
    _lists["loan_marked"] = sorted(w for w in loan | set(_lists["kata"]) if _HALF_VOICED.search(w))
    _lists["okuri"] = sorted(set(ja_okuri))
    _lists["chars_hans"] = sorted({c for w in hans for c in w})
    _lists["chars_hant"] = sorted({c for w in hant for c in w})
    _lists["chars_ja"] = sorted({c for w in ja_words for c in w})
    return _lists


def _word(rng, script):
    L = _load()
    if script == "ja":
        r = rng.random()
        if r < 0.40:
            return rng.choice(L["ja"])
        if r < 0.55:
            w, ends = rng.choice(L["okuri"])
            return w + rng.choice(ends)
        if r < 0.72:
            if LOAN_SHARE and rng.random() < LOAN_SHARE:
                return rng.choice(L["loan_marked" if rng.random() < MARKED_SHARE else "loan"])
            return rng.choice(L["kata"])
        if r < 0.85:
            return rng.choice(L["kana"])
        if r < 0.92:
            return rng.choice(_JA_UI)
        return rng.choice(L["names_ja"])
    pool = L[script]
    r = rng.random()
    if r < 0.12:
        w = rng.choice(_ZH_FUNC)
    elif r < 0.22:
        w = rng.choice(_ZH_UI)
    elif r < 0.26:
        w = rng.choice(L["names_zh"])
    elif r < 0.31:   # single characters, so that rare ones are seen as well
        w = rng.choice(L["chars_" + script])
    else:
        w = rng.choice(pool)
    return _to_hant(w) if script == "hant" else w


_s2t = None


def _to_hant(w):
    """Simplified words of the frames and UI lists shown in Traditional form (OpenCC's tables)."""
    global _s2t
    if _s2t is None:
        _s2t = {}
        for row in _opencc_text("STCharacters"):
            t = row[1].split(" ")[0]
            if _ok(t):
                _s2t[row[0]] = t
    return "".join(_s2t.get(c, c) for c in w)


def _latin_piece(rng):
    r = rng.random()
    if r < 0.35:
        return latin._case(rng, latin._eng_word(rng))
    if r < 0.5:
        return latin._ident(rng)
    if r < 0.62:
        return latin._path(rng)
    if r < 0.85:
        return latin._numeric(rng)
    return str(rng.randrange(0, 10 ** rng.randint(1, 5)))


def _fullwidth(s):
    """ASCII letters, digits and signs in their full-width forms (FF01..FF5E)."""
    return "".join(chr(ord(c) + 0xFEE0) if "!" <= c <= "~" else c for c in s)


def _mixed(rng, script, n):
    """n CJK words with Latin pieces, numbers and punctuation among them."""
    parts = []
    end_pool = _JA_END if script == "ja" else _ZH_END
    for i in range(n):
        if rng.random() < 0.14:
            p = _latin_piece(rng)
            if rng.random() < 0.06:      # full-width letters and digits, as some CJK text has them
                p = _fullwidth(p)
            parts.append((" " + p + " ") if rng.random() < 0.6 else p)
        elif script == "ja" and rng.random() < 0.03:   # names and loanwords joined by the middle dot
            parts.append("・".join(rng.choice(_load()["kata"]) for _ in range(rng.randint(2, 3))))
        else:
            w = _word(rng, script)
            if script == "ja" and rng.random() < 0.45:
                w += rng.choice(_JA_PART)
            if rng.random() < 0.04:
                w = rng.choice(_BRACKETS) % w
            parts.append(w)
        if i < n - 1 and rng.random() < 0.12:
            parts.append(rng.choice(_FW_PUNCT[:3]) if rng.random() < 0.8 else rng.choice((", ", ": ", "; ")))
    s = "".join(parts)
    if rng.random() < 0.6:
        s += rng.choice(end_pool)
    return s


def _count(rng, script):
    n = str(rng.randrange(1, 10 ** rng.randint(1, 4)))
    unit = rng.choice(_JA_UNITS if script == "ja" else _ZH_UNITS)
    sp = " " if rng.random() < 0.3 else ""
    if rng.random() < 0.1:                # a range: 1～5, 3〜10
        n = "%s%s%d" % (n, rng.choice(("～", "〜", "-", "~")), int(n) + rng.randint(1, 20))
    if script == "ja":
        return rng.choice(("%s%s%s", "%s%s%sの" + _word(rng, script), "全%s%s%s")) % (n, sp, unit)
    s = rng.choice(("%s%s%s", "共 %s%s%s", "第%s%s%s", "已选择 %s%s%s", "剩余 %s%s%s")) % (n, sp, unit)
    return _to_hant(s) if script == "hant" else s


def _date(rng, script):
    y, m, d = rng.randint(1990, 2035), rng.randint(1, 12), rng.randint(1, 28)
    h, mi = rng.randint(0, 23), rng.randint(0, 59)
    r = rng.random()
    if r < 0.4:
        s = "%d年%d月%d日" % (y, m, d)
    elif r < 0.6:
        s = "%d年%02d月%02d日 %02d:%02d" % (y, m, d, h, mi)
    elif r < 0.75:
        s = "%d/%02d/%02d %s %d:%02d" % (y, m, d, rng.choice(("上午", "下午") if script != "ja" else ("午前", "午後")),
                                         h % 12 + 1, mi)
    elif r < 0.9:
        s = "%d月%d日 (%s)" % (m, d, rng.choice("月火水木金土日") if script == "ja" else
                             "周" + rng.choice("一二三四五六日"))
    else:
        s = "%d-%02d-%02d %02d:%02d:%02d" % (y, m, d, h, mi, rng.randint(0, 59))
    return _to_hant(s) if script == "hant" else s


def _ui_line(rng, script):
    ui = _JA_UI if script == "ja" else _ZH_UI
    w = rng.choice(ui)
    if script == "hant":
        w = _to_hant(w)
    r = rng.random()
    if r < 0.25:   # menu item with its accelerator
        return "%s(%s)" % (w, rng.choice(_ACCEL)) + ("..." if rng.random() < 0.2 else "")
    if r < 0.45:   # key: value row
        sep = rng.choice(("：", "：", ": ", ":"))
        return w + sep + (_latin_piece(rng) if rng.random() < 0.5 else _word(rng, script))
    if r < 0.6:    # menu path
        return rng.choice((" > ", " → ", "/", " / ")).join(
            (_to_hant(x) if script == "hant" else x) for x in rng.sample(ui, rng.randint(2, 3)))
    if r < 0.75:   # option row of a command's usage
        opt = rng.choice(("-", "--")) + latin._ident(rng).replace("_", "-").lower()[:16]
        return "  %s%s%s" % (opt, " " * rng.randint(1, 6), _mixed(rng, script, rng.randint(2, 6)))
    if r < 0.85:
        return rng.choice(("用法：", "用法: ", "使用法: ", "Usage: ")) + latin.random_line(rng, 30)
    return w


def _line(rng, script):
    r = rng.random()
    if r < 0.45:
        return _mixed(rng, script, rng.randint(1, 9))
    if r < 0.62:
        return _ui_line(rng, script)
    if r < 0.70:
        return _count(rng, script)
    if r < 0.77:
        return _date(rng, script)
    if r < 0.80:   # a file or path in a sentence
        p = latin._path(rng)
        return rng.choice(("%s “%s”", "%s「%s」", "%s '%s'", "%s: %s", "%s %s")) % (
            _mixed(rng, script, rng.randint(1, 3)), p)
    if r < 0.84:   # a Latin word or name in CJK quotes or brackets
        return rng.choice(_BRACKETS) % _latin_piece(rng) + _mixed(rng, script, rng.randint(0, 3))
    if r < 0.90:   # version, size, percentage
        tail = rng.choice(("版本 %d.%d.%d", "%d.%d MB", "%d%%", "v%d.%d", "%d.%d GB", "%d KB/s"))
        vals = tuple(rng.randint(0, 20) for _ in range(tail.count("%d")))
        return _mixed(rng, script, rng.randint(1, 3)) + rng.choice((" ", "：", ": ", "")) + tail % vals
    return _mixed(rng, script, rng.randint(6, 16))


def _clean(s):
    s = " ".join(s.replace("\u3000", " ").split())
    return "".join(c for c in s if c in CHARSET)


#: Shares of the scripts among the lines.
SCRIPTS = (("hans", 0.46), ("hant", 0.14), ("ja", 0.30), ("latin", 0.10))


def random_line(rng, max_len=40, script=None):
    if script is None:
        r, acc = rng.random(), 0.0
        for script, p in SCRIPTS:
            acc += p
            if r < acc:
                break
    if script == "latin":
        return latin.random_line(rng, max_len=max_len), script
    for _ in range(20):
        s = _clean(_line(rng, script))
        if s:
            if len(s) > max_len:
                cut = s[:max_len].rstrip()
                s = cut or s[:max_len]
            return s, script
    return _word(rng, script), script


def screen_line(rng, max_len=60):
    """A line of a CJK help text or manual: an option with a CJK description ("-B, --block=N 指定..."),
    a CJK sentence with its full stop, or (two in five) a Latin line of common.screen_text
    (running text, options, change logs, code). -> (text, script)."""
    r = rng.random()
    if r < 0.4:
        return screen_text.screen_line(rng, max_len), "latin"
    script = rng.choice(("hans", "hans", "hant", "ja", "ja"))
    if r < 0.75:
        s = screen_text.option_head(rng) + rng.choice((" ", "  ", "    ", "")) + \
            _mixed(rng, script, rng.randint(2, 8))
    else:
        s = _mixed(rng, script, rng.randint(3, 12))
        if s[-1:] not in "。；：.!?！？、，":
            s += rng.choice(("。", "。", "；", "：", ".", ""))
    s = _clean(s)[:max_len].rstrip()
    return (s, script) if s else (_word(rng, script), script)


if __name__ == "__main__":
    import random
    import sys
    rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 0)
    L = _load()
    print({k: len(v) for k, v in L.items()})
    for _ in range(40):
        print("%-5s %s" % random_line(rng)[::-1])
