#!/usr/bin/python3
# Writes the two standard order-import workbooks the sandbox gateway hands out
# (sendOrderWaybill/f50/TY and f50/OUT) into resources/excel/gateway: blank
# workbooks whose title rows carry the titles of the built-in templates
# 凌途标准模板 (three title rows) and 凌途境外件模板 (two title rows), the
# titles routes/ImportTemplates.cpp maps. Run with Debian's python3 (xlwt):
#   /usr/bin/python3 tools/sandbox-gateway/workbooks/make_standard_workbooks.py
import os
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', '..', '..', 'resources', 'excel', 'gateway'))

# Fields 0..51 of the standard mainland template (the numbering of system
# template 1).
DOMESTIC = [
    '寄方姓名', '寄方联系方式', '寄方地址', '收方姓名', '收方联系方式', '收方地址', '商品名称',
    '包裹件数', '业务类型', '支付方式', '月结卡号', '订单号', '寄方备注', '商品数量',
    '包裹重量/kg', '代收金额/元', '代收卡号', '保价金额/元', '寄方公司', '收方公司', '商品属性',
    '商品编码', '商品单价/元', '商品货号', '是否签回单', '派送日期', '派送时段', '是否自取件',
    '是否保单配送', '是否票据专送', '是否易碎宝', '易碎宝服务费用/元', '是否签收确认',
    '标准包装服务费用/元', '个性包装服务费用/元', '其它费用/元', '超长超重服务费/元', '长(cm)',
    '宽(cm)', '高(cm)', '扩展字段1', '扩展字段2', '扩展字段3', '扩展字段4', '扩展字段5', '温区',
    '签单返还范本', '保鲜服务', 'KEJ基础', 'KEJ尊享', '是否到付优惠', '到付优惠月结卡号']
DOMESTIC_REQUIRED = 11

# Fields 0..50 of the standard international template, then the column of a
# third party's monthly card.
OVERSEAS = [
    '寄方姓名', '寄方联系方式', '寄方国家/地区', '寄方地址', '收方姓名', '收方联系方式',
    '收方国家/地区', '收方地址', '商品名称', '商品数量', '包裹件数', '业务类型', '付款方式',
    '月结卡号', '商品单位', '商品单价', '商品原产地', '商品币别', '税金付款方式', '税金账号',
    '寄方公司', '寄方邮政编码', '寄方邮箱', '寄方统编号', '收方公司', '收方邮政编码', '收方邮箱',
    '收方统编号', '证件类型', '证件号码', '寄方备注', '商品编码', '商品属性', '订单号', '运单号',
    '子单号', '包裹重量/KG', '代收金额', '代收卡号', '保价金额', '长(cm)', '宽(cm)', '高(cm)',
    '报关批次', '签收确认', '温区', '签单返还', '报关服务', '原产证代办', '偏远附加费',
    '住宅附加费', '第三方付月结卡号']


def overseas_group(i):
    if i <= 13:
        return '寄件必填'
    if i <= 19:
        return '清关必填'
    if i <= 29 or i == 51:
        return '条件必填'
    return '非必填'


def write(name, rows):
    book = xlwt.Workbook(encoding='utf-8')
    sheet = book.add_sheet('Sheet1')
    bold = xlwt.easyxf('font: bold on')
    for r, row in enumerate(rows):
        for c, text in enumerate(row):
            sheet.write(r, c, text, bold if r == len(rows) - 1 else xlwt.Style.default_style)
    for c in range(len(rows[-1])):
        sheet.col(c).width = 256 * 14
    book.save(os.path.join(OUT, name))


write('standard_import.xls', [
    ['凌途批量下单模板（内地件，前三行请勿修改）'] * len(DOMESTIC),
    ['必填' if i < DOMESTIC_REQUIRED else '选填' for i in range(len(DOMESTIC))],
    DOMESTIC])
write('standard_import_seas.xls', [
    [overseas_group(i) for i in range(len(OVERSEAS))],
    OVERSEAS])
