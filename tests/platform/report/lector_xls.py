"""Reads an .xls back for the tests and prints what it holds as JSON.

usage: lector_xls.py cells|summary FILE

In cells mode the column widths come too, as xlrd reads them from COLINFO (in
1/256 of a character; null for a column that keeps the default width).

The cells come from xlrd. The structure checks read the Workbook stream through
xlrd's own compound-file reader and hold it to the rules Excel enforces but xlrd
forgives: record sizes, the shared string table's splitting into CONTINUE
records, the EXTSST index and the sheet offset in BOUNDSHEET.
"""

import json
import os
import struct
import sys

import xlrd
from xlrd import compdoc

MAX_RECORD = 8224
DIMENSIONS = 0x0200
CELLS = (0x00FD, 0x0203, 0x027E, 0x0205)  # LABELSST, NUMBER, RK, BOOLERR
FREESECT, ENDOFCHAIN, FATSECT, DIFSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC
BOF, EOF, BOUNDSHEET, SST, CONTINUE, EXTSST, XF = (
    0x0809, 0x000A, 0x0085, 0x00FC, 0x003C, 0x00FF, 0x00E0)


def records(stream, pos):
    """The records of one substream from pos to its EOF, as (type, start, body)."""
    found = []
    while True:
        if pos + 4 > len(stream):
            raise ValueError("substream without EOF")
        kind, size = struct.unpack_from("<HH", stream, pos)
        found.append((kind, pos, stream[pos + 4:pos + 4 + size]))
        pos += 4 + size
        if kind == EOF:
            return found, pos


