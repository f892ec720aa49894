#!/usr/bin/env python3
"""Fills translations/zh_ch.ts (中文繁体) from the source texts with OpenCC.

Every message's translation is made anew from its source text each time, so
the catalogue never holds a hand-kept conversion. OpenCC runs twice, with the
configurations of translations/opencc:

1. s2t-courier.json: Simplified to Traditional characters in Taiwan's forms
   (為, 裡, 著). phrases.txt goes in front of OpenCC's own phrases where the
   character step picks the wrong character for this program's words (签回单 is
   簽回單, not 籤回單).
2. t2tw-courier.json: Taiwan's words for the mainland's (登入, 預設, 網路,
   伺服器), on the text of step 1, cut into words by these lists themselves.
   tw-phrases.txt goes in front of OpenCC's Taiwan table: the words the table
   gets wrong for a shipping desk (通過 stays 通過 where a card is approved, 代碼
   is a code, 擴充欄位, 控制項, 業務類型, 聲明價值), the mainland words it lacks
   (模板 → 範本, 郵政編碼 → 郵遞區號, 獲取 → 取得, 文件 → 檔案) and rows and
   columns in Taiwan's sense (列 a row, 欄 a column: 第%1行 → 第%1列, 列數 →
   欄數). Its keys are written as step 1 leaves them (打印機, not 印表機). A
   dictionary takes the longest key that starts where it stands, but the first
   list that has one wins: a short key of ours hides OpenCC's longer ones, so
   the longer ones we want are in our list too (文件 → 檔案, 文件名 → 檔名). Each
   text reaches OpenCC as a JSON string on a line of its own, so a key in
   double quotes is a whole text: "文件" (the goods) stays 文件. A text the
   sources tell apart by a comment (lupdate's disambiguation) comes with the
   comment in brackets after it, so a key can name the one meant:
   "包裝服務費/元"(custom packaging fee) is the custom fee, not the standard one.
   Last, tw-forms.txt writes one form for one word (帳號, 背景, 「」).
3. tw-patterns.txt: kinds of words no phrase list can name one by one, as
   regular expressions on the text of step 2, in their order: a counter of
   orders after any number (%1單, 1票, <font>%1</font>單, 一票, 每單) becomes 筆,
   whatever the number or placeholder, but 單位 and 單號 stay; 質量 becomes
   重量 before a unit of weight and 品質 elsewhere (列印品質).

translations/taiwan-words.txt, the mainland words and wrong conversions with
Taiwan's word for each, is not used here: the catalogue test checks the
result against it.

With --regions it writes the Traditional names of the provinces and cities
of the region table (resources/pcd.csv, "province,city,district" lines) the
same way, one "简体<TAB>繁體" line for each name that changes, sorted; the
program shows them under 中文繁体 where it lists those names.

Usage: fill-traditional.py <catalogue.ts> [folder of the OpenCC configurations]
       fill-traditional.py --regions <pcd.csv> <regions.tsv> [folder]
"""
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET


CONFIGURATIONS = ("s2t-courier.json", "t2tw-courier.json")
PATTERNS = "tw-patterns.txt"


def read_patterns(path):
    # "expression<TAB>replacement" lines; "#" starts a comment line.
    patterns = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 2 or not fields[0]:
                sys.exit("%s:%d: not \"expression<TAB>replacement\"" % (path, number))
            patterns.append((re.compile(fields[0]), fields[1]))
    return patterns


def line_of(text, comment):
    line = json.dumps(text, ensure_ascii=False)
    if comment:
        line += "(" + comment.replace("\n", " ") + ")"
    return line


def convert(texts, comments, config):
    # One OpenCC run for all texts: each text as a JSON string on its own line,
    # so line breaks inside a text survive and lines map back one to one. A
    # comment after the string is read back and dropped.
    lines = "\n".join(line_of(t, c) for t, c in zip(texts, comments)) + "\n"
    out = subprocess.run(["opencc", "-c", config], input=lines.encode("utf-8"),
                         stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")
    decoder = json.JSONDecoder()
    result = [decoder.raw_decode(line)[0] for line in out.split("\n")[: len(texts)]]
    if len(result) != len(texts):
        sys.exit("opencc returned %d texts for %d" % (len(result), len(texts)))
    return result


def traditional(texts, folder, comments=None):
    comments = comments or [""] * len(texts)
    for name in CONFIGURATIONS:
        texts = convert(texts, comments, os.path.join(folder, name))
    patterns = read_patterns(os.path.join(folder, PATTERNS))
    for pattern, replacement in patterns:
        texts = [pattern.sub(replacement, t) for t in texts]
    return texts


def fill_regions(table, out, folder):
    names = set()
    with open(table, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\r\n").split(",")
            if len(fields) >= 3:
                names.update(n for n in fields[:2] if n)
    names = sorted(names)
    lines = ["# 中文繁体 names of the region table's provinces and cities: made by",
             "# scripts/update-translations from resources/pcd.csv; never edit it by hand."]
    lines += ["%s\t%s" % pair for pair in zip(names, traditional(names, folder)) if pair[0] != pair[1]]
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    default_folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "translations", "opencc")
    if sys.argv[1] == "--regions":
        if len(sys.argv) < 4:
            sys.exit(__doc__)
        fill_regions(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else default_folder)
        return
    path = sys.argv[1]
    folder = sys.argv[2] if len(sys.argv) > 2 else default_folder
    tree = ET.parse(path)
    messages = tree.getroot().findall("./context/message")
    sources = [m.findtext("source") or "" for m in messages]
    comments = [m.findtext("comment") or "" for m in messages]
    converted = traditional(sources, folder, comments)
    for message, text in zip(messages, converted):
        translation = message.find("translation")
        if translation is None:
            translation = ET.SubElement(message, "translation")
        translation.attrib.pop("type", None)
        translation.text = None
        for child in list(translation):
            translation.remove(child)
        if message.get("numerus") == "yes":
            # Chinese has one plural form.
            ET.SubElement(translation, "numerusform").text = text
        else:
            translation.text = text
    tree.write(path, encoding="utf-8", xml_declaration=True)


if __name__ == "__main__":
    main()
