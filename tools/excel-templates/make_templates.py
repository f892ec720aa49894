#!/usr/bin/python3
"""Makes the workbooks of the failed-order export and of the address book.

  resources/excel/commit_error.xls       mainland layout, 68 columns (A-BP)
  resources/excel/commit_seas_error.xls  cross-border layout, 61 columns (A-BI)
  resources/excel/import_error.xls       orders a mainland batch import refused,
                                         57 columns (A-BE)
  resources/excel/import_seas_error.xls  orders a cross-border batch import
                                         refused, 50 columns (A-AX)
  resources/excel/address_book.xls       address-book export, 12 columns (A-L)
  resources/excel/weight.xls             weighing-record export, 18 columns (A-R)
  resources/excel/gateway/address_sender_template.xls    blank sender import
  resources/excel/gateway/address_receiver_template.xls  blank receiver import
  resources/excel/gateway/addressbooks_error.xls         refused address rows,
                                                         reason first (A-M)

The order workbooks have two title rows: row 1 a bold banner merged across
every column, row 2 the bold column titles; the export writes its orders from
row 3 on. The address workbooks have one row of column titles, the ones the
address import recognises, so an exported book imports again. Column widths
follow the length of the titles. The files under gateway/ are not shipped:
the sandbox gateway serves them as the links of its template downloads.

Needs Debian's python3-xlwt (run with /usr/bin/python3).
Usage: /usr/bin/python3 tools/excel-templates/make_templates.py [output folder]
"""
import os
import sys

import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

# One title per data column, in column order.
MAINLAND = [
    "操作信息", "订单号", "运单号", "子单号", "签回单号", "寄件备注",
    "寄件公司", "寄件人", "寄件电话", "寄件地址",
    "收件公司", "收件人", "收件电话", "收件地址",
    "托寄物名称", "托寄物编号", "托寄物数量", "托寄物单价", "货号", "托寄物属性",
    "包裹数", "业务类型", "付款方式", "月结卡号", "实际重量",
    "代收货款", "代收卡号", "保价金额", "签回单", "派送日期", "派送时段",
    "自取件", "保单", "票据", "易碎件", "易碎件费用", "密码签收",
    "标准包装费", "个性包装费", "其他费用", "超长超重费", "双人派送",
    "长(cm)", "宽(cm)", "高(cm)",
    "自定义字段1", "自定义字段2", "自定义字段3", "自定义字段4", "扩展字段5",
    "温层", "签回单照片", "创建时间", "打印时间", "运费", "费用合计",
    "订单状态", "打印次数", "订单来源", "保价费", "代收货款金额",
    "生鲜服务", "kej服务", "kej plus服务", "预约时间", "收件完整地址",
    "到付优惠", "到付优惠月结卡号",
]

CROSS_BORDER = [
    "操作信息", "订单号", "运单号", "子单号", "寄件备注",
    "寄件公司", "寄件人", "寄件电话", "寄件国家", "寄件地址", "寄件邮编", "寄件邮箱",
    "寄件方统一编号",
    "收件公司", "收件人", "收件电话", "收件国家", "收件地址", "收件邮编", "收件邮箱",
    "收件方统一编号", "证件类型", "证件号码",
    "托寄物名称", "托寄物数量", "单位", "单价", "原产地", "币种", "托寄物编号", "托寄物属性",
    "包裹数", "业务类型", "付款方式", "月结卡号", "税金付款方式", "税金付款账号",
    "实际重量", "代收货款", "代收卡号", "保价金额",
    "长(cm)", "宽(cm)", "高(cm)", "报关批次", "签收确认", "温层", "签回单",
    "报关方式", "签回单号", "创建时间", "打印时间", "运费", "费用合计",
    "订单状态", "打印次数", "订单来源", "保价费", "代收货款金额",
    "预约时间", "收件完整地址",
]

# The address-book columns, in the order the export writes them.
# The refused orders of a batch import: the reason, then the order's fields
# under the titles of the import templates, so a corrected book imports again.
IMPORT_MAINLAND = [
    "失败原因", "订单号", "运单号", "子单号", "签回单号", "寄方备注",
    "寄方公司", "寄方姓名", "寄方联系方式", "寄方地址",
    "收方公司", "收方姓名", "收方联系方式", "收方地址",
    "商品名称", "商品编码", "商品数量", "商品单价/元", "商品货号", "商品属性",
    "包裹件数", "业务类型", "支付方式", "月结卡号", "包裹重量/kg",
    "代收金额/元", "代收卡号", "保价金额/元", "是否签回单", "派送日期", "派送时段",
    "是否自取件", "是否保单配送", "是否票据专送", "是否易碎宝", "易碎宝服务费用/元",
    "是否签收确认", "标准包装服务费用/元", "个性包装服务费用/元", "其它费用/元",
    "超长超重服务费/元", "是否双人派送", "长(cm)", "宽(cm)", "高(cm)",
    "扩展字段1", "扩展字段2", "扩展字段3", "扩展字段4", "扩展字段5",
    "温区", "签单返还范本", "保鲜服务", "KEJ基础", "KEJ尊享",
    "是否到付优惠", "到付优惠月结卡号",
]