def strict_sst(globals_records, problems):
    """Parses the SST as Excel does; returns the strings and where each starts."""
    at = [i for i, r in enumerate(globals_records) if r[0] == SST]
    if len(at) != 1:
        problems.append("SST records: %d" % len(at))
        return [], [], []
    chunks = [globals_records[at[0]]]
    for r in globals_records[at[0] + 1:]:
        if r[0] != CONTINUE:
            break
        chunks.append(r)
    _total, unique = struct.unpack_from("<II", chunks[0][2], 0)
    strings, starts = [], []
    ci, pos = 0, 8
    for i in range(unique):
        body = chunks[ci][2]
        if pos == len(body) and ci + 1 < len(chunks):
            ci, pos = ci + 1, 0
            body = chunks[ci][2]
        if pos + 3 > len(body):
            problems.append("string %d: header split" % i)
            return strings, starts, chunks
        cch, flags = struct.unpack_from("<HB", body, pos)
        if flags & ~1:
            problems.append("string %d: flags %#x" % (i, flags))
        wide = flags & 1
        if cch and pos + 3 + (2 if wide else 1) > len(body):
            problems.append("string %d: first character apart from its header" % i)
        starts.append((chunks[ci][1] + 4 + pos, chunks[ci][1]))
        pos += 3
        text, got = [], 0
        while got < cch:
            avail = len(body) - pos
            if avail == 0:
                ci += 1
                if ci == len(chunks):
                    problems.append("string %d: runs past the table" % i)
                    return strings, starts, chunks
                body = chunks[ci][2]
                if body[0] not in (0, 1):
                    problems.append("string %d: continuation flag %#x" % (i, body[0]))
                wide, pos = body[0] & 1, 1
                continue
            size = 2 if wide else 1
            take = min(cch - got, avail // size)
            if take == 0:
                problems.append("string %d: character split across records" % i)
                return strings, starts, chunks
            raw = body[pos:pos + take * size]
            text.append(raw.decode("utf-16-le" if wide else "latin-1"))
            pos += take * size
            got += take
        strings.append("".join(text))
    if ci != len(chunks) - 1 or pos != len(chunks[ci][2]):
        problems.append("bytes left after the last string")
    return strings, starts, chunks


def allocation(data):
    """Checks that the FAT marks every sector of the file for what it holds."""
    found = []
    sectors = (len(data) - 512) // 512
    sector = lambda n: data[512 + 512 * n:1024 + 512 * n]
    fat_count, directory = struct.unpack_from("<II", data, 44)
    first_difat, difat_count = struct.unpack_from("<II", data, 68)
    fat_sectors = [n for n in struct.unpack_from("<109I", data, 76) if n != FREESECT]
    difat_sectors, n = [], first_difat
    while n != ENDOFCHAIN and len(difat_sectors) < sectors:
        difat_sectors.append(n)
        entries = struct.unpack("<128I", sector(n))
        fat_sectors += [e for e in entries[:127] if e != FREESECT]
        n = entries[127]
    if len(difat_sectors) != difat_count or len(fat_sectors) != fat_count:
        found.append("header counts %d FAT and %d DIFAT sectors, chains hold %d and %d" %
                     (fat_count, difat_count, len(fat_sectors), len(difat_sectors)))
    fat = []
    for n in fat_sectors:
        fat += struct.unpack("<128I", sector(n))
    if len(fat) < sectors:
        found.append("the FAT maps %d of %d sectors" % (len(fat), sectors))
        return found
    for n in fat_sectors:
        if fat[n] != FATSECT:
            found.append("FAT sector %d marked %#x" % (n, fat[n]))
    for n in difat_sectors:
        if fat[n] != DIFSECT:
            found.append("DIFAT sector %d marked %#x" % (n, fat[n]))
    if fat[directory] != ENDOFCHAIN:
        found.append("directory spans more than one sector")
    if any(e == FREESECT for e in fat[:sectors]) or any(e != FREESECT for e in fat[sectors:]):
        found.append("free sectors inside the file or used ones past its end")
    return found


def check_dimensions(sheet, problems):
    """DIMENSIONS must span exactly the cells the sheet holds."""
    cells = [struct.unpack_from("<HH", body) for kind, _, body in sheet if kind in CELLS]
    dims = [struct.unpack_from("<IIHH", body) for kind, _, body in sheet if kind == DIMENSIONS]
    if len(dims) != 1:
        problems.append("DIMENSIONS records: %d" % len(dims))
        return
    if cells:
        rows, cols = [r for r, _ in cells], [c for _, c in cells]
        expected = (min(rows), max(rows) + 1, min(cols), max(cols) + 1)
    else:
        expected = (0, 0, 0, 0)
    if dims[0] != expected:
        problems.append("DIMENSIONS %s for cells spanning %s" % (dims[0], expected))


def structure(path):
    with open(path, "rb") as f:
        data = f.read()
    problems = []
    result = {"problems": problems}

    fat, first_difat, difat = struct.unpack_from("<I", data, 44)[0], *struct.unpack_from(
        "<II", data, 68)
    result["ole"] = {"fat": fat, "difat": difat, "sectors": len(data) % 512 == 0}
    if difat and first_difat >= 0xFFFFFFFA:
        problems.append("DIFAT sectors without a first one")

    problems.extend(allocation(data))

    with open(os.devnull, "w") as quiet:
        stream = compdoc.CompDoc(data, logfile=quiet).get_named_stream("Workbook")
    if stream is None:
        problems.append("no Workbook stream")
        return result
    result["stream"] = len(stream)

    glob, end = records(stream, 0)
    biggest = max(len(r[2]) for r in glob)
    if glob[0][0] != BOF or struct.unpack_from("<HH", glob[0][2])[0:2] != (0x0600, 0x0005):
        problems.append("globals do not start with a BIFF8 BOF")
    result["xf"] = sum(1 for r in glob if r[0] == XF)

    sheets = [r for r in glob if r[0] == BOUNDSHEET]
    if len(sheets) != 1:
        problems.append("BOUNDSHEET records: %d" % len(sheets))
    else:
        offset = struct.unpack_from("<I", sheets[0][2])[0]
        if offset != end:
            problems.append("sheet offset %d, sheet starts at %d" % (offset, end))
        sheet, tail = records(stream, offset)
        biggest = max(biggest, max(len(r[2]) for r in sheet))
        if sheet[0][0] != BOF or struct.unpack_from("<H", sheet[0][2], 2)[0] != 0x0010:
            problems.append("BOUNDSHEET does not point at a worksheet BOF")
        check_dimensions(sheet, problems)
        if any(stream[tail:]):
            problems.append("non-zero bytes after the sheet")
    if biggest > MAX_RECORD:
        problems.append("record of %d bytes" % biggest)

    strings, starts, chunks = strict_sst(glob, problems)
    result["sst"] = {"strings": len(strings), "continues": max(0, len(chunks) - 1)}
    # xlrd's own reading of the same records must agree with the strict one.
    if chunks:
        lenient = xlrd.book.unpack_SST_table([c[2] for c in chunks], len(strings))[0]
        result["strings_match"] = lenient == strings

    ext = [r for r in glob if r[0] == EXTSST]
    if len(ext) != 1:
        problems.append("EXTSST records: %d" % len(ext))
    elif starts:
        body = ext[0][2]
        per_bucket = struct.unpack_from("<H", body)[0]
        buckets = (len(body) - 2) // 8
        if per_bucket < 8 or buckets != (len(starts) + per_bucket - 1) // per_bucket:
            problems.append("EXTSST: %d buckets of %d" % (buckets, per_bucket))
        for k in range(min(buckets, (len(starts) + per_bucket - 1) // per_bucket)):
            ib, cb = struct.unpack_from("<IH", body, 2 + 8 * k)
            start, record_start = starts[k * per_bucket]
            if ib != start or ib - cb != record_start:
                problems.append("EXTSST bucket %d: %d/%d, string at %d in record at %d" %
                                (k, ib, cb, start, record_start))

    try:
        import olefile
    except ImportError:
        result["olefile"] = None
    else:
        ole = olefile.OleFileIO(path)
        result["olefile"] = {
            "entries": ole.listdir(streams=True, storages=True),
            "same": ole.openstream("Workbook").read() == stream,
        }
        ole.close()
    return result


def cell_value(book, sheet, r, c):
    cell = sheet.cell(r, c)
    if cell.ctype == xlrd.XL_CELL_DATE:
        return list(xlrd.xldate_as_tuple(cell.value, book.datemode))
    return cell.value


def main():
    mode, path = sys.argv[1], sys.argv[2]
    full = mode == "cells"
    book = xlrd.open_workbook(path, formatting_info=full)
    sheet = book.sheet_by_index(0)
    out = {
        "sheets": book.sheet_names(),
        "nrows": sheet.nrows,
        "ncols": sheet.ncols,
        "datemode": book.datemode,
        "user": book.user_name,
    }
    out.update(structure(path))

    def row(r):
        return [[sheet.cell_type(r, c), cell_value(book, sheet, r, c)] for c in range(sheet.ncols)]

    if full:
        out["style_xfs"] = sum(1 for x in book.xf_list if x.is_style)
        cells = []
        for r in range(sheet.nrows):
            line = []
            for c in range(sheet.ncols):
                xf = book.xf_list[sheet.cell_xf_index(r, c)]
                font = book.font_list[xf.font_index]
                line.append({
                    "t": sheet.cell_type(r, c),
                    "v": cell_value(book, sheet, r, c),
                    "fmt": book.format_map[xf.format_key].format_str,
                    # Readers take bold from the weight or from the old flag bit.
                    "bold": font.weight == 700 and bool(font.bold),
                    "style": bool(xf.is_style),
                })
            cells.append(line)
        out["cells"] = cells
        out["defcolwidth"] = sheet.defcolwidth
        out["widths"] = [sheet.colinfo_map[c].width if c in sheet.colinfo_map else None
                         for c in range(sheet.ncols)]
    else:
        types = {}
        sums = [0.0] * sheet.ncols
        for r in range(sheet.nrows):
            for c, (t, v) in enumerate(zip(sheet.row_types(r), sheet.row_values(r))):
                types[str(t)] = types.get(str(t), 0) + 1
                if t == xlrd.XL_CELL_NUMBER:
                    sums[c] += v
        out["types"] = types
        out["sums"] = sums
        if sheet.nrows:
            out["first"] = row(0)
            out["last"] = row(sheet.nrows - 1)
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
