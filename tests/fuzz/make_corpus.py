"""Writes the seed corpora of the build-file and film fuzzers (tests/fuzz/<name>_corpus) and
the crashes folders' first inputs. Run it again after changing it; the outputs are committed.

    /usr/bin/python3 tests/fuzz/make_corpus.py
"""
import datetime
import io
import json
import os
import plistlib
import math
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

INFO = {"CFBundleShortVersionString": "2.1", "CFBundleVersion": "42", "CFBundleIdentifier": "com.example.demo",
        "ITSAppUsesNonExemptEncryption": False}
RICH = dict(INFO, UIRequiredDeviceCapabilities=["armv7", {"metal": True}], LSMinimumSystemVersion=12.5,
            CFBundleIcons={"CFBundlePrimaryIcon": {"CFBundleIconFiles": ["AppIcon60x60"]}},
            Built=datetime.datetime(2026, 1, 2, 3, 4, 5), Blob=b"\x00\x01\xff", Count=-3, Big=2**40,
            Name="Caf\u00e9 \u2603")


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def nested_binary_plist(levels, width):
    """`levels` nested one-element arrays around an integer, with `width`-byte offsets and references."""
    body, offsets = bytearray(b"bplist00"), []
    for i in range(levels):
        offsets.append(len(body))
        body += b"\xa1" + (i + 1).to_bytes(width, "big")
    offsets.append(len(body))
    body += b"\x10\x07"
    table = len(body)
    body += b"".join(o.to_bytes(width, "big") for o in offsets)
    return bytes(body + bytes(6) + bytes([width, width]) + len(offsets).to_bytes(8, "big") + bytes(8)
                 + table.to_bytes(8, "big"))


def bplist_marker(kind, count):
    """An object marker of a binary list: its kind in the high nibble, a count that follows as an
    integer object when it does not fit the low one."""
    if count < 15:
        return bytes([kind << 4 | count])
    return bytes([kind << 4 | 0xF, 0x13]) + count.to_bytes(8, "big")


def binary_plist(objects, root=0):
    """A binary list of encoded `objects` (fewer than 256: one-byte references), four-byte offsets."""
    body, offsets = bytearray(b"bplist00"), []
    for encoded in objects:
        offsets.append(len(body))
        body += encoded
    table = len(body)
    body += b"".join(o.to_bytes(4, "big") for o in offsets)
    return bytes(body + bytes(6) + bytes([4, 1]) + len(objects).to_bytes(8, "big") + root.to_bytes(8, "big")
                 + table.to_bytes(8, "big"))


def bplist_ascii(text):
    return bplist_marker(0x5, len(text)) + text


def shared_string_plist(refs, length, identity=None):
    """An array of `refs` one-byte references to one ASCII string of `length` bytes: libplist copies
    the string at every reference. With `identity` the root is a dictionary naming that bundle
    identifier, the array its "Padding"."""
    string = bplist_ascii(b"a" * length)
    if identity is None:
        return binary_plist([bplist_marker(0xA, refs) + b"\x01" * refs, string])
    return binary_plist([bplist_marker(0xD, 2) + bytes([1, 2, 3, 4]), bplist_ascii(b"CFBundleIdentifier"),
                         bplist_ascii(b"Padding"), bplist_ascii(identity.encode()),
                         bplist_marker(0xA, refs) + b"\x05" * refs, string])


