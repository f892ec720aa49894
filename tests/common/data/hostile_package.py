# A small package of one sheet whose parts unzip to far more than the file
# holds, for the tests of the reader's limits: out kind size [lie].
#   blank_cell      one inline text cell of size blanks, the only row
#   blank_number    one number cell whose <v> holds size blanks before the 1
#   blank_head      size blanks inside <sheetViews>, before <sheetData>
#   blank_tail      four rows, then size blanks inside a trailing element
#   shared_text     a title row and one data row whose first text is a shared
#                   text of size blanks
#   shared_many     size bytes of shared texts of one character each
#   many_rows       size bytes of rows of one number cell each
#   wide_range      a sheet that claims A1:XFD1048576 with a title row of
#                   three cells and one cell at XFD1048576
#   far_corner      the same cells without the claim
# With lie, the zip entries declare 1,000 bytes whatever they unzip to.
# The long runs are deflated once per MiB and the output repeated, so a
# package that unzips to 1 GiB is written in well under a second.
import struct, sys, zlib

out, kind, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
lie = len(sys.argv) > 4 and sys.argv[4] == 'lie'
NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG = 'http://schemas.openxmlformats.org/package/2006/relationships'
MIB = 1 << 20


class Run:
    """size copies of one byte string (a unit), deflated without holding them."""

    def __init__(self, unit, size):
        self.unit, self.size = unit, size


def deflate(pieces):
    """Raw deflate of bytes and Runs: (data, crc, unzipped size)."""
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    data, crc, total = [], 0, 0
    for piece in pieces:
        if isinstance(piece, bytes):
            data.append(c.compress(piece))
            crc, total = zlib.crc32(piece, crc), total + len(piece)
            continue
        units = max(1, MIB // len(piece.unit))
        chunk = piece.unit * units
        count, rest = divmod(piece.size, units)
        if count:
            data.append(c.flush(zlib.Z_FULL_FLUSH))
            block = c.compress(chunk) + c.flush(zlib.Z_FULL_FLUSH)
            data.append(block * count)
            for _ in range(count):
                crc = zlib.crc32(chunk, crc)
            total += len(chunk) * count
        tail = piece.unit * rest
        data.append(c.compress(tail))
        crc, total = zlib.crc32(tail, crc), total + len(tail)
    data.append(c.flush())
    return b''.join(data), crc & 0xFFFFFFFF, total


def write_zip(path, entries):
    """entries: (name, pieces); a plain zip, sizes below 4 GiB."""
    body, central = [], []
    offset = 0
    for name, pieces in entries:
        data, crc, total = deflate(pieces)
        declared = 1000 if lie and total > 1000 else total
        n = name.encode()
        local = struct.pack('<IHHHHHIIIHH', 0x04034B50, 20, 0, 8, 0, 0, crc, len(data), declared,
                            len(n), 0) + n
        central.append(struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 20, 20, 0, 8, 0, 0, crc,
                                   len(data), declared, len(n), 0, 0, 0, 0, 0, offset) + n)
        body += [local, data]
        offset += len(local) + len(data)
    directory = b''.join(central)
    end = struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, len(entries), len(entries), len(directory),
                      offset, 0)
    with open(path, 'wb') as f:
        f.write(b''.join(body) + directory + end)


def sheet(rows, head=(), tail=(), dimension=b''):
    return ([b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="'
             + NS.encode() + b'">' + dimension] + list(head) + [b'<sheetData>'] + rows
            + [b'</sheetData>'] + list(tail) + [b'</worksheet>'])


def text(ref, value):
    return b'<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, value)


TITLES = b'<row r="1">' + text(b'A1', '寄件人'.encode()) + text(b'B1', '收件人'.encode()) + \
    text(b'C1', '收件地址'.encode()) + b'</row>'
shared = None
if kind == 'blank_cell':
    part = sheet([b'<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">',
                  Run(b' ', size), b'</t></is></c></row>'])
elif kind == 'blank_number':
    part = sheet([b'<row r="1"><c r="A1"><v>', Run(b' ', size), b'1</v></c></row>'])
elif kind == 'blank_head':
    part = sheet([TITLES], head=[b'<sheetViews>', Run(b' ', size),
                                 b'<sheetView workbookViewId="0"/></sheetViews>'])
elif kind == 'blank_tail':
    part = sheet([TITLES, b'<row r="2">' + text(b'A2', b'x') + b'</row>',
                  b'<row r="3">' + text(b'A3', b'y') + b'</row>',
                  b'<row r="4">' + text(b'A4', b'z') + b'</row>'],
                 tail=[b'<rowBreaks count="0">', Run(b' ', size), b'</rowBreaks>'])
elif kind == 'shared_text':
    part = sheet([TITLES, b'<row r="2"><c r="A2" t="s"><v>0</v></c></row>'])
    shared = [b'<sst xmlns="' + NS.encode() + b'"><si><t xml:space="preserve">',
              Run(b' ', size), b'</t></si></sst>']
elif kind == 'shared_many':
    part = sheet([TITLES, b'<row r="2"><c r="A2" t="s"><v>0</v></c></row>'])
    shared = [b'<sst xmlns="' + NS.encode() + b'">', Run(b'<si><t>x</t></si>', size // 17),
              b'</sst>']
elif kind == 'many_rows':
    part = sheet([TITLES, Run(b'<row><c><v>1</v></c></row>', size // 26)])
elif kind == 'wide_range':
    part = sheet([TITLES, b'<row r="1048576"><c r="XFD1048576"><v>1</v></c></row>'],
                 dimension=b'<dimension ref="A1:XFD1048576"/>')
elif kind == 'far_corner':
    part = sheet([TITLES, b'<row r="1048576"><c r="XFD1048576"><v>1</v></c></row>'])
else:
    sys.exit('unknown kind ' + kind)

rels = [('xl/_rels/workbook.xml.rels',
         '<?xml version="1.0"?><Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/worksheet" '
         'Target="worksheets/sheet1.xml"/>%s</Relationships>'
         % (PKG, REL, '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
            % REL if shared else ''))]
entries = [
    ('[Content_Types].xml', [b'<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/'
                             b'package/2006/content-types"/>']),
    ('_rels/.rels', [('<?xml version="1.0"?><Relationships xmlns="%s"><Relationship Id="rId1" '
                      'Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>'
                      % (PKG, REL)).encode()]),
    ('xl/workbook.xml', [('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s" xmlns:r="%s">'
                          '<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>'
                          % (NS, REL)).encode()]),
] + [(name, [value.encode()]) for name, value in rels] + [('xl/worksheets/sheet1.xml', part)]
if shared:
    entries.append(('xl/sharedStrings.xml', shared))
write_zip(out, entries)
