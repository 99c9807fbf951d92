#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Compares the control's screenshot in a Windows form container (a 32-bit BMP) with the Qt
backend's screenshot of the same files (a PNG), where the Linux program's dump of the same
host order says the elements are:

  compare_shot.py QT.png WIN.bmp DUMP.json HOST.txt

- the control's size is the surface's in pixels, in both;
- each picture box: the share of its pixels in the field colour the dump names agrees within
  2 points of a hundred, and the pixel at its centre agrees within 24 per channel;
- the charge bar inside DiagPic(7): the run of green pixels along its middle is as long in
  both, within one pixel, and as long as the charge says;
- the message rows the container read from the control's windows are the dump's captions.
Text is not compared pixel by pixel: the two backends render fonts differently.
Prints one line per finding; exits 1 when one fails.
"""
import json
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unsupported PNG"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def read_bmp(path):
    data = open(path, "rb").read()
    (offset,) = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    top_down = height < 0
    height = abs(height)
    rows = []
    for y in range(height):
        src = y if top_down else height - 1 - y
        line = data[offset + src * width * 4:offset + (src + 1) * width * 4]
        rows.append([(line[x * 4 + 2], line[x * 4 + 1], line[x * 4]) for x in range(width)])
    return width, height, rows


def rgb(bgr):
    return (bgr & 255, (bgr >> 8) & 255, (bgr >> 16) & 255)


def main():
    qt_path, win_path, dump_path, host_path = sys.argv[1:5]
    qt = read_png(qt_path)
    win = read_bmp(win_path)
    dump = None
    for line in open(dump_path, encoding="utf-8"):
        item = json.loads(line)
        if "dump" in item:
            dump = item["dump"]
    host = {}
    for line in open(host_path, encoding="utf-8"):
        key, _, value = line.rstrip("\r\n").partition(" ")
        host[key] = value
    failed = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failed.append(what)

    tpx = dump["Layout"]["TwipsProPixelX"]
    tpy = dump["Layout"]["TwipsProPixelY"]
    size = (round(dump["Ver2"]["Width"] / tpx), round(dump["Ver2"]["Height"] / tpy))
    check((win[0], win[1]) == size, f"Windows control is {win[0]}x{win[1]}, the layout {size[0]}x{size[1]}")
    check((qt[0], qt[1]) == size, f"Qt panel is {qt[0]}x{qt[1]}, the layout {size[0]}x{size[1]}")
    if failed:
        return 1

    def box_of(e):
        return (round(e["Left"] / tpx), round(e["Top"] / tpy),
                round((e["Left"] + e["Width"]) / tpx), round((e["Top"] + e["Height"]) / tpy))

    for i, pic in enumerate(dump["DiagPic"], start=1):
        x1, y1, x2, y2 = box_of(pic)
        field = rgb(pic["BackColor"])

        def share(shot):
            rows = shot[2]
            hits = sum(1 for y in range(y1, y2) for x in range(x1, x2) if rows[y][x] == field)
            return 100.0 * hits / max(1, (x2 - x1) * (y2 - y1))

        sq, sw = share(qt), share(win)
        check(abs(sq - sw) <= 2.0,
              f"DiagPic({i}) field {pic['BackColor']:#08x}: {sw:.1f} % of the box on Windows, {sq:.1f} % on Qt")
        cx, cy = (x1 + x2) // 2, (y1 + y2) // 2
        a, b = win[2][cy][cx], qt[2][cy][cx]
        check(max(abs(p - q) for p, q in zip(a, b)) <= 24,
              f"DiagPic({i}) centre ({cx},{cy}): {a} on Windows, {b} on Qt")

    bar = dump["Balken"]
    x1, y1, _, _ = box_of(dump["DiagPic"][6])
    y = y1 + round((bar["Y"] + bar["Hoehe"] / 2) / tpy)
    x0 = x1 + round(bar["X"] / tpx)

    def green_run(shot):
        n = 0
        while x0 + n < shot[0] and shot[2][y][x0 + n] == (0, 128, 0):
            n += 1
        return n

    charge = dump["DiagStatus"][7]
    want = round(int(charge * bar["Breite"] / 100) / tpx)
    gw, gq = green_run(win), green_run(qt)
    check(abs(gw - gq) <= 1 and abs(gw - want) <= 1,
          f"charge bar {charge} %: {gw} pixels on Windows, {gq} on Qt, {want} wanted")

    for k, label in enumerate(dump["InfoText"], start=1):
        got = host.get(f"row{k}", "<missing>")
        check(got == label["Caption"], f"message row {k}: {got!r} on Windows, {label['Caption']!r} in the dump")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
