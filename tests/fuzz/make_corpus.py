#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus (tests/fuzz/corpus/), one file per scenario.

Each seed is a list of operations in module_fuzzer.cpp's encoding: an
operation byte (the Op enum's order) followed by that operation's choice
bytes. The seeds only give the fuzzer a start on the paths a page really
takes; it finds the rest. Run it again after changing the encoding:

    python3 tests/fuzz/make_corpus.py
"""
import pathlib
import struct

# The Op enum, in order.
(NEW, DESTROY, GET_VALUE, RELEASE_HELD, INVOKE, OTHER_ENTRY, SET_HOST, SET_NON_STRING_HOST,
 BROWSER_FAILING, REMOVE_SERVICE, MODULE_FAULT, PLATFORM_FAULT, LAUNCHER_STATUS, LAUNCHER_TEXT,
 TRACE_LISTENER, REINITIALIZE, INSTALL_LAUNCHER, OTHER_CALLBACKS, SET_ORIGIN) = range(19)

# Indexes into the fuzzer's tables.
METHODS = {"HelloWorld": 0, "Hello": 1, "StartGame": 2, "Get_InstallHost": 3, "Update": 4,
           "Put_AuthenticationTicket": 5}
LAUNCHER_METHODS = {"StartGame": 0, "HelloWorld": 1, "Hello": 2, "get_InstallHost": 3, "Update": 4,
                    "put_AuthenticationTicket": 5}
SCRIPTABLE_OBJECT = 3  # kVariables index of NPPVpluginScriptableNPObject
E_FAIL = 2             # kStatuses index


def u16(value):
    return list(struct.pack("<H", value))


def u32(value):
    return list(struct.pack("<I", value & 0xFFFFFFFF))


def text(data):
    data = data.encode("latin-1") if isinstance(data, str) else data
    return [len(data)] + list(data)


def string_arg(data):
    return [5] + text(data)


def known_name(method):
    return [0, METHODS[method]]


def invoke(method, args=(), held=0, name=None):
    encoded = []
    for arg in args:
        encoded += arg
    return [INVOKE, held] + (name if name is not None else known_name(method)) + [len(args)] + encoded + [1]


def new(slot=0):
    return [NEW, slot]


def scriptable(slot=0):
    return [GET_VALUE, slot, SCRIPTABLE_OBJECT]


def host(index=None, raw=None):
    return [SET_HOST, 3, 0] + text(raw) if raw is not None else [SET_HOST, 0, index]


def all_methods():
    return (invoke("HelloWorld") + invoke("Hello") + invoke("StartGame", [string_arg("game"), string_arg("\xc3\xa9t")])
            + invoke("Get_InstallHost") + invoke("Update") + invoke("Put_AuthenticationTicket", [string_arg("ticket")]))


SEEDS = {
    # One instance on the product site, every method, then the object outlives its instance.
    "every_method": new() + scriptable() + all_methods() + [DESTROY, 0] + invoke("Hello") + [RELEASE_HELD, 0],
    # Look-alike hosts, a port, a trailing dot, a host that is not a string.
    "hosts": (host(6) + new(0) + host(4) + new(1) + scriptable(1) + host(raw="tovask.com.:443") + new(2)
              + [SET_NON_STRING_HOST, 6, 5, 0, 0, 0] + new(3) + scriptable(3) + invoke("HelloWorld")),
    # Every browser service failing in turn around NPP_New and a call.
    "browser_failures": sum(([BROWSER_FAILING, 2 * service + 1] + new(service % 4) + scriptable(service % 4)
                             + invoke("Hello") + [BROWSER_FAILING, 2 * service] for service in range(9)), []),
    # Module and platform faults around instance creation and calls.
    "faults": (new() + scriptable() + [MODULE_FAULT, 5] + invoke("StartGame", [string_arg("a"), string_arg("b")])
               + [MODULE_FAULT, 4] + [PLATFORM_FAULT, 5] + invoke("Put_AuthenticationTicket", [string_arg("t")])
               + [PLATFORM_FAULT, 4, PLATFORM_FAULT, 9] + invoke("Hello") + [PLATFORM_FAULT, 8, PLATFORM_FAULT, 3]
               + new(1) + [PLATFORM_FAULT, 2, PLATFORM_FAULT, 1, REINITIALIZE] + new(2) + [PLATFORM_FAULT, 0]),
    # Launchers that fail, return null, overlong text and lone surrogates; a trace listener reads every line.
    "launcher_answers": (new() + scriptable() + [TRACE_LISTENER, 1]
                         + [LAUNCHER_STATUS, 0, LAUNCHER_METHODS["Hello"], E_FAIL] + invoke("Hello")
                         + [LAUNCHER_STATUS, 0, LAUNCHER_METHODS["Hello"], 0]
                         + [LAUNCHER_TEXT, 0, 1, 0] + invoke("Hello")
                         + [LAUNCHER_TEXT, 0, 0, 3] + u16(0xE9) + u16(3000) + [2] + u16(5) + u16(0xD800)
                         + u16(9) + u16(0xDC00) + invoke("Get_InstallHost")
                         + [LAUNCHER_TEXT, 0, 1, 4, 6, 0, 1, 0x80, 3, 0x81, 2] + invoke("Hello")),
    # Names and arguments of any kind: raw bytes, embedded zeros, integer identifiers, odd counts.
    "names_and_arguments": (new() + scriptable()
                            + invoke("", name=[2] + text(b"Hello\x00World"))
                            + invoke("", name=[3, 1] + u32(7))
                            + invoke("StartGame", [string_arg(b"a\x00b"), [7, 1] + u16(40)])
                            + invoke("Put_AuthenticationTicket", [string_arg(b"\xff\xfe\xc3")])
                            + invoke("StartGame", [[3] + u32(1), [4] + u32(2), [0], [1]])
                            + [INVOKE, 0] + known_name("StartGame") + [250] + u32(2) + [1]
                            + [OTHER_ENTRY, 0, 0x40 | 0x10, 0, 0, 5, 0, OTHER_ENTRY, 0, 1, 0, 1]
                            + [OTHER_ENTRY, 0, 2, 0, 0, OTHER_ENTRY, 0, 3, 0, 0]),
    # The document origin offered or not, http and other schemes, from the origin and from location.
    "origins": ([SET_ORIGIN, 1, 1] + new(0) + scriptable(0) + [SET_ORIGIN, 2, 1] + new(1) + scriptable(1)
                + [SET_ORIGIN, 3] + text("null") + new(2) + [SET_ORIGIN, 3] + text("https://www.tovask.com/x")
                + new(3) + [SET_ORIGIN, 0, SET_ORIGIN, 4, 1] + new(4) + [SET_ORIGIN, 4, 3] + new(0)
                + [DESTROY, 0, DESTROY, 1, DESTROY, 2, DESTROY, 3, DESTROY, 4]),
    # Several instances, a repeated NPP_New, GetValue variables, reinstall and restart.
    "lifecycle": (new(0) + new(1) + new(1) + new(4) + scriptable(0) + scriptable(1) + scriptable(4)
                  + [GET_VALUE, 0, 0, GET_VALUE, 0, 1, GET_VALUE, 0, 2, GET_VALUE, 0, 0x33, GET_VALUE, 0, 200]
                  + u32(1000) + [OTHER_CALLBACKS, 0, DESTROY, 1] + invoke("Update", held=1)
                  + [DESTROY, 0, DESTROY, 1, DESTROY, 4, INSTALL_LAUNCHER, NEW, 2, INSTALL_LAUNCHER, NEW, 3]
                  + [REMOVE_SERVICE, 5] + scriptable(3) + [RELEASE_HELD, 1]),
}


def main():
    folder = pathlib.Path(__file__).resolve().parent / "corpus"
    folder.mkdir(exist_ok=True)
    for name, ops in SEEDS.items():
        (folder / name).write_bytes(bytes(ops))


if __name__ == "__main__":
    main()
