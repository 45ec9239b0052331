#!/usr/bin/python3
"""A reader and writer of ectally's election manifest and its base hash, written from the
README's section "Version 3: the election manifest" alone, with Python's standard library.

read(data) gives a Manifest or raises Refused(line, why) at the first line that breaks a
rule; write(manifest) gives the canonical text; base_hash(params, manifest_bytes, nonce) the
64 hex digits. Run as a program, it writes the vectors file:

    /usr/bin/python3 tests/vectors/manifest_reference.py tests/vectors/manifest_vectors.txt
"""

import hashlib
import re
import sys
from dataclasses import dataclass, field
from typing import List, Optional

FIRST_LINE = b"ectally-manifest-1"
MAX_TRUSTEES = 1000
MAX_CONTESTS = 1000
MAX_OPTIONS = 100000
MAX_TEXT = 16 * 1024 * 1024
MAX_NAME = 1000
MIN_CUMULATIVE, MAX_CUMULATIVE = 2, 1000
MAX_VOTES = MAX_OPTIONS * MAX_CUMULATIVE  # no contest allows a MAX above it

NUMBER = re.compile(rb"0|[1-9][0-9]*")
HASH = re.compile(rb"[0-9a-f]{64}")
HEX2 = re.compile(rb"[0-9a-f]{2}")


def is_control(byte: int) -> bool:
    return byte < 0x20 or byte == 0x7F


@dataclass
class Contest:
    name: bytes
    least: int
    most: int
    per_option: int  # R: 1 when the contest has no cumulative line
    options: List[bytes] = field(default_factory=list)


@dataclass
class Manifest:
    label: bytes
    trustees: int
    threshold: int
    credentials: Optional[str]
    contests: List[Contest]


class Refused(Exception):
    def __init__(self, line: int, why: str):
        super().__init__(f"manifest line {line}: {why}")
        self.line = line
        self.why = why


def parse_number(token: bytes, line: int) -> int:
    if not NUMBER.fullmatch(token):
        raise Refused(line, f"{token!r}: not a decimal as written")
    return int(token)


def parse_name(token: bytes, line: int) -> bytes:
    """Undoes the escapes of a written name and holds it to the rules of names."""
    out = bytearray()
    i = 0
    while i < len(token):
        b = token[i]
        if b == 0x5C:
            nxt = token[i + 1 : i + 2]
            if nxt == b"n":
                out.append(0x0A)
                i += 2
            elif nxt == b"\\":
                out.append(0x5C)
                i += 2
            elif nxt == b"x" and HEX2.fullmatch(token[i + 2 : i + 4]):
                value = int(token[i + 2 : i + 4], 16)
                if not is_control(value) or value == 0x0A:
                    raise Refused(line, f"byte {i + 1}: \\x{value:02x} is not how this byte is written")
                out.append(value)
                i += 4
            else:
                raise Refused(line, f"byte {i + 1}: a backslash that starts no escape")
        elif is_control(b):
            raise Refused(line, f"byte {i + 1}: the raw control byte 0x{b:02x}")
        else:
            out.append(b)
            i += 1
    name = bytes(out)
    try:
        name.decode("utf-8", errors="strict")  # refuses overlong forms, surrogates, > U+10FFFF
    except UnicodeDecodeError as e:
        raise Refused(line, f"not UTF-8 ({e.reason})") from None
    if not 1 <= len(name) <= MAX_NAME:
        raise Refused(line, f"a name of {len(name)} bytes")
    if name[:1] == b" " or name[-1:] == b" ":
        raise Refused(line, "a name that begins or ends with a space")
    return name


class _Lines:
    """The text's lines, numbered from 1; a line is its bytes without the line feed."""

    def __init__(self, data: bytes):
        self.data = data
        self.pos = 0
        self.number = 0

    def at_end(self) -> bool:
        return self.pos == len(self.data)

    def next_is_whole(self) -> bool:
        return self.data.find(b"\n", self.pos) >= 0

    def peek_keyword(self) -> bytes:
        end = self.data.find(b"\n", self.pos)
        line = self.data[self.pos : end if end >= 0 else len(self.data)]
        return line.split(b" ", 1)[0]

    def take(self, wanted: str):
        """The next line, split as keyword and value; Refused at a line with no line feed."""
        self.number += 1
        if self.at_end():
            raise Refused(self.number, f"the text ends where {wanted} belongs")
        end = self.data.find(b"\n", self.pos)
        if end < 0:
            raise Refused(self.number, "the text ends without a line feed after this line")
        line = self.data[self.pos : end]
        self.pos = end + 1
        keyword, space, value = line.partition(b" ")
        return keyword, bool(space), value


