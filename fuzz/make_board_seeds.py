#!/usr/bin/env python3
"""Writes the seeds of fuzz_board (fuzz/corpus/board/): a good session with an Uno, a board
that runs another firmware, and a board of 1000 pins. The tape's format is fuzz_board.cpp's."""
import pathlib

OUT = pathlib.Path(__file__).parent / "corpus" / "board"


def board_bytes(data):
    """Operation 0: bytes from the board, in pieces of at most 256."""
    tape = bytearray()
    for k in range(0, len(data), 256):
        piece = data[k:k + 256]
        tape += bytes([0, len(piece) - 1]) + piece
    return tape


def firmware(name):
    body = bytearray([0xF0, 0x79, 2, 5])
    for c in name.encode():
        body += bytes([c & 0x7F, c >> 7])
    return bytes(body + b"\xF7")


def capabilities(pins, analog_from):
    """D2 up to D19 and the analogue pins take every mode; the others none (one byte each, so
    that a report of 1000 pins fits in a message)."""
    body = bytearray([0xF0, 0x6C])
    for p in range(pins):
        if 2 <= p < 20 or p >= analog_from:
            body += bytes([0, 1, 1, 1, 0x0B, 1])
        if p >= analog_from:
            body += bytes([2, 10])
        body += b"\x7F"
    return bytes(body + b"\xF7")


def mapping(pins, analog_from):
    return bytes([0xF0, 0x6A] + [p - analog_from if p >= analog_from else 0x7F
                                 for p in range(pins)] + [0xF7])


def ports(levels):
    return b"".join(bytes([0x90 | k, v & 0x7F, v >> 7]) for k, v in enumerate(levels))


def later(n=1):
    return bytes([1, n])


def session(name, pins, analog_from):
    tape = bytearray([0]) + bytes([4, 255])
    tape += board_bytes(b"\xF9\x02\x05" + firmware(name)) + later()
    tape += board_bytes(capabilities(pins, analog_from) + mapping(pins, analog_from)) + later()
    tape += board_bytes(ports([0, 0x1C, 0x01]) + bytes([0xE0, 0x2B, 0x05])) + later()
    # Outputs, the converter's protocol, the inputs changing, a link that stops taking bytes.
    tape += bytes([3, 0, 0x55, 2, 1, 3, 0, 2, 3, 0, 1, 2, 1, 3, 0, 0, 2, 1])
    tape += board_bytes(ports([0, 0x04, 0x00]) + ports([0, 0x18, 0x01])) + bytes([2, 1, 2, 1])
    tape += bytes([4, 0, 3, 0, 0xFF, 3, 0, 0x0F, 4, 255]) + later(5) + bytes([2, 1])
    return bytes(tape)


OUT.mkdir(parents=True, exist_ok=True)
(OUT / "good").write_bytes(session("StandardFirmata.ino", 20, 14))
(OUT / "wrong_name").write_bytes(session("Blink.ino", 20, 14))
(OUT / "pins_1000").write_bytes(session("StandardFirmata.ino", 1000, 994))
