# Makes the workbooks that the workbook-access test reads, with openpyxl and
# zipfile as a reader-independent peer. Usage: make_workbooks.py <folder>
import datetime
import io
import struct
import sys
import zipfile

from openpyxl import Workbook

out = sys.argv[1]


def save(wb, name):
    wb.save(f"{out}/{name}")


# Texts, numbers, dates, booleans and a missing cell.
wb = Workbook()
ws = wb.active
ws.title = "订单"
ws.append(["姓名", "电话", "金额", "日期", "已付", "备注"])
ws.append(["张三", 13800138000, 12.5, datetime.datetime(2026, 3, 5), True, None])
ws.append(["李四", 42, -0.25, datetime.date(1999, 12, 31), False, 'x,y "q"'])
save(wb, "values.xlsx")

# As openpyxl writes a sheet of formulas and dates: every formula without a
# cached value (<v></v>), dates as ISO text (t="d"), texts inline.
wb = Workbook(iso_dates=True)
ws = wb.active
ws.append(["单号", "件数", "重量", "合计", "日期", "揽收", "时刻"])
ws.append(["KX0001", 2, 1.5, "=B2*C2", datetime.date(2026, 3, 5),
           datetime.datetime(2026, 3, 5, 14, 30), datetime.time(6, 0)])
ws.append(["KX0002", 1, 3, '=A3&"号"', datetime.date(1999, 12, 31),
           datetime.datetime(1900, 1, 1, 12, 0), None])
save(wb, "formulas_dates.xlsx")

# The same date in a workbook of the 1904 date system.
wb = Workbook(iso_dates=True)
wb.epoch = datetime.datetime(1904, 1, 1)
wb.active.append([datetime.date(2026, 3, 5)])
save(wb, "dates1904.xlsx")

# Used cells starting at C3, with an empty row inside.
wb = Workbook()
ws = wb.active
ws["C3"] = "起点"
ws["D3"] = 1
ws["C5"] = "末行"
save(wb, "c3.xlsx")

# A template with a title row on a sheet of its own name.
wb = Workbook()
ws = wb.active
ws.title = "模板"
ws.append(["名称", "电话", "地址"])
save(wb, "template.xlsx")

# Two sheets; the first in workbook order is stored in the part of the second.
wb = Workbook()
wb.active.title = "甲"
wb.active["A1"] = "first"
wb.create_sheet("乙")["A1"] = "second"
buffer = io.BytesIO()
wb.save(buffer)
with zipfile.ZipFile(buffer) as src, zipfile.ZipFile(f"{out}/twosheets.xlsx", "w") as dst:
    for item in src.infolist():
        data = src.read(item.filename)
        if item.filename == "xl/_rels/workbook.xml.rels":
            data = (data.replace(b"sheet1.xml", b"TMP").replace(b"sheet2.xml", b"sheet1.xml")
                    .replace(b"TMP", b"sheet2.xml"))
        elif item.filename == "xl/worksheets/sheet1.xml":
            data = src.read("xl/worksheets/sheet2.xml")
        elif item.filename == "xl/worksheets/sheet2.xml":
            data = src.read("xl/worksheets/sheet1.xml")
        dst.writestr(item.filename, data, zipfile.ZIP_DEFLATED)

# Hand-made packages for what openpyxl does not write.
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' \
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
                 'package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/>'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
                 'relationships+xml"/></Types>')
ROOT_RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
             f'package/2006/relationships"><Relationship Id="rId1" Type="{REL}/officeDocument" '
             'Target="xl/workbook.xml"/></Relationships>')
SST = (f'<?xml version="1.0" encoding="UTF-8"?><sst {NS} count="2" uniqueCount="2">'
       '<si><r><t>東</t></r><r><t>京</t></r><rPh sb="0" eb="2"><t>トウキョウ</t></rPh>'
       '<phoneticPr fontId="1"/></si><si><t>plain</t></si></sst>')
SHEET = (f'<?xml version="1.0" encoding="UTF-8"?><worksheet {NS}><dimension ref="A1:Z99"/><sheetData>'
         '<row r="2"><c r="B2" t="s"><v>0</v></c>'
         '<c r="C2" t="inlineStr"><is><r><t>内</t></r><r><t xml:space="preserve">联 </t></r></is></c>'
         '<c r="D2"><f>1+2</f><v>3</v></c></row>'
         '<row r="3"><c t="str"><f>"a"&amp;"b"</f><v>ab</v></c><c t="e"><v>#DIV/0!</v></c>'
         '<c t="b"><v>1</v></c><c s="1"/></row>'
         '</sheetData></worksheet>')


def package(name, sheet=SHEET, sst=SST, sheets='<sheet name="S" sheetId="1" r:id="rId1"/>',
            target="worksheets/sheet1.xml", compression=zipfile.ZIP_DEFLATED):
    workbook = f'<?xml version="1.0" encoding="UTF-8"?><workbook {NS}><sheets>{sheets}</sheets></workbook>'
    rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
            f'package/2006/relationships"><Relationship Id="rId1" Type="{REL}/worksheet" Target="{target}"/>'
            f'<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    with zipfile.ZipFile(f"{out}/{name}", "w", compression) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", workbook)
        z.writestr("xl/_rels/workbook.xml.rels", rels)
        z.writestr("xl/sharedStrings.xml", sst)
        z.writestr("xl/worksheets/sheet1.xml", sheet)