def _value(lines: _Lines, keyword: bytes, wanted: str, got) -> bytes:
    word, spaced, value = got
    if word != keyword:
        raise Refused(lines.number, f"{word[:40]!r} where {wanted} belongs")
    if not spaced:
        raise Refused(lines.number, f"{keyword.decode()} without its value")
    return value


def _close_contest(contest: Contest, contest_line: int, select_line: int, seen: set) -> None:
    if contest.most > len(contest.options) * contest.per_option:
        raise Refused(select_line, "the most above the votes its options allow")
    if contest.name in seen:
        raise Refused(contest_line, "a contest name given twice")
    seen.add(contest.name)


def read(data: bytes) -> Manifest:
    if len(data) > MAX_TEXT:  # refused before any line is read, at the line of its first byte too many
        raise Refused(data[:MAX_TEXT].count(b"\n") + 1, f"a text of {len(data)} bytes, above {MAX_TEXT}")
    lines = _Lines(data)

    word, spaced, value = lines.take("ectally-manifest-1")
    if (word, spaced, value) != (FIRST_LINE, False, b""):
        raise Refused(1, "not the first line of a manifest of this version")

    label = parse_name(_value(lines, b"label", "label", lines.take("label")), lines.number)

    trustees = parse_number(_value(lines, b"trustees", "trustees", lines.take("trustees")), lines.number)
    if not 1 <= trustees <= MAX_TRUSTEES:
        raise Refused(lines.number, f"trustees {trustees}: out of 1 to {MAX_TRUSTEES}")

    threshold = parse_number(_value(lines, b"threshold", "threshold", lines.take("threshold")), lines.number)
    if not 1 <= threshold <= trustees:
        raise Refused(lines.number, f"threshold {threshold}: out of 1 to {trustees}")

    credentials = None
    got = lines.take("credentials or contest")
    if got[0] == b"credentials":
        token = _value(lines, b"credentials", "credentials or contest", got)
        if not HASH.fullmatch(token):
            raise Refused(lines.number, "not 64 lower-case hex digits")
        credentials = token.decode()
        got = lines.take("contest")

    contests: List[Contest] = []
    seen_contests: set = set()
    option_total = 0
    wanted = "credentials or contest" if credentials is None else "contest"
    while True:
        name = parse_name(_value(lines, b"contest", wanted, got), lines.number)
        if len(contests) == MAX_CONTESTS:
            raise Refused(lines.number, f"a contest beyond {MAX_CONTESTS}")
        contest_line = lines.number

        token = _value(lines, b"select", "select", lines.take("select"))
        parts = token.split(b" ")
        if len(parts) != 2:
            raise Refused(lines.number, "select takes MIN and MAX, one space apart")
        least, most = (parse_number(p, lines.number) for p in parts)
        if most < 1 or least > most:
            raise Refused(lines.number, f"select {least} {most}: not 0 <= MIN <= MAX, 1 <= MAX")
        if most > MAX_VOTES:
            raise Refused(lines.number, f"select {least} {most}: the most above what any contest allows")
        select_line = lines.number

        contest = Contest(name, least, most, 1)
        got = lines.take("cumulative or option")
        if got[0] == b"cumulative":
            r = parse_number(_value(lines, b"cumulative", "cumulative or option", got), lines.number)
            if not MIN_CUMULATIVE <= r <= MAX_CUMULATIVE:
                raise Refused(lines.number, f"cumulative {r}: out of 2 to 1000")
            contest.per_option = r
            got = lines.take("option")
        option_wanted = "cumulative or option" if contest.per_option == 1 else "option"
        option = parse_name(_value(lines, b"option", option_wanted, got), lines.number)
        seen_options = set()
        while True:
            if option in seen_options:
                raise Refused(lines.number, "an option name given twice in its contest")
            option_total += 1
            if option_total > MAX_OPTIONS:
                raise Refused(lines.number, f"an option beyond {MAX_OPTIONS} in all")
            contest.options.append(option)
            seen_options.add(option)
            if lines.at_end() or lines.peek_keyword() != b"option":
                break
            option = parse_name(_value(lines, b"option", "option", lines.take("option")), lines.number)
        # A contest or end line, whole with its line feed, closes the contest: its two late
        # checks come before the rest of that line. Any other line is refused as it stands.
        if lines.next_is_whole() and lines.peek_keyword() in (b"contest", b"end"):
            _close_contest(contest, contest_line, select_line, seen_contests)
        contests.append(contest)

        got = lines.take("option, contest or end")
        if got[0] == b"end":
            if got[1]:
                raise Refused(lines.number, "end takes no value")
            break
        wanted = "option, contest or end"

    if not lines.at_end():
        raise Refused(lines.number + 1, "text after end")
    return Manifest(label, trustees, threshold, credentials, contests)


