# A package of one sheet of order-like rows with inline texts, for the row
# stream tests: out prefix rows mode (plain, gaps: every 1000th row from the
# 7th left out, backwards: two rows in the middle the wrong way round).
import sys, zipfile
out, prefix, rows, mode = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
p = prefix
ns = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
decl = (f'xmlns:{p[:-1]}="{ns}"' if p else f'xmlns="{ns}"') + f' xmlns:r="{rel}"'
parts = [f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<{p}worksheet {decl}>'
         f'<{p}dimension ref="A1:C{rows}"/><{p}sheetViews><{p}sheetView workbookViewId="0"/></{p}sheetViews>'
         f'<{p}sheetData>']
order = list(range(1, rows + 1))
if mode == 'backwards':
    order[rows // 2], order[rows // 2 + 1] = order[rows // 2 + 1], order[rows // 2]
for r in order:
    if mode == 'gaps' and r % 1000 == 7:
        continue
    parts.append(f'<{p}row r="{r}" spans="1:3"><{p}c r="A{r}" t="inlineStr"><{p}is><{p}t>'
                 f'广东省深圳市南山区科技园一路{r}号 &amp; "仓库"</{p}t></{p}is></{p}c>'
                 f'<{p}c r="B{r}"><{p}v>{13800000000 + r}</{p}v></{p}c>'
                 f'<{p}c r="C{r}" t="inlineStr"><{p}is><{p}t>KX{r:08d}</{p}t></{p}is></{p}c></{p}row>')
parts.append(f'</{p}sheetData><{p}rowBreaks count="0"/></{p}worksheet>')
sheet = ''.join(parts)
wb = (f'<?xml version="1.0" encoding="UTF-8"?><{p}workbook {decl}><{p}sheets>'
      f'<{p}sheet name="S" sheetId="1" r:id="rId1"/></{p}sheets></{p}workbook>')
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
    z.writestr('_rels/.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               f'<Relationship Id="rId1" Type="{rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr('xl/workbook.xml', wb)
    z.writestr('xl/_rels/workbook.xml.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               f'<Relationship Id="rId1" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
    z.writestr('xl/worksheets/sheet1.xml', sheet)