def sheet_of(rows):
    return f'<?xml version="1.0" encoding="UTF-8"?><worksheet {NS}><sheetData>{rows}</sheetData></worksheet>'


package("handmade.xlsx")
package("stored.xlsx", compression=zipfile.ZIP_STORED)
# The same sheet with a comment and a CDATA section, which the quick reader of
# sheet parts leaves to the full XML reader.
package("commented.xlsx", sheet=SHEET.replace("<sheetData>", "<!-- made by hand --><sheetData>")
        .replace("<v>3</v>", "<v><![CDATA[3]]></v>"))

# Characters XML cannot carry, written as "_xHHHH_" the way spreadsheet programs
# do (a cell's line break from Windows as "_x000D_\n"), next to look-alikes that
# are no such escape.
ESCAPES_SST = (f'<?xml version="1.0" encoding="UTF-8"?><sst {NS} count="2" uniqueCount="2">'
               '<si><t xml:space="preserve">广东省深圳市_x000D_\n南山区</t></si>'
               '<si><r><t>1_x005F_x0041_2_x0041_3_x000d_4_x00e9_5_x4E2D_6</t></r>'
               '<r><t>_xD83D__xDE00_7_x000D__x000A_8_x0009_9_x00G1_0_x000D</t></r></si></sst>')
package("escapes.xlsx", sst=ESCAPES_SST, sheet=sheet_of(
    '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'
    '<c r="C1" t="inlineStr"><is><t>a_x0001_b</t></is></c>'
    '<c r="D1" t="str"><f>A1</f><v>c_x000D_d</v></c></row>'))

# Damaged files.
with open(f"{out}/values.xlsx", "rb") as f:
    whole = f.read()
with open(f"{out}/truncated.xlsx", "wb") as f:
    f.write(whole[: len(whole) // 2])
with open(f"{out}/notzip.xlsx", "wb") as f:
    f.write(b"name,phone\n")
with open(f"{out}/empty.xlsx", "wb") as f:
    pass
package("missing_sheet.xlsx", target="worksheets/nothere.xml")
package("no_sheet.xlsx", sheets="")
package("bad_xml.xlsx", sheet=sheet_of('<row r="1"><c r="A1"><v>1</v></row>'))
package("bad_sst_index.xlsx", sheet=sheet_of('<row r="1"><c r="A1" t="s"><v>7</v></c></row>'))
package("bad_column.xlsx", sheet=sheet_of('<row r="1"><c r="XFE1"><v>1</v></c></row>'))
package("bad_row.xlsx", sheet=sheet_of('<row r="1048577"><c r="A1048577"><v>1</v></c></row>'))
package("bad_number.xlsx", sheet=sheet_of('<row r="1"><c r="A1"><v>1x</v></c></row>'))
package("too_wide.xlsx", sheet=sheet_of('<row r="1"><c r="A1"><v>1</v></c></row>'
                                        '<row r="1048576"><c r="XFD1048576"><v>1</v></c></row>'))
package("dtd.xlsx", sheet='<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa">]>'
        f'<worksheet {NS}><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&a;</t></is></c></row>'
        '</sheetData></worksheet>')

# A sheet part of 4 MiB of blanks: fine under the usual cap, too large under 1 MiB.
package("spaces.xlsx", sheet=sheet_of('<row r="1"><c r="A1"><v>5</v></c></row>' + " " * (4 << 20)))


def patch_declared_size(name, part, size):
    path = f"{out}/{name}"
    with open(path, "rb") as f:
        data = bytearray(f.read())
    with zipfile.ZipFile(path) as z:
        local = z.getinfo(part).header_offset
    struct.pack_into("<I", data, local + 22, size)
    at = data.find(b"PK\x01\x02")
    while at >= 0:
        name_length = struct.unpack_from("<H", data, at + 28)[0]
        if bytes(data[at + 46: at + 46 + name_length]) == part.encode():
            struct.pack_into("<I", data, at + 24, size)
        at = data.find(b"PK\x01\x02", at + 4)
    with open(path, "wb") as f:
        f.write(data)


# A sheet part that declares an unzipped size of almost 4 GiB.
package("huge_declared.xlsx")
patch_declared_size("huge_declared.xlsx", "xl/worksheets/sheet1.xml", 0xFFFFFF00)
# One whose checksum does not match its content.
package("bad_crc.xlsx", compression=zipfile.ZIP_STORED)
with open(f"{out}/bad_crc.xlsx", "rb") as f:
    data = bytearray(f.read())
at = data.find("トウキョウ".encode())
data[at] ^= 0x01
with open(f"{out}/bad_crc.xlsx", "wb") as f:
    f.write(data)
