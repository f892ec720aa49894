#!/usr/bin/env python3
"""Fills translations/zh_ch.ts (中文繁体) from the source texts with OpenCC.

Every message's translation is made anew from its source text each time, so
the catalogue never holds a hand-kept conversion. The configuration is
translations/opencc/s2twp-courier.json: OpenCC's s2twp (Simplified to
Traditional characters in Taiwan's standard forms, then Taiwan's words for
mainland ones: 登入, 預設, 網路, 伺服器), with our lists in front of each step:
phrases.txt, where the character step picks the wrong character for this
program's words (签回单 is 簽回單, not 籤回單), and tw-phrases.txt, the words the
Taiwan table gets wrong for a shipping desk (業務類型, 權限, 聲明價值). A last
step, tw-forms.txt, writes one form for one word (帳號, 後台).

Usage: fill-traditional.py <catalogue.ts> [opencc configuration]
"""
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET


def convert(texts, config):
    # One OpenCC run for all texts: each text as a JSON string on its own line,
    # so line breaks inside a text survive and lines map back one to one.
    lines = "\n".join(json.dumps(t, ensure_ascii=False) for t in texts) + "\n"
    out = subprocess.run(["opencc", "-c", config], input=lines.encode("utf-8"),
                         stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")
    result = [json.loads(line) for line in out.split("\n")[: len(texts)]]
    if len(result) != len(texts):
        sys.exit("opencc returned %d texts for %d" % (len(result), len(texts)))
    return result


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    path = sys.argv[1]
    config = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "translations", "opencc", "s2twp-courier.json")
    tree = ET.parse(path)
    messages = tree.getroot().findall("./context/message")
    sources = [m.findtext("source") or "" for m in messages]
    converted = convert(sources, config)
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
