#!/usr/bin/env python3
"""Turns the four recorded editing histories into constant C++ tables.

Usage: generate_trace_tables.py TRACE_DIR OUT_DIR

TRACE_DIR holds svelte.json.gz, rust23.json.gz, tesk23.json.gz and
automerge.json.gz, each a gzipped JSON object whose "txns" list holds
transactions with a "patches" list of [pos, numDeleted, "inserted"].

OUT_DIR receives one source per trace with its record table, and text_block.cpp
with the bytes of every distinct text, stored once for all four traces, and the
answer to whether the data is the reference data. Records name their text by
offset and length into that block, so the program needs no load-time relocation
per record.

The insert-only records above carry each text as the program replays it (the
three quoted traces wrap it). OUT_DIR also receives the whole histories: for each
trace, <name>_history.cpp with every patch as it is in the file (position,
deleted count, inserted text), startContent, and the length and SHA-256 of
endContent; and history_block.cpp with the patches' distinct texts, stored once
for all four. When a file has endContent, its patches are replayed in order, each
deletion before its insertion; where they do not give endContent exactly, one
warning names the file and the first patch that reaches outside the document or
the first byte that differs, and the tables are written all the same.

Every file is checked in full before anything is written, and every output is
written under a temporary name and renamed into place, so bad data fails the
build with a message naming the file and leaves no half-written source behind.
"""

import gzip
import hashlib
import json
import os
import re
import sys
import tempfile
import zlib

# (name, whether each text is wrapped in single quotes), in catalogue order.
TRACES = [
    ("svelte", False),
    ("rust23", True),
    ("tesk23", True),
    ("automerge", True),
]

# SHA-256 of the .json.gz files that the catalogue numbers belong to; tests of
# those numbers skip when the build uses other data.
REFERENCE_DIGESTS = {
    "svelte": "0393353a1ff0281f4a2adad080b0843bffa7988f9a4869ed04faf0984f78a234",
    "rust23": "8c437698b099d9dcb322165026e02761495a80fec04adf783afac61b08be5e85",
    "tesk23": "3a9967515e1dce748103b623512629f7d25a9a8bd362e465b9520aec750c536f",
    "automerge": "42c0ff1720c0cad77077e190e36135c9cab9f7bbc266351c0a7fe4981c6a1546",
}

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1
UINT32_MAX = 2**32 - 1

BLOCK_CHUNK = 100  # bytes of text per string-literal line
RECORDS_PER_LINE = 8


class DataError(Exception):
    def __init__(self, path, problem):
        super().__init__(f"{path}: {problem}")


def read_json(path):
    try:
        with open(path, "rb") as f:
            packed = f.read()
    except FileNotFoundError:
        raise DataError(path, "missing file")
    except OSError as e:
        raise DataError(path, f"cannot be read: {e.strerror}")
    if packed[:2] != b"\x1f\x8b":
        raise DataError(path, "not a gzip file")
    try:
        raw = gzip.decompress(packed)
    except (OSError, EOFError, zlib.error) as e:
        raise DataError(path, f"not a valid gzip file: {e}")
    if not raw.isascii():
        offset = re.search(rb"[\x80-\xff]", raw).start()
        raise DataError(
            path, f"non-ASCII byte 0x{raw[offset]:02x} at offset {offset} of the JSON text"
        )
    try:
        return raw, packed, json.loads(raw)
    except ValueError as e:
        raise DataError(path, f"not JSON: {e}")


def is_int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def quote(inserted):
    content = inserted.replace("\\", "").replace("\n", "n").replace('"', "'")
    return "'" + content + "'"


def ascii_text(path, where, value, what):
    if not value.isascii():
        bad = next(c for c in value if ord(c) > 0x7F)
        raise DataError(path, f"{where}: non-ASCII character U+{ord(bad):04X} in {what}")
    text = value.encode("ascii")
    if len(text) > INT32_MAX:
        raise DataError(
            path, f"{where}: {what} of {len(text)} bytes exceeds the signed 32-bit range"
        )
    return text


