#!/usr/bin/env python3
"""Generates the archive benchmark's tree, its samples and the two bombs.

usage: make_archives.py OUT_DIR ARCHIVES MEMBERS

OUT_DIR/tree        ARCHIVES zip archives of MEMBERS deflated members each (text-like and
                    binary-like, 2 to 64 KiB), in folders of 50; five of them carry a
                    sample as one member, one of those inside a nested zip
OUT_DIR/samples     the five program-like samples
OUT_DIR/samples.lst NAME=FILE lines for kvsig build --list
OUT_DIR/samples.hdb the same samples as an MD5 hash list (MD5:size:name) for clamscan -d
OUT_DIR/bomb/zeros.zip  one member of a gibibyte of zeros, its size in the headers
OUT_DIR/bomb/zeros.gz   a gibibyte of zeros as a gzip stream, its size nowhere ahead
"""
import hashlib
import io
import math
import os
import random
import sys
import zipfile
import zlib

out, archives, members = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(20260103)
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(2000)]


def member_bytes():
    size = int(math.exp(rng.uniform(math.log(2048), math.log(65536))))
    if rng.random() < 0.6:
        text = b" ".join(rng.choice(words) for _ in range(size // 5))
        return text[:size]
    return rng.randbytes(size)


os.makedirs(os.path.join(out, "samples"))
samples = []
for i in range(5):
    data = b"MZ" + bytes(1022) + rng.randbytes(8192)
    name = "Worm.Bench.%c" % (ord("a") + i)
    path = os.path.join(out, "samples", name)
    with open(path, "wb") as f:
        f.write(data)
    samples.append((name, path, data))
with open(os.path.join(out, "samples.lst"), "w") as f:
    for name, path, _ in samples:
        f.write("%s=%s\n" % (name, path))
with open(os.path.join(out, "samples.hdb"), "w") as f:
    for name, _, data in samples:
        f.write("%s:%d:%s\n" % (hashlib.md5(data).hexdigest(), len(data), name))

planted = {archives * k // 5: k for k in range(5)}
for a in range(archives):
    folder = os.path.join(out, "tree", "f%02d" % (a // 50))
    os.makedirs(folder, exist_ok=True)
    with zipfile.ZipFile(os.path.join(folder, "a%04d.zip" % a), "w", zipfile.ZIP_DEFLATED) as z:
        for m in range(members):
            if a in planted and m == members // 2:
                data = samples[planted[a]][2]
                if planted[a] == 4:
                    inner = io.BytesIO()
                    with zipfile.ZipFile(inner, "w", zipfile.ZIP_DEFLATED) as iz:
                        iz.writestr("bin/setup.exe", data)
                    z.writestr("inner.zip", inner.getvalue())
                else:
                    z.writestr("bin/setup%d.exe" % m, data)
            else:
                z.writestr("docs/m%02d.%s" % (m, "txt" if m % 2 else "bin"), member_bytes())

os.makedirs(os.path.join(out, "bomb"))
zeros = bytes(1 << 20)
deflate = zlib.compressobj(6, zlib.DEFLATED, -15)
packed = b"".join(deflate.compress(zeros) for _ in range(1024)) + deflate.flush()
crc = 0
for _ in range(1024):
    crc = zlib.crc32(zeros, crc)
# The member is written from its deflated bytes, made a mebibyte at a time; zipfile would
# want the gibibyte whole, so the headers are made here.
name = b"zeros.bin"
local = b"PK\x03\x04" + (20).to_bytes(2, "little") + bytes(2) + (8).to_bytes(2, "little") + bytes(4)
local += crc.to_bytes(4, "little") + len(packed).to_bytes(4, "little") + (1 << 30).to_bytes(4, "little")
local += len(name).to_bytes(2, "little") + bytes(2) + name
central = b"PK\x01\x02" + (20).to_bytes(2, "little") * 2 + bytes(2) + (8).to_bytes(2, "little") + bytes(4)
central += crc.to_bytes(4, "little") + len(packed).to_bytes(4, "little") + (1 << 30).to_bytes(4, "little")
central += len(name).to_bytes(2, "little") + bytes(12) + (0).to_bytes(4, "little") + name
end = b"PK\x05\x06" + bytes(4) + (1).to_bytes(2, "little") * 2 + len(central).to_bytes(4, "little")
end += (len(local) + len(packed)).to_bytes(4, "little") + bytes(2)
with open(os.path.join(out, "bomb", "zeros.zip"), "wb") as f:
    f.write(local + packed + central + end)
gz = zlib.compressobj(6, zlib.DEFLATED, 31)
with open(os.path.join(out, "bomb", "zeros.gz"), "wb") as f:
    for _ in range(1024):
        f.write(gz.compress(zeros))
    f.write(gz.flush())