def escape(name: bytes) -> bytes:
    out = bytearray()
    for b in name:
        if b == 0x0A:
            out += b"\\n"
        elif b == 0x5C:
            out += b"\\\\"
        elif is_control(b):
            out += b"\\x%02x" % b
        else:
            out.append(b)
    return bytes(out)


def write(m: Manifest) -> bytes:
    out = [FIRST_LINE, b"label " + escape(m.label), b"trustees %d" % m.trustees, b"threshold %d" % m.threshold]
    if m.credentials is not None:
        out.append(b"credentials " + m.credentials.encode())
    for c in m.contests:
        out += [b"contest " + escape(c.name), b"select %d %d" % (c.least, c.most)]
        if c.per_option != 1:
            out.append(b"cumulative %d" % c.per_option)
        out += [b"option " + escape(o) for o in c.options]
    out.append(b"end")
    return b"".join(line + b"\n" for line in out)


def summary(m: Manifest) -> str:
    contests = len(m.contests)
    options = sum(len(c.options) for c in m.contests)
    text = f"{contests} contest{'' if contests == 1 else 's'}, {options} option{'' if options == 1 else 's'}; "
    if m.trustees == 1:
        text += "1 trustee decrypts"
    elif m.threshold == m.trustees:
        text += f"all {m.trustees} trustees decrypt"
    else:
        text += f"any {m.threshold} of {m.trustees} trustees decrypt"
    if m.credentials is None:
        return text + "; open to every voter"
    return text + "; the voters of credential list " + m.credentials


def base_hash(params: bytes, manifest: bytes, nonce: bytes) -> str:
    if len(nonce) != 32:
        raise ValueError("the nonce is 32 bytes")
    data = (b"ectally-base-3\0" + len(params).to_bytes(8, "big") + params
            + len(manifest).to_bytes(8, "big") + manifest + nonce)
    return hashlib.sha256(data).hexdigest()


# The vectors' params (the README's "How param draws g and h") and their fixed nonce.
PARAMS = (b"ABisFg/P6v48v7Rs8Cf8vaEfS6ojvHqGjnRCrC6Fhr7Q 0 "
          b"ACGaFIU0qpcOmTtPa4284hIixGZtPGmWrDml8oxzA53g 0")
NONCE = bytes(range(32))



# The vectors file. Each vector is a header line, `accept NAME` or `reject NAME LINE`, then
# its text as lines of the file:
#   `> TEXT`   one line of the manifest, TEXT and a line feed (`>` alone: an empty line)
#   `- TEXT`   bytes at the end of the manifest with no line feed after them
#   `repeat K` ... `repeat end`   the lines between, K times, `{i}` in them counting 1 to K
# and, for an accepted one, `hash HEX`: its base hash for PARAMS and NONCE. In TEXT, `<hh>`
# (two lower-case hex digits) is the byte hh; every byte outside 0x20 to 0x7e, `<` itself
# and a space that ends TEXT are written so, every other byte as it is.


@dataclass
class Repeat:
    times: int
    lines: List[bytes]


@dataclass
class Vector:
    name: str
    accept: bool
    line: int  # the line a refusal names; 0 for an accepted text
    items: list  # bytes (a line with its line feed), Repeat, or Tail
    hash: str = ""


@dataclass
class Tail:
    data: bytes


def expand(items) -> bytes:
    out = bytearray()
    for item in items:
        if isinstance(item, Repeat):
            for i in range(1, item.times + 1):
                for line in item.lines:
                    out += line.replace(b"{i}", b"%d" % i) + b"\n"
        elif isinstance(item, Tail):
            out += item.data
        else:
            out += item + b"\n"
    return bytes(out)


def encode_text(data: bytes) -> str:
    out = []
    for k, b in enumerate(data):
        raw = 0x20 <= b <= 0x7E and b != 0x3C and not (b == 0x20 and k == len(data) - 1)
        out.append(chr(b) if raw else f"<{b:02x}>")
    return "".join(out)