class Loaded:
    """One trace file: the insert-only records and the whole history."""

    def __init__(self, records, patches, start, end, digest):
        self.records = records  # (position, text as the program replays it)
        self.patches = patches  # (position, deleted, text as in the file)
        self.start = start  # startContent as bytes
        self.end = end  # endContent as bytes, None when the file has none
        self.digest = digest  # SHA-256 of the .json.gz file


def load_trace(path, quoted):
    _, packed, doc = read_json(path)

    def shape(where, problem):
        return DataError(path, f"not an editing history: {where}: {problem}")

    if not isinstance(doc, dict):
        raise shape("top level", "expected an object")
    txns = doc.get("txns")
    if not isinstance(txns, list):
        raise shape("top level", 'expected a "txns" list')
    contents = {}
    for key in ("startContent", "endContent"):
        value = doc.get(key)
        if value is None:
            continue
        if not isinstance(value, str):
            raise shape(f'"{key}"', "expected a string")
        contents[key] = ascii_text(path, f'"{key}"', value, "the text")
    records = []
    patches = []
    for t, txn in enumerate(txns):
        if not isinstance(txn, dict) or not isinstance(txn.get("patches"), list):
            raise shape(f"txns[{t}]", 'expected an object with a "patches" list')
        for p, patch in enumerate(txn["patches"]):
            where = f"txns[{t}].patches[{p}]"
            if not isinstance(patch, list) or len(patch) != 3:
                raise shape(where, "expected [pos, numDeleted, inserted]")
            pos, deleted, inserted = patch
            if not is_int(pos) or not is_int(deleted) or not isinstance(inserted, str):
                raise shape(where, "expected [integer, integer, string]")
            if not INT32_MIN <= pos <= INT32_MAX:
                raise DataError(
                    path, f"{where}: position {pos} is outside the signed 32-bit range"
                )
            if not 0 <= deleted <= INT32_MAX:
                raise DataError(
                    path, f"{where}: deleted count {deleted} is outside 0 to 2147483647"
                )
            raw = ascii_text(path, where, inserted, "the inserted text")
            text = quote(inserted).encode("ascii") if quoted else raw
            if len(text) > INT32_MAX:
                raise DataError(
                    path, f"{where}: text of {len(text)} bytes exceeds the signed 32-bit range"
                )
            records.append((pos, text))
            patches.append((pos, deleted, raw, where))
    start = contents.get("startContent", b"")
    end = contents.get("endContent")
    if end is not None:
        # The insert-only tables never read endContent, so a file that disagrees with its
        # own patches still builds: its whole history keeps the endContent digest, so
        # every replay of it reports that it differs, and the benchmark distrusts it.
        problem = replay_problem(start, patches, end)
        if problem is not None:
            print(
                f"generate_trace_tables: warning: {path}: {problem}; "
                "its whole history is not trusted",
                file=sys.stderr,
            )
    digest = hashlib.sha256(packed).hexdigest()
    return Loaded(records, [(p, d, x) for p, d, x, _ in patches], start, end, digest)


def replay_problem(start, patches, end):
    """Replays the patches over startContent: what keeps it from giving endContent, or None."""
    document = bytearray(start)
    for pos, deleted, text, where in patches:
        if pos < 0 or pos + deleted > len(document):
            return (
                f"{where}: deletes [{pos}, {pos + deleted}) and inserts at {pos}, outside "
                f"the document of {len(document)} bytes that the patches before it leave"
            )
        document[pos : pos + deleted] = text
    if document == end:
        return None
    differs = next(
        (i for i, (a, b) in enumerate(zip(document, end)) if a != b),
        min(len(document), len(end)),
    )
    return (
        f"replaying the patches gives {len(document)} bytes, endContent has {len(end)}, "
        f"and they differ first at byte {differs}"
    )