IMPORT_CROSS_BORDER = [
    "失败原因", "订单号", "运单号", "子单号", "寄方备注",
    "寄方公司", "寄方姓名", "寄方联系方式", "寄方国家/地区", "寄方地址",
    "寄方邮政编码", "寄方邮箱", "寄方统编号",
    "收方公司", "收方姓名", "收方联系方式", "收方国家/地区", "收方地址",
    "收方邮政编码", "收方邮箱", "收方统编号", "证件类型", "证件号码",
    "商品名称", "商品数量", "商品单位", "商品单价", "商品原产地", "商品币别",
    "商品编码", "商品属性", "包裹件数", "业务类型", "支付方式", "月结卡号",
    "税金付款方式", "税金账号", "包裹重量/KG", "代收金额", "代收卡号", "保价金额",
    "长(cm)", "宽(cm)", "高(cm)", "报关批次", "签收确认", "温区", "签单返还",
    "报关服务", "签回单号",
]

ADDRESS_BOOK = [
    "联系人", "公司名称", "手机号码", "国家/地区", "地址", "备注",
    "联系电话", "邮箱", "邮政编码", "统编号", "证件类型", "证件号码",
]
ADDRESS_ERRORS = ["失败原因"] + ADDRESS_BOOK

# The weighing records, in the order the weighing export writes them.
WEIGHT = [
    "提交状态", "提交备注", "提交时间", "称重时间", "运单号", "所有子运单号",
    "包裹件数", "实际重量", "收派员工号", "原寄件网点", "是否轻抛重量", "轻抛重量",
    "长(cm)", "宽(cm)", "高(cm)", "体积(cm3)", "称重方式", "业务类型",
]

ADDRESS_WORKBOOKS = [
    ("address_book.xls", ADDRESS_BOOK, 12),
    (os.path.join("gateway", "address_sender_template.xls"), ADDRESS_BOOK, 12),
    (os.path.join("gateway", "address_receiver_template.xls"), ADDRESS_BOOK, 12),
    (os.path.join("gateway", "addressbooks_error.xls"), ADDRESS_ERRORS, 13),
    ("weight.xls", WEIGHT, 18),
]

WORKBOOKS = [
    ("commit_error.xls", "内地件订单（自第三行起为订单，第一列为失败原因）", MAINLAND, 68),
    ("commit_seas_error.xls", "境外件订单（自第三行起为订单，第一列为失败原因）", CROSS_BORDER, 61),
    ("import_error.xls", "导入失败的内地件订单（自第三行起为订单，第一列为失败原因）", IMPORT_MAINLAND, 57),
    ("import_seas_error.xls", "导入失败的境外件订单（自第三行起为订单，第一列为失败原因）",
     IMPORT_CROSS_BORDER, 50),
]


def make(path, banner, titles):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    banner_style = xlwt.easyxf(
        "font: bold on, height 280; align: horiz center, vert center")
    title_style = xlwt.easyxf(
        "font: bold on; align: horiz center, vert center, wrap on;"
        "pattern: pattern solid, fore_colour light_yellow;"
        "borders: left thin, right thin, top thin, bottom thin")
    sheet.write_merge(0, 0, 0, len(titles) - 1, banner, banner_style)
    sheet.row(0).height_mismatch = True
    sheet.row(0).height = 480
    for column, title in enumerate(titles):
        sheet.write(1, column, title, title_style)
        # about two characters' width per Chinese character, at least ten
        sheet.col(column).width = 256 * max(10, 2 * len(title) + 4)
    book.save(path)


def make_titles(path, titles):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    title_style = xlwt.easyxf(
        "font: bold on; align: horiz center, vert center;"
        "pattern: pattern solid, fore_colour light_yellow;"
        "borders: left thin, right thin, top thin, bottom thin")
    for column, title in enumerate(titles):
        sheet.write(0, column, title, title_style)
        sheet.col(column).width = 256 * max(10, 2 * len(title) + 4)
    book.save(path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources", "excel")
    os.makedirs(out, exist_ok=True)
    for name, banner, titles, count in WORKBOOKS:
        if len(titles) != count:
            sys.exit("%s: %d titles, %d expected" % (name, len(titles), count))
        make(os.path.join(out, name), banner, titles)
        print("wrote", os.path.join(out, name))
    os.makedirs(os.path.join(out, "gateway"), exist_ok=True)
    for name, titles, count in ADDRESS_WORKBOOKS:
        if len(titles) != count:
            sys.exit("%s: %d titles, %d expected" % (name, len(titles), count))
        make_titles(os.path.join(out, name), titles)
        print("wrote", os.path.join(out, name))


if __name__ == "__main__":
    main()
