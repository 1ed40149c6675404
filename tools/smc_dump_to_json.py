#!/usr/bin/env python3
"""Turns an SMC key dump into the "keys" table of a profile's smc.json.

Reads the two dump layouts seen in the wild:
  [TC0P] type [sp78] 73703738 len [ 2] attr [C0] -> 2630      (smcread)
    TC0P  [sp78]  38.2 (bytes 26 30)                          (smc -l / iSMC)
Lines in neither layout (headers, transcripts, error notes) are skipped.
Keys after a "Hidden keys" header are readable by name only.

usage: smc_dump_to_json.py DUMP [--extra EXTRA.json] [--thermal JSON] > smc.json
"""
import argparse
import json
import re
import sys

SMCREAD = re.compile(r'^\[(.{4})\] type \[(.{4})\] ([0-9A-Fa-f]{8}) len \[\s*(\d+)\] attr \[([0-9A-Fa-f]{2})\] -> (.*)$')
SMC_L = re.compile(r'^  (.{4})  \[(.{4})\]  (.*?)\s*\(bytes ([0-9a-fA-F ]*)\)\s*$')
NOT_READABLE = re.compile(r'NOT READABLE(?:, code ([0-9A-Fa-f]+))?')


def type_from_hex(text, fallback):
    # The hex column is authoritative: it keeps a NUL ("ui8" + NUL) that the
    # printed name shows as "?".
    try:
        raw = bytes.fromhex(text)
        return ''.join(chr(b) for b in raw)
    except ValueError:
        return fallback


def normalise(hexdigits, size):
    hexdigits = re.sub(r'[^0-9A-Fa-f]', '', hexdigits)
    if len(hexdigits) % 2:
        hexdigits = '0' + hexdigits
    data = bytes.fromhex(hexdigits)
    size = min(size, 32)
    data = data[-size:] if len(data) > size else data + bytes(size - len(data))
    return data.hex().upper()


def parse(text):
    public, hidden = [], []
    target = public
    seen = set()
    for line in text.splitlines():
        if line.startswith('Hidden keys'):
            target = hidden
            continue
        m = SMCREAD.match(line)
        if m:
            key, tname, thex, size, _attr, value = m.groups()
            size = int(size)
            dtype = type_from_hex(thex, tname)
            nr = NOT_READABLE.search(value)
            if nr:
                code = (nr.group(1) or '85').upper().zfill(2)[-2:]
                entry = [key, dtype, size, None, code]
            elif size > 32:
                entry = [key, dtype, size, None, 'FF']
            else:
                entry = [key, dtype, size, normalise(value, size)]
        else:
            m = SMC_L.match(line)
            if not m:
                continue
            key, dtype, _shown, hexbytes = m.groups()
            data = bytes.fromhex(hexbytes.replace(' ', ''))
            entry = [key, dtype, len(data), data.hex().upper()]
        if key in seen:
            continue
        seen.add(key)
        target.append(entry)
    return public, hidden


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument('dump')
    ap.add_argument('--source', default=None, help='name recorded as the source')
    ap.add_argument('--extra', default=None, help='JSON list of extra key entries (adapted keys)')
    ap.add_argument('--thermal', default=None, help='JSON object of load behaviour')
    args = ap.parse_args(argv)
    with open(args.dump, encoding='utf-8', errors='replace') as f:
        public, hidden = parse(f.read())
    if args.extra:
        with open(args.extra, encoding='utf-8') as f:
            extra = json.load(f)
        names = {e[0] for e in public}
        public += [e for e in extra if e[0] not in names]
        public.sort(key=lambda e: e[0].encode('latin-1'))
    # The key count follows the table so that enumeration by index stays whole.
    for e in public:
        if e[0] == '#KEY':
            e[1], e[2], e[3] = 'ui32', 4, '%08X' % len(public)
            e[4:] = []
    out = {'source': args.source or args.dump.split('/')[-1], 'keys': public, 'hidden': hidden}
    if args.thermal:
        out['thermal'] = json.loads(args.thermal)
    json.dump(out, sys.stdout, indent=None, separators=(',', ':'))
    sys.stdout.write('\n')
    return 0 if public or hidden else 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