def c_escape_table():
    table = []
    for b in range(128):
        c = chr(b)
        if c == '"' or c == "\\":
            table.append("\\" + c)
        elif c == "?":  # never let two question marks read as a trigraph
            table.append("\\?")
        elif c == "\n":
            table.append("\\n")
        elif c == "\t":
            table.append("\\t")
        elif 0x20 <= b <= 0x7E:
            table.append(c)
        else:  # three octal digits always end the escape, whatever follows
            table.append(f"\\{b:03o}")
    return table


ESCAPES = c_escape_table()


def string_literal_lines(data):
    if not data:
        return ['""']
    lines = []
    for start in range(0, len(data), BLOCK_CHUNK):
        chunk = data[start : start + BLOCK_CHUNK]
        lines.append('"' + "".join(ESCAPES[b] for b in chunk) + '"')
    return lines


HEADER = "// Generated by tools/generate_trace_tables.py from {source}. Do not edit.\n"


def render_block(block, reference, trace_dir):
    out = [HEADER.format(source=trace_dir)]
    out.append('#include "traces/reference_data.h"\n')
    out.append('#include "traces/text_block.h"\n\n')
    out.append("namespace ropebench::traces {\n\n")
    out.append("const char textBlock[] =\n")
    out.append("\n".join(string_literal_lines(block)))
    out.append(";\n")
    out.append(f"const std::size_t textBlockSize = {len(block)};\n\n")
    out.append("bool isReferenceData(const Trace& trace) {\n")
    for name, _ in TRACES:
        out.append(f"  if (&trace == &{name}) return {'true' if reference[name] else 'false'};\n")
    out.append("  return false;\n}\n\n")
    out.append("bool isReferenceData() {\n")
    out.append(f"  return {'true' if all(reference.values()) else 'false'};\n}}\n\n")
    out.append("}  // namespace ropebench::traces\n")
    return "".join(out)


def render_trace(name, source, packed_records):
    out = [HEADER.format(source=source)]
    out.append('#include "traces/text_block.h"\n')
    out.append('#include "traces/trace.h"\n\n')
    out.append("namespace ropebench::traces {\n\n")
    if packed_records:
        out.append("namespace {\n\nconstexpr PackedRecord records[] = {\n")
        for start in range(0, len(packed_records), RECORDS_PER_LINE):
            line = packed_records[start : start + RECORDS_PER_LINE]
            out.append("".join(f"{{{p},{o},{n}}}," for p, o, n in line))
            out.append("\n")
        out.append("};\n\n}  // namespace\n\n")
        table = "records"
    else:
        table = "nullptr"
    out.append(
        f'constinit const Trace {name}{{"{name}", "{name}_gap.txt", {table}, '
        f"{len(packed_records)}, textBlock}};\n\n"
    )
    out.append("}  // namespace ropebench::traces\n")
    return "".join(out)


def render_history_block(block, trace_dir):
    out = [HEADER.format(source=trace_dir)]
    out.append('#include "traces/history_block.h"\n\n')
    out.append("namespace ropebench::traces {\n\n")
    out.append("const char historyBlock[] =\n")
    out.append("\n".join(string_literal_lines(block)))
    out.append(";\n")
    out.append(f"const std::size_t historyBlockSize = {len(block)};\n\n")
    out.append("}  // namespace ropebench::traces\n")
    return "".join(out)