def plists():
    for form, folder in ((plistlib.FMT_BINARY, "info_plist_binary_corpus"), (plistlib.FMT_XML, "info_plist_xml_corpus")):
        write(folder, "info", plistlib.dumps(INFO, fmt=form))
        rich = dict(RICH, Ref=plistlib.UID(7)) if form == plistlib.FMT_BINARY else RICH  # no UIDs in XML
        write(folder, "rich", plistlib.dumps(rich, fmt=form))
        write(folder, "array_root", plistlib.dumps([1, "two", [3.0]], fmt=form))
        write(folder, "nested", plistlib.dumps({"a": [[[{"b": [[True]]}]]]}, fmt=form))
    write("info_plist_xml_corpus", "comments", '<?xml version="1.0"?>\n<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST '
          '1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n<plist version="1.0"><!-- x --><dict>'
          '<key>CFBundleIdentifier</key><string><![CDATA[com.example]]>&amp;</string><key>e</key><array/></dict>'
          '</plist>\n')
    # Just within the nesting limit, so that mutations probe it.
    write("info_plist_binary_corpus", "nested_250", nested_binary_plist(250, 2))
    write("info_plist_xml_corpus", "nested_250", "<plist>" + "<array>" * 250 + "<true/>" + "</array>" * 250 + "</plist>")
    # The shape of the crafted Info.plist that once crashed the inspection, at a depth that
    # overflows libplist's recursion under the sanitizers.
    write("info_plist_binary_crashes", "nested-20000-levels", nested_binary_plist(20_000, 3))
    write("info_plist_xml_crashes", "nested-20000-levels", "<plist>" + "<array>" * 20_000 + "<true/>")
    # One string shared by many references, within the budget once copied at each (1.5 MB), and
    # the crafted list that once took the inspection to 180 MB (150,000 copies of 1,000 bytes).
    write("info_plist_binary_corpus", "shared_strings", shared_string_plist(1_500, 1_000, "com.example.demo"))
    write("info_plist_binary_crashes", "shared-string-150000-times", shared_string_plist(150_000, 1_000))


def pb_varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def pb_bytes(field, data):
    return pb_varint(field << 3 | 2) + pb_varint(len(data)) + data


def pb_int(field, value):
    return pb_varint(field << 3) + pb_varint(value)


def attribute(name, text, compiled=None, primitive_field=7):
    out = pb_bytes(1, b"http://schemas.android.com/apk/res/android") + pb_bytes(2, name)
    if text:
        out += pb_bytes(3, text)
    if compiled is not None:
        out += pb_bytes(6, pb_bytes(7, pb_int(primitive_field, compiled)))
    return out


def manifest(attributes, child=b""):
    element = pb_bytes(3, b"manifest") + b"".join(pb_bytes(4, a) for a in attributes)
    if child:
        element += pb_bytes(5, child)
    return pb_bytes(1, element) + pb_bytes(2, b"")


def manifests():
    folder = "android_manifest_corpus"
    write(folder, "identity", manifest([attribute(b"versionCode", b"", 16), attribute(b"versionName", b"2.1"),
                                        attribute(b"package", b"com.example.demo")]))
    write(folder, "decimal", manifest([attribute(b"versionCode", b"", 2**32 - 1, 6)], pb_bytes(1, b"child")))
    write(folder, "fixed_fields", manifest([attribute(b"package", b"p")]) + b"\x09" + bytes(8) + b"\x15" + bytes(4))
    write(folder, "long_varint", pb_int(3, 2**63 + 1) + manifest([]))


def archive(entries, method=zipfile.ZIP_DEFLATED, zip64=False):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name)
            info.compress_type = method  # a ZipInfo of its own is stored unless told
            with z.open(info, "w", force_zip64=zip64) as f:
                f.write(data)
    return buffer.getvalue()


