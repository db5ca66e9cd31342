#!/usr/bin/env python3
"""Checks the includes of the core folders against their declared layers.

usage: check_layers.py SOURCE_DIR LAYERS_FILE

LAYERS_FILE has one line per core library: its name, its folder, and the
comma-separated folders (or single headers) it may include. A folder may
include the C++ standard library and those, nothing else: no C or POSIX
header, no curses, ALSA or CUPS, nothing from platform/.

Behind the core, each folder under platform/ is one edition (terminal/,
web/, windows/) or the parts they share (common/). An edition may include
the core, platform/common/ and itself, never another edition; common/ only
itself and the core.

Prints each offending include and exits 1 when there is one.
"""
import os
import re
import sys

# The headers of the C++ standard library (C++20), the C ones in their <cname> form.
STANDARD = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal cstdarg
cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected
filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric optional
ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span
sstream stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_layers(path):
    layers = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            name, folder = parts[0], parts[1]
            allowed = set(parts[2].split(",")) if len(parts) > 2 else set()
            allowed.add(folder)
            layers.setdefault(folder, set()).update(allowed)
    return layers


def offences(source_dir, layers):
    found = []
    for folder, allowed in sorted(layers.items()):
        top = os.path.join(source_dir, folder)
        for root, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        kind, header = m.groups()
                        where = f"{os.path.relpath(path, source_dir)}:{number}"
                        if kind == "<":
                            if header not in STANDARD:
                                found.append(f"{where}: <{header}> is not a C++ standard header")
                            continue
                        first = header.split("/")[0]
                        if header not in allowed and first not in allowed:
                            found.append(f'{where}: "{header}" is outside what {folder}/ declares '
                                         f"({', '.join(sorted(allowed))})")
    return found


def edition_offences(source_dir):
    found = []
    top = os.path.join(source_dir, "platform")
    if not os.path.isdir(top):
        return found
    for edition in sorted(os.listdir(top)):
        folder = os.path.join(top, edition)
        if not os.path.isdir(folder):
            continue
        allowed = {"common", edition}
        for root, _, files in os.walk(folder):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m or m.group(1) != '"':
                            continue
                        parts = m.group(2).split("/")
                        if parts[0] != "platform":
                            continue
                        if len(parts) < 3 or parts[1] not in allowed:
                            where = f"{os.path.relpath(path, source_dir)}:{number}"
                            found.append(f'{where}: "{m.group(2)}" is outside what platform/{edition}/ may include '
                                         f"(the core, {', '.join(f'platform/{a}/' for a in sorted(allowed))})")
    return found


def main():
    source_dir, layers_file = sys.argv[1], sys.argv[2]
    layers = read_layers(layers_file)
    if not layers:
        print("no layers declared")
        return 1
    found = offences(source_dir, layers) + edition_offences(source_dir)
    for line in found:
        print(line)
    print(f"{len(layers)} core folders and the editions checked, {len(found)} forbidden includes")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