def decode_text(text: str) -> bytes:
    out = bytearray()
    i = 0
    while i < len(text):
        if text[i] == "<":
            if not re.fullmatch(r"<[0-9a-f]{2}>", text[i : i + 4]):
                raise ValueError(f"a bad <hh> in {text!r}")
            out.append(int(text[i + 1 : i + 3], 16))
            i += 4
        else:
            out += text[i].encode("ascii")
            i += 1
    return bytes(out)


def _text_line(prefix: str, data: bytes) -> str:
    return prefix if not data else f"{prefix} {encode_text(data)}"


def format_vectors(vectors: List[Vector], header: str) -> str:
    out = [header]
    for v in vectors:
        out.append("")
        out.append(f"accept {v.name}" if v.accept else f"reject {v.name} {v.line}")
        for item in v.items:
            if isinstance(item, Repeat):
                out.append(f"repeat {item.times}")
                out += [_text_line(">", line) for line in item.lines]
                out.append("repeat end")
            elif isinstance(item, Tail):
                out.append(_text_line("-", item.data))
            else:
                out.append(_text_line(">", item))
        if v.accept:
            out.append(f"hash {v.hash}")
    return "\n".join(out) + "\n"


def parse_vectors(text: str) -> List[Vector]:
    vectors: List[Vector] = []
    block: Optional[List[bytes]] = None
    for number, line in enumerate(text.split("\n"), 1):
        if line == "" or line.startswith("#"):
            continue
        word, _, rest = line.partition(" ")
        if word == "accept":
            vectors.append(Vector(rest, True, 0, []))
        elif word == "reject":
            name, _, at = rest.partition(" ")
            vectors.append(Vector(name, False, int(at), []))
        elif not vectors:
            raise ValueError(f"vectors line {number}: before the first vector")
        elif word in (">", "-"):
            data = decode_text(rest) if rest or line == word else None
            if data is None or (word == "-" and not data):
                raise ValueError(f"vectors line {number}: {line!r}")
            if word == "-":
                vectors[-1].items.append(Tail(data))
            elif block is not None:
                block.append(data)
            else:
                vectors[-1].items.append(data)
        elif word == "repeat" and rest == "end" and block is not None:
            block = None
        elif word == "repeat" and block is None:
            block = []
            vectors[-1].items.append(Repeat(int(rest), block))
        elif word == "hash" and vectors[-1].accept:
            vectors[-1].hash = rest
        else:
            raise ValueError(f"vectors line {number}: {line!r}")
    return vectors


# A manifest of one contest; each vector below is this one with a few lines changed.
BASE = [b"ectally-manifest-1", b"label L", b"trustees 3", b"threshold 2",
        b"contest C", b"select 1 1", b"option A", b"option B", b"end"]
HEX = b"0123456789abcdef" * 4


def edit(n: int, new, drop: int = 1, lines=None) -> list:
    """BASE (or `lines`) with `drop` lines from line n (from 1) replaced by those of `new`."""
    lines = list(BASE if lines is None else lines)
    lines[n - 1 : n - 1 + drop] = [new] if isinstance(new, bytes) else new
    return lines


def label(name: bytes) -> list:
    return edit(2, b"label " + name)


def option(name: bytes) -> list:
    return edit(7, b"option " + name)


