#!/usr/bin/env python3
"""What a Windows user and Explorer see of a .exe, read from its PE headers
and resource section: whether it carries symbols or debug sections, its
imports, its application manifest, its version information and the sizes of
its icon's images. Prints one JSON object.

    tests/release/peinfo.py PROGRAM.exe
"""
import json
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def u16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def u32(b, o):
    return struct.unpack_from("<I", b, o)[0]


class Pe:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = u32(data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE header")
        coff = pe + 4
        self.sections_count = u16(data, coff + 2)
        self.symbol_table = u32(data, coff + 8)
        self.symbols = u32(data, coff + 12)
        optional_size = u16(data, coff + 16)
        opt = coff + 20
        if u16(data, opt) != 0x20B:
            raise ValueError("not a PE32+ (64-bit) program")
        directories = opt + 112
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i)
                            for i in range(u32(data, opt + 108))]
        self.sections = []
        table = opt + optional_size
        for i in range(self.sections_count):
            s = table + 40 * i
            raw_name = data[s:s + 8].rstrip(b"\0")
            name = raw_name.decode("latin-1")
            if name.startswith("/"):  # a long name, kept in the string table
                strings = self.symbol_table + 18 * self.symbols
                start = strings + int(name[1:])
                name = data[start:data.index(b"\0", start)].decode("latin-1")
            vsize, vaddr, rsize, raw = struct.unpack_from("<IIII", data, s + 8)
            self.sections.append((name, vaddr, max(vsize, rsize), raw))

    def at(self, rva):
        for _, vaddr, size, raw in self.sections:
            if vaddr <= rva < vaddr + size:
                return raw + rva - vaddr
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def imports(self):
        rva, _ = self.directories[1]
        names, o = [], self.at(rva)
        while u32(self.data, o + 12):
            n = self.at(u32(self.data, o + 12))
            names.append(self.data[n:self.data.index(b"\0", n)].decode("latin-1"))
            o += 20
        return names

    def resources(self):
        """{(type, id): bytes} of the first language of each resource."""
        rva, _ = self.directories[2]
        if not rva:
            return {}
        base = self.at(rva)
        d = self.data

        def entries(offset):
            count = u16(d, base + offset + 12) + u16(d, base + offset + 14)
            for i in range(count):
                e = base + offset + 16 + 8 * i
                yield u32(d, e), u32(d, e + 4)

        found = {}
        for type_id, type_off in entries(0):
            for res_id, res_off in entries(type_off & 0x7FFFFFFF):
                _, lang_off = next(entries(res_off & 0x7FFFFFFF))
                data_rva, size = struct.unpack_from("<II", d, base + lang_off)
                start = self.at(data_rva)
                found[(type_id, res_id)] = d[start:start + size]
        return found


def version_strings(block):
    """The StringFileInfo values of a VS_VERSIONINFO block."""
    values = {}

    def walk(o, end, depth):
        while o < end:
            length, value_length, kind = struct.unpack_from("<HHH", block, o)
            if length == 0:
                break
            key_end = o + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[o + 6:key_end].decode("utf-16-le")
            value = (key_end + 2 + 3) & ~3
            if depth == 2 and kind == 1:
                text = block[value:value + 2 * value_length].decode("utf-16-le")
                values[key] = text.rstrip("\0")
            elif depth < 2 and key != "VarFileInfo":
                child = value + (value_length if kind == 0 else 2 * value_length)
                walk((child + 3) & ~3, o + length, depth + 1)
            o = (o + length + 3) & ~3

    length, value_length = struct.unpack_from("<HH", block, 0)
    first = (6 + 2 * len("VS_VERSION_INFO") + 2 + 3) & ~3
    walk((first + value_length + 3) & ~3, length, 0)
    return values


def main():
    data = open(sys.argv[1], "rb").read()
    pe = Pe(data)
    res = pe.resources()
    manifest = [v for (t, _), v in res.items() if t == RT_MANIFEST]
    icons = []
    for (t, _), group in res.items():
        if t != RT_GROUP_ICON:
            continue
        for i in range(u16(group, 4)):
            e = 6 + 14 * i
            width, height = group[e] or 256, group[e + 1] or 256
            icon_id = u16(group, e + 12)
            image = res.get((RT_ICON, icon_id), b"")
            # The image's own header says what Windows draws.
            own = (u32(image, 4), u32(image, 8) // 2) if image[:4] == b"\x28\0\0\0" else None
            icons.append({"size": [width, height], "image": own})
    versions = [version_strings(v) for (t, _), v in res.items() if t == RT_VERSION]
    json.dump({
        "symbols": pe.symbols,
        "debug_sections": [s[0] for s in pe.sections if s[0].startswith((".debug", ".zdebug"))],
        "sections": [s[0] for s in pe.sections],
        "imports": pe.imports(),
        "manifest": manifest[0].decode("utf-8") if manifest else None,
        "manifests": len(manifest),
        "version": versions[0] if versions else None,
        "icons": icons,
    }, sys.stdout, ensure_ascii=False)
    print()


if __name__ == "__main__":
    main()
