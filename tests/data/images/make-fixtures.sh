#!/usr/bin/env bash
# Remakes the committed test pictures of this folder.
set -euo pipefail
cd "$(dirname "$0")"
src='color=c=red:s=8x8[a];color=c=blue:s=8x8[b];[a][b]hstack'
ff() { ffmpeg -hide_banner -loglevel error -y -filter_complex "$src" -frames:v 1 "$@"; }
ff -pix_fmt rgb8 -c:v gif redblue.gif
ff -pix_fmt rgb24 -c:v libopenjpeg -numresolution 3 -format jp2 redblue.jp2
ff -pix_fmt rgb24 -c:v libopenjpeg -numresolution 3 -format j2k -f image2 redblue.j2k
ffmpeg -hide_banner -loglevel error -y \
  -filter_complex 'color=c=red:s=256x512[a];color=c=blue:s=256x512[b];[a][b]hstack' \
  -frames:v 1 -pix_fmt rgb24 -c:v libopenjpeg -numresolution 5 -format j2k -f image2 redblue512.j2k
ff -pix_fmt rgb24 -c:v pcx redblue24.pcx
ff -pix_fmt pal8 -c:v pcx redblue8.pcx
ffmpeg -hide_banner -loglevel error -y \
  -filter_complex 'color=c=black:s=8x8[a];color=c=white:s=8x8[b];[a][b]hstack' \
  -frames:v 1 -pix_fmt monob -c:v pcx blackwhite1.pcx
python3 - <<'PY'
import struct

def rle(line):
    out = bytearray(); i = 0
    while i < len(line):
        v = line[i]; n = 1
        while i + n < len(line) and line[i + n] == v and n < 63:
            n += 1
        if n > 1 or v >= 0xC0:
            out += bytes([0xC0 | n, v])
        else:
            out.append(v)
        i += n
    return bytes(out)

def pcx(w, h, bpp, planes, bpl, lines, pal16):
    hd = bytearray(128)
    hd[0] = 0x0A; hd[1] = 5; hd[2] = 1; hd[3] = bpp
    struct.pack_into('<HHHHHH', hd, 4, 0, 0, w - 1, h - 1, 72, 72)
    hd[16:16 + 48] = pal16
    hd[65] = planes
    struct.pack_into('<HH', hd, 66, bpl, 1)
    return bytes(hd) + b''.join(rle(l) for l in lines)

# 12x8, palette entry 9 red (left half), entry 6 blue (right half).
pal = bytearray(48)
pal[27:30] = bytes([255, 0, 0]); pal[18:21] = bytes([0, 0, 255])
w, h = 12, 8
idx = [9] * 6 + [6] * 6
lines = []
for y in range(h):
    line = b''
    for p in range(4):
        bits = [(i >> p) & 1 for i in idx] + [0] * 4
        line += bytes([sum(bits[k] << (7 - k) for k in range(8)),
                       sum(bits[8 + k] << (7 - k) for k in range(8))])
    lines.append(line)
open('redblue4planes.pcx', 'wb').write(pcx(w, h, 1, 4, 2, lines, pal))
line = bytes((idx[2 * k] << 4) | idx[2 * k + 1] for k in range(6))
open('redblue4bit.pcx', 'wb').write(pcx(w, h, 4, 1, 6, [line] * h, pal))

# 16x8 BMP, 8-bit run-length coded: index 0 red, index 1 blue.
data = b''.join(bytes([8, 0, 8, 1, 0, 0]) for _ in range(8))[:-2] + bytes([0, 1])
pal = bytes([0, 0, 255, 0, 255, 0, 0, 0])
info = struct.pack('<IiiHHIIiiII', 40, 16, 8, 1, 8, 1, len(data), 2835, 2835, 2, 0)
off = 14 + 40 + len(pal)
open('redblue_rle8.bmp', 'wb').write(
    struct.pack('<2sIHHI', b'BM', off + len(data), 0, 0, off) + info + pal + data)
PY