def archives():
    folder = "zip_directory_corpus"
    info = plistlib.dumps(INFO, fmt=plistlib.FMT_BINARY)
    write(folder, "ipa", archive([("Payload/", b""), ("Payload/Demo.app/Info.plist", info)]))
    write(folder, "ipa_stored", archive([("Payload/Demo.app/Info.plist", plistlib.dumps(INFO))], zipfile.ZIP_STORED))
    write(folder, "ipa_zip64", archive([("Payload/Demo.app/Info.plist", info)], zip64=True))
    write(folder, "aab", archive([("base/manifest/AndroidManifest.xml",
                                   manifest([attribute(b"package", b"com.example.demo")]))]))
    write(folder, "empty", archive([]))
    # Info.plists that share one string 150,000 and 199,000 times (150 MB and 1.59 GB once copied).
    write(folder, "ipa_shared_strings", archive([("Payload/Demo.app/Info.plist", shared_string_plist(150_000, 1_000))]))
    write(folder, "ipa_shared_strings_vast", archive([("Payload/Demo.app/Info.plist",
                                                       shared_string_plist(199_000, 8_000))]))
    # ZIP64 end records behind the classic one: agreeing (the classic fields marked), and the
    # classic count of 1 before three real entries that once went past the archive guard.
    write(folder, "zip64_marked", zip64_archive(3, 0xFFFF))
    write(folder, "zip64_disagreeing", zip64_archive(3, 1))


def zip64_archive(entries, classic_entries, folder=b"Payload/Demo.app/"):
    """`entries` empty stored files behind ZIP64 end records; the classic record counts `classic_entries`."""
    local, directory = bytearray(), bytearray()
    for i in range(entries):
        name = folder + b"f%d" % i
        offset = len(local)
        local += struct.pack("<4s5H3L2H", b"PK\x03\x04", 20, 0, 0, 0, 0, 0, 0, 0, len(name), 0) + name
        directory += struct.pack("<4s6H3L5H2L", b"PK\x01\x02", 20, 20, 0, 0, 0, 0, 0, 0, 0, len(name), 0, 0, 0, 0,
                                 0, offset) + name
    record = len(local) + len(directory)
    end64 = struct.pack("<4sQ2H2L4Q", b"PK\x06\x06", 44, 45, 45, 0, 0, entries, entries, len(directory), len(local))
    locator = struct.pack("<4sLQL", b"PK\x06\x07", 0, record, 1)
    end = struct.pack("<4s4H2LH", b"PK\x05\x06", 0, 0, classic_entries, classic_entries, len(directory), len(local), 0)
    return bytes(local + directory) + end64 + locator + end


# The zip_records target's descriptions (tests/fuzz/zip_records_fuzz.cpp): flags, entries, more
# entries, the classic count, the ZIP64 count, the classic directory size, the extra field, the
# last entry's data.
ZIP64, CLASSIC_COUNT, ZIP64_COUNT, CLASSIC_SIZE, MANY_ENTRIES = 1, 2, 4, 8, 16


def description(flags, entries, more=0, classic_count=0, zip64_count=0, classic_size=0, extra=b"", last=b""):
    return (struct.pack("<BBHHQL", flags, entries, more, classic_count, zip64_count, classic_size)
            + bytes([len(extra)]) + extra + last)


