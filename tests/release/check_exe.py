#!/usr/bin/env python3
"""Checks one aspect of a release .exe as Windows reads it (peinfo.py);
prints what is wrong and exits 1, or exits 0.

    tests/release/check_exe.py PROGRAM.exe VERSION ASPECT [DLL,DLL...]

ASPECT is one of:
  stripped  no symbol table, no debug sections, no packer's sections
  imports   imports no DLL beyond the list given (case aside)
  manifest  one manifest: asInvoker, Windows 10 and 11, the project's
            version; aware of the screen's dots per inch for a program
            whose windows scale themselves (DPI_AWARE), else GDI scaling
  version   the version information: the project's version, the file's own
            name, the product, company and copyright
  icons     every icon holds images of 16, 32, 48 and 256 pixels, each as
            its directory entry says
"""
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peinfo  # noqa: E402

WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
# The programs that lay their windows out for the screen's dots per inch.
DPI_AWARE = {"Korvu.exe", "KorvuEnvSet.exe"}


def info(path):
    pe = peinfo.Pe(open(path, "rb").read())
    res = pe.resources()
    return pe, res


def problems(path, version, aspect, dlls):
    pe, res = info(path)
    name = os.path.basename(path)
    if aspect == "stripped":
        if pe.symbols or pe.symbol_table:
            yield f"{pe.symbols} symbols"
        names = [s[0] for s in pe.sections]
        for s in names:
            if s.startswith((".debug", ".zdebug")) or s.upper().startswith("UPX"):
                yield f"section {s}"
    elif aspect == "imports":
        allowed = {d.lower() for d in dlls.split(",")}
        for dll in pe.imports():
            if dll.lower() not in allowed:
                yield f"imports {dll}"
    elif aspect == "manifest":
        found = [v for (t, _), v in res.items() if t == peinfo.RT_MANIFEST]
        if len(found) != 1:
            yield f"{len(found)} manifests"
            return
        root = ET.fromstring(found[0])
        tags = {e.tag.split("}")[-1]: e for e in root.iter()}
        level = tags.get("requestedExecutionLevel")
        if level is None or level.get("level") != "asInvoker":
            yield "no requestedExecutionLevel asInvoker"
        systems = [e.get("Id") for e in root.iter() if e.tag.endswith("}supportedOS")]
        if WINDOWS_10_AND_11 not in systems:
            yield f"supportedOS {systems}, not Windows 10 and 11"
        aware = os.path.basename(path) in DPI_AWARE
        for setting, value in (("gdiScaling", "false" if aware else "true"),
                               ("dpiAware", "true" if aware else "false")):
            got = tags.get(setting)
            if got is None or (got.text or "").strip().lower() != value:
                yield f"{setting} is not {value}"
        identity = tags.get("assemblyIdentity")
        if identity is None or identity.get("version") != version + ".0.0":
            yield f"assemblyIdentity version is not {version}.0.0"
    elif aspect == "version":
        blocks = [v for (t, _), v in res.items() if t == peinfo.RT_VERSION]
        if len(blocks) != 1:
            yield f"{len(blocks)} version resources"
            return
        got = peinfo.version_strings(blocks[0])
        want = {"FileVersion": version, "ProductVersion": version, "ProductName": "Korvu",
                "CompanyName": "Korvu", "OriginalFilename": name,
                "LegalCopyright": "Copyright (C) 2026 Korvu developers"}
        for key, value in want.items():
            if got.get(key) != value:
                yield f"{key} is {got.get(key)!r}, not {value!r}"
        if not got.get("FileDescription"):
            yield "no FileDescription"
    elif aspect == "icons":
        groups = [v for (t, _), v in res.items() if t == peinfo.RT_GROUP_ICON]
        if not groups:
            yield "no icon"
        for group in groups:
            sizes = []
            for i in range(peinfo.u16(group, 4)):
                e = 6 + 14 * i
                size = group[e] or 256
                image = res.get((peinfo.RT_ICON, peinfo.u16(group, e + 12)), b"")
                if image[:4] != b"\x28\0\0\0" or peinfo.u32(image, 4) != size or \
                        peinfo.u32(image, 8) != 2 * size:
                    yield f"the {size}-pixel entry's image is not {size} x {size}"
                sizes.append(size)
            if sorted(sizes) != [16, 32, 48, 256]:
                yield f"icon sizes {sorted(sizes)}"
    else:
        yield f"no aspect {aspect}"


def main():
    path, version, aspect = sys.argv[1:4]
    found = list(problems(path, version, aspect, sys.argv[4] if len(sys.argv) > 4 else ""))
    for p in found:
        print(f"{path}: {p}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
