"""Damaged copies of the sample data through the kartovex commands: every run
must end within its time limit with exit 0, 1 or 2, report no sanitizer
finding and leave no temporary files beside its output.

Each mutant is one sample data set (a Shapefile with its side files, the
GeoTIFF or the DGN file) with one file damaged in a way readers meet in the
wild or from a fuzzer: bytes flipped, a 32-bit field set to an extreme value
(counts, offsets, record content lengths, in either byte order), the file
cut short, bytes inserted or removed, or a .prj replaced by text no system
reader accepts. Each mutant goes through one command (info, convert in
pieces, where, filter, join, clip, svg), chosen in turn. The mutants follow
from the seed, so a failure is reproduced by running the same seed again; the
failing inputs are kept in the folder given by --keep.

  command_mutants.py --kartovex BUILD/bin/kartovex --data examples/data
      [--count 300] [--seed 1] [--jobs 2] [--timeout 60] [--keep DIR]
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

SETS = {
    "parcels": [".shp", ".shx", ".dbf", ".prj"],
    "roads": [".shp", ".shx", ".dbf", ".prj"],
    "wells": [".shp", ".shx", ".dbf", ".prj"],
    "elevation": [".tif"],
    "site": [".dgn"],
}
EXTREMES = [0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000, 1 << 24]
GARBAGE_PRJ = ['PROJCS["x",' * 2000,
               'GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0]]]',
               'PROJCS["NAD_1983_UTM_Zone_15N"', "\xff\xfe\x00garbage"]


def mutate(data, rng, ext):
    """One damage of the bytes of a file."""
    if ext == ".prj" and rng.random() < 0.5:
        return rng.choice(GARBAGE_PRJ).encode("utf-8", "surrogateescape")
    data = bytearray(data)
    kind = rng.randrange(5)
    if not data:
        return bytes(data)
    if kind == 0:
        for _ in range(rng.randint(1, 8)):
            data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
    elif kind == 1 and len(data) >= 4:
        # An aligned 32-bit field, where headers keep counts and offsets.
        at = 4 * rng.randrange(len(data) // 4)
        data[at:at + 4] = struct.pack(rng.choice(["<I", ">I"]), rng.choice(EXTREMES))
    elif kind == 2:
        del data[rng.randrange(len(data)):]
    elif kind == 3:
        at = rng.randrange(len(data))
        data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 16)))
    else:
        at = rng.randrange(len(data))
        del data[at:at + rng.randint(1, 16)]
    return bytes(data)


def commands(name, folder, data_dir):
    """The commands a mutant of set name (copied to folder) goes through."""
    ext = SETS[name][0]
    source = os.path.join(folder, name + ext)
    out = os.path.join(folder, "out")
    if ext == ".tif":
        return [["info", source], ["convert", source, out + "/copy.tif"],
                ["clip", source, out + "/clip.tif", "--bounds", "-93.27", "-93.26", "44.965", "44.975"],
                ["convert", source, out + "/copy.vti"]]
    if ext == ".dgn":
        return [["info", source], ["convert", source, out + "/lines.shp"],
                ["svg", source, out + "/map.svg"]]
    column = {"parcels": "OWNER_ID", "roads": "LANES", "wells": "PERMIT"}[name]
    listed = [["info", source], ["convert", source, out + "/copy.shp", "--pieces", "3"],
              ["where", source, out + "/where.shp", column, ">", "1"],
              ["filter", source, os.path.join(data_dir, "parcels.shp"), out + "/filter.shp"],
              ["svg", source, out + "/map.svg"],
              ["convert", source, out + "/copy.vtp"]]
    if name == "parcels":
        listed.append(["join", source, os.path.join(data_dir, "owners.dbf"), out + "/join.shp",
                       "--on", "OWNER_ID"])
    return listed


def run_mutant(index, args):
    rng = random.Random("%d-%d" % (args.seed, index))
    name = sorted(SETS)[index % len(SETS)]
    folder = tempfile.mkdtemp(prefix="kartovex-mutant-")
    try:
        os.mkdir(os.path.join(folder, "out"))
        for ext in SETS[name]:
            shutil.copy(os.path.join(args.data, name + ext), os.path.join(folder, name + ext))
        damaged = rng.choice(SETS[name])
        path = os.path.join(folder, name + damaged)
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(mutate(data, rng, damaged))
        listed = commands(name, folder, args.data)
        command = listed[(index // len(SETS)) % len(listed)]
        problem = None
        try:
            result = subprocess.run([args.kartovex] + command + ["-q"] if command[0] != "info"
                                    else [args.kartovex] + command,
                                    capture_output=True, text=True, errors="replace",
                                    timeout=args.timeout, cwd=folder)
            if result.returncode not in (0, 1, 2):
                problem = "exit %d" % result.returncode
            elif "AddressSanitizer" in result.stderr or "runtime error:" in result.stderr:
                problem = "sanitizer finding"
            elif any(".partial" in f or ".previous-" in f or f.endswith(".tmp")
                     for f in os.listdir(os.path.join(folder, "out"))):
                problem = "temporary files left behind"
            detail = result.stderr[-2000:]
        except subprocess.TimeoutExpired:
            problem = "no end within %g s" % args.timeout
            detail = ""
        if problem and args.keep:
            kept = os.path.join(args.keep, "mutant-%d-%d" % (args.seed, index))
            shutil.rmtree(kept, ignore_errors=True)
            shutil.copytree(folder, kept)
        return (index, name + damaged, command, problem, detail) if problem else None
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kartovex", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--keep", default="")
    args = parser.parse_args()
    args.kartovex = os.path.abspath(args.kartovex)
    args.data = os.path.abspath(args.data)
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        found = [r for r in pool.map(lambda i: run_mutant(i, args), range(args.count)) if r]
    for index, damaged, command, problem, detail in found:
        print("mutant %d (%s damaged): kartovex %s: %s\n%s" %
              (index, damaged, " ".join(os.path.basename(c) for c in command), problem, detail))
    print("%d of %d mutants failed" % (len(found), args.count))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
