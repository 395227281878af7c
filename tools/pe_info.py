#!/usr/bin/python3
"""Prints what the checks of a Windows PE file need, one fact a line:

  machine 8664            COFF machine type, hex (8664 x64, 014c x86)
  subsystem 3             optional header subsystem (2 windows GUI, 3 console)
  import KERNEL32.dll     one line per imported DLL
  export 1 NP_Initialize  ordinal and name of each named export
  version KEY VALUE       each string of the version resource, and
  version FIXED a.b.c.d   the fixed file version
  signed 0|1              whether an Authenticode signature is attached

Run by Debian's python3, which has python3-pefile.
"""
import sys

import pefile


def main(path):
    pe = pefile.PE(path)
    print(f"machine {pe.FILE_HEADER.Machine:04x}")
    print(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}")
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        print(f"import {entry.dll.decode()}")
    if hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        for symbol in pe.DIRECTORY_ENTRY_EXPORT.symbols:
            if symbol.name:
                print(f"export {symbol.ordinal} {symbol.name.decode()}")
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            for table in getattr(block, "StringTable", []):
                for key, value in table.entries.items():
                    print(f"version {key.decode()} {value.decode()}")
    for fixed in getattr(pe, "VS_FIXEDFILEINFO", []):
        ms, ls = fixed.FileVersionMS, fixed.FileVersionLS
        print(f"version FIXED {ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}")
    security = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
    print(f"signed {1 if security.Size else 0}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: pe_info.py FILE")
    main(sys.argv[1])