def of_size(total: int, head=None) -> list:
    """A manifest of exactly `total` bytes (about 16 MiB): contests of long option names."""
    head = BASE[:4] if head is None else head
    block = [b"contest c{i}", b"select 1 1"] + [b"option %02d" % j + b"y" * 990 for j in range(17)]
    times = (total - 20000) // len(expand([Repeat(1, block)]))
    items = head + [Repeat(times, block), b"contest last", b"select 1 1"]
    left = total - len(expand(items)) - len(b"end\n")
    filler = Repeat(left // 1001, [b"option f{i}" + b"q" * 990])  # lines of 1000 bytes or a few more
    items.append(filler)
    rest = total - len(expand(items)) - len(b"end\n") - len(b"option \n")
    while rest < 1:
        filler.times -= 1
        rest = total - len(expand(items)) - len(b"end\n") - len(b"option \n")
    assert 1 <= rest <= MAX_NAME
    items += [b"option " + b"w" * rest, b"end"]
    assert len(expand(items)) == total
    return items


def line_of_byte(items: list, index: int) -> int:
    return expand(items)[:index].count(b"\n") + 1


SIXTEEN_MIB = of_size(MAX_TEXT)
PAST_SIXTEEN_MIB = of_size(MAX_TEXT + 1)
PAST_SIXTEEN_MIB_EARLY_FAULT = of_size(MAX_TEXT + 1000, head=edit(3, b"trustees 03")[:4])
MAX_OFF = edit(6, b"select 1 3")  # its MAX is above the votes of its two options
DUPLICATE = BASE[:8] + [b"contest C", b"select 1 1", b"option A"]


ACCEPT = [
    ("one_of_three", [b"ectally-manifest-1", b"label Spring election 2027", b"trustees 3",
                      b"threshold 2", b"contest Mayor", b"select 1 1", b"option Alice",
                      b"option Bob", b"option Carol", b"end"]),
    ("base", BASE),
    ("escapes", edit(2, [b"label a\\\\b\\nc\\x09d\\x0de\\x00f\\x1fg\\x7fh\\x0b\\x01",
                         b"trustees 1", b"threshold 1", b"contest \\\\", b"select 1 1",
                         b"option \\n", b"option \\x09", b"option x\\\\n", b"option x\\n",
                         b"option \\\\x09"], drop=7)),
    ("readme_label", label("Zürich \\\\ zwei\\nZeilen\\x09€".encode())),
    ("utf8_two_three_four_bytes", edit(7, [o.encode() for o in [
        "option é", "option ß and ñ", "option €", "option 中文", "option 😀", "option 𐍈x"]], drop=2)),
    ("utf8_edges", edit(7, [b"option \xc2\x80", b"option \xdf\xbf", b"option \xe0\xa0\x80",
                            b"option \xed\x9f\xbf", b"option \xee\x80\x80", b"option \xef\xbf\xbf",
                            b"option \xf0\x90\x80\x80", b"option \xf4\x8f\xbf\xbf",
                            b"option \xc2\x85 a C1 control is no control byte",
                            b"option \xef\xbb\xbf"], drop=2)),
    ("names_compared_as_bytes", edit(7, ["option é".encode(), "option e\u0301".encode(),
                                         b"option a", b"option A"], drop=2)),
    ("credentials", edit(5, [b"credentials " + HEX, b"contest C"])),
    ("cumulative", edit(6, [b"select 0 6", b"cumulative 3"])),
    ("cumulative_limits", edit(6, [b"select 1 1", b"cumulative 1000"])),
    ("cumulative_r_above_max", edit(6, [b"select 2 2", b"cumulative 5"])),
    ("approval", edit(6, [b"select 0 3", b"option A", b"option B", b"option C", b"option D"], drop=3)),
    ("blank_allowed", edit(6, b"select 0 1")),
    ("all_chosen", edit(6, b"select 2 2")),
    ("several_contests", edit(5, [b"contest L", b"select 1 1", b"option L", b"option B",
                                  b"contest C", b"select 0 2", b"cumulative 2", b"option A",
                                  b"contest D", b"select 1 1", b"option L", b"option B",
                                  b"option end", b"contest end", b"select 0 1", b"option contest"],
                              drop=4)),
    ("one_trustee", edit(3, [b"trustees 1", b"threshold 1"], drop=2)),
    ("all_trustees", edit(4, b"threshold 3")),
    ("any_one_of_two", edit(3, [b"trustees 2", b"threshold 1"], drop=2)),
    ("most_trustees", edit(3, [b"trustees 1000", b"threshold 1000"], drop=2)),
    ("names_of_1_and_1000_bytes", edit(2, b"label " + b"x" * 1000, lines=option(b"a"))),
    ("name_of_1000_escaped_bytes", label(b"\\n" * 998 + b"\\x09\\\\")),
    ("name_of_1000_utf8_bytes", label("€".encode() * 333 + b"z")),
    ("inner_spaces", label(b"a  b   c")),
    ("most_contests", BASE[:4] + [Repeat(1000, [b"contest c{i}", b"select 1 1", b"option a"]),
                                  b"end"]),
    ("most_options", BASE[:6] + [Repeat(100000, [b"option o{i}"]), b"end"]),
    ("most_votes", BASE[:5] + [b"select 1 100000000", b"cumulative 1000",
                               Repeat(100000, [b"option o{i}"]), b"end"]),
    ("text_of_16_mib", SIXTEEN_MIB),
]

BAD_UTF8 = [
    ("utf8_lone_continuation", b"a\x80b"),
    ("utf8_lead_at_end", b"a\xc3"),
    ("utf8_lead_without_continuation", b"\xc3a"),
    ("utf8_three_cut", b"\xe2\x82"),
    ("utf8_four_cut", b"\xf0\x9f\x98 x"),
    ("utf8_overlong_c0", b"\xc0\xaf"),
    ("utf8_overlong_c1", b"\xc1\xbf"),
    ("utf8_overlong_three", b"\xe0\x80\xaf"),
    ("utf8_overlong_four", b"\xf0\x80\x80\xaf"),
    ("utf8_surrogate_high", b"\xed\xa0\x80"),
    ("utf8_surrogate_low", b"\xed\xbf\xbf"),
    ("utf8_above_10ffff", b"\xf4\x90\x80\x80"),
    ("utf8_f5", b"\xf5\x80\x80\x80"),
    ("utf8_fe", b"a\xfe"),
    ("utf8_ff", b"\xff"),
]

BAD_ESCAPES = [
    ("escape_t", b"a\\tb"), ("escape_x41", b"\\x41"), ("escape_x0a", b"\\x0a"),
    ("escape_upper_hex", b"\\x0D"), ("escape_upper_x", b"\\X09"), ("escape_x20", b"\\x20"),
    ("escape_x80", b"\\x80"), ("escape_one_digit", b"a\\x9"), ("escape_not_hex", b"\\xg0"),
    ("escape_backslash_at_end", b"a\\"), ("escape_backslash_space", b"a\\ b"),
    ("escape_upper_n", b"\\N"),
]



CONTESTS_1001 = BASE[:4] + [Repeat(1000, [b"contest c{i}", b"select 1 1", b"option a"]),
                            b"contest last", b"select 1 1", b"option a", b"end"]
OPTIONS_100001 = BASE[:6] + [Repeat(100000, [b"option o{i}"]), b"option last", b"end"]

REJECT = [
    ("empty_text", [], 1),
    ("first_line_other_version", edit(1, b"ectally-manifest-2"), 1),
    ("first_line_space_after", edit(1, b"ectally-manifest-1 "), 1),
    ("windows_line_endings", [line + b"\r" for line in BASE], 1),
    ("empty_first_line", [b""] + BASE, 1),
    ("leading_zero", edit(3, b"trustees 03"), 3),
    ("leading_zero_of_zero", edit(6, b"select 00 1"), 6),
    ("leading_zero_cumulative", edit(6, [b"select 1 1", b"cumulative 02"]), 7),
    ("sign_plus", edit(3, b"trustees +3"), 3),
    ("sign_minus", edit(6, b"select -0 1"), 6),
    ("double_space_in_select", edit(6, b"select 1  1"), 6),
    ("double_space_after_keyword", edit(3, b"trustees  3"), 3),
    ("space_after_number", edit(4, b"threshold 2 "), 4),
    ("tab_for_space", edit(3, b"trustees\t3"), 3),
    ("number_huge", edit(3, b"trustees 99999999999999999999999999"), 3),
    ("number_not_decimal", edit(3, b"trustees three"), 3),
    ("select_one_number", edit(6, b"select 1"), 6),
    ("select_three_numbers", edit(6, b"select 1 1 1"), 6),
    ("cr_after_name", edit(2, b"label L\r"), 2),
    ("cr_after_number", edit(3, b"trustees 3\r"), 3),
    ("raw_nul", label(b"a\x00b"), 2),
    ("raw_tab", label(b"a\tb"), 2),
    ("raw_del", option(b"A\x7f"), 7),
    ("raw_0x1f", option(b"\x1f"), 7),
    *[(n, option(s), 7) for n, s in BAD_ESCAPES],
    *[(n, label(s), 2) for n, s in BAD_UTF8],
    ("bad_utf8_in_option", edit(8, b"option B\xc0\x80"), 8),
    ("trustees_zero", edit(3, b"trustees 0"), 3),
    ("trustees_above_1000", edit(3, [b"trustees 1001", b"threshold 1"], drop=2), 3),
    ("threshold_zero", edit(4, b"threshold 0"), 4),
    ("threshold_above_trustees", edit(4, b"threshold 4"), 4),
    ("threshold_above_one_trustee", edit(3, [b"trustees 1", b"threshold 2"], drop=2), 4),
    ("max_zero", edit(6, b"select 0 0"), 6),
    ("min_above_max", edit(6, b"select 2 1"), 6),
    ("min_above_max_before_a_bad_option", edit(6, [b"select 2 1", b"option A", b"option \\t"], drop=3), 6),
    ("max_above_options", edit(6, b"select 1 3"), 6),
    ("max_above_options_times_r", edit(6, [b"select 1 7", b"cumulative 3"]), 6),
    ("max_above_options_second_contest", edit(9, [b"contest D", b"select 0 2", b"option A", b"end"]), 10),
    ("max_held_after_options_twice_named", edit(6, [b"select 1 5", b"option A", b"option A"], drop=3), 8),
    ("max_above_any_contest_at_once", edit(6, [b"select 1 100000001", b"option A", b"option \\t"], drop=3), 6),
    ("max_checked_before_the_contest_line", MAX_OFF[:8] + [b"contest  D", b"select 1 1", b"option A", b"end"], 6),
    ("max_checked_before_the_end_line", MAX_OFF[:8] + [b"end x"], 6),
    ("max_checked_before_text_after_end", MAX_OFF + [b"x"], 6),
    ("max_then_empty_line", MAX_OFF[:8] + [b"", b"end"], 9),
    ("max_then_other_word", MAX_OFF[:8] + [b"bogus"], 9),
    ("max_then_cumulative", MAX_OFF[:8] + [b"cumulative 2", b"end"], 9),
    ("max_then_end_cr", MAX_OFF[:8] + [b"end\r"], 9),
    ("max_then_contest_tab", MAX_OFF[:8] + [b"contest\tD"], 9),
    ("max_then_end_without_line_feed", MAX_OFF[:8] + [Tail(b"end")], 9),
    ("max_then_text_ends", MAX_OFF[:8], 9),
    ("max_named_before_duplicate_contest", DUPLICATE[:9] + [b"select 1 2", b"option A", b"end"], 10),
    ("duplicate_contest_then_other_word", DUPLICATE + [b"bogus"], 12),
    ("duplicate_contest_then_text_ends", DUPLICATE, 12),
    ("text_past_16_mib", PAST_SIXTEEN_MIB, line_of_byte(PAST_SIXTEEN_MIB, MAX_TEXT)),
    ("text_past_16_mib_with_an_earlier_fault", PAST_SIXTEEN_MIB_EARLY_FAULT,
     line_of_byte(PAST_SIXTEEN_MIB_EARLY_FAULT, MAX_TEXT)),
    ("cumulative_1", edit(6, [b"select 1 1", b"cumulative 1"]), 7),
    ("cumulative_0", edit(6, [b"select 1 1", b"cumulative 0"]), 7),
    ("cumulative_above_1000", edit(6, [b"select 1 1", b"cumulative 1001"]), 7),
    ("cumulative_after_option", edit(8, [b"option B", b"cumulative 2"]), 9),
    ("cumulative_twice", edit(6, [b"select 1 1", b"cumulative 2", b"cumulative 2"]), 8),
    ("duplicate_contest", edit(9, [b"contest C", b"select 1 1", b"option A", b"end"]), 9),
    ("duplicate_contest_bad_option_first", edit(9, [b"contest C", b"select 1 1", b"option A",
                                                    b"option \\q", b"end"]), 12),
    ("duplicate_option", edit(8, b"option A"), 8),
    ("duplicate_option_escaped", edit(7, [b"option a\\x09", b"option a\\x09"], drop=2), 8),
    ("duplicate_option_late", edit(8, [b"option B", b"option C", b"option B"]), 10),
    ("missing_end", BASE[:-1], 9),
    ("ends_after_label", BASE[:2], 3),
    ("ends_after_contest", BASE[:5], 6),
    ("ends_after_select", BASE[:6], 7),
    ("missing_final_line_feed", BASE[:-1] + [Tail(b"end")], 9),
    ("missing_line_feed_mid", BASE[:3] + [Tail(b"threshold 2")], 4),
    ("text_after_end", BASE + [b"x"], 10),
    ("empty_line_after_end", BASE + [b""], 10),
    ("end_twice", BASE + [b"end"], 10),
    ("bytes_after_end", BASE + [Tail(b" ")], 10),
    ("end_with_space", edit(9, b"end "), 9),
    ("empty_line", edit(4, [b"", b"threshold 2"]), 4),
    ("empty_line_between_options", edit(8, [b"", b"option B"]), 8),
    ("threshold_before_trustees", edit(3, [b"threshold 2", b"trustees 3"], drop=2), 3),
    ("label_twice", edit(3, [b"label M", b"trustees 3"]), 3),
    ("label_missing", edit(2, [], drop=1), 2),
    ("credentials_after_contest", edit(6, [b"credentials " + HEX, b"select 1 1"]), 6),
    ("credentials_twice", edit(5, [b"credentials " + HEX, b"credentials " + HEX, b"contest C"]), 6),
    ("select_before_contest", edit(5, [b"select 1 1", b"contest C"], drop=2), 5),
    ("option_before_select", edit(6, [b"option A", b"select 1 1"], drop=2), 6),
    ("select_twice", edit(6, [b"select 1 1", b"select 1 1"]), 7),
    ("contest_without_options", edit(7, [], drop=2), 7),
    ("contest_without_options_then_contest", edit(7, [b"contest D", b"select 1 1", b"option A"], drop=2), 7),
    ("no_contest", edit(5, [], drop=4), 5),
    ("unknown_keyword", edit(8, b"options B"), 8),
    ("keyword_in_capitals", edit(2, b"Label L"), 2),
    ("keyword_without_value", edit(2, b"label"), 2),
    ("empty_name", edit(7, b"option "), 7),
    ("name_leading_space", label(b" L"), 2),
    ("name_trailing_space", edit(5, b"contest C "), 5),
    ("option_name_only_space", option(b" "), 7),
    ("name_too_long", label(b"x" * 1001), 2),
    ("name_too_long_utf8", label("€".encode() * 333 + b"zz"), 2),
    ("name_too_long_escaped", label(b"\\n" * 1001), 2),
    ("credentials_upper_case", edit(5, [b"credentials " + HEX.upper(), b"contest C"]), 5),
    ("credentials_63_digits", edit(5, [b"credentials " + HEX[:63], b"contest C"]), 5),
    ("credentials_65_digits", edit(5, [b"credentials " + HEX + b"0", b"contest C"]), 5),
    ("credentials_not_hex", edit(5, [b"credentials " + HEX[:63] + b"g", b"contest C"]), 5),
    ("contests_1001", CONTESTS_1001, 4 + 3 * 1000 + 1),
    ("options_100001", OPTIONS_100001, 6 + 100000 + 1),
]

HEADER = """\
# Vectors of ectally's election manifest, made by manifest_reference.py from the README's
# rules alone (regenerate: /usr/bin/python3 tests/vectors/manifest_reference.py FILE).
#
# Each vector starts with `accept NAME` (a text every reader takes) or `reject NAME LINE` (a
# text every reader refuses, naming line LINE, counted from 1, as its first fault), then its
# text, one file line for each of its lines:
#   `> TEXT`   one line of the manifest: TEXT, then a line feed (`>` alone: an empty line)
#   `- TEXT`   bytes at the very end of the manifest, with no line feed after them
#   `repeat K` and `repeat end` around lines: those lines K times, `{i}` in them 1 to K
# In TEXT, `<hh>` (two lower-case hex digits) is the byte 0xhh; every byte outside 0x20 to
# 0x7e, `<` itself and a space that ends TEXT are written so, any other byte as it is.
# An accepted vector ends with `hash HEX`, its base hash (SHA-256 of `ectally-base-3`, a zero
# byte, the params' length as 8 bytes big-endian, the params, the manifest's length the same
# way, the manifest, the nonce) for these params and nonce:
#   params: ABisFg/P6v48v7Rs8Cf8vaEfS6ojvHqGjnRCrC6Fhr7Q 0 ACGaFIU0qpcOmTtPa4284hIixGZtPGmWrDml8oxzA53g 0
#   nonce:  the 32 bytes 00 01 02 ... 1f
# Lines starting with # and empty lines are comments."""


def vector_table() -> List[Vector]:
    out = [Vector(n, True, 0, items, base_hash(PARAMS, expand(items), NONCE)) for n, items in ACCEPT]
    out += [Vector(n, False, line, items) for n, items, line in REJECT]
    return out


if __name__ == "__main__":
    table = vector_table()
    for v in table:  # the table's own verdicts are the reader's
        data = expand(v.items)
        try:
            m = read(data)
            assert v.accept, f"{v.name}: read, expected a refusal at line {v.line}"
            assert write(m) == data, f"{v.name}: not canonical"
        except Refused as r:
            assert not v.accept and r.line == v.line, f"{v.name}: {r} (expected {v.line})"
    names = [v.name for v in table]
    assert len(set(names)) == len(names), "two vectors of one name"
    with open(sys.argv[1], "w", encoding="ascii") as f:
        f.write(format_vectors(table, HEADER))
