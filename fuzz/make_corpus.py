#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora: blocks the plug-in writes, blocks a host hands back with the VST 3
client's trailer, and near misses of both. Run from the repository root; the output is committed.

fuzz/corpus/ feeds DuskBrindleStateFuzzer, which takes the bytes as they come. fuzz/corpus-client/ feeds
DuskBrindleClientStateFuzzer, whose first byte picks the client's trailer (0 host bypass off, 1 on,
2 a tree without "Bypass", 3 none, 4 one around a tree taken from the input) that follows the processor's
part."""

import pathlib
import struct

DECLARATION = '<?xml version="1.0" encoding="UTF-8"?> '
MAGIC = 0x21324356


def param(pid, value=None, extra=""):
    value_attribute = "" if value is None else f' value="{value}"'
    return f'<PARAM id="{pid}"{value_attribute}{extra}/>'


def document(children, root="DuskBrindle", root_attributes=""):
    return f"{DECLARATION}<{root}{root_attributes}>{''.join(children)}</{root}>"


def framed(text, length=None, magic=MAGIC, terminator=b"\0"):
    body = text if isinstance(text, bytes) else text.encode("utf-8")
    return struct.pack("<Ii", magic, len(body) if length is None else length) + body + terminator


def client_tree(host_bypass=False):
    # The client's private tree: type, one property "Bypass" holding a boolean, no children.
    return b"JUCEPrivateData\0" + b"\x01\x01" + b"Bypass\0" + b"\x01\x01" + (b"\x02" if host_bypass else b"\x03") + b"\0"


def with_client_trailer(block, host_bypass=False, tree=None, length=None):
    tree = client_tree(host_bypass) if tree is None else tree
    length = len(tree) if length is None else length
    return block + struct.pack("<q", 0) + tree + struct.pack("<Q", length) + b"JUCEPrivateData"


DEFAULTS = [param("blend", "0.25"), param("bypass", "0.0"), param("character", "1.0")]
SILK = [param("blend", "0.1000000014901161"), param("bypass", "1.0"), param("character", "0.0")]

seeds = {
    "new-instance": framed(document(DEFAULTS)),
    "silk-mix-10-bypassed": framed(document(SILK)),
    "air-mix-tiny": framed(document([param("blend", "0.001000000047497451"), param("bypass", "0.0"),
                                     param("character", "2.0")])),
    "snapped-values": framed(document([param("blend", "0.1234"), param("bypass", "0.7"), param("character", "5")])),
    "out-of-range": framed(document([param("blend", "-3e9"), param("bypass", "inf"), param("character", "-1")])),
    "missing-child": framed(document(DEFAULTS[:2])),
    "child-without-value": framed(document([param("blend"), DEFAULTS[2]])),
    "duplicate-children": framed(document([param("blend", "0.1"), param("blend", "0.2")])),
    "other-case-root": framed(document(DEFAULTS, root="duskbrindle")),
    "other-root": framed(document(DEFAULTS, root="Other")),
    "unknown-parts": framed(document([param("blend", "0.2", ' colour="amber"'), '<Panel w="9"><Note t="a &amp; b"/></Panel>'],
                                     root_attributes=' edition="2"')),
    "comment-and-text": framed(document(["<!-- note -->", "text", param("character", "0")])),
    "entities": framed(document([param("blend", "&#48;.2", ' note="&lt;&gt;&quot;&apos;&#x41;"')])),
    "coded-attribute": framed(document([param("blend", "0.2", ' base64:note="3.AAAA"')])),
    "trailing-bytes": framed(document(DEFAULTS)) + b"<DuskBrindle/>",
    "length-too-long": framed(document(DEFAULTS), length=4000),
    "length-too-short": framed(document(DEFAULTS), length=60),
    "length-zero": framed(document(DEFAULTS), length=0),
    "length-negative": framed(document(DEFAULTS), length=-5),
    "wrong-magic": framed(document(DEFAULTS), magic=0x21324357),
    "eight-bytes": framed(document(DEFAULTS))[:8],
    "cut-in-text": framed(document(DEFAULTS))[:100],
    "no-terminator": framed(document(DEFAULTS), terminator=b""),
    "nan-value": framed(document([param("blend", "nan")])),
    "instruction-in-root": framed(document(["<?x?>", param("blend", "0.2")])),
    "doctype": framed('<?xml version="1.0"?><!DOCTYPE d [<!ENTITY e "x">]><DuskBrindle note="&e;"/>'),
    "nested": framed(document(["<a>" * 40 + "</a>" * 40])),
    "many-tags": framed("<DuskBrindle>" + "<n/>" * 254 + "</DuskBrindle>"),
    "overlong-name": framed(document(['<PAR\udcc1\udc81M id="blend" value="0.2"/>']).encode("utf-8", "surrogateescape")),
    "character-references": framed(document([param("blend", "0.2", ' note="&#x10FFFF;&#4294967295;&#xD800;"')])),
    # Well-formed shapes that JUCE reads safely, and their near misses.
    "instruction-before-element": framed(document(["<?x?> ", param("blend", "0.2")])),
    "instruction-before-text": framed(document(["<?x?><!-- c -->text", param("blend", "0.2")])),
    "instruction-after-root": framed(document(DEFAULTS) + "<?x?> "),
    "doctype-plain": framed('<!DOCTYPE DuskBrindle SYSTEM "d.dtd">' + document(DEFAULTS)[len(DECLARATION):]),
    "doctype-subset": framed('<!DOCTYPE DuskBrindle [<!ELEMENT DuskBrindle ANY>]>' + document(DEFAULTS)[len(DECLARATION):]),
    "comment-with-markup": framed(DECLARATION + "<!-- a<b &<c --><?x?>" + document(DEFAULTS)[len(DECLARATION):]),
    "reference-read-as-markup": framed(document(["&<Note n=\"1\"/>;", param("blend", "0.2")])),
    "latin1-attribute": framed(document(DEFAULTS, root_attributes=' note="caf\udce9 au lait"').encode("utf-8", "surrogateescape")),
    # At the bounds on attributes and references that fit in the fuzzers' inputs.
    "attributes-at-bound": framed(document(DEFAULTS, root_attributes="".join(f' z{i}=""' for i in range(1016)))),
    "references-at-bound": framed(document(DEFAULTS, root_attributes=' note="' + "&amp;" * 1024 + '"')),
    "references-without-semicolon": framed(document(["&" * 40, param("blend", "0.2")])),
    # Exponents that overflow JUCE's number reader (ten significant digits, or a long mantissa that raises
    # an exponent near 2^31 - 1), and those at its limit.
    "long-exponents": framed(document([param("blend", "0.2e4294967296"), param("bypass", "-1e2187483647"),
                                       param("character", "0.2e-4294967296")])),
    "long-exponent-long-mantissa": framed(document([param("blend", "1" + "0" * 3000 + "e2147481000"),
                                                    param("character", "-" + "9" * 100 + "e-0002147483648")])),
    "exponents-at-limit": framed(document([param("blend", "1e2147483647"), param("bypass", "+0e-2147483647"),
                                           param("character", "1" + "0" * 999 + "e2147482665")])),
    # One for each way the guard's rules tell a block that JUCE's reader would hang on, overflow its heap or
    # its stack with: the sanitizers replay them on every run.
    "instruction-two-comments-text": framed(document(["<?x?><!--c--><!--d-->x", param("blend", "0.2")])),
    "instruction-control-character": framed(document(["<?x?>\x01", param("blend", "0.2")])),
    "instruction-text-then-instruction": framed(document(["<?x?>x", param("blend", "0.2"), "<?y?>"])),
    "comment-close-overlaps-opener": framed(document(["<?x?><!---><n/>-->x", param("blend", "0.2")])),
    "instruction-close-overlaps-opener": framed(document(["<?><n/>?>x", param("blend", "0.2")])),
    "comment-closed-twice": framed(document(["<?x?><!-- a -->x<!-- b -->", param("blend", "0.2")])),
    "instruction-closed-twice": framed(document(["<?x?>x<?b?>", param("blend", "0.2")])),
    "doctype-after-one-in-comment": framed('<!-- <!DOCTYPE x> --><!DOCTYPE d [<!ENTITY b "&xb;">]>'
                                           '<DuskBrindle note="&b;"/>'),
    "doctype-markup-before-subset": framed('<!DOCTYPE d <x>[<!ENTITY b "&xb;">]><DuskBrindle note="&b;"/>'),
    "doctype-subset-of-words": framed('<!DOCTYPE d [' + " w" * 2000 + ' ]><DuskBrindle note="' + "&w;" * 100 + '"/>'),
    "hex-reference-at-end": framed(DECLARATION + "<DuskBrindle>" + param("blend", "0.2") + "&#X4"),
    "hex-reference-at-end-letters": framed(DECLARATION + "<DuskBrindle>" + param("blend", "0.2") + "&#xaF"),
    "hex-reference-at-end-eight-digits": framed(DECLARATION + "<DuskBrindle>" + param("blend", "0.2") + "&#x1234abcd"),
    "markup-reference-second": framed(document(["&<n/>;&<a>&#x4;", param("blend", "0.2")])),
    "trailer-bypass-off": with_client_trailer(framed(document(DEFAULTS))),
    "trailer-bypass-on": with_client_trailer(framed(document(SILK)), host_bypass=True),
    "trailer-alone": with_client_trailer(b""),
    "trailer-after-junk": with_client_trailer(b"junk"),
}

corpus = pathlib.Path("fuzz/corpus")
corpus.mkdir(parents=True, exist_ok=True)

for name, data in seeds.items():
    (corpus / f"{name}.bin").write_bytes(data)

client_corpus = pathlib.Path("fuzz/corpus-client")
client_corpus.mkdir(parents=True, exist_ok=True)

for name, data in seeds.items():
    if not name.startswith("trailer"):
        (client_corpus / f"{name}.bin").write_bytes(b"\0" + data)

(client_corpus / "silk-host-bypass-on.bin").write_bytes(b"\1" + seeds["silk-mix-10-bypassed"])
(client_corpus / "tree-without-bypass.bin").write_bytes(b"\2" + seeds["new-instance"])
(client_corpus / "no-trailer.bin").write_bytes(b"\3" + seeds["silk-mix-10-bypassed"])
(client_corpus / "client-part-alone.bin").write_bytes(b"\0")

# Trailers as a damaged project might hold them, for the client's own reading: as they come (form 3), with
# length fields that don't fit, and (form 4) trees whose last byte gives their size.
silk = seeds["silk-mix-10-bypassed"]
raw_trailers = {
    "raw-trailer-bypass-on": with_client_trailer(silk, host_bypass=True),
    "raw-length-2-63": with_client_trailer(silk, length=1 << 63),
    "raw-length-2-32": with_client_trailer(silk, length=1 << 32),
    "raw-length-past-block": with_client_trailer(silk, length=len(silk) + 61),
    "raw-length-short-of-zeros": with_client_trailer(b"", length=30),
    "raw-trailer-long-exponents": with_client_trailer(seeds["long-exponents"], host_bypass=True),
}

for name, data in raw_trailers.items():
    (client_corpus / f"{name}.bin").write_bytes(b"\3" + data)

bypass_off = b"Bypass\0\x01\x01\x03"
trees = {
    "tree-bypass-on": client_tree(host_bypass=True),
    "tree-with-values-and-child": b"JUCEPrivateData\0\x01\x04" + b"i\0\x01\x05\x01\x07\0\0\0" + b"s\0\x01\x03\x05hi"
    + b"a\0\x01\x09\x07\x01\x02\x01\x01\x02\x01\x01\x03" + bypass_off + b"\x01\x01" + b"Child\0\0\0",
    "tree-huge-property-count": b"JUCEPrivateData\0\x04\xff\xff\xff\x7f" + bypass_off + b"\0",
    "tree-huge-child-count": b"JUCEPrivateData\0\x01\x01" + bypass_off + b"\x04\xff\xff\xff\x7f",
}

for name, tree in trees.items():
    (client_corpus / f"{name}.bin").write_bytes(b"\4" + silk + tree + bytes([len(tree)]))