def render_history(name, source, loaded, packed_patches):
    out = [HEADER.format(source=source)]
    out.append('#include "traces/history.h"\n')
    out.append('#include "traces/history_block.h"\n\n')
    out.append("namespace ropebench::histories {\n\n")
    if packed_patches:
        out.append("namespace {\n\nconstexpr PackedPatch patches[] = {\n")
        for start in range(0, len(packed_patches), RECORDS_PER_LINE):
            line = packed_patches[start : start + RECORDS_PER_LINE]
            out.append("".join(f"{{{p},{d},{o},{n}}}," for p, d, o, n in line))
            out.append("\n")
        out.append("};\n\n}  // namespace\n\n")
        table = "patches"
    else:
        table = "nullptr"
    start = "\n    ".join(string_literal_lines(loaded.start))
    if loaded.end is None:
        end_length, end_sha = -1, ""
    else:
        end_length, end_sha = len(loaded.end), hashlib.sha256(loaded.end).hexdigest()
    out.append(
        f'constinit const History {name}{{"{name}", {table}, {len(packed_patches)}, '
        f"traces::historyBlock,\n    std::string_view({start},\n"
        f'                     {len(loaded.start)}),\n    {end_length}, "{end_sha}"}};\n\n'
    )
    out.append("}  // namespace ropebench::histories\n")
    return "".join(out)


def write_all(out_dir, files):
    """Writes every file under a temporary name first, then renames them all."""
    os.makedirs(out_dir, exist_ok=True)
    umask = os.umask(0)
    os.umask(umask)
    written = []
    try:
        for name, content in files:
            fd, tmp = tempfile.mkstemp(prefix=f".{name}.", suffix=".tmp", dir=out_dir)
            written.append((tmp, os.path.join(out_dir, name)))
            with os.fdopen(fd, "w", encoding="ascii") as f:
                f.write(content)
            os.chmod(tmp, 0o666 & ~umask)  # mkstemp makes it private
        for tmp, final in written:
            os.replace(tmp, final)
    except BaseException:
        for tmp, _ in written:
            try:
                os.unlink(tmp)
            except FileNotFoundError:
                pass
        raise


class TextStore:
    """A byte block holding every distinct text once."""

    def __init__(self, trace_dir):
        self.trace_dir = trace_dir
        self.offsets = {b"": 0}  # the empty text takes no bytes
        self.block = bytearray()

    def offset(self, text):
        offset = self.offsets.get(text)
        if offset is None:
            offset = self.offsets[text] = len(self.block)
            self.block += text
            if len(self.block) > UINT32_MAX:
                raise DataError(self.trace_dir, "the distinct texts exceed 4 GiB in all")
        return offset


def generate(trace_dir, out_dir):
    # The histories' texts get a block of their own (539,774 bytes for the reference data).
    # Sharing the insert-only block would save only what the quoting leaves intact: 70 KB
    # for equal texts, 102 KB for texts found inside a quoted one, and it would add bytes
    # to a block that must stay as the insert-only tables have it.
    texts = TextStore(trace_dir)
    history_texts = TextStore(trace_dir)
    files = []
    histories = []
    reference = {}
    for name, quoted in TRACES:
        path = os.path.join(trace_dir, f"{name}.json.gz")
        loaded = load_trace(path, quoted)
        reference[name] = loaded.digest == REFERENCE_DIGESTS[name]
        packed = [(pos, texts.offset(text), len(text)) for pos, text in loaded.records]
        files.append((f"{name}.cpp", render_trace(name, path, packed)))
        patches = [
            (pos, deleted, history_texts.offset(text), len(text))
            for pos, deleted, text in loaded.patches
        ]
        histories.append((f"{name}_history.cpp", render_history(name, path, loaded, patches)))
    files.append(("text_block.cpp", render_block(bytes(texts.block), reference, trace_dir)))
    files += histories
    files.append(("history_block.cpp", render_history_block(bytes(history_texts.block), trace_dir)))
    write_all(out_dir, files)


def main(argv):
    if len(argv) != 3:
        print(f"usage: {argv[0]} TRACE_DIR OUT_DIR", file=sys.stderr)
        return 2
    try:
        generate(argv[1], argv[2])
    except DataError as e:
        print(f"generate_trace_tables: error: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"generate_trace_tables: error: writing {argv[2]}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
