#!/usr/bin/env python3
"""Writes standard input to standard output as BGZF: gzip members of at most 65,280 input
bytes, each with its "BC" block size, then the empty end-of-file member. Standard library only.

    python3 bench/bgzf.py < reads.fastq > reads.fastq.gz
"""
import struct
import sys
import zlib

BLOCK = 65280  # input bytes per member: its deflate data stays within BGZF's 64 KB blocks


def member(data: bytes) -> bytes:
    compressor = zlib.compressobj(6, zlib.DEFLATED, -15)
    deflated = compressor.compress(data) + compressor.flush()
    size = 18 + len(deflated) + 8  # header with its extra field, deflate data, trailer
    header = struct.pack("<BBBBIBBHBBHH", 0x1F, 0x8B, 8, 4, 0, 0, 0xFF, 6, ord("B"), ord("C"), 2, size - 1)
    return header + deflated + struct.pack("<II", zlib.crc32(data), len(data) & 0xFFFFFFFF)


def main() -> None:
    read = sys.stdin.buffer.read
    write = sys.stdout.buffer.write
    while True:
        data = read(BLOCK)
        if not data:
            break
        write(member(data))
    write(member(b""))


if __name__ == "__main__":
    main()