def zip_records():
    folder = "zip_records_corpus"
    write(folder, "plain", description(0, 3))
    write(folder, "zip64", description(ZIP64, 3))
    write(folder, "zip64_disagreeing", description(ZIP64 | CLASSIC_COUNT, 200, classic_count=1))
    write(folder, "zip64_count_above", description(ZIP64 | ZIP64_COUNT, 20, zip64_count=21))
    write(folder, "zip64_claiming_millions", description(ZIP64 | CLASSIC_COUNT | ZIP64_COUNT, 0,
                                                          classic_count=0xFFFF, zip64_count=10_000_000))
    write(folder, "wrapped_count", description(MANY_ENTRIES, 65, 65_535, classic_count=65 + 65_535 - 65_536))
    write(folder, "extra_fields", description(ZIP64, 4, extra=bytes(200)))
    write(folder, "inner_archive", description(0, 2, last=archive([("a", b"x")], zipfile.ZIP_STORED)))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def flat_png(width, height, rows=None):
    """A grey PNG of `width` × `height` black pixels, written without ever holding them: one block
    of rows is compressed once and its stream repeated (a full flush lets each copy stand alone),
    the checksum computed block by block. With `rows`, only that many rows of data follow the
    header (a picture cut short)."""
    rows = height if rows is None else rows
    row = bytes(width + 1)  # the filter byte, then the pixels
    per_block = max(1, min(rows, 8_000_000 // len(row)))
    blocks, rest = divmod(rows, per_block)
    packer = zlib.compressobj(9)
    stream = bytearray(packer.compress(b"") + packer.flush(zlib.Z_FULL_FLUSH))  # the zlib header
    block = row * per_block
    packed = packer.compress(block) + packer.flush(zlib.Z_FULL_FLUSH)
    checksum = 1
    for _ in range(blocks):
        stream += packed
        checksum = zlib.adler32(block, checksum)
    stream += packer.compress(row * rest) + packer.flush(zlib.Z_FULL_FLUSH)
    checksum = zlib.adler32(row * rest, checksum)
    stream += packer.flush()[:-4] + struct.pack(">I", checksum)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
            + png_chunk(b"IDAT", bytes(stream)) + png_chunk(b"IEND", b""))


def flat_jpeg(width, height, blocks=None):
    """A grey baseline JPEG of `width` × `height` mid-grey pixels, every 8 × 8 block coded in two
    bits (Huffman tables of one one-bit code each: a DC difference of 0, then the end of the
    block). With `blocks`, only that many blocks of data follow the header (a picture cut short)."""
    def segment(marker, data):
        return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data
    one_code = bytes([1]) + bytes(15)  # one code of one bit
    blocks = math.ceil(width / 8) * math.ceil(height / 8) if blocks is None else blocks
    return (b"\xff\xd8" + segment(0xDB, b"\x00" + bytes([1]) * 64)
            + segment(0xC0, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
            + segment(0xC4, b"\x00" + one_code + b"\x00" + b"\x10" + one_code + b"\x00")
            + segment(0xDA, b"\x01\x01\x00\x00\x3f\x00") + bytes((2 * blocks + 7) // 8) + b"\xff\xd9")


def pictures():
    folder = "image_preview_corpus"
    write(folder, "small.png", flat_png(64, 48))
    write(folder, "small.jpg", flat_jpeg(64, 48))
    # Larger than the previews need: reduced while they are read.
    write(folder, "large.png", flat_png(2100, 300))
    write(folder, "large.jpg", flat_jpeg(4100, 200))
    write(folder, "thin.jpg", flat_jpeg(8192, 1))  # reduced no further than its one row
    # Headers beyond the decodable size, the data cut short: refused before anything is decoded.
    write(folder, "bomb_30000.png", flat_png(30_000, 30_000, rows=3))
    write(folder, "bomb_20000.jpg", flat_jpeg(20_000, 20_000, blocks=100))
    write(folder, "side_8193.png", flat_png(8193, 2))
    write(folder, "pixels_6400.png", flat_png(6400, 6400, rows=2))


def films():
    folder = "film_corpus"
    scene = {"path": "a.png", "kind": "image", "duration": 2, "trimStart": 0, "motion": "none", "transition": "cut",
             "volume": 1}
    film = {"width": 180, "height": 320, "fps": 30, "scenes": [scene], "output": "/tmp/out.mp4", "cancel": "/tmp/c"}
    write(folder, "one_scene", json.dumps(film))
    rich = dict(film, scenes=[scene, dict(scene, kind="video", overlay="o.png", background="#000", foreground="#fff",
                                          box={"x": 1, "y": 2, "width": 3, "height": 4, "radius": 5},
                                          style={"fit": "cover", "x": 0.5, "y": 0.5, "scale": 1.2,
                                                 "textAnimation": "fade"})],
                music={"path": "m.mp3", "volume": 0.5, "fadeIn": 1, "fadeOut": 2}, store="apple", stream=True)
    write(folder, "rich", json.dumps(rich))
    write(folder, "deep", "[" * 64 + "]" * 64)


if __name__ == "__main__":
    plists()
    manifests()
    archives()
    zip_records()
    pictures()
    films()
