#!/usr/bin/env python3
"""Writes the hand-made seeds of fuzz/corpus/ in the target's input layout:
two option bytes, then pattern U+FFFF subject as UTF-16LE code units."""
import pathlib
import struct

ECMA, BRE, ERE, AWK, GREP, EGREP = range(6)
ICASE, IGNORE_WS, EXACT, TWICE = 8, 16, 32, 64
# Search rule (byte 0, bit 7): the iterator unless this is set.
FRESH_START = 128
# What the second run evaluates (byte 1, bits 6-7).
AGAIN, SAME_TEXTS, NO_SUBJECT, SWAPPED = 0, 64, 128, 192


def units(text):
    """Code units of a str; a lone surrogate is given as a one-character str."""
    out = []
    for ch in text:
        cp = ord(ch)
        if cp > 0xFFFF:
            cp -= 0x10000
            out += [0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF)]
        else:
            out.append(cp)
    return out


def seed(first, second, pattern, subject=None):
    body = units(pattern) + ([0xFFFF] + units(subject) if subject is not None else [])
    return bytes([first, second]) + b"".join(struct.pack("<H", u) for u in body)


SEEDS = {
    "ecma-groups": seed(ECMA | TWICE, AGAIN, r"(\w+)@(\w+)\.(com|org)", "mail ada@home.org or bob@work.com"),
    "ecma-optional-group": seed(ECMA | TWICE, SAME_TEXTS | EXACT, "(a)(b)?(c)", "ac abc ac"),
    "ecma-lookahead": seed(ECMA, 0, "a(?=(bc))", "abc abd abc"),
    "ecma-lookahead-overlap": seed(ECMA | TWICE, AGAIN, ".(?=(...))", "abcdefgh"),
    "ecma-backref": seed(ECMA | ICASE, 0, r"(\w)\1", "aA bb Cd"),
    "ecma-empty-matches": seed(ECMA | TWICE, SWAPPED, "x*", "axxbx"),
    "ecma-crlf": seed(ECMA | TWICE, NO_SUBJECT, r"^(b)$|\r\n", "a\r\nb\r\nc\nd\r"),
    "ecma-surrogates": seed(ECMA, 0, "(.)\U0001F600+", "x\U0001F600\U0001F600 \ud83d y\U0001F600"),
    "ecma-lone-surrogate": seed(ECMA | TWICE, SAME_TEXTS | ICASE, "\udc00|\ud83d", "\ud83d\udc00\udc00\ud83d"),
    "ecma-nul-tab": seed(ECMA | TWICE, SWAPPED, "\t(\0)?", "a\tb\t\0c|d\0"),
    "ecma-ignore-whitespace": seed(ECMA | IGNORE_WS, 0, "( a | b )\r\n+ \t", "aab b"),
    "ecma-whitespace-only": seed(ECMA | IGNORE_WS, 0, " \t\r\n", "text"),
    "ecma-icase-unicode": seed(ECMA | ICASE | TWICE, SAME_TEXTS, "\u00c9t\u00e9|\u03a3+", "\u00e9T\u00c9 \u03c3\u03c2\u03a3"),
    "ecma-catastrophic": seed(ECMA, 0, "(a*)*b", "a" * 40),
    "ecma-invalid": seed(ECMA | TWICE, SAME_TEXTS | EXACT, "(a", "abc"),
    "ecma-many-groups": seed(ECMA | TWICE, AGAIN, "((a)|(b))((c)|(d))?", "ac bd a b cd"),
    "exact-whole": seed(ECMA | EXACT | TWICE, SAME_TEXTS, "(\\w+) (\\w+)", "hello world"),
    "bre-groups": seed(BRE, 0, r"\(a*\)\(b\)\{1,2\}", "aab abbb b"),
    "ere-alternation": seed(ERE | TWICE, SAME_TEXTS | EGREP, "(ab|a)(c|bcd)(d*)", "abcd abcdd"),
    "awk-escapes": seed(AWK, 0, r"\t[0-9]+\/", "x\t12/ \t3/"),
    "grep-newline-alternatives": seed(GREP, 0, "a\nb*", "ab\nbb\rc"),
    "egrep-classes": seed(EGREP | ICASE, 0, "[[:alpha:]]+|[[:digit:]]", "Ab1 \u00df2"),
    "ere-invalid-brace": seed(ERE, 0, "a{2,1}", "aaa"),
    "recent-list": seed(ECMA | TWICE, SAME_TEXTS | IGNORE_WS, "A|a\r\nb", "a|A|a\r\nb|\u03a3|\u03c3|\u212a|k|x\ry|\n"),
    "no-subject": seed(ECMA, 0, "(abc)"),
    "iterator-retry-after-empty": seed(ECMA | TWICE, SAME_TEXTS | BRE, "(?:)|a|(b)", "ab\U0001F600"),
    "fresh-start-empty-matches": seed(ECMA | FRESH_START | TWICE, SWAPPED, "x*", "axxbx\r\n"),
    "fresh-start-anchors": seed(ECMA | FRESH_START | TWICE, SAME_TEXTS | BRE, r"^\w|\b.", "ab cd\r\nef"),
    "parentheses": seed(ERE | TWICE, SAME_TEXTS, "\\((a(b)c)(", "abc"),
}


def main():
    folder = pathlib.Path(__file__).resolve().parent / "corpus"
    folder.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
