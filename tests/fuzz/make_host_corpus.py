#!/usr/bin/env python3
"""Writes the host fuzzer's seed corpus (tests/fuzz/host_corpus/): a launcher
byte, a split byte, then framed requests as an extension sends them.

    python3 tests/fuzz/make_host_corpus.py
"""
import json
import pathlib
import struct

PRODUCT = "https://www.tovask.com"


def frame(message):
    data = message if isinstance(message, bytes) else json.dumps(message, ensure_ascii=False).encode("utf-8")
    return struct.pack("<I", len(data)) + data


def request(id, method, args, origin=PRODUCT):
    return frame({"v": 1, "id": id, "origin": origin, "method": method, "args": args})


SEEDS = {
    "six_calls": bytes([1, 200]) + b"".join([
        request(1, "HelloWorld", []), request(2, "Hello", []), request(3, "StartGame", ["ü", "😀"]),
        request(4, "Get_InstallHost", []), request(5, "Update", []),
        request(6, "Put_AuthenticationTicket", ["t"])]),
    "failing_split": bytes([1 | (0 << 1) | (2 << 4), 3]) + request(1, "StartGame", ["a", "b"]) +
    request(2, "Hello", []),
    "refused_origins": bytes([1, 200]) + request(1, "Update", [], "https://tovask.com.attacker.net") +
    request(2, "Update", [], "http://www.tovask.com") + request(3, "Update", [], "null"),
    "bad_arguments": bytes([1, 200]) + request(1, "StartGame", ["a"]) + request(2, "StartGame", [["a"], 1]) +
    frame(b'{"v":1,"id":3,"origin":"https://www.tovask.com","method":"Put_AuthenticationTicket","args":["\\ud800"]}') +
    frame(b'{"v":1,"id":4,"origin":"https://www.tovask.com","method":"Put_AuthenticationTicket","args":["\xff"]}'),
    "bad_requests": bytes([0, 200]) + frame(b"[1]") + frame(b'{"v":2,"id":1}') + frame(b'{"id":-1}') +
    frame(b"{"),
    "framing": bytes([1, 1]) + request(1, "HelloWorld", []) + struct.pack("<I", 0) + request(2, "Update", []),
    "too_long": bytes([1, 200]) + struct.pack("<I", 0x100001) + b"xyz",
    "unregistered": bytes([0, 200]) + request(1, "Hello", []),
    "readiness": bytes([1, 200]) + frame({"v": 1, "id": 1, "origin": PRODUCT, "ready": True}) +
    frame({"v": 1, "id": 2, "origin": "https://tovask.com.attacker.net", "ready": True}) +
    frame({"v": 1, "id": 3, "origin": PRODUCT, "ready": True, "method": "Update", "args": []}) +
    frame({"v": 1, "id": 4, "origin": PRODUCT, "ready": False}) + request(5, "Update", []),
    "repeated_keys": bytes([1, 200]) +
    frame(b'{"v":1,"id":1,"origin":"https://evil.example","origin":"https://www.tovask.com","method":"Update","args":[]}') +
    frame(b'{"v":1,"id":2,"id":3,"origin":"https://www.tovask.com","method":"Hello","args":[]}') +
    frame(b'{"v":1,"id":4,"origin":"https://www.tovask.com","method":"StartGame","args":[{"a":1,"a":2},"b"]}') +
    frame(b'{"v":1,"id":5,"x":{"a":1},"y":{"a":1},"origin":"https://www.tovask.com","method":"Update","args":[]}'),
}


def main():
    folder = pathlib.Path(__file__).resolve().parent / "host_corpus"
    folder.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
