<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AccountInfoWidget</name>
    <message>
        <source>程序版本: %1</source>
        <translation>Build: %1</translation>
    </message>
    <message>
        <source>注销</source>
        <translation>Log Out</translation>
    </message>
    <message>
        <source>修改密码</source>
        <translation>Change Password</translation>
    </message>
    <message>
        <source>账户信息</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>开启二级密码后，将可以使用母账号的二级密码进行导出和显示完整信息验证，请联系母账号咨询二级密码。</source>
        <translation>With the second password on, the main account&apos;s second password is asked before exporting or showing full data. Ask the main account for it.</translation>
    </message>
    <message>
        <source>开启二级密码后，将可以使用二级密码进行导出和显示完整信息验证。</source>
        <translation>With the second password on, it is asked before exporting or showing full data.</translation>
    </message>
    <message>
        <source>开启二级密码</source>
        <translation>Use second password</translation>
    </message>
    <message>
        <source>设置二级密码</source>
        <translation>Set Second Password</translation>
    </message>
    <message>
        <source>保密设置</source>
        <translation>Privacy</translation>
    </message>
    <message>
        <source>中文简体</source>
        <translation>中文简体</translation>
    </message>
    <message>
        <source>中文繁体</source>
        <translation>中文繁体</translation>
    </message>
    <message>
        <source>客户端语言修改</source>
        <translation>Client Language</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>语言切换成功, 重新启动客户端后生效！</source>
        <translation>Language changed. It takes effect after the client restarts!</translation>
    </message>
    <message>
        <source>设置失败！</source>
        <translation>Could not save the settings!</translation>
    </message>
    <message>
        <source>当前版本：</source>
        <translation>Current version:</translation>
    </message>
    <message>
        <source>立即升级</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>最新版本：V%1</source>
        <translation>Latest version: V%1</translation>
    </message>
    <message>
        <source>已经是最新版本</source>
        <translation>Up to date</translation>
    </message>
    <message>
        <source>版本更新</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>签名</source>
        <translation>Signature</translation>
    </message>
    <message>
        <source>盖章</source>
        <translation>Stamp</translation>
    </message>
    <message>
        <source>收取身份证复印件</source>
        <translation>Collect ID card copy</translation>
    </message>
    <message>
        <source>登记身份证号</source>
        <translation>Record ID card no.</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>提交订单保存收寄方信息</source>
        <translation>Save sender and consignee on submit</translation>
    </message>
    <message>
        <source>打印溯源二维码</source>
        <translation>Print trace QR code</translation>
    </message>
    <message>
        <source>打印凌途Logo</source>
        <translation>Print Lingtu logo</translation>
    </message>
    <message>
        <source>境外单是否打印形式发票</source>
        <translation>Proforma invoice for intl. shipments</translation>
    </message>
    <message>
        <source>收取派件存根</source>
        <translation>Collect delivery stub</translation>
    </message>
    <message>
        <source>中国内地件签回单操作要求</source>
        <translation>Return receipt requirements, mainland shipments</translation>
    </message>
    <message>
        <source>中国香港/中国澳门签回单操作要求</source>
        <translation>Return receipt requirements, Hong Kong/Macao</translation>
    </message>
    <message>
        <source>业务配置</source>
        <translation>Service Profile</translation>
    </message>
    <message>
        <source>二级密码开关未能保存，二级密码仍为开启。</source>
        <translation>The second password setting could not be saved; the second password is still on.</translation>
    </message>
    <message>
        <source>二级密码开关未能保存，二级密码仍未开启。</source>
        <translation>The second password setting could not be saved; the second password is still off.</translation>
    </message>
</context>
<context>
    <name>AddressBookBase</name>
    <message>
        <source>正在等待地址上传的回复…</source>
        <translation>Waiting for the reply to the address upload…</translation>
    </message>
    <message>
        <source>该地址已提交，正在等待服务器确认。修改已保存，确认后将自动提交。</source>
        <translation>This address has been submitted and is waiting for the server to confirm it. Your change is saved and will be submitted automatically once it is confirmed.</translation>
    </message>
    <message>
        <source>地址修改未被服务器接受：%1</source>
        <translation>The server did not accept the address change: %1</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>网络错误，请检查网络设置！</source>
        <translation>Network error. Check your network settings!</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>不能编辑不属于自己的数据！</source>
        <translation>You cannot edit entries that are not yours!</translation>
    </message>
    <message>
        <source>请先勾选项</source>
        <translation>Select entries first</translation>
    </message>
    <message>
        <source>不能删除不属于自己的数据！</source>
        <translation>You cannot delete entries that are not yours!</translation>
    </message>
    <message>
        <source>姓名、联系方式、地址都不能为空。</source>
        <translation>Name, phone and address are required.</translation>
    </message>
    <message>
        <source>姓名不能全是数字。</source>
        <translation>Name cannot be all digits.</translation>
    </message>
    <message>
        <source>地址不能全是数字。</source>
        <translation>Address cannot be all digits.</translation>
    </message>
    <message>
        <source>请填写正确有效的联系方式。</source>
        <translation>Enter a valid phone number.</translation>
    </message>
    <message>
        <source>请填写有效的国家/地区</source>
        <translation>Enter a valid country/region</translation>
    </message>
    <message>
        <source>邮政编码最大只支持16位长度</source>
        <translation>Postal code: 16 characters at most</translation>
    </message>
    <message>
        <source>地址长度不能小于8位或者大于256位</source>
        <translation>Address must be 8 to 256 characters</translation>
    </message>
    <message>
        <source>证件号码不能多于64位</source>
        <translation>ID number: 64 characters at most</translation>
    </message>
    <message>
        <source>此地址无效</source>
        <translation>Invalid address</translation>
    </message>
    <message>
        <source>导出Excel</source>
        <translation>Export Excel</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>导出失败</source>
        <translation>Export failed</translation>
    </message>
    <message>
        <source>导出成功</source>
        <translation>Exported</translation>
    </message>
    <message>
        <source>后台正在处理数据，请稍后再试</source>
        <translation>Data is being processed. Try again later</translation>
    </message>
    <message>
        <source>导入失败</source>
        <translation>Import failed</translation>
    </message>
    <message>
        <source>导入文件失败, 请尝试使用更高版本的办公软件！</source>
        <translation>Could not import the file. Try a newer version of your office software!</translation>
    </message>
    <message>
        <source>数据行为空或者列数少于4！</source>
        <translation>No data rows, or fewer than 4 columns!</translation>
    </message>
    <message>
        <source>上传的Excel文件与系统模板文件不匹配，请使用系统模板文件上传。</source>
        <translation>The Excel file does not match the system template. Use the system template.</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save File</translation>
    </message>
    <message>
        <source>寄件人</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>收件人</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>姓名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>公司名称</source>
        <translation>Company name</translation>
    </message>
    <message>
        <source>联系电话</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>输入搜索词</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>New</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>批量导入</source>
        <translation>Batch Import</translation>
    </message>
    <message>
        <source>更多</source>
        <translation>More</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>下载寄件人模板</source>
        <translation>Download Sender Template</translation>
    </message>
    <message>
        <source>下载收件人模板</source>
        <translation>Download Consignee Template</translation>
    </message>
    <message>
        <source>查看完整数据</source>
        <translation>Show Full Data</translation>
    </message>
    <message>
        <source>国家/地区</source>
        <translation>Country/region</translation>
    </message>
    <message>
        <source>邮箱</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>邮政编码</source>
        <translation>Postal code</translation>
    </message>
    <message>
        <source>统编号</source>
        <translation>Unified business no.</translation>
    </message>
    <message>
        <source>证件类型</source>
        <translation>ID type</translation>
    </message>
    <message>
        <source>证件号</source>
        <translation>ID no.</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>账户选择</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>编辑寄件人</source>
        <translation>Edit Sender</translation>
    </message>
    <message>
        <source>编辑收件人</source>
        <translation>Edit Consignee</translation>
    </message>
    <message>
        <source>新增寄件人</source>
        <translation>Add Sender</translation>
    </message>
    <message>
        <source>新增收件人</source>
        <translation>Add Consignee</translation>
    </message>
    <message>
        <source>隐藏寄件人信息</source>
        <translation>Hide sender details</translation>
    </message>
    <message>
        <source>隐藏收件人信息</source>
        <translation>Hide consignee details</translation>
    </message>
    <message>
        <source>通讯录收件人_</source>
        <translation>Address book consignees_</translation>
    </message>
    <message>
        <source>通讯录寄件人_</source>
        <translation>Address book senders_</translation>
    </message>
    <message>
        <source>收件人模板</source>
        <translation>Consignee template</translation>
    </message>
    <message>
        <source>寄件人模板</source>
        <translation>Sender template</translation>
    </message>
    <message>
        <source>后台上传中：已上传%1条，共%2条</source>
        <translation>Uploading in the background: %1 of %2 uploaded</translation>
    </message>
    <message>
        <source>后台上传未完成：%1条待上传，稍后自动继续</source>
        <translation>Background upload not finished: %1 waiting; it resumes by itself</translation>
    </message>
    <message>
        <source>该地址已提交，正在等待服务器确认，请稍后再修改。</source>
        <translation>This address has been submitted and is waiting for the server to confirm it. Please edit it later.</translation>
    </message>
    <message>
        <source>本地数据库更新失败!</source>
        <translation>Could not update the local database!</translation>
    </message>
    <message>
        <source>修改已保存在本地，但无法提交到服务器：该地址服务器提示已存在，但未能同步到其服务器数据，请核对。</source>
        <translation>Your change is saved on this computer only and cannot be submitted to the server: the gateway says it holds this address, but the synchronisation did not find it. Please check it.</translation>
    </message>
    <message numerus="yes">
        <source>%n条地址服务器提示已存在，但未能同步到其服务器数据，不再上传，请核对</source>
        <translation>
            <numerusform>%n entry the gateway says it holds was not found by the synchronisation: it is not uploaded again, please check it</numerusform>
            <numerusform>%n entries the gateway says it holds were not found by the synchronisation: they are not uploaded again, please check them</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>是否确认删除选中的%n条数据？</source>
        <translation>
            <numerusform>Delete the %n selected entry?</numerusform>
            <numerusform>Delete the %n selected entries?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>成功导出%n条数据</source>
        <translation>
            <numerusform>%n entry exported</numerusform>
            <numerusform>%n entries exported</numerusform>
        </translation>
    </message>
    <message>
        <source>已保存到服务器，写入本地失败。</source>
        <translation>Saved on the server, but it could not be saved on this computer.</translation>
    </message>
    <message>
        <source>服务器已删除选中的数据，本地数据库未能删除：列表中仍显示的这些数据将在下次同步时移除。</source>
        <translation>Deleted on the server, but the entries could not be deleted on this computer: the list shows them until the next synchronisation removes them.</translation>
    </message>
    <message>
        <source>通讯录同步未完成，下次同步时重新获取。</source>
        <translation>Address book sync not finished; the next sync fetches the rest.</translation>
    </message>
    <message numerus="yes">
        <source>%n条数据缺少编号，未保存。</source>
        <translation>
            <numerusform>%n record without a number was not saved.</numerusform>
            <numerusform>%n records without a number were not saved.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AddressBookHeaderview</name>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
</context>
<context>
    <name>AddressBookModel</name>
    <message>
        <source>温馨提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>请先勾选项</source>
        <translation>Select entries first</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>境外件模板</source>
        <translation>International</translation>
    </message>
    <message>
        <source>内地模板</source>
        <translation>Mainland</translation>
    </message>
    <message numerus="yes">
        <source>是否确认删除选中的%n条数据？</source>
        <translation>
            <numerusform>Delete the %n selected entry?</numerusform>
            <numerusform>Delete the %n selected entries?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AddressBookReceiver</name>
    <message>
        <source>查看完整数据</source>
        <translation>Show Full Data</translation>
    </message>
    <message>
        <source>隐藏收件人信息</source>
        <translation>Hide consignee details</translation>
    </message>
</context>
<context>
    <name>AddressBookRules</name>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>本账号</source>
        <translation>This account</translation>
    </message>
</context>
<context>
    <name>AddressBookStatus</name>
    <message>
        <source>共有:%1  已选: </source>
        <translation>Total: %1  Selected: </translation>
    </message>
    <message>
        <source>默认页</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>未设默认</source>
        <translation>Not set</translation>
    </message>
    <message>
        <source>本机的地址簿无法读取。</source>
        <translation>The address book on this computer cannot be read.</translation>
    </message>
</context>
<context>
    <name>AddressBookView</name>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>设为默认</source>
        <translation>Set Default</translation>
    </message>
</context>
<context>
    <name>AddressModel</name>
    <message>
        <source>身份证</source>
        <translation>ID card</translation>
    </message>
    <message>
        <source>护照</source>
        <translation>Passport</translation>
    </message>
</context>
<context>
    <name>AddressPickerBase</name>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AddressReceiverInfoDlg</name>
    <message>
        <source>收件人名称 </source>
        <translation>Consignee name </translation>
    </message>
    <message>
        <source>身份证</source>
        <translation>ID card</translation>
    </message>
    <message>
        <source>护照</source>
        <translation>Passport</translation>
    </message>
    <message>
        <source>请填写证件号码</source>
        <translation>Enter ID number</translation>
    </message>
</context>
<context>
    <name>AddressSenderInfoDlg</name>
    <message>
        <source>寄件人名称</source>
        <translation>Sender name</translation>
    </message>
    <message>
        <source>默认寄件人</source>
        <translation>Default sender</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>AddressUserInfoDlgBase</name>
    <message>
        <source>输入格式为：张三，135××××××××，××省××市</source>
        <translation>Format: name, 135××××××××, province city</translation>
    </message>
    <message>
        <source>识别</source>
        <translation>Parse</translation>
    </message>
    <message>
        <source>必须大于8个字符。</source>
        <translation>Must be over 8 characters.</translation>
    </message>
    <message>
        <source>请输入邮箱</source>
        <translation>Enter email</translation>
    </message>
    <message>
        <source>请输入邮政编码</source>
        <translation>Enter postal code</translation>
    </message>
    <message>
        <source>需要填写公司税号或身份证号或护照号</source>
        <translation>Company tax no., ID card no. or passport no.</translation>
    </message>
    <message>
        <source>邮政编码</source>
        <translation>Postal code</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>公司名称</source>
        <translation>Company name</translation>
    </message>
    <message>
        <source>联系电话 </source>
        <translation>Phone </translation>
    </message>
    <message>
        <source>邮箱</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>国家/地区 </source>
        <translation>Country/region </translation>
    </message>
    <message>
        <source>详细地址 </source>
        <translation>Street address </translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>统编号</source>
        <translation>Unified business no.</translation>
    </message>
    <message>
        <source>不能为空!</source>
        <translation>Required!</translation>
    </message>
    <message>
        <source>不能全为数字！</source>
        <translation>Cannot be all digits!</translation>
    </message>
    <message>
        <source>不能为空</source>
        <translation>Required</translation>
    </message>
    <message>
        <source>地址长度必须大于8个字符。</source>
        <translation>Address must be over 8 characters.</translation>
    </message>
    <message>
        <source>存在相同的信息！</source>
        <translation>This entry already exists!</translation>
    </message>
    <message>
        <source>请输入统编号</source>
        <translation>Enter unified business no.</translation>
    </message>
</context>
<context>
    <name>AssistDialog</name>
    <message>
        <source>帮助反馈</source>
        <translation>Help and Feedback</translation>
    </message>
    <message>
        <source>常见问题</source>
        <translation>FAQ</translation>
    </message>
    <message>
        <source>操作视频</source>
        <translation>Videos</translation>
    </message>
    <message>
        <source>异常报障</source>
        <translation>Report Issue</translation>
    </message>
    <message>
        <source>新需求</source>
        <translation>Suggestions</translation>
    </message>
    <message>
        <source>操作日志</source>
        <translation>Activity Log</translation>
    </message>
</context>
<context>
    <name>AutoFix</name>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>自动修复</source>
        <translation>Auto Fix</translation>
    </message>
    <message>
        <source>正在检测</source>
        <translation>Checking</translation>
    </message>
    <message>
        <source>检查网络</source>
        <translation>Check network</translation>
    </message>
    <message>
        <source>检查驱动</source>
        <translation>Check driver</translation>
    </message>
    <message>
        <source>检查硬件</source>
        <translation>Check hardware</translation>
    </message>
    <message>
        <source>检查打印机</source>
        <translation>Check printer</translation>
    </message>
</context>
<context>
    <name>ButtonDelegate</name>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
</context>
<context>
    <name>CDefaultSettingsWidget</name>
    <message>
        <source>网络异常，请检查网络连接!</source>
        <translation>Network error. Check your connection!</translation>
    </message>
    <message>
        <source>默认设置</source>
        <translation>Default Settings</translation>
    </message>
    <message>
        <source>由于海关清关限制，涉及到海外流向的快件，所有信息必须填写英文否则无法下单，望理解。</source>
        <translation>Customs rules: international shipments must be filled in English, or the order cannot be placed.</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>内地互寄</source>
        <translation>Mainland</translation>
    </message>
    <message>
        <source>港澳台件</source>
        <translation>Hong Kong, Macao and Taiwan</translation>
    </message>
    <message>
        <source>海外件</source>
        <translation>International</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>未能读取已保存的默认设置，保存将覆盖原有默认设置，是否继续？</source>
        <translation>The saved default settings could not be read. Saving will overwrite them. Continue?</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Save Failed</translation>
    </message>
    <message>
        <source>默认设置已保存到服务器，写入本地失败。</source>
        <translation>Default settings were saved on the server but could not be saved locally.</translation>
    </message>
</context>
<context>
    <name>CManager</name>
    <message>
        <source>初始化日志失败，请联系系统管理员放开捷寄客户端安装目录读写权限后再启动！</source>
        <translation>Could not open the log. Ask your administrator for read/write access to the client&apos;s install folder, then start again!</translation>
    </message>
    <message>
        <source>初始化系统配置出错，请尝试卸载捷寄客户端后重新安装使用！</source>
        <translation>Could not load the system settings. Please uninstall the client and install it again!</translation>
    </message>
    <message>
        <source>初始用户配置出错。</source>
        <translation>Could not load the user settings.</translation>
    </message>
    <message>
        <source>连接断开</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>您的账号在别处登录，您已被迫下线，若不是您本人操作请及时更改账号密码。</source>
        <translation>Your account was signed in elsewhere and you have been signed out. If this was not you, change your password now.</translation>
    </message>
    <message>
        <source>登录超过24小时，请重新登录</source>
        <translation>Signed in for over 24 hours. Please sign in again</translation>
    </message>
    <message>
        <source>正在等待打印次数上传的回复…</source>
        <translation>Waiting for the replies to the uploaded print counts…</translation>
    </message>
    <message>
        <source>立即退出</source>
        <translation>Exit Now</translation>
    </message>
    <message>
        <source>未收到打印次数上传的回复</source>
        <translation>No reply came to the uploaded print counts</translation>
    </message>
    <message>
        <source>部分打印数据未能写入本地</source>
        <translation>Some print data could not be written locally</translation>
    </message>
    <message numerus="yes">
        <source>还有%n批打印次数未收到回复，最多再等%1秒。</source>
        <translation>
            <numerusform>%n batch of print counts is still without a reply; at most %1 s more.</numerusform>
            <numerusform>%n batches of print counts are still without a reply; at most %1 s more.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>若未收到回复就退出，其中%n批打印次数下次上传时可能被重复计算。</source>
        <translation>
            <numerusform>If you exit before the replies come, %n batch of print counts may be counted twice at the next upload.</numerusform>
            <numerusform>If you exit before the replies come, %n batches of print counts may be counted twice at the next upload.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n批打印次数可能已被计入，下次上传时可能被重复计算。</source>
        <translation>
            <numerusform>%n batch of print counts may already have been counted and may be counted twice at the next upload.</numerusform>
            <numerusform>%n batches of print counts may already have been counted and may be counted twice at the next upload.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n批打印次数已被服务器计入，但未能从本地删除，下次上传时会被重复计算。</source>
        <translation>
            <numerusform>%n batch of print counts was counted by the server but could not be deleted locally; it will be counted twice at the next upload.</numerusform>
            <numerusform>%n batches of print counts were counted by the server but could not be deleted locally; they will be counted twice at the next upload.</numerusform>
        </translation>
    </message>
    <message>
        <source>部分证件上传记录未能写入本地</source>
        <translation>Some ID picture upload records could not be saved on this computer</translation>
    </message>
</context>
<context>
    <name>CPlainEdit</name>
    <message>
        <source>识别</source>
        <translation>Parse</translation>
    </message>
</context>
<context>
    <name>CPrinter</name>
    <message>
        <source>打印机已暂停！</source>
        <translation>The printer is paused!</translation>
    </message>
    <message>
        <source>打印机繁忙，被临时占用！</source>
        <translation>The printer is busy with another job!</translation>
    </message>
    <message>
        <source>等待打印中！</source>
        <translation>Waiting to print!</translation>
    </message>
    <message>
        <source>未连接打印机服务器！</source>
        <translation>Not connected to the print server!</translation>
    </message>
    <message>
        <source>打印出错！</source>
        <translation>Printing failed!</translation>
    </message>
    <message>
        <source>打印机卡纸！</source>
        <translation>Paper jam!</translation>
    </message>
    <message>
        <source>打印纸位置不正确！</source>
        <translation>The paper is not loaded correctly!</translation>
    </message>
    <message>
        <source>打印纸出现问题！</source>
        <translation>Paper problem!</translation>
    </message>
    <message>
        <source>打印输出已满！</source>
        <translation>The output tray is full!</translation>
    </message>
    <message>
        <source>打印机不可用！</source>
        <translation>The printer is not available!</translation>
    </message>
    <message>
        <source>打印机没有墨粉！</source>
        <translation>The printer is out of toner!</translation>
    </message>
    <message>
        <source>打印内存溢出！</source>
        <translation>The printer is out of memory!</translation>
    </message>
    <message>
        <source>无法连接打印机，可能是打印机未启动！</source>
        <translation>Cannot connect to the printer. It may be switched off!</translation>
    </message>
    <message>
        <source>打印机的门是开着的，请关闭！</source>
        <translation>The printer door is open. Please close it!</translation>
    </message>
    <message>
        <source>打印任务已取消！</source>
        <translation>The print job was cancelled!</translation>
    </message>
    <message>
        <source>打印作业暂停！</source>
        <translation>The print job is paused!</translation>
    </message>
    <message>
        <source>windows打印驱动有误，请删除共享打印机后重新添加！</source>
        <translation>Printer driver error. Remove the shared printer and add it again!</translation>
    </message>
    <message>
        <source>打印作业脱机！</source>
        <translation>The print job is offline!</translation>
    </message>
    <message>
        <source>打印作业正在删除！</source>
        <translation>The print job is being deleted!</translation>
    </message>
    <message>
        <source>打印作业未连接！</source>
        <translation>The print job is not connected!</translation>
    </message>
    <message>
        <source>打印纸阻塞！</source>
        <translation>The paper is blocked!</translation>
    </message>
    <message>
        <source>用户干涉！</source>
        <translation>The printer needs attention!</translation>
    </message>
    <message>
        <source>打印作业重新启动！</source>
        <translation>The print job restarted!</translation>
    </message>
    <message>
        <source>打印机打开错误</source>
        <translation>Cannot open the printer</translation>
    </message>
    <message>
        <source>无效的打印机！</source>
        <translation>Invalid printer!</translation>
    </message>
    <message>
        <source>打印机不存在！</source>
        <translation>The printer does not exist!</translation>
    </message>
    <message>
        <source>获取打印机任务失败！</source>
        <translation>Cannot read the printer&apos;s jobs!</translation>
    </message>
    <message>
        <source>打印机正忙，请稍后再试！</source>
        <translation>The printer is busy. Try again later!</translation>
    </message>
    <message>
        <source>打印文件生成不完整。</source>
        <translation>The print file was not created completely.</translation>
    </message>
    <message>
        <source>打印文件无法写入：</source>
        <translation>The print file could not be written: </translation>
    </message>
    <message>
        <source>打印服务器无应答，未能确认打印任务是否已交给打印机。</source>
        <translation>The print server did not answer; it is not known whether the print job reached the printer.</translation>
    </message>
    <message>
        <source>打印机脱机状态, 请检查后重试!!</source>
        <translation>The printer is offline. Check it and try again!!</translation>
    </message>
    <message>
        <source>由用户取消</source>
        <translation>cancelled by a user</translation>
    </message>
    <message>
        <source>由打印服务器管理员取消</source>
        <translation>cancelled by the print server&apos;s administrator</translation>
    </message>
    <message>
        <source>在打印机上取消</source>
        <translation>cancelled at the printer</translation>
    </message>
    <message>
        <source>打印时出错</source>
        <translation>an error while printing</translation>
    </message>
    <message>
        <source>打印机已停止</source>
        <translation>the printer is stopped</translation>
    </message>
    <message>
        <source>打印内容格式有误</source>
        <translation>the document&apos;s format is wrong</translation>
    </message>
    <message>
        <source>打印机不支持该打印内容格式</source>
        <translation>the printer does not support the document&apos;s format</translation>
    </message>
    <message>
        <source>打印内容无法打印</source>
        <translation>the document cannot be printed</translation>
    </message>
    <message>
        <source>打印机无法读取打印内容</source>
        <translation>the printer cannot read the document</translation>
    </message>
    <message>
        <source>打印内容不完整</source>
        <translation>the document is incomplete</translation>
    </message>
    <message>
        <source>打印内容传送中断</source>
        <translation>sending the document was interrupted</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>打印任务被打印系统中止%1。</source>
        <translation>The print system aborted the print job%1.</translation>
    </message>
    <message>
        <source>打印任务已被取消%1。</source>
        <translation>The print job was cancelled%1.</translation>
    </message>
    <message>
        <source>打印机未收到打印内容%1。</source>
        <translation>The printer received nothing to print%1.</translation>
    </message>
    <message>
        <source>打印机未能处理打印内容%1。</source>
        <translation>The printer could not process the document%1.</translation>
    </message>
    <message>
        <source>打印任务已被用户取消%1。</source>
        <translation>The print job was cancelled by a user%1.</translation>
    </message>
    <message>
        <source>打印任务已被打印服务器管理员取消%1。</source>
        <translation>The print job was cancelled by the print server&apos;s administrator%1.</translation>
    </message>
    <message>
        <source>打印任务已在打印机上取消%1。</source>
        <translation>The print job was cancelled at the printer%1.</translation>
    </message>
    <message>
        <source>打印服务器无应答，此后的面单均未发给打印机。</source>
        <translation>The print server did not answer, so no further labels were sent to the printer.</translation>
    </message>
    <message>
        <source>无法连接打印服务器，打印任务未交给打印机。请检查打印服务是否已启动后重试。</source>
        <translation>The print server could not be reached, so the print job was not sent to the printer. Check that the print service is running, then try again.</translation>
    </message>
    <message>
        <source>打印机不存在（可能已被删除），打印任务未交给打印机。</source>
        <translation>The printer does not exist (it may have been deleted), so the print job was not sent to it.</translation>
    </message>
    <message>
        <source>打印机未接收打印任务（打印机已设为拒绝接收打印任务）。</source>
        <translation>The printer did not accept the print job (it is set to refuse print jobs).</translation>
    </message>
    <message>
        <source>打印机未接收打印任务（打印机不支持该打印内容格式）。</source>
        <translation>The printer did not accept the print job (it does not support the format of the print content).</translation>
    </message>
    <message>
        <source>打印机未接收打印任务。</source>
        <translation>The printer did not accept the print job.</translation>
    </message>
    <message>
        <source>打印文件无法写入打印任务文件夹，请检查该文件夹后重试。</source>
        <translation>The print file could not be written to the print jobs folder. Check the folder, then try again.</translation>
    </message>
</context>
<context>
    <name>ChildPrintWidget</name>
    <message>
        <source>提交成功%1条，失败%2条。错误列表：</source>
        <translation>%1 submitted, %2 failed. Errors:</translation>
    </message>
    <message>
        <source>&lt; 返回</source>
        <translation>&lt; Back</translation>
    </message>
    <message>
        <source>补打子单</source>
        <translation>Reprint Child Waybills</translation>
    </message>
    <message>
        <source>请输入正确的母单号, 多个用逗号隔开</source>
        <translation>Parent waybill nos., separated by commas</translation>
    </message>
    <message>
        <source>请输入需要增加的子单数量</source>
        <translation>Number of child waybills</translation>
    </message>
    <message>
        <source>提交并打印</source>
        <translation>Submit and Print</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>显示设置</source>
        <translation>Display Settings</translation>
    </message>
    <message>
        <source>母单号：</source>
        <translation>Parent no.:</translation>
    </message>
    <message>
        <source>增加子单数：</source>
        <translation>Add children:</translation>
    </message>
    <message>
        <source>若非捷寄下单编码请输入下单编码</source>
        <translation>Enter the order code if not ordered in this client</translation>
    </message>
    <message>
        <source>下单编码：</source>
        <translation>Monthly account no.:</translation>
    </message>
    <message>
        <source>补打时间：</source>
        <translation>Reprint time:</translation>
    </message>
    <message>
        <source>该页面显示的打印次数仅为补打子单页面产生的打印次数</source>
        <translation>Print counts here include only prints made on this page</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>开始时间不能大于结束时间！</source>
        <translation>Start time cannot be later than end time!</translation>
    </message>
    <message>
        <source>最大只支持20张运单查询，请调整后重试!</source>
        <translation>At most 20 waybills per query. Please adjust and try again!</translation>
    </message>
    <message>
        <source>请输入需要打印的运单号和需要增加的子单数量!</source>
        <translation>Enter the waybill no. to print and the number of child waybills to add!</translation>
    </message>
    <message>
        <source>请输入合法值, 子单数范围应大于1！</source>
        <translation>Enter a valid value; the child waybill count must be more than 1!</translation>
    </message>
    <message>
        <source>最大只支持20张运单同时增加子单，请调整后重试!</source>
        <translation>Child waybills can be added to at most 20 waybills at once. Please adjust and try again!</translation>
    </message>
    <message>
        <source>提交失败</source>
        <translation>Submission failed</translation>
    </message>
    <message>
        <source>请选择需要打印的订单！</source>
        <translation>Select the orders to print!</translation>
    </message>
    <message>
        <source>您还没有设置面单模板，请先设置!</source>
        <translation>No label template set yet. Please set one first!</translation>
    </message>
    <message>
        <source>打印完成</source>
        <translation>Printing done</translation>
    </message>
    <message>
        <source>获取失败单数:&lt;font color=&apos;red&apos;&gt;%1&lt;/font&gt;条&lt;br&gt;提交打印单数:%2条(包含子母件:%3条&lt;br&gt;)打印成功单数:&lt;font color=&apos;green&apos;&gt;%4&lt;/font&gt;条&lt;br&gt;</source>
        <translation>Failed to fetch: &lt;font color=&apos;red&apos;&gt;%1&lt;/font&gt;&lt;br&gt;Sent to print: %2 (incl. parent/child: %3&lt;br&gt;)Printed: &lt;font color=&apos;green&apos;&gt;%4&lt;/font&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>查询失败</source>
        <translation>Query failed</translation>
    </message>
    <message>
        <source>网络错误</source>
        <translation>Network error</translation>
    </message>
    <message>
        <source>网络异常，请稍后再试！</source>
        <translation>Network error. Please try again later!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>增加子单没有收到服务器的结果，已向服务器查询母单的子单：没有新生成的子单（服务器上共有子单%1条，已显示在列表中）。
如仍需增加子单，请重新提交。</source>
        <translation>No result came back from the server for adding child waybills, so the server was asked for the child waybills of the parent waybills: no new child waybill was made (child waybills at the server: %1, all shown in the list).
To add child waybills, submit again.</translation>
    </message>
    <message>
        <source>增加子单没有收到服务器的结果，查询母单的子单也没有成功，子单是否已生成未知。
请稍后点击“查询”核对母单的子单后再增加，以免重复生成子单。</source>
        <translation>No result came back from the server for adding child waybills, and the query of the child waybills of the parent waybills failed too: whether the child waybills were made is unknown.
Later, click &quot;Query&quot; and check the child waybills of the parent waybills before adding again, or they may be made twice.</translation>
    </message>
    <message>
        <source>增加子单没有收到结果，正在向服务器查询母单的子单，请稍候…</source>
        <translation>No result came back for adding child waybills: asking the server for the child waybills of the parent waybills, please wait…</translation>
    </message>
    <message>
        <source>等%1张</source>
        <translation>and others, %1 in all</translation>
    </message>
    <message>
        <source>增加子单没有收到服务器的结果，已向服务器查询母单的子单：这次增加的子单还没有全部生成（已找到%1条，已勾选），服务器可能仍在处理，母单%2的结果未知。
请稍后点击“查询”核对母单的子单，不要重新提交，以免重复生成子单。</source>
        <translation>No result came back from the server for adding child waybills, so the server was asked for the child waybills of the parent waybills: not every child waybill of this add has been made yet (found and ticked: %1). The server may still be working on it; the result for parent waybill %2 is unknown.
Later, click &quot;Query&quot; and check the child waybills of the parent waybills. Do not submit again, or the child waybills may be made twice.</translation>
    </message>
    <message>
        <source>增加子单没有收到服务器的结果，已向服务器查询母单的子单：暂未找到这次增加的子单，服务器可能仍在处理，母单%1的结果未知。
请稍后点击“查询”核对母单的子单，不要重新提交，以免重复生成子单。</source>
        <translation>No result came back from the server for adding child waybills, so the server was asked for the child waybills of the parent waybills: no child waybill of this add has been found yet. The server may still be working on it; the result for parent waybill %1 is unknown.
Later, click &quot;Query&quot; and check the child waybills of the parent waybills. Do not submit again, or the child waybills may be made twice.</translation>
    </message>
    <message>
        <source>增加子单没有收到服务器的结果，已向服务器查询母单的子单：服务器上共有子单%1条，已显示在列表中，其中%2条是这次增加的子单，已勾选；母单%3没有生成所要增加的子单。
请核对后点击“打印”；如仍需为母单%3增加子单，请重新提交。</source>
        <translation>No result came back from the server for adding child waybills, so the server was asked for the child waybills of the parent waybills: child waybills at the server: %1, all shown in the list; made by this add and now ticked: %2. For parent waybill %3 the child waybills asked for were not made.
Check them and click &quot;Print&quot;. To add child waybills to parent waybill %3, submit again.</translation>
    </message>
    <message>
        <source>增加子单没有收到服务器的结果，已向服务器查询母单的子单：服务器上共有子单%1条，已显示在列表中，其中%2条是这次增加的子单，已勾选。
请核对后点击“打印”，不要再次增加，以免重复生成子单。</source>
        <translation>No result came back from the server for adding child waybills, so the server was asked for the child waybills of the parent waybills: child waybills at the server: %1, all shown in the list; made by this add and now ticked: %2.
Check them and click &quot;Print&quot;. Do not add them again, or the child waybills are made twice.</translation>
    </message>
    <message>
        <source>母单%1上次增加子单的结果未知：请稍后点击“查询”核对，不要重新提交</source>
        <translation>The result of the last add of child waybills to parent waybill %1 is unknown: click &quot;Query&quot; later to check, and do not submit again</translation>
    </message>
    <message>
        <source>保存数据失败，请稍后再试！</source>
        <translation>Saving the data failed. Please try again later!</translation>
    </message>
    <message>
        <source>正在等待增加子单的回复…</source>
        <translation>Waiting for the reply to adding child waybills…</translation>
    </message>
    <message>
        <source>增加子单没有收到服务器的结果，已向服务器查询母单的子单：服务器上共有子单%1条，已显示在列表中。母单%2新增的子单共%3条，多于这次要增加的数量，可能有其他账号或电脑同时为其增加了子单，无法分辨哪些是这次增加的，均未勾选。
请核对后勾选需要打印的子单，不要再次增加，以免重复生成子单。</source>
        <translation>No result came back from the server for adding child waybills, so the server was asked for the child waybills of the parent waybills: child waybills at the server: %1, all shown in the list. New child waybills of %2: %3, more than this add asked for: another account or computer may have added child waybills at the same time. Which ones this add made cannot be told apart, so none is ticked.
Check them and tick the child waybills to print. Do not add them again, or the child waybills may be made twice.</translation>
    </message>
    <message>
        <source>母单%1新增的子单共%2条，多于这次要增加的数量，可能有其他账号或电脑同时为其增加了子单，无法分辨哪些是这次增加的，均未勾选，请核对后再打印。</source>
        <translation>New child waybills of %1: %2, more than this add asked for: another account or computer may have added child waybills at the same time. Which ones this add made cannot be told apart, so none is ticked; check them before printing.</translation>
    </message>
    <message>
        <source>母单%1上次增加子单的结果未知，已先向服务器查询（结果见上）；这次为母单%2增加子单的请求没有提交。
请核对后，只为仍需增加子单的母单重新提交。</source>
        <translation>The result of the last add of child waybills to parent waybills %1 was unknown, so the server was asked first (see above); this add of child waybills to parent waybills %2 was not submitted.
Check them, then submit again only for the parent waybills that still need child waybills.</translation>
    </message>
    <message>
        <source>读取上次增加子单的记录失败，无法确认母单上次增加子单的结果，这次增加子单没有提交。
请稍后再试。</source>
        <translation>The records of earlier adds of child waybills could not be read, so the result of the last add to the parent waybills cannot be checked; this add of child waybills was not submitted.
Please try again later.</translation>
    </message>
    <message numerus="yes">
        <source>%n条子单未返回编号，未保存也未打印，请稍后查询后补打。</source>
        <translation>
            <numerusform>%n child waybill came back without an ID and was neither saved nor printed. Query it later and print it then.</numerusform>
            <numerusform>%n child waybills came back without an ID and were neither saved nor printed. Query them later and print them then.</numerusform>
        </translation>
    </message>
    <message>
        <source>读取上次增加子单的记录失败，无法核对母单上次增加子单的结果。
请稍后再次点击“查询”核对，不要重新提交。</source>
        <translation>The records of earlier adds of child waybills could not be read, so the result of the last add to the parent waybills could not be checked.
Click &quot;Query&quot; again later to check it, and do not submit again.</translation>
    </message>
    <message>
        <source>未打印单数:&lt;font color=&apos;red&apos;&gt;%1&lt;/font&gt;条</source>
        <translation>Not printed: &lt;font color=&apos;red&apos;&gt;%1&lt;/font&gt;</translation>
    </message>
    <message>
        <source>打印队列中等待单数:&lt;font color=&apos;#e67e00&apos;&gt;%1&lt;/font&gt;条&lt;br&gt;</source>
        <translation>Waiting in the print queue: &lt;font color=&apos;#e67e00&apos;&gt;%1&lt;/font&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>未能确认是否打印单数:&lt;font color=&apos;#e67e00&apos;&gt;%1&lt;/font&gt;条&lt;br&gt;</source>
        <translation>Not known whether printed: &lt;font color=&apos;#e67e00&apos;&gt;%1&lt;/font&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>查询结果未能保存到本机，列表不完整。</source>
        <translation>The search results could not be saved on this computer; the list is incomplete.</translation>
    </message>
    <message numerus="yes">
        <source>服务器已增加%n条子单，但没能保存到本机，没有打印。</source>
        <translation>
            <numerusform>The server added %n child waybill, but it could not be saved on this computer and was not printed.</numerusform>
            <numerusform>The server added %n child waybills, but they could not be saved on this computer and were not printed.</numerusform>
        </translation>
    </message>
    <message>
        <source>请勿重复增加；本机可以写入后点击“查询”，再补打这些子单。</source>
        <translation>Do not add them again. Once this computer can write, click &quot;Query&quot;, then reprint these child waybills.</translation>
    </message>
    <message>
        <source>本地数据库更新失败，没有查询。</source>
        <translation>Could not update the local database; nothing was searched.</translation>
    </message>
    <message>
        <source>服务器数据异常。</source>
        <translation>Invalid data from the server.</translation>
    </message>
</context>
<context>
    <name>CommunicationWidget</name>
    <message>
        <source>不使用代理</source>
        <translation>No proxy</translation>
    </message>
    <message>
        <source>使用IE代理</source>
        <translation>Use IE proxy</translation>
    </message>
    <message>
        <source>自定义代理</source>
        <translation>Custom proxy</translation>
    </message>
    <message>
        <source>HTTP代理</source>
        <translation>HTTP proxy</translation>
    </message>
    <message>
        <source>SOCK5代理</source>
        <translation>SOCKS5 proxy</translation>
    </message>
    <message>
        <source>服务器</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>设置失败！</source>
        <translation>Could not save the settings!</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>ComplationWidget</name>
    <message>
        <source>资料补全</source>
        <translation>Complete Details</translation>
    </message>
    <message>
        <source>完善个人资料</source>
        <translation>Complete your details</translation>
    </message>
    <message>
        <source>为了您的帐户安全,请先绑定手机号码</source>
        <translation>For your account&apos;s security, please link a mobile number first</translation>
    </message>
    <message>
        <source>请输入手机号</source>
        <translation>Enter mobile number</translation>
    </message>
    <message>
        <source>获取验证码</source>
        <translation>Get Code</translation>
    </message>
    <message>
        <source>请输入验证码</source>
        <translation>Enter verification code</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CsvText</name>
    <message>
        <source>第%1行的引号没有闭合，其后的行无法读取，文件未导入</source>
        <translation>The quote opened in row %1 is never closed; the rows after it cannot be read. The file was not imported</translation>
    </message>
    <message>
        <source>文件的编码无法确定，文件未导入，请将文件另存为UTF-8编码后再导入</source>
        <translation>The encoding of the file cannot be determined. The file was not imported; save it as UTF-8 and import it again</translation>
    </message>
</context>
<context>
    <name>CustomsServicePanel</name>
    <message>
        <source>其他信息</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Remarks:</translation>
    </message>
    <message>
        <source>输入后将打印在面单备注栏中。</source>
        <translation>Printed in the remarks box of the label.</translation>
    </message>
    <message>
        <source> 商品原产地</source>
        <translation> Origin</translation>
    </message>
    <message>
        <source> 商品币别</source>
        <translation> Currency</translation>
    </message>
    <message>
        <source> 税金付款方式</source>
        <translation> Duty payer</translation>
    </message>
    <message>
        <source>税金账号</source>
        <translation>Duty acct.</translation>
    </message>
    <message>
        <source>报关批次</source>
        <translation>Batch</translation>
    </message>
    <message>
        <source>代收货款</source>
        <translation>COD</translation>
    </message>
    <message>
        <source>保价</source>
        <translation>Insured</translation>
    </message>
    <message>
        <source>声明价值的填写</source>
        <translation>How to fill in the declared value</translation>
    </message>
    <message>
        <source>签收确认</source>
        <translation>Signature confirmation</translation>
    </message>
    <message>
        <source>燃油附加费</source>
        <translation>Fuel surcharge</translation>
    </message>
    <message>
        <source>签回单</source>
        <translation>Return receipt</translation>
    </message>
    <message>
        <source>报关服务</source>
        <translation>Clearance</translation>
    </message>
    <message>
        <source>出口简易报关</source>
        <translation>Simple export declaration</translation>
    </message>
    <message>
        <source>出口正式报关</source>
        <translation>Formal export declaration</translation>
    </message>
    <message>
        <source>寄方付</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>到方付</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>第三方付</source>
        <translation>Third party</translation>
    </message>
</context>
<context>
    <name>DatabaseOperator</name>
    <message>
        <source>寄付月结</source>
        <translation>Sender pays, monthly account</translation>
    </message>
    <message>
        <source>寄付现结</source>
        <translation>Sender pays, cash</translation>
    </message>
    <message>
        <source>到付现结</source>
        <translation>Freight collect, cash</translation>
    </message>
    <message>
        <source>第三方月结</source>
        <translation>Third-party monthly account</translation>
    </message>
    <message>
        <source>寄付</source>
        <translation>Sender pays</translation>
    </message>
    <message>
        <source>到付</source>
        <translation>Freight collect</translation>
    </message>
    <message>
        <source>第三方</source>
        <translation>Third party</translation>
    </message>
    <message>
        <source>转寄</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>退回</source>
        <translation>Return</translation>
    </message>
    <message>
        <source>未发起</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>待处理</source>
        <translation>Pending</translation>
    </message>
    <message>
        <source>处理中</source>
        <translation>In progress</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>未知状态</source>
        <translation>Unknown status</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>磁盘空间已满，请清理磁盘后重试。</source>
        <translation>The disk is full. Free some disk space and try again.</translation>
    </message>
    <message>
        <source>数据没有写入本地数据库，请重试。</source>
        <translation>The data was not saved to the local database. Try again.</translation>
    </message>
    <message>
        <source>数据文件不允许写入，请检查文件和文件夹的权限。</source>
        <translation>The data file cannot be written to. Check the permissions of the file and its folder.</translation>
    </message>
    <message>
        <source>数据文件正在被占用，请稍后重试。</source>
        <translation>The data file is in use. Try again in a moment.</translation>
    </message>
</context>
<context>
    <name>DateTimeCouple</name>
    <message>
        <source>不能超过今日!</source>
        <translation>Cannot be later than today!</translation>
    </message>
    <message>
        <source>开始时间不能晚于结束时间!</source>
        <translation>Start time cannot be after end time!</translation>
    </message>
    <message>
        <source>结束时间不能早于开始时间!</source>
        <translation>End time cannot be before start time!</translation>
    </message>
    <message>
        <source>结束时间-现在</source>
        <translation>End time - now</translation>
    </message>
    <message numerus="yes">
        <source>开始时间-%n天前</source>
        <translation>
            <numerusform>Start time - %n day ago</numerusform>
            <numerusform>Start time - %n days ago</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ExportAuthorization</name>
    <message>
        <source>网络异常，请检查网络连接！</source>
        <translation>Network error. Please check your connection!</translation>
    </message>
    <message>
        <source>验证码错误!</source>
        <translation>Wrong verification code!</translation>
    </message>
    <message>
        <source>网络异常，请检查网络连接</source>
        <translation>Network error. Please check your connection</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>FeedbackLogic</name>
    <message>
        <source>图片不超过15张!</source>
        <translation>No more than 15 pictures!</translation>
    </message>
    <message>
        <source>图片大小不能大于1M!</source>
        <translation>Pictures cannot exceed 1 MB!</translation>
    </message>
</context>
<context>
    <name>FeedbackResult</name>
    <message>
        <source>反馈成功</source>
        <translation>Feedback Sent</translation>
    </message>
    <message>
        <source>反馈失败</source>
        <translation>Feedback Failed</translation>
    </message>
    <message>
        <source>非常感谢您的反馈，我们将在2个工作日内联系你解决问题！</source>
        <translation>Thank you for your feedback. We will contact you within 2 working days!</translation>
    </message>
    <message>
        <source>服务器忙，请稍后再试。</source>
        <translation>Server busy. Please try again later.</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>重新提交</source>
        <translation>Resubmit</translation>
    </message>
</context>
<context>
    <name>FeedbackWdt</name>
    <message>
        <source>问题描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>问题截图</source>
        <translation>Screenshots</translation>
    </message>
    <message>
        <source>联系人</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>联系电话</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>异常类型</source>
        <translation>Problem type</translation>
    </message>
    <message>
        <source>邮箱</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>所在城市</source>
        <translation>City</translation>
    </message>
    <message>
        <source>上传图片</source>
        <translation>Upload Pictures</translation>
    </message>
    <message>
        <source>提交</source>
        <translation>Submit</translation>
    </message>
    <message>
        <source>请在140个字内描述您遇到的问题！</source>
        <translation>Describe your problem in 140 characters or fewer!</translation>
    </message>
    <message>
        <source>我们怎么称呼您</source>
        <translation>Your name</translation>
    </message>
    <message>
        <source>请留下您的手机号码</source>
        <translation>Your mobile number</translation>
    </message>
    <message>
        <source>请填写你的邮箱</source>
        <translation>Your email</translation>
    </message>
    <message>
        <source>新需求</source>
        <translation>Suggestions</translation>
    </message>
    <message>
        <source>请选择图片</source>
        <translation>Choose pictures</translation>
    </message>
    <message>
        <source>图片不超过15张!</source>
        <translation>No more than 15 pictures!</translation>
    </message>
    <message>
        <source>全部不能为空!</source>
        <translation>All fields are required!</translation>
    </message>
    <message>
        <source>超时!</source>
        <translation>Timed out!</translation>
    </message>
    <message>
        <source>网络连接失败!</source>
        <translation>Network connection failed!</translation>
    </message>
    <message>
        <source>选择图片</source>
        <translation>Choose Pictures</translation>
    </message>
    <message>
        <source>图片文件 (*.png)</source>
        <translation>Picture files (*.png)</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>上次提交的反馈未得到服务器确认，可能已经提交。确定要再次提交吗？</source>
        <translation>The server did not confirm your last feedback; it may have been sent already. Send it again?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>服务器的应答无法识别，反馈可能已经提交，请勿重复提交。</source>
        <translation>The server&apos;s answer could not be read. Your feedback may have been sent already; please do not send it again.</translation>
    </message>
</context>
<context>
    <name>GoodsRules</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>请输入商品名称！</source>
        <translation>Enter the goods name!</translation>
    </message>
    <message>
        <source>商品名称不能全为数字！</source>
        <translation>The goods name cannot be only digits!</translation>
    </message>
    <message>
        <source>请输入商品单位!</source>
        <translation>Enter the goods unit!</translation>
    </message>
    <message>
        <source>请输入单价!</source>
        <translation>Enter the unit price!</translation>
    </message>
    <message>
        <source>数量不能为0!</source>
        <translation>The quantity cannot be 0!</translation>
    </message>
    <message>
        <source>网络错误，请检查网络后重试！</source>
        <translation>Network error. Check your connection and try again!</translation>
    </message>
    <message>
        <source>账号登录失效，请重新登录！</source>
        <translation>Your login has expired. Please log in again!</translation>
    </message>
    <message>
        <source>%1在%2属于违禁品，不能保存订单！</source>
        <translation>%1 is prohibited in %2. The order cannot be saved!</translation>
    </message>
    <message>
        <source>%1:商品名称不完整，请填写详细的商品名称，否则无法清关！</source>
        <translation>%1: the goods name is incomplete. Enter a detailed name, or customs clearance will fail!</translation>
    </message>
</context>
<context>
    <name>GrabOrdersWidget</name>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>运单抓取</source>
        <translation>Grab Waybills</translation>
    </message>
    <message>
        <source>开启数据同步</source>
        <translation>Start Sync</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>Start time</translation>
    </message>
    <message>
        <source>结束时间</source>
        <translation>End time</translation>
    </message>
    <message>
        <source>抓单规则名</source>
        <translation>Grab rule name</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>显示设置</source>
        <translation>Display Settings</translation>
    </message>
    <message>
        <source>该页面显示的打印次数仅为抓单页面产生的打印次数</source>
        <translation>Print counts here include only prints made on this page</translation>
    </message>
    <message>
        <source>扫描打印</source>
        <translation>Scan and Print</translation>
    </message>
    <message>
        <source>订单号</source>
        <translation>Order no.</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>请输入信息</source>
        <translation>Enter text</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>不打印</source>
        <translation>Don&apos;t print</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>您还未配置抓单规则</source>
        <translation>No grab rule configured yet</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>更新省份编组成功！</source>
        <translation>Province groups updated!</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>数据同步已停止:
%1 共 %2 条数据是否查询数据？</source>
        <translation>Sync stopped:
%1, records: %2. Query the data?</translation>
    </message>
    <message>
        <source>温馨提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>请先取消勾选，再进行数据同步！</source>
        <translation>Clear the ticks before syncing!</translation>
    </message>
    <message>
        <source>您选择的开始时间大于结束时间，请重新调整。</source>
        <translation>The start time is later than the end time. Please adjust.</translation>
    </message>
    <message>
        <source>您选择的开始时间较长，可能需要很长时间，是否调整为只查询当天</source>
        <translation>The time range is long and may take a while. Query today only?</translation>
    </message>
    <message>
        <source>只查当天</source>
        <translation>Today Only</translation>
    </message>
    <message>
        <source>查询指定时间</source>
        <translation>Query Range</translation>
    </message>
    <message>
        <source>停止数据同步</source>
        <translation>Stop Sync</translation>
    </message>
    <message>
        <source>数据同步中...</source>
        <translation>Syncing...</translation>
    </message>
    <message>
        <source>数据同步中</source>
        <translation>Syncing</translation>
    </message>
    <message>
        <source>数据同步已完成:
%1 共 %2 条数据
是否停止数据同步并查询数据？</source>
        <translation>Sync complete:
%1, records: %2
Stop syncing and query the data?</translation>
    </message>
    <message>
        <source>数据同步失败：</source>
        <translation>Sync failed: </translation>
    </message>
    <message>
        <source>订单数:%1 (子母件共:%2)  已选择:%3  (子母件共:%4)</source>
        <translation>Orders: %1 (pieces: %2)  Selected: %3  (pieces: %4)</translation>
    </message>
    <message>
        <source>请先停止同步数据，再进行打印！</source>
        <translation>Stop syncing before printing!</translation>
    </message>
    <message>
        <source>请勾选需要打印的订单</source>
        <translation>Tick the orders to print</translation>
    </message>
    <message>
        <source>未找到运单信息</source>
        <translation>Waybill not found</translation>
    </message>
    <message>
        <source>请勾选需要导出的订单。</source>
        <translation>Tick the orders to export.</translation>
    </message>
    <message>
        <source>内地件订单导出-</source>
        <translation>Mainland orders export-</translation>
    </message>
    <message>
        <source>境外件订单导出-</source>
        <translation>International orders export-</translation>
    </message>
    <message>
        <source>本机的订单无法读取。</source>
        <translation>The orders on this computer cannot be read.</translation>
    </message>
</context>
<context>
    <name>GrabQueryWidget</name>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>展开</source>
        <translation>More</translation>
    </message>
    <message>
        <source>至</source>
        <translation>to</translation>
    </message>
    <message>
        <source>下单时间</source>
        <translation>Order time</translation>
    </message>
    <message>
        <source>规则名称</source>
        <translation>Rule</translation>
    </message>
    <message>
        <source>打印状态</source>
        <translation>Print status</translation>
    </message>
    <message>
        <source>收件省</source>
        <translation>To province</translation>
    </message>
    <message>
        <source>寄件人</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>收件人</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>收件电话</source>
        <translation>Consignee tel.</translation>
    </message>
    <message>
        <source>收件城市</source>
        <translation>To city</translation>
    </message>
    <message>
        <source>商品名称</source>
        <translation>Goods name</translation>
    </message>
    <message>
        <source>包裹数</source>
        <translation>Pieces</translation>
    </message>
    <message>
        <source>业务类型</source>
        <translation>Service type</translation>
    </message>
    <message>
        <source>付款方式</source>
        <translation>Payment method</translation>
    </message>
    <message>
        <source>寄件人省份</source>
        <translation>From province</translation>
    </message>
    <message>
        <source>寄件人城市</source>
        <translation>From city</translation>
    </message>
    <message>
        <source>订单状态</source>
        <translation>Order status</translation>
    </message>
    <message>
        <source>所有</source>
        <translation>All</translation>
    </message>
    <message>
        <source>未打印</source>
        <translation>Not printed</translation>
    </message>
    <message>
        <source>已打印</source>
        <translation>Printed</translation>
    </message>
    <message>
        <source>1件</source>
        <translation>1 piece</translation>
    </message>
    <message>
        <source>大于一件</source>
        <translation>More than 1</translation>
    </message>
    <message>
        <source>已提交</source>
        <translation>Submitted</translation>
    </message>
    <message>
        <source>已揽收</source>
        <translation>Picked up</translation>
    </message>
    <message>
        <source>运输中</source>
        <translation>In transit</translation>
    </message>
    <message>
        <source>派送中</source>
        <translation>Out for delivery</translation>
    </message>
    <message>
        <source>已签收</source>
        <translation>Signed for</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>Exception</translation>
    </message>
    <message>
        <source>已撤销</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>收起</source>
        <translation>Less</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
</context>
<context>
    <name>GrabWork</name>
    <message>
        <source>登录已失效，请重新登录</source>
        <translation>Login expired. Please log in again</translation>
    </message>
    <message>
        <source>服务器返回的数据无法识别</source>
        <translation>The server&apos;s reply could not be read</translation>
    </message>
    <message>
        <source>服务器拒绝了抓单请求</source>
        <translation>The server refused the grab request</translation>
    </message>
    <message>
        <source>无法打开用户数据库</source>
        <translation>Cannot open the user database</translation>
    </message>
    <message>
        <source>写入抓取的订单失败：%1</source>
        <translation>Failed to save grabbed orders: %1</translation>
    </message>
    <message numerus="yes">
        <source>第%1页已重试%n次仍未取得</source>
        <translation>
            <numerusform>Page %1 still not received after %n retry</numerusform>
            <numerusform>Page %1 still not received after %n retries</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>IdPictureHolds</name>
    <message numerus="yes">
        <source>证件上传有%n条运单未收到应答，待核对的记录未能保存到本机，退出后不再记得：服务器仍可能收到这些图片，再次上传前请先点击“查询”核对。</source>
        <translation>
            <numerusform>The ID picture upload of %n waybill got no answer and its note to check it could not be saved on this computer; after the exit this is forgotten. The server may still receive the picture: before uploading it again, click &quot;Query&quot; to check.</numerusform>
            <numerusform>The ID picture uploads of %n waybills got no answer and their notes to check them could not be saved on this computer; after the exit this is forgotten. The server may still receive the pictures: before uploading them again, click &quot;Query&quot; to check.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>IdPictures</name>
    <message>
        <source>已提交</source>
        <translation>Submitted</translation>
    </message>
    <message>
        <source>未提交</source>
        <translation>Unsubmitted</translation>
    </message>
    <message>
        <source>身份证</source>
        <translation>ID card</translation>
    </message>
    <message>
        <source>护照</source>
        <translation>Passport</translation>
    </message>
    <message>
        <source>压缩图片失败</source>
        <translation>Failed to compress picture</translation>
    </message>
    <message>
        <source>合并图片失败</source>
        <translation>Failed to merge pictures</translation>
    </message>
    <message>
        <source>此条未匹配到数据</source>
        <translation>No matching picture</translation>
    </message>
    <message>
        <source>未收到应答，上传结果待核对</source>
        <translation>No answer; result being checked</translation>
    </message>
    <message>
        <source>未收到应答，服务器显示未提交，可重新上传</source>
        <translation>No reply received; the server shows it as not submitted; it may be uploaded again</translation>
    </message>
</context>
<context>
    <name>LanguageWidget</name>
    <message>
        <source>系统语言:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>中文简体</source>
        <translation>中文简体</translation>
    </message>
    <message>
        <source>中文繁体</source>
        <translation>中文繁体</translation>
    </message>
    <message>
        <source>客户端语言修改</source>
        <translation>Changes the client&apos;s language</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>设置成功,请重新启动客户端！</source>
        <translation>Saved. Please restart the client!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>设置失败！</source>
        <translation>Could not save the settings!</translation>
    </message>
</context>
<context>
    <name>ListPage</name>
    <message>
        <source>第%1页没有数据，列表不完整</source>
        <translation>Page %1 was empty; the list is incomplete</translation>
    </message>
    <message numerus="yes">
        <source>%n条数据缺少编号，未保存</source>
        <translation>
            <numerusform>%n record without a number was not saved</numerusform>
            <numerusform>%n records without a number were not saved</numerusform>
        </translation>
    </message>
    <message>
        <source>服务器的列表没有全部收到，列表没有刷新，仍是原来的内容。</source>
        <translation>Not all of the server&apos;s list came; the list was not refreshed and still shows what it showed before.</translation>
    </message>
    <message numerus="yes">
        <source>服务器的列表没有全部收到，列表只有已收到的前%n页。</source>
        <translation>
            <numerusform>Not all of the server&apos;s list came; the list holds only the %n page that came.</numerusform>
            <numerusform>Not all of the server&apos;s list came; the list holds only the %n pages that came.</numerusform>
        </translation>
    </message>
    <message>
        <source>第%1页的数据不全，列表不完整</source>
        <translation>Page %1 came with fewer rows than it holds; the list is incomplete</translation>
    </message>
</context>
<context>
    <name>LoginWidget</name>
    <message>
        <source>登录</source>
        <translation>Sign In</translation>
    </message>
    <message>
        <source>请输入用户名/手机号</source>
        <translation>User name / mobile number</translation>
    </message>
    <message>
        <source>请输入密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>请输入验证码</source>
        <translation>Enter verification code</translation>
    </message>
    <message>
        <source>忘记密码?</source>
        <translation>Forgot password?</translation>
    </message>
    <message>
        <source>免费注册</source>
        <translation>Sign up free</translation>
    </message>
    <message>
        <source>记住密码</source>
        <translation>Remember me</translation>
    </message>
    <message>
        <source>登录即代表同意:</source>
        <translation>By signing in you accept: </translation>
    </message>
    <message>
        <source>《凌途隐私政策》</source>
        <translation>Privacy Policy</translation>
    </message>
    <message>
        <source>《凌途服务条款》</source>
        <translation> · Terms of Service</translation>
    </message>
    <message>
        <source>正在登录...</source>
        <translation>Signing in...</translation>
    </message>
    <message>
        <source>网络异常，请检查网络连接</source>
        <translation>Network error. Please check your connection</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>服务器数据异常。</source>
        <translation>Invalid data from the server.</translation>
    </message>
    <message>
        <source>用户名或密码错误</source>
        <translation>Wrong user name or password</translation>
    </message>
    <message>
        <source>验证码错误</source>
        <translation>Wrong verification code</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>密码修改成功，请用新密码重新登录</source>
        <translation>Password changed. Please sign in with the new password</translation>
    </message>
    <message>
        <source>账户升级成功</source>
        <translation>Account upgraded</translation>
    </message>
    <message>
        <source>为更方便使用凌途产品，升级后此账号也可以登录凌途的以下平台</source>
        <translation>After the upgrade, this account also signs in to these Lingtu platforms</translation>
    </message>
    <message>
        <source>登陆成功</source>
        <translation>Signed in</translation>
    </message>
    <message>
        <source>为方便用户账号管理凌途账号体系进行全面升级，&lt;br&gt;您的账号以后也可以用于以下平台登录</source>
        <translation>Lingtu accounts have been upgraded for easier management.&lt;br&gt;Your account can now also sign in to these platforms</translation>
    </message>
    <message>
        <source>这次登录的账号和“记住密码”的选择没有保存，下次启动仍按之前保存的显示。</source>
        <translation>This login&apos;s account and its “Remember me” choice were not saved: the next start shows what was saved before.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>后台正在处理任务中，请您确定是否退出程序？</source>
        <translation>Tasks are still running in the background. Exit anyway?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>确定退出程序？</source>
        <translation>Exit the program?</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>后台数据正在同步中，确定要继续退出吗？！</source>
        <translation>Data is still syncing in the background. Exit anyway?!</translation>
    </message>
</context>
<context>
    <name>MonitorActions</name>
    <message>
        <source>无法对多条订单同时操作！</source>
        <translation>Cannot handle several orders at once!</translation>
    </message>
    <message>
        <source>未选择任何一条订单！</source>
        <translation>No order selected!</translation>
    </message>
    <message>
        <source>退回现只支持寄付月结或第三方月结！</source>
        <translation>Returns are only for sender pays, monthly account or third-party monthly account!</translation>
    </message>
    <message>
        <source>转寄现只支持寄付月结或第三方月结！</source>
        <translation>Forwarding is only for sender pays, monthly account or third-party monthly account!</translation>
    </message>
    <message>
        <source>已签收状态不支持转寄或退回！</source>
        <translation>A signed-for shipment cannot be forwarded or returned!</translation>
    </message>
    <message>
        <source>请输入收件人姓名！</source>
        <translation>Enter the consignee&apos;s name!</translation>
    </message>
    <message>
        <source>请输入收件人联系电话！</source>
        <translation>Enter the consignee&apos;s phone!</translation>
    </message>
    <message>
        <source>请输入收件人地址！</source>
        <translation>Enter the consignee&apos;s address!</translation>
    </message>
    <message>
        <source>未发起</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>待处理</source>
        <translation>Pending</translation>
    </message>
    <message>
        <source>处理中</source>
        <translation>Processing</translation>
    </message>
    <message>
        <source>已完成</source>
        <translation>Completed</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>未知状态</source>
        <translation>Unknown status</translation>
    </message>
    <message>
        <source>转寄</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>退回</source>
        <translation>Return</translation>
    </message>
</context>
<context>
    <name>MonitorJsonParse</name>
    <message>
        <source>母单</source>
        <translation>Parent</translation>
    </message>
    <message>
        <source>子单</source>
        <translation>Child</translation>
    </message>
    <message>
        <source>签回单</source>
        <translation>Return receipt</translation>
    </message>
</context>
<context>
    <name>MonitorResultHeaderview</name>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
</context>
<context>
    <name>MonitorResultViewer</name>
    <message>
        <source>总订单数: 0</source>
        <translation>Total orders: 0</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>运单类型</source>
        <translation>Waybill type</translation>
    </message>
    <message>
        <source>寄件人</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>寄方电话</source>
        <translation>Sender phone</translation>
    </message>
    <message>
        <source>寄方地址</source>
        <translation>Sender address</translation>
    </message>
    <message>
        <source>收件人</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>收方电话</source>
        <translation>Consignee phone</translation>
    </message>
    <message>
        <source>收方公司</source>
        <translation>Consignee company</translation>
    </message>
    <message>
        <source>收方地址</source>
        <translation>Consignee address</translation>
    </message>
    <message>
        <source>提交时间</source>
        <translation>Submitted at</translation>
    </message>
    <message>
        <source>寄送状态</source>
        <translation>Shipping status</translation>
    </message>
    <message>
        <source>当前地点</source>
        <translation>Current location</translation>
    </message>
    <message>
        <source>路由更新时间</source>
        <translation>Tracking updated at</translation>
    </message>
    <message>
        <source>当前路由</source>
        <translation>Latest tracking</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>商品名称</source>
        <translation>Goods name</translation>
    </message>
    <message>
        <source>业务类型</source>
        <translation>Service type</translation>
    </message>
    <message>
        <source>付款方式</source>
        <translation>Payment method</translation>
    </message>
    <message>
        <source>实际重量</source>
        <translation>Actual weight</translation>
    </message>
    <message>
        <source>包裹数</source>
        <translation>Pieces</translation>
    </message>
    <message>
        <source>计费重量</source>
        <translation>Chargeable weight</translation>
    </message>
    <message>
        <source>运费</source>
        <translation>Freight</translation>
    </message>
    <message>
        <source>是否保价</source>
        <translation>Insured</translation>
    </message>
    <message>
        <source>保价金额</source>
        <translation>Insured value</translation>
    </message>
    <message>
        <source>是否代收货款</source>
        <translation>COD</translation>
    </message>
    <message>
        <source>代收货款金额</source>
        <translation>COD amount</translation>
    </message>
    <message>
        <source>代收卡号</source>
        <translation>COD card no.</translation>
    </message>
    <message>
        <source>(标准)包装服务</source>
        <translation>Packaging (standard)</translation>
    </message>
    <message>
        <source>(个性化)包装服务</source>
        <translation>Packaging (custom)</translation>
    </message>
    <message>
        <source>易碎宝</source>
        <translation>Fragile Care</translation>
    </message>
    <message>
        <source>其他费用</source>
        <translation>Other fees</translation>
    </message>
    <message>
        <source>是否自取</source>
        <translation>Self pickup</translation>
    </message>
    <message>
        <source>是否签回单</source>
        <translation>Return receipt</translation>
    </message>
    <message>
        <source>签回单号</source>
        <translation>Return receipt no.</translation>
    </message>
    <message>
        <source>是否保单配送</source>
        <translation>Policy delivery</translation>
    </message>
    <message>
        <source>电子验收拍照类型</source>
        <translation>E-acceptance photo type</translation>
    </message>
    <message>
        <source>是否拍照验证</source>
        <translation>Photo check</translation>
    </message>
    <message>
        <source>是否易碎件</source>
        <translation>Fragile</translation>
    </message>
    <message>
        <source>是否票据专送</source>
        <translation>Document delivery</translation>
    </message>
    <message>
        <source>是否超长超重服务</source>
        <translation>Oversize/overweight</translation>
    </message>
    <message>
        <source>是否合单</source>
        <translation>Merged</translation>
    </message>
    <message>
        <source>超长超重服务费</source>
        <translation>Oversize/overweight fee</translation>
    </message>
    <message>
        <source>是否定时派送</source>
        <translation>Scheduled delivery</translation>
    </message>
    <message>
        <source>派送日期</source>
        <translation>Delivery date</translation>
    </message>
    <message>
        <source>派送时间</source>
        <translation>Delivery time</translation>
    </message>
    <message>
        <source>是否签收短信通知</source>
        <translation>SMS on sign-for</translation>
    </message>
    <message>
        <source>是否派件出仓短信</source>
        <translation>SMS on dispatch</translation>
    </message>
    <message>
        <source>是否签收确认</source>
        <translation>Signature confirmation</translation>
    </message>
    <message>
        <source>是否上门安装</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>安装类型</source>
        <translation>Installation type</translation>
    </message>
    <message>
        <source>税金付款方式</source>
        <translation>Duty payment method</translation>
    </message>
    <message>
        <source>已揽收</source>
        <translation>Picked up</translation>
    </message>
    <message>
        <source>运输中</source>
        <translation>In transit</translation>
    </message>
    <message>
        <source>派送中</source>
        <translation>Out for delivery</translation>
    </message>
    <message>
        <source>已签收</source>
        <translation>Signed for</translation>
    </message>
    <message>
        <source>异常件</source>
        <translation>Exceptions</translation>
    </message>
    <message>
        <source>总订单数：%1</source>
        <translation>Total orders: %1</translation>
    </message>
</context>
<context>
    <name>MonitorSearchWidget</name>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>请输入运单号, 批量查询请用逗号或空格隔开</source>
        <translation>Enter waybill nos., separated by commas or spaces</translation>
    </message>
</context>
<context>
    <name>MonitorStatusWidget</name>
    <message>
        <source>详情</source>
        <translation>Details</translation>
    </message>
</context>
<context>
    <name>MonitorWidget</name>
    <message>
        <source>转  寄</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>退  回</source>
        <translation>Return</translation>
    </message>
    <message>
        <source>显示设置</source>
        <translation>Display Settings</translation>
    </message>
    <message>
        <source>变更记录</source>
        <translation>Change Records</translation>
    </message>
    <message>
        <source>查看图片</source>
        <translation>View Pictures</translation>
    </message>
    <message>
        <source>下载图片</source>
        <translation>Download Pictures</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>发货时间：</source>
        <translation>Shipped:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>已揽收</source>
        <translation>Picked up</translation>
    </message>
    <message>
        <source>运输中</source>
        <translation>In transit</translation>
    </message>
    <message>
        <source>派送中</source>
        <translation>Out for delivery</translation>
    </message>
    <message>
        <source>已签收</source>
        <translation>Signed for</translation>
    </message>
    <message>
        <source>异常件</source>
        <translation>Exceptions</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>本账号</source>
        <translation>This account</translation>
    </message>
    <message>
        <source>账户选择  </source>
        <translation>Account  </translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>运单数量超过1000，请调整后再试！</source>
        <translation>More than 1000 waybills. Please adjust and try again!</translation>
    </message>
    <message>
        <source>部分运单数据未能获取，列表不完整，请稍后重新查询！</source>
        <translation>Some waybills could not be fetched; the list is incomplete. Please query again later!</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>运单类型</source>
        <translation>Waybill type</translation>
    </message>
    <message>
        <source>寄件人</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>寄方电话</source>
        <translation>Sender phone</translation>
    </message>
    <message>
        <source>寄方地址</source>
        <translation>Sender address</translation>
    </message>
    <message>
        <source>收件人</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>收方电话</source>
        <translation>Consignee phone</translation>
    </message>
    <message>
        <source>收方公司</source>
        <translation>Consignee company</translation>
    </message>
    <message>
        <source>收方地址</source>
        <translation>Consignee address</translation>
    </message>
    <message>
        <source>提交时间</source>
        <translation>Submitted at</translation>
    </message>
    <message>
        <source>寄送状态</source>
        <translation>Shipping status</translation>
    </message>
    <message>
        <source>当前地点</source>
        <translation>Current location</translation>
    </message>
    <message>
        <source>路由更新时间</source>
        <translation>Tracking updated at</translation>
    </message>
    <message>
        <source>当前路由</source>
        <translation>Latest tracking</translation>
    </message>
    <message>
        <source>商品名称</source>
        <translation>Goods name</translation>
    </message>
    <message>
        <source>业务类型</source>
        <translation>Service type</translation>
    </message>
    <message>
        <source>付款方式</source>
        <translation>Payment method</translation>
    </message>
    <message>
        <source>实际重量</source>
        <translation>Actual weight</translation>
    </message>
    <message>
        <source>包裹数</source>
        <translation>Pieces</translation>
    </message>
    <message>
        <source>计费重量</source>
        <translation>Chargeable weight</translation>
    </message>
    <message>
        <source>运费</source>
        <translation>Freight</translation>
    </message>
    <message>
        <source>是否保价</source>
        <translation>Insured</translation>
    </message>
    <message>
        <source>保价金额</source>
        <translation>Insured value</translation>
    </message>
    <message>
        <source>是否代收货款</source>
        <translation>COD</translation>
    </message>
    <message>
        <source>代收货款金额</source>
        <translation>COD amount</translation>
    </message>
    <message>
        <source>代收卡号</source>
        <translation>COD card no.</translation>
    </message>
    <message>
        <source>(标准)包装服务</source>
        <translation>Packaging (standard)</translation>
    </message>
    <message>
        <source>(个性)包装服务</source>
        <translation>Packaging (custom)</translation>
    </message>
    <message>
        <source>易碎宝</source>
        <translation>Fragile Care</translation>
    </message>
    <message>
        <source>其他费用</source>
        <translation>Other fees</translation>
    </message>
    <message>
        <source>是否自取</source>
        <translation>Self pickup</translation>
    </message>
    <message>
        <source>是否签回单</source>
        <translation>Return receipt</translation>
    </message>
    <message>
        <source>签回单号</source>
        <translation>Return receipt no.</translation>
    </message>
    <message>
        <source>是否保单配送</source>
        <translation>Policy delivery</translation>
    </message>
    <message>
        <source>电子验收拍照类型</source>
        <translation>E-acceptance photo type</translation>
    </message>
    <message>
        <source>是否拍照验证</source>
        <translation>Photo check</translation>
    </message>
    <message>
        <source>是否易碎件</source>
        <translation>Fragile</translation>
    </message>
    <message>
        <source>是否票据专送</source>
        <translation>Document delivery</translation>
    </message>
    <message>
        <source>是否超长超重服务</source>
        <translation>Oversize/overweight</translation>
    </message>
    <message>
        <source>是否合单</source>
        <translation>Merged</translation>
    </message>
    <message>
        <source>超长超重服务费</source>
        <translation>Oversize/overweight fee</translation>
    </message>
    <message>
        <source>是否定时派送</source>
        <translation>Scheduled delivery</translation>
    </message>
    <message>
        <source>派送日期</source>
        <translation>Delivery date</translation>
    </message>
    <message>
        <source>派送时间</source>
        <translation>Delivery time</translation>
    </message>
    <message>
        <source>是否签收短信通知</source>
        <translation>SMS on sign-for</translation>
    </message>
    <message>
        <source>是否派件出仓短信</source>
        <translation>SMS on dispatch</translation>
    </message>
    <message>
        <source>是否签收确认</source>
        <translation>Signature confirmation</translation>
    </message>
    <message>
        <source>是否上门安装</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>安装类型</source>
        <translation>Installation type</translation>
    </message>
    <message>
        <source>税金付款方式</source>
        <translation>Duty payment method</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>连接失败或者网络异常，请检查网络后重试！</source>
        <translation>Connection failed or network error. Check the network and try again!</translation>
    </message>
    <message>
        <source>未选择任何一条订单！</source>
        <translation>No order selected!</translation>
    </message>
    <message>
        <source>路由导出</source>
        <translation>Tracking export</translation>
    </message>
    <message>
        <source>导出成功！</source>
        <translation>Exported!</translation>
    </message>
    <message>
        <source>导出失败！</source>
        <translation>Export failed!</translation>
    </message>
    <message>
        <source>查询结果未能保存到本机，列表不完整。</source>
        <translation>The search results could not be saved on this computer; the list is incomplete.</translation>
    </message>
    <message numerus="yes">
        <source>%n 天</source>
        <translation>
            <numerusform>%n day</numerusform>
            <numerusform>%n days</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MonthlyCardDialog</name>
    <message>
        <source>统一社会信用代码</source>
        <translation>Unified social credit code</translation>
    </message>
    <message>
        <source>组织机构代码</source>
        <translation>Organization code</translation>
    </message>
    <message>
        <source>个人身份证</source>
        <translation>Personal ID card</translation>
    </message>
    <message>
        <source>税务登记号</source>
        <translation>Tax registration no.</translation>
    </message>
    <message>
        <source>新增月结卡号</source>
        <translation>Add Monthly Account</translation>
    </message>
    <message>
        <source>请输入公司名称</source>
        <translation>Enter company name</translation>
    </message>
    <message>
        <source>请输入公司地址</source>
        <translation>Enter company address</translation>
    </message>
    <message>
        <source>请输入10位数月结卡号</source>
        <translation>Enter the 10-digit monthly account no.</translation>
    </message>
    <message>
        <source>请输入业务联系人姓名</source>
        <translation>Enter contact name</translation>
    </message>
    <message>
        <source>请输入手机号或电话号码</source>
        <translation>Enter mobile or phone no.</translation>
    </message>
    <message>
        <source>请输入%1</source>
        <translation>Enter %1</translation>
    </message>
    <message>
        <source>公司名称</source>
        <translation>Company name</translation>
    </message>
    <message>
        <source>公司地址</source>
        <translation>Company address</translation>
    </message>
    <message>
        <source>月结卡号</source>
        <translation>Monthly account no.</translation>
    </message>
    <message>
        <source>业务联系人</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>业务联系方式</source>
        <translation>Contact phone</translation>
    </message>
    <message>
        <source>选择方式</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>卡号必须为10位数</source>
        <translation>The account no. must have 10 digits</translation>
    </message>
    <message>
        <source>联系人为空</source>
        <translation>Contact is empty</translation>
    </message>
    <message>
        <source>&quot;%1&quot;为空</source>
        <translation>&quot;%1&quot; is empty</translation>
    </message>
</context>
<context>
    <name>MonthlyCardWidget</name>
    <message>
        <source>已通过</source>
        <translation>Approved</translation>
    </message>
    <message>
        <source>审核中</source>
        <translation>Under review</translation>
    </message>
    <message>
        <source>未通过</source>
        <translation>Rejected</translation>
    </message>
    <message>
        <source>设为默认</source>
        <translation>Set Default</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
</context>
<context>
    <name>NewbieGuide</name>
    <message>
        <source>1.这里可以新建订单，选择“手工新建”或“批量导入”

2.“批量模板下载”也在这里哦~</source>
        <translation>1. Create orders here: &quot;New Order&quot; or &quot;Batch Import&quot;

2. Template downloads are here too</translation>
    </message>
    <message>
        <source>1.这里是查找订单区，您可以设置筛选设置条件，查找订单

2.不用筛选区的时候还可以点击下方“收起”选项哦~</source>
        <translation>1. Find orders here: set the filters and search

2. Not using the filters? Click &quot;Less&quot; below to hide them</translation>
    </message>
    <message>
        <source>1.这里是订单列表区，可以选定订单进行提交和打印

2.点击“显示设置”，可以修改订单列表显示的信息</source>
        <translation>1. The order list: select orders to submit and print

2. Click &quot;Display Settings&quot; to choose the columns</translation>
    </message>
    <message>
        <source>这里是物流监控区，快件异常信息一目了然哦~</source>
        <translation>Shipment Monitoring: see shipment exceptions at a glance</translation>
    </message>
    <message>
        <source>这里是工具箱，打印驱动、扫描打印、发票对账等功能
都在这里哦~日后有新功能上线都会放在这里哦，敬请
期待~</source>
        <translation>The Toolbox: printer drivers, scan and print,
invoice checks and more. New tools will appear
here, so stay tuned</translation>
    </message>
    <message>
        <source>这里是设置区，通讯录、批量导入模板、面单打印模板、
系统设置都在这里哦！
*第一次打印前记得来“面单打印模板”这里设置哦~</source>
        <translation>Settings: address book, import templates,
label templates and system settings.
*Set up a label template before printing</translation>
    </message>
    <message>
        <source>这里是帮助中心，软件使用过程中有任何问题都可以在这里查询哦~</source>
        <translation>The help center: look up answers to any question about the client</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>上一步</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>立即设置面单模板</source>
        <translation>Set Up Labels</translation>
    </message>
</context>
<context>
    <name>OrderBatchImportDialog</name>
    <message>
        <source>找不到用户所选模板信息，请尝试更换模板！</source>
        <translation>The selected template was not found. Please choose another template.</translation>
    </message>
    <message>
        <source>从导入文件中没有找到 %1 这一列, 请尝试更换模板或导入文件！</source>
        <translation>Column %1 was not found in the import file. Please choose another template or file.</translation>
    </message>
    <message>
        <source>所选模板不符合系统要求的必须匹配列数，请尝试更新模板！</source>
        <translation>The selected template lacks the required columns. Please update the template.</translation>
    </message>
    <message>
        <source>导入的文件没有数据可读！</source>
        <translation>The import file has no data to read.</translation>
    </message>
    <message>
        <source>寄付月结卡号为空。</source>
        <translation>The sender-pays monthly account no. is empty.</translation>
    </message>
    <message>
        <source>没有默认月结卡号,请设置默认月结卡号。</source>
        <translation>No default monthly account no. Please set a default monthly account no.</translation>
    </message>
    <message>
        <source>第三方月结卡号为空,请填写第三方月结卡号。</source>
        <translation>The third-party monthly account no. is empty. Please enter it.</translation>
    </message>
    <message>
        <source>代收货款金额不能小于0元且不能大于300000元，请输入正确的金额格式！</source>
        <translation>COD amount must be 0 to 300000 yuan. Please enter a valid amount.</translation>
    </message>
    <message>
        <source>代收货款金额不能小于0元且不能大于300000元!</source>
        <translation>COD amount must be 0 to 300000 yuan!</translation>
    </message>
    <message>
        <source>保价金额不能小于0元且不能大于1000000元，请输入正确的金额格式!</source>
        <translation>Insured value must be 0 to 1000000 yuan. Please enter a valid amount!</translation>
    </message>
    <message>
        <source>保价金额不能小于0元且不能大于1000000元!</source>
        <translation>Insured value must be 0 to 1000000 yuan!</translation>
    </message>
    <message>
        <source>商品重量请填写一位小数点!</source>
        <translation>Goods weight may have one decimal place only!</translation>
    </message>
    <message>
        <source>商品重量请填写数字,支持小数点!</source>
        <translation>Goods weight must be a number (decimals allowed)!</translation>
    </message>
    <message>
        <source>商品数量请填写整数数字,不支持小数点!</source>
        <translation>Goods quantity must be a whole number!</translation>
    </message>
    <message>
        <source>寄件人姓名为空，请输入寄件人信息或在通讯录中设置默认寄件人。</source>
        <translation>Sender name is empty. Enter the sender or set a default sender in the address book.</translation>
    </message>
    <message>
        <source>寄件人地址为空！</source>
        <translation>Sender address is empty!</translation>
    </message>
    <message>
        <source>寄件人联系方式为空!</source>
        <translation>Sender phone is empty!</translation>
    </message>
    <message>
        <source>收件人姓名为空。</source>
        <translation>Consignee name is empty.</translation>
    </message>
    <message>
        <source>收件人地址为空。</source>
        <translation>Consignee address is empty.</translation>
    </message>
    <message>
        <source>收件人联系方式为空。</source>
        <translation>Consignee phone is empty.</translation>
    </message>
    <message>
        <source>商品名为空。</source>
        <translation>Goods name is empty.</translation>
    </message>
    <message>
        <source>包裹件数必须不小于1并且不大于1200!</source>
        <translation>Number of pieces must be 1 to 1200!</translation>
    </message>
    <message>
        <source>业务类型为空。</source>
        <translation>Service type is empty.</translation>
    </message>
    <message>
        <source>支付类型错误。</source>
        <translation>Invalid payment type.</translation>
    </message>
    <message>
        <source>请选择有效的支付方式！</source>
        <translation>Please choose a valid payment method!</translation>
    </message>
    <message>
        <source>定时派送日期格式错误!</source>
        <translation>Invalid scheduled delivery date!</translation>
    </message>
    <message>
        <source>是否签回单错误，值必须为Y或N或不填</source>
        <translation>Return receipt: value must be Y, N or empty</translation>
    </message>
    <message>
        <source>若填写签回单单号，是否签回单栏请选择Y</source>
        <translation>If a return receipt no. is given, set Return receipt to Y</translation>
    </message>
    <message>
        <source>是否自取错误，值必须为Y或N或不填</source>
        <translation>Self pickup: value must be Y, N or empty</translation>
    </message>
    <message>
        <source>是否保单配送错误，值必须为Y或N或不填</source>
        <translation>Policy delivery: value must be Y, N or empty</translation>
    </message>
    <message>
        <source>是否票据专送错误，值必须为Y或N或不填</source>
        <translation>Document delivery: value must be Y, N or empty</translation>
    </message>
    <message>
        <source>易碎宝服务已下线。</source>
        <translation>Fragile Care is no longer offered.</translation>
    </message>
    <message>
        <source>是否签收确认错误，值必须为Y或N或不填</source>
        <translation>Signature confirmation: value must be Y, N or empty</translation>
    </message>
    <message>
        <source>标准化包装已经下线!</source>
        <translation>Standard packaging is no longer offered!</translation>
    </message>
    <message>
        <source>包装服务费不能小于0元且不能大于50000元，请输入正确的金额格式!</source>
        <translation>Packaging fee must be 0 to 50000 yuan. Please enter a valid amount!</translation>
    </message>
    <message>
        <source>包装服务费不能小于0元且不能大于50000元，如无此项，请清空。</source>
        <translation>Packaging fee must be 0 to 50000 yuan. If not used, leave it empty.</translation>
    </message>
    <message>
        <source>其他费用不能小于0元且不能大于1000000元，请输入正确的金额格式!</source>
        <translation>Other fees must be 0 to 1000000 yuan. Please enter a valid amount!</translation>
    </message>
    <message>
        <source>其他费用不能小于0元且不能大于1000000元，如无此项，请清空。</source>
        <translation>Other fees must be 0 to 1000000 yuan. If not used, leave it empty.</translation>
    </message>
    <message>
        <source>超长超重服务费不能手动填写费用，若需要使用该项服务请填写Y!</source>
        <translation>The oversize/overweight fee cannot be entered by hand. Enter Y to use this service!</translation>
    </message>
    <message>
        <source>长+宽+高不能大于300cm</source>
        <translation>Length + width + height cannot exceed 300 cm</translation>
    </message>
    <message>
        <source>长宽高之一小于0.0cm</source>
        <translation>Length, width or height is below 0.0 cm</translation>
    </message>
    <message>
        <source>长宽高之一是空</source>
        <translation>Length, width or height is empty</translation>
    </message>
    <message>
        <source>长宽高之一等于0.0cm</source>
        <translation>Length, width or height equals 0.0 cm</translation>
    </message>
    <message>
        <source>您的账号没有开启双人派送权限！</source>
        <translation>Your account is not enabled for two-person delivery!</translation>
    </message>
    <message>
        <source>您的账号没有开启预分配运单号权限！</source>
        <translation>Your account is not enabled for pre-assigned waybill nos.!</translation>
    </message>
    <message>
        <source>您所选的业务类型需要提供温区！</source>
        <translation>The selected service type requires a temperature zone!</translation>
    </message>
    <message>
        <source>签单返还业务要求必须是签回单！</source>
        <translation>Signed document return requires a return receipt!</translation>
    </message>
    <message>
        <source>您暂未开通签单返还权限！</source>
        <translation>Your account is not enabled for signed document return!</translation>
    </message>
    <message>
        <source>签单返还范本图片不能超过5张！</source>
        <translation>Signed document return allows at most 5 sample pictures!</translation>
    </message>
    <message>
        <source>订单号格式不合法！</source>
        <translation>Invalid order no. format!</translation>
    </message>
    <message>
        <source>无该月结卡号使用权限，请先确认该月结卡号已绑定并审核通过</source>
        <translation>No permission for this monthly account no. Make sure it is bound and approved</translation>
    </message>
    <message>
        <source>无该月结卡号使用权限</source>
        <translation>No permission for this monthly account no.</translation>
    </message>
    <message>
        <source>KEJ基础、双人派送、KEJ尊享三者只能选择其一</source>
        <translation>Choose only one of KEJ Basic, two-person delivery and KEJ Premium</translation>
    </message>
    <message>
        <source>请设置或重新设置默认月结卡号!!!</source>
        <translation>Please set or reset the default monthly account no.!!!</translation>
    </message>
    <message>
        <source>订单保存失败，请重新导入！</source>
        <translation>Saving the orders failed. Please import again!</translation>
    </message>
    <message>
        <source>无法开始保存订单（数据库正被占用或不可写），未导入任何订单，请稍后重新导入！</source>
        <translation>Could not start saving orders (database busy or read-only). No orders imported. Please import again later!</translation>
    </message>
    <message>
        <source>第%1行 %2</source>
        <translation>Row %1 %2</translation>
    </message>
    <message>
        <source>导入文件读取失败，未导入任何订单！</source>
        <translation>Reading the import file failed. No orders imported!</translation>
    </message>
    <message>
        <source>批量导入</source>
        <translation>Batch Import</translation>
    </message>
    <message>
        <source>还未导入文件</source>
        <translation>No file imported yet</translation>
    </message>
    <message>
        <source>选择模板：</source>
        <translation>Template:</translation>
    </message>
    <message>
        <source>导入文件：</source>
        <translation>Import file:</translation>
    </message>
    <message>
        <source>点击上传</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>导入结果:</source>
        <translation>Import result:</translation>
    </message>
    <message>
        <source>导出失败数据</source>
        <translation>Export failed rows</translation>
    </message>
    <message>
        <source>开始导入</source>
        <translation>Start Import</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>您在一天内已经导入过该订单文件， 确定需要再次导入吗？</source>
        <translation>You already imported this order file today. Import it again?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>导入失败</source>
        <translation>Import failed</translation>
    </message>
    <message>
        <source>导入文件失败！</source>
        <translation>Importing the file failed!</translation>
    </message>
    <message>
        <source>读取数据为空！</source>
        <translation>No data was read!</translation>
    </message>
    <message>
        <source>Excel文件读取成功</source>
        <translation>Excel file read</translation>
    </message>
    <message>
        <source>导入中...</source>
        <translation>Importing...</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>导入成功%1</source>
        <translation>Imported %1</translation>
    </message>
    <message>
        <source> 导入失败%1</source>
        <translation> Failed %1</translation>
    </message>
    <message>
        <source>等%1处</source>
        <translation>and %1 more</translation>
    </message>
    <message>
        <source>已去除生僻字或表情等无法保存的字符：%1</source>
        <translation>Removed characters that cannot be saved (rare characters, emoji): %1</translation>
    </message>
    <message>
        <source>寄件人姓名长度不得大于50</source>
        <translation>Sender name cannot exceed 50 characters</translation>
    </message>
    <message>
        <source>寄件人姓名长度不得小于2</source>
        <translation>Sender name must be at least 2 characters</translation>
    </message>
    <message>
        <source>寄件人地址长度不得小于等于7！</source>
        <translation>Sender address must be longer than 7 characters!</translation>
    </message>
    <message>
        <source>寄件人国家/地区不能为空!</source>
        <translation>Sender country/region cannot be empty!</translation>
    </message>
    <message>
        <source>寄件人国家/地区不合法!</source>
        <translation>Invalid sender country/region!</translation>
    </message>
    <message>
        <source>寄件人联系方式长度不得大于20!</source>
        <translation>Sender phone cannot exceed 20 characters!</translation>
    </message>
    <message>
        <source>寄件人联系方式只包含（数字、空格、+、-、/）!</source>
        <translation>Sender phone may contain only digits, spaces, +, - and /!</translation>
    </message>
    <message>
        <source>寄件人邮政编码为空!</source>
        <translation>Sender postal code is empty!</translation>
    </message>
    <message>
        <source>寄件人邮政编码长度不得大于10!</source>
        <translation>Sender postal code cannot exceed 10 characters!</translation>
    </message>
    <message>
        <source>寄件人邮政编码只包含（数字、英文字符、空格、-）!</source>
        <translation>Sender postal code may contain only digits, letters, spaces and -!</translation>
    </message>
    <message>
        <source>寄件人邮箱长度不得大于50!</source>
        <translation>Sender email cannot exceed 50 characters!</translation>
    </message>
    <message>
        <source>寄件人邮箱格式不合法!</source>
        <translation>Invalid sender email!</translation>
    </message>
    <message>
        <source>需要填写公司税号或者身份证号或者护照号码!</source>
        <translation>Enter a company tax no., ID card no. or passport no.!</translation>
    </message>
    <message>
        <source>收件人姓名为空，请输入寄件人信息</source>
        <translation>Consignee name is empty. Please enter the consignee</translation>
    </message>
    <message>
        <source>收件人姓名长度不得大于50</source>
        <translation>Consignee name cannot exceed 50 characters</translation>
    </message>
    <message>
        <source>收件人姓名长度不得小于2</source>
        <translation>Consignee name must be at least 2 characters</translation>
    </message>
    <message>
        <source>收件人地址为空！</source>
        <translation>Consignee address is empty!</translation>
    </message>
    <message>
        <source>收件人地址长度不得小于等于7！</source>
        <translation>Consignee address must be longer than 7 characters!</translation>
    </message>
    <message>
        <source>收件人联系方式为空!</source>
        <translation>Consignee phone is empty!</translation>
    </message>
    <message>
        <source>收件人联系方式长度不得大于20!</source>
        <translation>Consignee phone cannot exceed 20 characters!</translation>
    </message>
    <message>
        <source>收件人联系方式只包含（数字、空格、+、-、/）!</source>
        <translation>Consignee phone may contain only digits, spaces, +, - and /!</translation>
    </message>
    <message>
        <source>收件人国家/地区不能为空!</source>
        <translation>Consignee country/region cannot be empty!</translation>
    </message>
    <message>
        <source>收件人国家/地区不合法!</source>
        <translation>Invalid consignee country/region!</translation>
    </message>
    <message>
        <source>收件人邮政编码为空!</source>
        <translation>Consignee postal code is empty!</translation>
    </message>
    <message>
        <source>收件人邮政编码长度不得大于10!</source>
        <translation>Consignee postal code cannot exceed 10 characters!</translation>
    </message>
    <message>
        <source>收件人邮政编码只包含（数字、英文字符、空格、-）!</source>
        <translation>Consignee postal code may contain only digits, letters, spaces and -!</translation>
    </message>
    <message>
        <source>收件人邮箱不能为空!</source>
        <translation>Consignee email cannot be empty!</translation>
    </message>
    <message>
        <source>收件人邮箱长度不得大于50!</source>
        <translation>Consignee email cannot exceed 50 characters!</translation>
    </message>
    <message>
        <source>收件人邮箱格式不合法!</source>
        <translation>Invalid consignee email!</translation>
    </message>
    <message>
        <source>商品名称为空。</source>
        <translation>Goods name is empty.</translation>
    </message>
    <message>
        <source>商品数量为空。</source>
        <translation>Goods quantity is empty.</translation>
    </message>
    <message>
        <source>商品单位为空。</source>
        <translation>Goods unit is empty.</translation>
    </message>
    <message>
        <source>商品单价为空。</source>
        <translation>Goods unit price is empty.</translation>
    </message>
    <message>
        <source>付款方式为空。</source>
        <translation>Payment method is empty.</translation>
    </message>
    <message>
        <source>税金付款方式为空。</source>
        <translation>Duty payment method is empty.</translation>
    </message>
    <message>
        <source>税金账户不能为空。</source>
        <translation>Duty account cannot be empty.</translation>
    </message>
    <message>
        <source>签收确认错误，值必须为Y或N或不填</source>
        <translation>Signature confirmation: value must be Y, N or empty</translation>
    </message>
    <message>
        <source>商品币别为空。</source>
        <translation>Goods currency is empty.</translation>
    </message>
    <message>
        <source>商品原产地为空。</source>
        <translation>Goods origin is empty.</translation>
    </message>
    <message>
        <source>境外件寄件人和收件人国家/地址不能同时为中国内地。</source>
        <translation>For an international shipment, sender and consignee cannot both be in the Chinese mainland.</translation>
    </message>
    <message>
        <source>收件人或发件人的国家/地区是海外时，寄件人的姓名、公司名称、寄件地址必须是英文！</source>
        <translation>When sender or consignee is overseas, the sender&apos;s name, company and address must be in English!</translation>
    </message>
    <message>
        <source>收件人或发件人的国家/地区是海外时，收件人的姓名、公司名称、寄件地址必须是英文！</source>
        <translation>When sender or consignee is overseas, the consignee&apos;s name, company and address must be in English!</translation>
    </message>
    <message>
        <source>收件人或发件人的国家/地区是海外时，商品属性、商品编码必须是英文！</source>
        <translation>When sender or consignee is overseas, goods attributes and goods code must be in English!</translation>
    </message>
    <message>
        <source>收件人或发件人的国家/地区是海外时，包裹数不得大于200！</source>
        <translation>When sender or consignee is overseas, pieces cannot exceed 200!</translation>
    </message>
    <message>
        <source>付款方式为寄付月结时，公司名称必填</source>
        <translation>Company name is required when the payment method is sender pays, monthly account</translation>
    </message>
    <message>
        <source>我司台湾区接当地海关通知，2020年1月16日起，寄往该地区收方为当地户&lt;br&gt;籍个人的快件，未经实名认证委托将无法通关，请如实填写收方信息并告知&lt;br&gt;收方提前手机下载EZ WAY易利委APP实名认证！</source>
        <translation>Taiwan customs notice: from 16 Jan 2020, shipments to individual consignees registered&lt;br&gt;there cannot clear customs without real-name authorization. Enter the consignee&apos;s details truthfully and ask the&lt;br&gt;consignee to verify in the EZ WAY app in advance!</translation>
    </message>
    <message>
        <source>导入文件超出读取上限：%1 大于 %2 MB，未导入任何订单！</source>
        <translation>The import file exceeds a reading limit: %1 is larger than %2 MB. No orders imported!</translation>
    </message>
    <message>
        <source>%1 第%2行</source>
        <translation>%1 row %2</translation>
    </message>
    <message>
        <source>导入文件超出读取上限：%1 多于 %2 个字符，未导入任何订单！</source>
        <translation>The import file exceeds a reading limit: %1 holds more characters than the limit of %2. No orders imported!</translation>
    </message>
    <message>
        <source>导入文件超出读取上限：%1 多于 %2 个单元格或文本，未导入任何订单！</source>
        <translation>The import file exceeds a reading limit: %1 holds more cells or texts than the limit of %2. No orders imported!</translation>
    </message>
    <message>
        <source>导入订单错误-</source>
        <translation>Order import errors-</translation>
    </message>
    <message>
        <source>订单保存失败，未导入任何订单。</source>
        <translation>Saving the orders failed. No orders imported.</translation>
    </message>
</context>
<context>
    <name>OrderHeaderView</name>
    <message>
        <source>操作</source>
        <translation>Actions</translation>
    </message>
</context>
<context>
    <name>OrderMerge</name>
    <message>
        <source>合单失败，保存数据异常！</source>
        <translation>Merge failed: data could not be saved!</translation>
    </message>
    <message>
        <source>收件人%1%2</source>
        <translation>Consignee %1: %2</translation>
    </message>
    <message>
        <source>%1、%2</source>
        <translation>%1. %2</translation>
    </message>
    <message numerus="yes">
        <source>&lt;h4&gt;成功合单 %n 个收件人，合单信息已排列在最前。合单前如有选择增值服务，合单后请重新配置!&lt;/h4&gt;&lt;/br&gt;</source>
        <translation>
            <numerusform>&lt;h4&gt;Merged orders for %n consignee; merged orders are listed first. Value-added services chosen before the merge must be set again!&lt;/h4&gt;&lt;/br&gt;</numerusform>
            <numerusform>&lt;h4&gt;Merged orders for %n consignees; merged orders are listed first. Value-added services chosen before the merge must be set again!&lt;/h4&gt;&lt;/br&gt;</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>合并订单失败，超过最大下单件数%n件</source>
        <translation>
            <numerusform>Merge failed: more than %n piece</numerusform>
            <numerusform>Merge failed: more than %n pieces</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>收件人%1合单为1票%n件</source>
        <translation>
            <numerusform>Consignee %1: merged into 1 shipment of %n piece</numerusform>
            <numerusform>Consignee %1: merged into 1 shipment of %n pieces</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>OrderMessages</name>
    <message>
        <source>成功</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>寄件地址不在dozev次晨服务范围!</source>
        <translation>The sender address is outside the dozev Next Morning service area!</translation>
    </message>
    <message>
        <source>上次提交没有收到结果，可能已生成运单，请先查询订单</source>
        <translation>The last submission got no result and the order may already have a waybill. Please query the order first</translation>
    </message>
    <message>
        <source>提交结果中没有此订单，可能已生成运单，请先查询订单</source>
        <translation>The submission result did not include this order, which may already have a waybill. Please query the order first</translation>
    </message>
    <message>
        <source>服务器拒绝了提交</source>
        <translation>The server refused the submission</translation>
    </message>
</context>
<context>
    <name>OrderWaybillOperator</name>
    <message>
        <source>未提交</source>
        <translation>Unsubmitted</translation>
    </message>
    <message>
        <source>已提交</source>
        <translation>Submitted</translation>
    </message>
    <message>
        <source>已揽收</source>
        <translation>Picked up</translation>
    </message>
    <message>
        <source>运输中</source>
        <translation>In transit</translation>
    </message>
    <message>
        <source>派送中</source>
        <translation>Out for delivery</translation>
    </message>
    <message>
        <source>已签收</source>
        <translation>Signed for</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>Exception</translation>
    </message>
    <message>
        <source>已撤销</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>手工新建</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>批量导入</source>
        <translation>Batch Import</translation>
    </message>
    <message>
        <source>小程序</source>
        <translation>Mini program</translation>
    </message>
    <message>
        <source>补打子单</source>
        <translation>Reprint Child Waybills</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>导出失败！</source>
        <translation>Export failed!</translation>
    </message>
    <message>
        <source>订单导出成功!</source>
        <translation>Orders exported!</translation>
    </message>
    <message>
        <source>订单导出失败！</source>
        <translation>Order export failed!</translation>
    </message>
</context>
<context>
    <name>OrderWindowRules</name>
    <message>
        <source>收件人或发件人的国家/地区是海外时，寄件人的姓名、公司名称、寄件地址必须是英文！</source>
        <translation>When the sender or consignee is abroad, the sender&apos;s name, company and address must be in English!</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>保鲜服务仅支持寄付现结、寄付月结！</source>
        <translation>Fresh-keeping is only for sender pays, cash or monthly account!</translation>
    </message>
    <message>
        <source>港澳台件寄件人和收件人国家/地址不能同时为中国内地。</source>
        <translation>For a Hong Kong, Macao and Taiwan shipment, sender and consignee cannot both be in the mainland.</translation>
    </message>
    <message>
        <source>港澳台件包裹件数不能大于200件</source>
        <translation>A Hong Kong, Macao and Taiwan shipment cannot exceed 200 pieces</translation>
    </message>
    <message>
        <source>大陆到台湾，保价付款方式不允许使用到付。</source>
        <translation>Mainland to Taiwan: insured shipments cannot be freight collect.</translation>
    </message>
    <message>
        <source>收件人证件号不能为空!</source>
        <translation>Enter the consignee&apos;s ID number!</translation>
    </message>
    <message>
        <source>境外件寄件人和收件人国家/地址不能同时为中国内地。</source>
        <translation>For an international shipment, sender and consignee cannot both be in the mainland.</translation>
    </message>
    <message>
        <source>收件人或发件人的国家/地区是海外时，商品编码、商品属性必须是英文！</source>
        <translation>When the sender or consignee is abroad, the goods code and attributes must be in English!</translation>
    </message>
    <message>
        <source>收件人或发件人的国家/地区是海外时，商品名称必须是英文！</source>
        <translation>When the sender or consignee is abroad, the goods name must be in English!</translation>
    </message>
    <message>
        <source>收件人或发件人的国家/地区是海外时，商品单位必须是英文！</source>
        <translation>When the sender or consignee is abroad, the goods unit must be in English!</translation>
    </message>
    <message>
        <source>收件人的国家/地区是日本时，商品单价必须是整数！</source>
        <translation>For consignees in Japan, the unit price must be a whole number!</translation>
    </message>
    <message>
        <source>收件人的国家/地区是日本时，商品单价不能为0！</source>
        <translation>For consignees in Japan, the unit price cannot be 0!</translation>
    </message>
    <message>
        <source>海外件包裹件数不能大于200件</source>
        <translation>An international shipment cannot exceed 200 pieces</translation>
    </message>
    <message>
        <source>付款方式为寄付月结时公司名称必填。</source>
        <translation>With sender pays, monthly account, the company names are required.</translation>
    </message>
    <message>
        <source>海外件的保价不能超过2万。</source>
        <translation>The insured value of an international shipment cannot exceed 20,000.</translation>
    </message>
</context>
<context>
    <name>OtherAbstractWidget</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>PackageRules</name>
    <message>
        <source>更多业务类型</source>
        <translation>More service types</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>业务类型不能为空</source>
        <translation>Select a service type</translation>
    </message>
    <message>
        <source>包裹的长+宽+高不能大于300cm</source>
        <translation>Length + width + height cannot exceed 300 cm</translation>
    </message>
    <message>
        <source>体积不能为0.0cm3</source>
        <translation>The volume cannot be 0.0 cm3</translation>
    </message>
    <message>
        <source>长，宽，高其中之一为空或者0.0cm</source>
        <translation>Length, width or height is empty or 0.0 cm</translation>
    </message>
    <message>
        <source>包裹重量不能为空！</source>
        <translation>Enter the weight!</translation>
    </message>
</context>
<context>
    <name>PageJumper</name>
    <message>
        <source>总共</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>页</source>
        <translation>pages</translation>
    </message>
    <message>
        <source>到</source>
        <translation>To</translation>
    </message>
    <message>
        <source>到</source>
        <comment>before the page box, English: go to page</comment>
        <translation>Go to page</translation>
    </message>
    <message>
        <source>跳转</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>总共</source>
        <comment>before the page count, English: total pages</comment>
        <translation>Total pages:</translation>
    </message>
</context>
<context>
    <name>PanelFaultView</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>PayMethods</name>
    <message>
        <source>寄付月结</source>
        <translation>Sender pays, monthly</translation>
    </message>
    <message>
        <source>寄付现结</source>
        <translation>Sender pays, cash</translation>
    </message>
    <message>
        <source>到付现结</source>
        <translation>Freight collect, cash</translation>
    </message>
    <message>
        <source>第三方月结</source>
        <translation>Third party, monthly</translation>
    </message>
</context>
<context>
    <name>PrintBillDialog</name>
    <message>
        <source>打印订单</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>是否旋转180°</source>
        <translation>Rotate 180°</translation>
    </message>
    <message>
        <source>是否校验打印机状态</source>
        <translation>Check printer status</translation>
    </message>
    <message>
        <source>打印运单</source>
        <translation>Print Waybills</translation>
    </message>
    <message>
        <source>订单状态</source>
        <translation>Orders</translation>
    </message>
    <message>
        <source>请选择打印机</source>
        <translation>Printer</translation>
    </message>
    <message>
        <source>请选择模板</source>
        <translation>Template</translation>
    </message>
    <message>
        <source>打印机设置</source>
        <translation>Printer settings</translation>
    </message>
    <message>
        <source>已选%1条订单，%2条获取运单号成功</source>
        <translation>Selected: %1, with waybill no.: %2</translation>
    </message>
    <message>
        <source>连接打印机失败， 请检查打印机是否正常工作!</source>
        <translation>Cannot connect to the printer. Check that it is working!</translation>
    </message>
    <message>
        <source>选择的面单类型不支持所选订单的打印，请调整后再试！</source>
        <translation>The chosen label type cannot print the selected orders. Change it and try again!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>打印机脱机状态, 请检查后重试!!</source>
        <translation>The printer is offline. Check it and try again!!</translation>
    </message>
    <message>
        <source>记录打印状态失败。</source>
        <translation>Could not record the print status.</translation>
    </message>
    <message>
        <source>本次打印记录将在可写入后补记。</source>
        <translation>This run&apos;s record will be added once it can be written.</translation>
    </message>
    <message>
        <source>所选打印机没能保存到配置文件，本次仍使用它；程序下次启动后需要重新选择。请检查磁盘空间。</source>
        <translation>The chosen printer could not be saved to the configuration file. It is used for now; choose it again after the next start. Please check the disk space.</translation>
    </message>
    <message>
        <source>保存打印记录失败。</source>
        <translation>Could not save the print record.</translation>
    </message>
    <message>
        <source>打印服务器无应答，未能读取打印机列表。</source>
        <translation>The print server did not answer; the list of printers could not be read.</translation>
    </message>
    <message>
        <source>未能连接打印服务器，未能读取打印机列表。</source>
        <translation>Could not connect to the print server; the list of printers could not be read.</translation>
    </message>
    <message>
        <source>打印服务器未应答。</source>
        <translation>The print server did not answer.</translation>
    </message>
    <message>
        <source>打印已停止：%1</source>
        <translation>Printing stopped: %1</translation>
    </message>
</context>
<context>
    <name>PrintConfirm</name>
    <message>
        <source>确认面单是否打出</source>
        <translation>Confirm Printed Labels</translation>
    </message>
    <message>
        <source>请核对打印机打出的面单，勾选面单已全部打出的订单：勾选的订单记为已打印并上传打印次数；未勾选的订单改回未打印，请重新打印。确认之前，这些订单不记为已打印，也不上传打印次数。</source>
        <translation>Check the labels the printer put out and tick the orders whose labels all came out: ticked orders are recorded as printed and their print counts are uploaded; the others are unprinted again, to be printed again. Until you confirm, none of these orders is recorded as printed or has its print count uploaded.</translation>
    </message>
    <message>
        <source>%1（面单：%2）</source>
        <translation>%1 (labels: %2)</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message numerus="yes">
        <source>打印服务器似乎已重新启动，排队中的打印任务已丢失，无法告知以下%n条订单的面单是否已打出。</source>
        <translation>
            <numerusform>The print server appears to have restarted and lost its queued jobs: it cannot tell whether the labels of the following %n order came out.</numerusform>
            <numerusform>The print server appears to have restarted and lost its queued jobs: it cannot tell whether the labels of the following %n orders came out.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>打印服务器无法告知以下%n条订单的面单是否已打出（打印任务已不在打印队列中，其结束状态未保留）。</source>
        <translation>
            <numerusform>The print server cannot tell whether the labels of the following %n order came out (the print job is no longer in the print queue and its end was not kept).</numerusform>
            <numerusform>The print server cannot tell whether the labels of the following %n orders came out (the print jobs are no longer in the print queue and their ends were not kept).</numerusform>
        </translation>
    </message>
    <message>
        <source>，打印时间：%1</source>
        <translation>, printed: %1</translation>
    </message>
    <message>
        <source>，打印任务号：%1</source>
        <translation>, print job no.: %1</translation>
    </message>
    <message numerus="yes">
        <source>其中%n条订单的打印任务似乎因打印服务器重新启动而丢失。</source>
        <translation>
            <numerusform>The print jobs of %n of these orders appear to have been lost when the print server restarted.</numerusform>
            <numerusform>The print jobs of %n of these orders appear to have been lost when the print server restarted.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>同一订单打印了多次的，每次打印为一行（%n条订单共%1次打印，按打印时间和打印任务号区分），请只勾选面单确已打出的那几次。</source>
        <translation>
            <numerusform>An order printed more than once has a line for each print (%n order; prints in all: %1; told apart by print time and print job no.): tick only the prints whose labels did come out.</numerusform>
            <numerusform>An order printed more than once has a line for each print (%n orders; prints in all: %1; told apart by print time and print job no.): tick only the prints whose labels did come out.</numerusform>
        </translation>
    </message>
    <message>
        <source>，其中已打出：%1</source>
        <translation>, of which printed: %1</translation>
    </message>
</context>
<context>
    <name>PrintConfirmDialog</name>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>稍后确认</source>
        <translation>Confirm Later</translation>
    </message>
</context>
<context>
    <name>PrintCountUpload</name>
    <message>
        <source>网络异常</source>
        <translation>Network error</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>网络异常，请稍后再试！</source>
        <translation>Network error. Please try again later!</translation>
    </message>
    <message>
        <source>数据异常, 请稍后再试！</source>
        <translation>Data error. Please try again later!</translation>
    </message>
    <message>
        <source>数据同步失败, 请重试！</source>
        <translation>Data sync failed. Please try again!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>保存打印次数失败。</source>
        <translation>Could not save the print counts.</translation>
    </message>
</context>
<context>
    <name>PrintDriver</name>
    <message>
        <source>新北洋V540L驱动</source>
        <translation>V540L driver</translation>
    </message>
    <message>
        <source>启锐668E驱动</source>
        <translation>668E driver</translation>
    </message>
    <message>
        <source>汉印HLP106S驱动</source>
        <translation>HLP106S driver</translation>
    </message>
    <message>
        <source>新北洋L540H驱动</source>
        <translation>L540H driver</translation>
    </message>
    <message>
        <source>斑马GK888驱动</source>
        <translation>GK888 driver</translation>
    </message>
    <message>
        <source>打印机类型</source>
        <translation>Printer type</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
</context>
<context>
    <name>PrintJobWatch</name>
    <message>
        <source>等</source>
        <translation> etc.</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>打印服务器未应答，打印任务未能建立。</source>
        <translation>The print server did not answer; the print job was not created.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>打印任务已不在打印队列中，打印服务器未保留其结束状态。</source>
        <translation>The print job is no longer in the print queue and the print server kept no record of how it ended.</translation>
    </message>
    <message numerus="yes">
        <source>以下%n条订单的面单没有打印出来，订单为未打印状态，打印次数不会上传，请重新打印：
%1</source>
        <translation>
            <numerusform>The labels of the following %n order did not print. The order is unprinted again and its print count will not be uploaded; print it again:
%1</numerusform>
            <numerusform>The labels of the following %n orders did not print. The orders are unprinted again and their print counts will not be uploaded; print them again:
%1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>以下%n条订单的打印任务已确认打印完成，已记为已打印：%1</source>
        <translation>
            <numerusform>The print jobs of the following %n order are confirmed as printed and the order is recorded as printed: %1</numerusform>
            <numerusform>The print jobs of the following %n orders are confirmed as printed and the orders are recorded as printed: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>以下%n条订单的打印任务已结束，但记录未能写入：%1。可写入后将自动补记，请勿重复打印。</source>
        <translation>
            <numerusform>The print jobs of the following %n order have ended, but the result could not be written: %1. It will be recorded once the file can be written. Do not print it again.</numerusform>
            <numerusform>The print jobs of the following %n orders have ended, but the result could not be written: %1. It will be recorded once the file can be written. Do not print them again.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>以下%n条订单已按您的确认记为已打印，打印次数将上传：%1</source>
        <translation>
            <numerusform>As you confirmed, the following %n order is recorded as printed and its print count will be uploaded: %1</numerusform>
            <numerusform>As you confirmed, the following %n orders are recorded as printed and their print counts will be uploaded: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>以下%n条订单已按您的确认改回未打印，打印次数不会上传，请重新打印：%1</source>
        <translation>
            <numerusform>As you confirmed, the following %n order is unprinted again and its print count will not be uploaded; print it again: %1</numerusform>
            <numerusform>As you confirmed, the following %n orders are unprinted again and their print counts will not be uploaded; print them again: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>以下%n条订单上次打印的面单是否打出尚待您确认，请先在“确认面单是否打出”窗口中确认后再打印：%1</source>
        <translation>
            <numerusform>Whether the labels of the last print of the following %n order came out is still for you to confirm. Confirm it in the &quot;Confirm Printed Labels&quot; window before printing: %1</numerusform>
            <numerusform>Whether the labels of the last print of the following %n orders came out is still for you to confirm. Confirm it in the &quot;Confirm Printed Labels&quot; window before printing: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>打印服务器无法告知以下%n条订单的面单是否已打出：%1。打印次数未上传；记录未能写入，列表中暂仍显示为已打印，可写入后将请您确认面单是否打出。</source>
        <translation>
            <numerusform>The print server cannot tell whether the labels of the following %n order came out: %1. Its print count has not been uploaded. The result could not be written, so the list still shows it as printed; once the file can be written, you will be asked whether its labels came out.</numerusform>
            <numerusform>The print server cannot tell whether the labels of the following %n orders came out: %1. Their print counts have not been uploaded. The result could not be written, so the list still shows them as printed; once the file can be written, you will be asked whether their labels came out.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>您对以下%n条订单面单是否打出的确认未能保存：%1。打印次数未上传，订单仍待您确认；可写入后将按您的确认自动保存。</source>
        <translation>
            <numerusform>Your answer on whether the labels of the following %n order came out could not be saved: %1. Its print count has not been uploaded, and it still awaits your answer; your answer will be saved once the file can be written.</numerusform>
            <numerusform>Your answer on whether the labels of the following %n orders came out could not be saved: %1. Their print counts have not been uploaded, and they still await your answer; your answer will be saved once the file can be written.</numerusform>
        </translation>
    </message>
    <message>
        <source>打印服务器未收到完整的打印内容，打印任务已取消。</source>
        <translation>The print server did not receive the whole print content; the print job was cancelled.</translation>
    </message>
    <message>
        <source>打印机已被删除，其队列中的打印任务随之删除，打印服务器无法告知其结束状态。</source>
        <translation>The printer was deleted together with the print jobs in its queue; the print server cannot tell how the job ended.</translation>
    </message>
    <message>
        <source>”、“</source>
        <translation>&quot;, &quot;</translation>
    </message>
    <message>
        <source>若保存之前退出程序，退出时将列出未保存的确认，下次启动时将再次请您确认。</source>
        <translation>If you exit the program before it is saved, the exit lists the answers not saved, and you will be asked again at the next start.</translation>
    </message>
    <message numerus="yes">
        <source>您对以下%n条订单面单是否打出的确认未能保存：%1。这些订单未记为已打印，打印次数未上传；下次启动时将再次请您确认。</source>
        <translation>
            <numerusform>Your answer on whether the labels of the following %n order came out could not be saved: %1. It is not recorded as printed and its print count has not been uploaded; you will be asked again at the next start.</numerusform>
            <numerusform>Your answer on whether the labels of the following %n orders came out could not be saved: %1. They are not recorded as printed and their print counts have not been uploaded; you will be asked again at the next start.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>您对以下%n条订单面单是否打出的确认尚未保存：%1。保存后才能再次打印这些订单。</source>
        <translation>
            <numerusform>Your answer on whether the labels of the following %n order came out has not been saved yet: %1. It can be printed again once the answer is saved.</numerusform>
            <numerusform>Your answer on whether the labels of the following %n orders came out has not been saved yet: %1. They can be printed again once the answer is saved.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1%2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>（以此取代此前“请勿重复打印”的提示）</source>
        <translation> (this replaces the earlier advice not to print it again)</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>已打出：%1</source>
        <translation>printed: %1</translation>
    </message>
    <message>
        <source>是否打出无法得知：%1</source>
        <translation>not known whether printed: %1</translation>
    </message>
    <message>
        <source>未打出：%1</source>
        <translation>not printed: %1</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message numerus="yes">
        <source>以下%n条订单只打出了部分面单，订单为未打印状态，打印次数不会上传；请作废已打出的面单，再重新打印整单：
%1</source>
        <translation>
            <numerusform>Only some labels of the following %n order printed. The order is unprinted again and its print count will not be uploaded; discard the labels that printed and print the whole order again:
%1</numerusform>
            <numerusform>Only some labels of the following %n orders printed. The orders are unprinted again and their print counts will not be uploaded; discard the labels that printed and print each whole order again:
%1</numerusform>
        </translation>
    </message>
    <message>
        <source>打印机“%1”已被删除，其队列中的打印任务随之删除</source>
        <translation>The printer &quot;%1&quot; was deleted together with the print jobs in its queue</translation>
    </message>
    <message>
        <source>打印机“%1”在打印任务交出后被删除并重新添加，原队列中的打印任务随之删除</source>
        <translation>The printer &quot;%1&quot; was deleted and added again after the print jobs were handed to it; the print jobs in its old queue were deleted with it</translation>
    </message>
    <message numerus="yes">
        <source>，无法得知以下%n条订单的面单是否已打出，请在“确认面单是否打出”窗口中核对：%1</source>
        <translation>
            <numerusform>, so it cannot be told whether the labels of the following %n order came out. Check it in the Confirm Printed Labels window: %1</numerusform>
            <numerusform>, so it cannot be told whether the labels of the following %n orders came out. Check them in the Confirm Printed Labels window: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>以下%n条订单的面单没有全部打印出来，打印次数不会上传，请重新打印整单（已打出的面单请作废）；但记录未能写入，列表中暂仍显示为已打印，可写入后将自动改回未打印：
%1</source>
        <translation>
            <numerusform>Not all labels of the following %n order printed. Its print count will not be uploaded; print the whole order again (discard the labels that printed). The result could not be written, so the list still shows it as printed; it will be unprinted once the file can be written:
%1</numerusform>
            <numerusform>Not all labels of the following %n orders printed. Their print counts will not be uploaded; print each whole order again (discard the labels that printed). The result could not be written, so the list still shows them as printed; they will be unprinted once the file can be written:
%1</numerusform>
        </translation>
    </message>
    <message>
        <source>打印途中程序已退出，其余面单未交给打印服务器，订单未完整打出。</source>
        <translation>The program ended in the middle of the print: the rest of the labels were not handed to the print server, and the order did not print whole.</translation>
    </message>
    <message>
        <source>
括号中列出的面单已打出，请作废后再重新打印整单。</source>
        <translation>
The labels listed in brackets came out: void them, then print the whole order again.</translation>
    </message>
    <message>
        <source>打印途中程序已退出，订单未完整打出，其余面单是否已交给打印服务器无法得知。</source>
        <translation>The program ended in the middle of the print, and the order did not print whole: whether the rest of the labels were handed to the print server is not known.</translation>
    </message>
    <message numerus="yes">
        <source>以下%n条订单此前的打印没有完整打出，此后已重新打印，无需再次打印：%1</source>
        <translation>
            <numerusform>An earlier print of the following %n order did not print whole; the order has been printed again since, so do not print it again: %1</numerusform>
            <numerusform>An earlier print of the following %n orders did not print whole; the orders have been printed again since, so do not print them again: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>
括号中列出的是此前那次打印已打出或可能打出的面单，请作废。</source>
        <translation>
The labels listed in brackets came out, or may have, in the earlier print: void them.</translation>
    </message>
    <message>
        <source>打印途中程序已退出，订单未完整打出。</source>
        <translation>The program ended in the middle of the print, and the order did not print whole.</translation>
    </message>
    <message numerus="yes">
        <source>以下%n条订单此前已完整打印，仍为已打印状态，无需再次打印；其后的一次打印没有完整打出：%1</source>
        <translation>
            <numerusform>The following %n order printed whole earlier and is still printed, so do not print it again; a later print of it did not print whole: %1</numerusform>
            <numerusform>The following %n orders printed whole earlier and are still printed, so do not print them again; a later print of them did not print whole: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>
括号中列出的是没有完整打出的那次打印已打出或可能打出的面单，请作废。</source>
        <translation>
The labels listed in brackets came out, or may have, in the print that did not print whole: void them.</translation>
    </message>
</context>
<context>
    <name>PrintRunView</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制整行</source>
        <translation>Copy Row</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>导出成功！</source>
        <translation>Exported!</translation>
    </message>
    <message>
        <source>导出失败！</source>
        <translation>Export failed!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>打印详情导出</source>
        <translation>Print details export</translation>
    </message>
</context>
<context>
    <name>PrintTempTypeWidget</name>
    <message>
        <source>100*150（二联运单）</source>
        <translation>100*150 (2-part)</translation>
    </message>
    <message>
        <source>100*180（二联运单）</source>
        <translation>100*180 (2-part)</translation>
    </message>
    <message>
        <source>100*210（三联运单）</source>
        <translation>100*210 (3-part)</translation>
    </message>
    <message>
        <source>A4运单（二联运单）</source>
        <translation>A4 (2-part)</translation>
    </message>
    <message>
        <source>匿码100*150（二联运单）</source>
        <translation>Masked 100*150 (2-part)</translation>
    </message>
    <message>
        <source>匿码100*180（二联运单）</source>
        <translation>Masked 100*180 (2-part)</translation>
    </message>
    <message>
        <source>匿码100*210（三联运单）</source>
        <translation>Masked 100*210 (3-part)</translation>
    </message>
    <message>
        <source>匿码A4运单（二联运单）</source>
        <translation>Masked A4 (2-part)</translation>
    </message>
    <message>
        <source>医药定制化面单(三联运单)</source>
        <translation>Medical custom (3-part)</translation>
    </message>
    <message>
        <source>境外件100*150(二联运单)</source>
        <translation>Intl. 100*150 (2-part)</translation>
    </message>
    <message>
        <source>境外件A4(二联运单)</source>
        <translation>Intl. A4 (2-part)</translation>
    </message>
    <message>
        <source>定制化模板</source>
        <translation>Custom templates</translation>
    </message>
    <message>
        <source>通用模板</source>
        <translation>Standard templates</translation>
    </message>
</context>
<context>
    <name>PrintTemplateTypes</name>
    <message>
        <source>匿码180</source>
        <translation>Masked 180</translation>
    </message>
    <message>
        <source>匿码210</source>
        <translation>Masked 210</translation>
    </message>
    <message>
        <source>匿码A4</source>
        <translation>Masked A4</translation>
    </message>
    <message>
        <source>定制化医药210</source>
        <translation>Custom medical 210</translation>
    </message>
    <message>
        <source>境外件150</source>
        <translation>International 150</translation>
    </message>
    <message>
        <source>境外件A4</source>
        <translation>International A4</translation>
    </message>
    <message>
        <source>匿码150</source>
        <translation>Masked 150</translation>
    </message>
    <message>
        <source>寄件人姓名</source>
        <translation>Sender name</translation>
    </message>
    <message>
        <source>寄件人地址(半隐藏)</source>
        <translation>Sender address (partly hidden)</translation>
    </message>
    <message>
        <source>寄件人电话</source>
        <translation>Sender phone</translation>
    </message>
    <message>
        <source>收件人姓名</source>
        <translation>Consignee name</translation>
    </message>
    <message>
        <source>收件人电话</source>
        <translation>Consignee phone</translation>
    </message>
    <message>
        <source>收件人地址(半隐藏)</source>
        <translation>Consignee address (partly hidden)</translation>
    </message>
    <message>
        <source>托寄物重量</source>
        <translation>Contents weight</translation>
    </message>
    <message>
        <source>托寄物名称</source>
        <translation>Contents name</translation>
    </message>
    <message>
        <source>代收卡号</source>
        <translation>COD card no.</translation>
    </message>
    <message>
        <source>月结卡号</source>
        <translation>Monthly account no.</translation>
    </message>
    <message>
        <source>保价金额</source>
        <translation>Insured value</translation>
    </message>
    <message>
        <source>货物价值</source>
        <translation>Goods value</translation>
    </message>
    <message>
        <source>寄件人公司</source>
        <translation>Sender company</translation>
    </message>
    <message>
        <source>收件人公司</source>
        <translation>Consignee company</translation>
    </message>
    <message>
        <source>运费</source>
        <translation>Freight</translation>
    </message>
    <message>
        <source>费用合计</source>
        <translation>Total fee</translation>
    </message>
    <message>
        <source>包裹件数</source>
        <translation>Pieces</translation>
    </message>
    <message>
        <source>订单号</source>
        <translation>Order no.</translation>
    </message>
    <message>
        <source>订单条形码</source>
        <translation>Order barcode</translation>
    </message>
    <message>
        <source>业务类型</source>
        <translation>Service type</translation>
    </message>
    <message>
        <source>付款方式</source>
        <translation>Payment method</translation>
    </message>
    <message>
        <source>计费重量</source>
        <translation>Chargeable weight</translation>
    </message>
    <message>
        <source>代收货款服务费</source>
        <translation>COD fee</translation>
    </message>
    <message>
        <source>签单返还服务费</source>
        <translation>Signed document return fee</translation>
    </message>
    <message>
        <source>隐藏存根联</source>
        <translation>Hide stub part</translation>
    </message>
    <message>
        <source>签回单号</source>
        <translation>Return receipt no.</translation>
    </message>
    <message>
        <source>代收货款</source>
        <translation>COD</translation>
    </message>
    <message>
        <source>保价服务费</source>
        <translation>Insurance fee</translation>
    </message>
    <message>
        <source>包装费用</source>
        <translation>Packaging fee</translation>
    </message>
    <message>
        <source>易碎宝服务费</source>
        <translation>Fragile Care fee</translation>
    </message>
    <message>
        <source>超长超重服务费</source>
        <translation>Oversize/overweight fee</translation>
    </message>
    <message>
        <source>商品编码</source>
        <translation>Goods code</translation>
    </message>
    <message>
        <source>寄件人地址(全隐藏)</source>
        <translation>Sender address (hidden)</translation>
    </message>
    <message>
        <source>收件人地址(全隐藏)</source>
        <translation>Consignee address (hidden)</translation>
    </message>
    <message>
        <source>使用A4纸打印</source>
        <translation>Print on A4 paper</translation>
    </message>
    <message>
        <source>不打印Logo</source>
        <translation>No logo</translation>
    </message>
    <message>
        <source>简体版Logo</source>
        <translation>Simplified logo</translation>
    </message>
    <message>
        <source>繁体版Logo+台湾电话</source>
        <translation>Traditional logo + Taiwan phone</translation>
    </message>
    <message>
        <source>繁体版Logo+%1电话</source>
        <translation>Traditional logo + %1 phone</translation>
    </message>
    <message>
        <source>繁体版Logo+不打印电话</source>
        <translation>Traditional logo, no phone</translation>
    </message>
</context>
<context>
    <name>PrintTheDelivery</name>
    <message>
        <source>%1(子母件共%2)</source>
        <translation>%1 (%2 pcs)</translation>
    </message>
    <message>
        <source>已选:%1  未提交:%2  未打印:%3  已打印:%4(子母件共%6)  已撤销:%5(子母件共%7)</source>
        <translation>Selected:%1  Unsubmitted:%2  Unprinted:%3  Printed:%4 (%6 pcs)  Cancelled:%5 (%7 pcs)</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>本账号</source>
        <translation>This account</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>订单号</source>
        <translation>Order no.</translation>
    </message>
    <message>
        <source>收件人公司</source>
        <translation>Consignee company</translation>
    </message>
    <message>
        <source>收件人</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>收件人电话(后4位)</source>
        <translation>Consignee phone (last 4)</translation>
    </message>
    <message>
        <source>收件人地址</source>
        <translation>Consignee address</translation>
    </message>
    <message>
        <source>寄件人公司</source>
        <translation>Sender company</translation>
    </message>
    <message>
        <source>寄件人</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>寄件人电话(后4位)</source>
        <translation>Sender phone (last 4)</translation>
    </message>
    <message>
        <source>寄件人地址</source>
        <translation>Sender address</translation>
    </message>
    <message>
        <source>商品编码</source>
        <translation>Goods code</translation>
    </message>
    <message>
        <source>商品名称</source>
        <translation>Goods name</translation>
    </message>
    <message>
        <source>商品属性</source>
        <translation>Goods attributes</translation>
    </message>
    <message>
        <source>订单数:</source>
        <translation>Orders:</translation>
    </message>
    <message>
        <source>未提交:</source>
        <translation>Unsubmitted:</translation>
    </message>
    <message>
        <source>未打印:</source>
        <translation>Unprinted:</translation>
    </message>
    <message>
        <source>已打印:</source>
        <translation>Printed:</translation>
    </message>
    <message>
        <source>已撤销:</source>
        <translation>Cancelled:</translation>
    </message>
    <message>
        <source>手工新建</source>
        <translation>New Order</translation>
    </message>
    <message>
        <source>提交打印</source>
        <translation>Submit and Print</translation>
    </message>
    <message>
        <source>通知揽收</source>
        <translation>Request Pickup</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>显示设置</source>
        <translation>Display Settings</translation>
    </message>
    <message>
        <source>批量导入</source>
        <translation>Batch Import</translation>
    </message>
    <message>
        <source>撤销订单</source>
        <translation>Cancel Order</translation>
    </message>
    <message>
        <source>删除订单</source>
        <translation>Delete Order</translation>
    </message>
    <message>
        <source>复制订单</source>
        <translation>Copy Order</translation>
    </message>
    <message>
        <source>编辑订单</source>
        <translation>Edit Order</translation>
    </message>
    <message>
        <source>合并订单</source>
        <translation>Merge Orders</translation>
    </message>
    <message>
        <source>打印历史</source>
        <translation>Print History</translation>
    </message>
    <message>
        <source>导入模板设置</source>
        <translation>Import template settings</translation>
    </message>
    <message>
        <source>标准模板下载</source>
        <translation>Download standard template</translation>
    </message>
    <message>
        <source>港澳台+海外件标准模板下载</source>
        <translation>Download the Hong Kong, Macao and Taiwan and international template</translation>
    </message>
    <message>
        <source>可将收寄件人信息相同的订单合并为子母单</source>
        <translation>Merge orders with the same sender and consignee into parent and child waybills</translation>
    </message>
    <message>
        <source>请输入信息</source>
        <translation>Enter search text</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>可设置订单列表展示的信息与一页显示的订单数量</source>
        <translation>Choose the columns of the order list and the orders per page</translation>
    </message>
    <message>
        <source>请选择订单！</source>
        <translation>Please select orders!</translation>
    </message>
    <message>
        <source>境外件不能通知揽收，仅会通知选择的国内件!</source>
        <translation>International shipments cannot request pickup; only the selected mainland orders will!</translation>
    </message>
    <message>
        <source>境外件不能通知揽收!</source>
        <translation>International shipments cannot request pickup!</translation>
    </message>
    <message>
        <source>没有提交的订单不能通知揽收！</source>
        <translation>Unsubmitted orders cannot request pickup!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>通知揽收成功</source>
        <translation>Pickup requested</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>境外件不能撤销！</source>
        <translation>International shipments cannot be cancelled!</translation>
    </message>
    <message>
        <source>内地件和港澳台件可以取消，境外件不能撤销！</source>
        <translation>Mainland orders and orders for Hong Kong, Macao and Taiwan can be cancelled; international ones cannot!</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>没有提交的订单不能撤销揽收！</source>
        <translation>Unsubmitted orders cannot have their pickup cancelled!</translation>
    </message>
    <message>
        <source>上一批请求尚未完成，请稍后再撤销订单！</source>
        <translation>The previous request is still running. Please cancel orders later!</translation>
    </message>
    <message>
        <source>该订单已经提交了不能删除！</source>
        <translation>This order was submitted and cannot be deleted!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>删除已撤销订单失败：本地数据删除失败！</source>
        <translation>Deleting cancelled orders failed: local data could not be deleted!</translation>
    </message>
    <message>
        <source>删除已撤销订单成功！</source>
        <translation>Cancelled orders deleted!</translation>
    </message>
    <message>
        <source>不能同时对多条订单进行编辑。</source>
        <translation>You cannot edit several orders at once.</translation>
    </message>
    <message>
        <source>请选择一条未提交订单进行编辑(或双击未提交订单编辑)。</source>
        <translation>Select one unsubmitted order to edit (or double-click an unsubmitted order).</translation>
    </message>
    <message>
        <source>请在未提交或者订单数页面选择一条未提交订单进行编辑(或双击未提交订单编辑)。</source>
        <translation>On the Unsubmitted or Orders tab, select one unsubmitted order to edit (or double-click an unsubmitted order).</translation>
    </message>
    <message>
        <source>订单已经提交了不能编辑或者修改！</source>
        <translation>This order was submitted and cannot be edited!</translation>
    </message>
    <message>
        <source>温馨提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>手工新建订单失败：%1</source>
        <translation>Creating the order failed: %1</translation>
    </message>
    <message>
        <source>修改订单失败：%1</source>
        <translation>Editing the order failed: %1</translation>
    </message>
    <message>
        <source>感谢您选择dozev次晨业务，高铁不等人，请您尽快打印快递单，是否马上提交打印并通知收派员上门取件</source>
        <translation>Thank you for choosing dozev Next Morning. The train will not wait: please print the labels soon. Submit and print now and ask a courier to pick up</translation>
    </message>
    <message>
        <source>网络异常，请检查网络连接！</source>
        <translation>Network error. Please check your connection!</translation>
    </message>
    <message>
        <source>验证码错误!</source>
        <translation>Wrong verification code!</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>抱歉,没有可以导出的订单!</source>
        <translation>Sorry, no orders to export!</translation>
    </message>
    <message>
        <source>内地件订单导出-</source>
        <translation>Mainland orders export-</translation>
    </message>
    <message>
        <source>境外件订单导出-</source>
        <translation>International orders export-</translation>
    </message>
    <message>
        <source>更新省份编组成功！</source>
        <translation>Province groups updated!</translation>
    </message>
    <message>
        <source>连接失败或者网络异常，请检查网络后重试！</source>
        <translation>Connection failed or network error. Check the network and try again!</translation>
    </message>
    <message>
        <source>下载链接为空！</source>
        <translation>The download link is empty!</translation>
    </message>
    <message>
        <source>下载失败！</source>
        <translation>Download failed!</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save File</translation>
    </message>
    <message>
        <source>保存文件失败，请选择其他位置！</source>
        <translation>Saving the file failed. Please choose another location!</translation>
    </message>
    <message>
        <source>请选择多条未提交订单进行合并！</source>
        <translation>Select several unsubmitted orders to merge!</translation>
    </message>
    <message>
        <source>合单结果</source>
        <translation>Merge Result</translation>
    </message>
    <message>
        <source>无可合并的订单！</source>
        <translation>No orders can be merged!</translation>
    </message>
    <message>
        <source>未提交订单请提交后再复制！</source>
        <translation>Submit unsubmitted orders before copying them!</translation>
    </message>
    <message>
        <source>订单查询结果不完整，请重新查询！</source>
        <translation>The order query result is incomplete. Please query again!</translation>
    </message>
    <message>
        <source>保存查询到的订单失败！</source>
        <translation>Saving the queried orders failed!</translation>
    </message>
    <message>
        <source>已撤销的订单不能打印，请去掉已撤销订单后重试！</source>
        <translation>Cancelled orders cannot be printed. Remove them and try again!</translation>
    </message>
    <message>
        <source>您还没有设置面单模板，是否前往设置？</source>
        <translation>You have not set a label template. Set one now?</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>正在处理上一个请求，请稍后再试！</source>
        <translation>The previous request is still running. Please try again later!</translation>
    </message>
    <message>
        <source>保存订单提交状态失败，订单未提交，请重试！</source>
        <translation>Saving the submission status failed. The orders were not submitted. Please try again!</translation>
    </message>
    <message>
        <source>订单提交失败：%1</source>
        <translation>Order submission failed: %1</translation>
    </message>
    <message>
        <source>账户选择</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>服务器数据异常。</source>
        <translation>Invalid data from the server.</translation>
    </message>
    <message>
        <source>后台正在处理数据，请稍后再试！</source>
        <translation>Data is being processed. Try again later!</translation>
    </message>
    <message>
        <source>捷寄标准批量导入模板(境外件)</source>
        <translation>Standard batch import template (international)</translation>
    </message>
    <message>
        <source>捷寄标准批量导入模板(内地件)</source>
        <translation>Standard batch import template (mainland)</translation>
    </message>
    <message>
        <source>提交失败内地件订单导出-</source>
        <translation>Failed mainland orders export-</translation>
    </message>
    <message>
        <source>提交失败境外件订单导出-</source>
        <translation>Failed international orders export-</translation>
    </message>
    <message>
        <source>删除已撤销订单失败：服务器返回的数据无效！</source>
        <translation>Deleting the cancelled orders failed: the server returned invalid data!</translation>
    </message>
    <message>
        <source>已删除%1单已撤销订单，服务器返回的%2单订单无法对应到本地订单，请查询订单确认。</source>
        <translation>Cancelled orders deleted: %1; orders returned by the server that match no local order: %2. Search the orders to check them.</translation>
    </message>
    <message>
        <source>删除未全部完成：已删除%1条订单，其余%2条订单未删除，仍为选中状态。后台正在处理数据，请稍后再试！</source>
        <translation>The delete did not finish: orders deleted: %1; orders not deleted and still selected: %2. Data is being processed. Try again later!</translation>
    </message>
    <message>
        <source>已通知揽收%1单，%2单未通知揽收，请查询订单确认。</source>
        <translation>Orders with pickup requested: %1; orders not notified: %2. Search the orders to check them.</translation>
    </message>
    <message>
        <source>已删除%1单已撤销订单，%2单订单服务器没有确认删除，仍保留在本地，请查询订单确认。</source>
        <translation>Cancelled orders deleted: %1; orders whose delete the server did not confirm, kept locally: %2. Search the orders to check them.</translation>
    </message>
    <message>
        <source>已删除%1单已撤销订单，%2单订单服务器没有确认删除，仍保留在本地；
服务器返回的%3单订单无法对应到本地订单，请查询订单确认。</source>
        <translation>Cancelled orders deleted: %1; orders whose delete the server did not confirm, kept locally: %2;
orders returned by the server that match no local order: %3. Search the orders to check them.</translation>
    </message>
    <message>
        <source>删除未全部完成：已删除%1条订单，其余%2条订单未删除，仍为选中状态。</source>
        <translation>The delete did not finish: orders deleted: %1; orders not deleted and still selected: %2.</translation>
    </message>
    <message>
        <source>提交结果保存失败：服务器返回的提交结果未能写入本地，订单的失败原因可能未更新。</source>
        <translation>Saving the submission result failed: the result returned by the server could not be written locally, so the orders&apos; failure reasons may not be up to date.</translation>
    </message>
    <message numerus="yes">
        <source>服务器已撤销%n单订单，但无法对应到本地订单，请查询订单确认。</source>
        <translation>
            <numerusform>The server cancelled %n order that matches no local order. Search the orders to check it.</numerusform>
            <numerusform>The server cancelled %n orders that match no local order. Search the orders to check them.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n单订单没有收到撤销结果，状态未改变，请查询订单确认。</source>
        <translation>
            <numerusform>No cancellation result came for %n order; its status is unchanged. Search the orders to check it.</numerusform>
            <numerusform>No cancellation result came for %n orders; their status is unchanged. Search the orders to check them.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>确定删除选中的%n条订单吗？</source>
        <translation>
            <numerusform>Delete the %n selected order?</numerusform>
            <numerusform>Delete the %n selected orders?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>没有收到删除结果，%n单已撤销订单仍保留在本地，请查询订单确认。</source>
        <translation>
            <numerusform>No delete result came; %n cancelled order is kept locally. Search the orders to check it.</numerusform>
            <numerusform>No delete result came; %n cancelled orders are kept locally. Search the orders to check them.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>没有收到通知揽收结果，%n单订单是否已通知揽收未知，请查询订单确认。</source>
        <translation>
            <numerusform>No pickup request result came; it is not known whether pickup was requested for %n order. Search the orders to check it.</numerusform>
            <numerusform>No pickup request result came; it is not known whether pickup was requested for %n orders. Search the orders to check them.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 条订单信息复制成功！</source>
        <translation>
            <numerusform>%n order copied!</numerusform>
            <numerusform>%n orders copied!</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n个订单没有运单号，未保存。</source>
        <translation>
            <numerusform>%n order has no waybill no. and was not saved.</numerusform>
            <numerusform>%n orders have no waybill no. and were not saved.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>有%n单订单上次提交后没有收到结果，可能已经生成运单，重新提交可能重复下单。建议先查询订单确认。是否仍要重新提交？</source>
        <translation>
            <numerusform>%n order got no result after the last submission and may already have a waybill; submitting it again may duplicate it. Query the order first. Submit again anyway?</numerusform>
            <numerusform>%n orders got no result after the last submission and may already have waybills; submitting again may duplicate them. Query the orders first. Submit again anyway?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>提交结果中缺少%n单订单，可能已生成运单，请查询后再试！</source>
        <translation>
            <numerusform>%n order is missing from the submission result and may already have a waybill. Please query and try again!</numerusform>
            <numerusform>%n orders are missing from the submission result and may already have waybills. Please query and try again!</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>有%n批订单没有收到提交结果，请查询后再试！</source>
        <translation>
            <numerusform>%n batch of orders got no submission result. Please query and try again!</numerusform>
            <numerusform>%n batches of orders got no submission result. Please query and try again!</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n单订单已在服务器生成运单，但没能保存到本地：%1。
请不要重新提交这些订单。释放磁盘空间后点击“搜索”，查询已填入搜索框的运单号，查到的运单会保存到本地。</source>
        <translation>
            <numerusform>%n order has a waybill at the server that could not be saved locally: %1.
Do not submit this order again. After freeing disk space, click &quot;Search&quot; to query the waybill number filled into the search box; the waybill found is saved locally.</numerusform>
            <numerusform>%n orders have waybills at the server that could not be saved locally: %1.
Do not submit these orders again. After freeing disk space, click &quot;Search&quot; to query the waybill numbers filled into the search box; the waybills found are saved locally.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n单订单已在服务器生成运单，但没能保存到本地：%1。
请不要重新提交这些订单，点击“搜索”查询已填入搜索框的运单号，查到的运单会保存到本地。</source>
        <translation>
            <numerusform>%n order has a waybill at the server that could not be saved locally: %1.
Do not submit this order again. Click &quot;Search&quot; to query the waybill number filled into the search box; the waybill found is saved locally.</numerusform>
            <numerusform>%n orders have waybills at the server that could not be saved locally: %1.
Do not submit these orders again. Click &quot;Search&quot; to query the waybill numbers filled into the search box; the waybills found are saved locally.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PrinterCheck</name>
    <message>
        <source>打印服务器无应答，请检查打印服务器或网络后重试！</source>
        <translation>The print server did not answer. Check the print server or the network and try again!</translation>
    </message>
</context>
<context>
    <name>ProblemWdt</name>
    <message>
        <source>请输入关键字进行搜索。</source>
        <translation>Enter keywords to search.</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>更多</source>
        <translation>More</translation>
    </message>
    <message>
        <source>搜索中...</source>
        <translation>Searching...</translation>
    </message>
    <message>
        <source>网络连接失败!</source>
        <translation>Network connection failed!</translation>
    </message>
    <message>
        <source>超时!</source>
        <translation>Timed out!</translation>
    </message>
</context>
<context>
    <name>QCheckPrintResult</name>
    <message>
        <source>打印核对</source>
        <translation>Print Check</translation>
    </message>
    <message>
        <source>导出本次打印订单</source>
        <translation>Export This Run</translation>
    </message>
    <message>
        <source>核对完成</source>
        <translation>Check Done</translation>
    </message>
    <message>
        <source>打印顺序</source>
        <translation>Print order</translation>
    </message>
    <message>
        <source>打印标签</source>
        <translation>Print tag</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>寄件人</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>收件人</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>件数</source>
        <translation>Pieces</translation>
    </message>
    <message>
        <source>是否签回单</source>
        <translation>Return receipt</translation>
    </message>
    <message>
        <source>是否发票</source>
        <translation>Invoice</translation>
    </message>
    <message>
        <source>打印时间</source>
        <translation>Print time</translation>
    </message>
    <message>
        <source>本次将共打印&lt;b style=&apos;color:red&apos;&gt;%1&lt;/b&gt;张面单，包括&lt;b style=&apos;color:red&apos;&gt;%2&lt;/b&gt;个母单，&lt;b style=&apos;color:red&apos;&gt;%3&lt;/b&gt;个子单，&lt;b style=&apos;color:red&apos;&gt;%4&lt;/b&gt;个回单，&lt;b style=&apos;color:red&apos;&gt;%5&lt;/b&gt;张发票&lt;br&gt;温馨提示：您可通过查看面单最上方的打印标签，快速核对是否漏单或者打印顺序错乱。</source>
        <translation>Labels in this run: &lt;b style=&apos;color:red&apos;&gt;%1&lt;/b&gt; (parent waybills: &lt;b style=&apos;color:red&apos;&gt;%2&lt;/b&gt;, child waybills: &lt;b style=&apos;color:red&apos;&gt;%3&lt;/b&gt;, return receipts: &lt;b style=&apos;color:red&apos;&gt;%4&lt;/b&gt;, invoices: &lt;b style=&apos;color:red&apos;&gt;%5&lt;/b&gt;)&lt;br&gt;Notice: check the print tag at the top of each label to spot missing labels or a wrong print order.</translation>
    </message>
    <message>
        <source>已打印：&lt;b style=&apos;color:green&apos;&gt;%1&lt;/b&gt;单，未打印：&lt;b style=&apos;color:red&apos;&gt;%2&lt;/b&gt;单，打印队列中等待：&lt;b&gt;%3&lt;/b&gt;单</source>
        <translation>Printed: &lt;b style=&apos;color:green&apos;&gt;%1&lt;/b&gt;, not printed: &lt;b style=&apos;color:red&apos;&gt;%2&lt;/b&gt;, waiting in the print queue: &lt;b&gt;%3&lt;/b&gt;</translation>
    </message>
    <message>
        <source>，未能确认是否打印：&lt;b&gt;%1&lt;/b&gt;单</source>
        <translation>, not known whether printed: &lt;b&gt;%1&lt;/b&gt;</translation>
    </message>
</context>
<context>
    <name>QCheckSqlQueryModel</name>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>QDestinationProvinceWidget</name>
    <message>
        <source>北京市</source>
        <translation>Beijing</translation>
    </message>
    <message>
        <source>天津市</source>
        <translation>Tianjin</translation>
    </message>
    <message>
        <source>上海市</source>
        <translation>Shanghai</translation>
    </message>
    <message>
        <source>重庆市</source>
        <translation>Chongqing</translation>
    </message>
    <message>
        <source>河北省</source>
        <translation>Hebei</translation>
    </message>
    <message>
        <source>山西省</source>
        <translation>Shanxi</translation>
    </message>
    <message>
        <source>辽宁省</source>
        <translation>Liaoning</translation>
    </message>
    <message>
        <source>吉林省</source>
        <translation>Jilin</translation>
    </message>
    <message>
        <source>黑龙江省</source>
        <translation>Heilongjiang</translation>
    </message>
    <message>
        <source>江苏省</source>
        <translation>Jiangsu</translation>
    </message>
    <message>
        <source>浙江省</source>
        <translation>Zhejiang</translation>
    </message>
    <message>
        <source>安徽省</source>
        <translation>Anhui</translation>
    </message>
    <message>
        <source>福建省</source>
        <translation>Fujian</translation>
    </message>
    <message>
        <source>江西省</source>
        <translation>Jiangxi</translation>
    </message>
    <message>
        <source>山东省</source>
        <translation>Shandong</translation>
    </message>
    <message>
        <source>河南省</source>
        <translation>Henan</translation>
    </message>
    <message>
        <source>湖北省</source>
        <translation>Hubei</translation>
    </message>
    <message>
        <source>湖南省</source>
        <translation>Hunan</translation>
    </message>
    <message>
        <source>广东省</source>
        <translation>Guangdong</translation>
    </message>
    <message>
        <source>海南省</source>
        <translation>Hainan</translation>
    </message>
    <message>
        <source>四川省</source>
        <translation>Sichuan</translation>
    </message>
    <message>
        <source>贵州省</source>
        <translation>Guizhou</translation>
    </message>
    <message>
        <source>云南省</source>
        <translation>Yunnan</translation>
    </message>
    <message>
        <source>陕西省</source>
        <translation>Shaanxi</translation>
    </message>
    <message>
        <source>甘肃省</source>
        <translation>Gansu</translation>
    </message>
    <message>
        <source>青海省</source>
        <translation>Qinghai</translation>
    </message>
    <message>
        <source>台湾省</source>
        <translation>Taiwan</translation>
    </message>
    <message>
        <source>内蒙古自治区</source>
        <translation>Inner Mongolia</translation>
    </message>
    <message>
        <source>广西壮族自治区</source>
        <translation>Guangxi</translation>
    </message>
    <message>
        <source>西藏自治区</source>
        <translation>Tibet</translation>
    </message>
    <message>
        <source>宁夏回族自治区</source>
        <translation>Ningxia</translation>
    </message>
    <message>
        <source>新疆维吾尔自治区</source>
        <translation>Xinjiang</translation>
    </message>
    <message>
        <source>香港特别行政区</source>
        <translation>Hong Kong</translation>
    </message>
    <message>
        <source>澳门特别行政区</source>
        <translation>Macao</translation>
    </message>
    <message>
        <source>海外</source>
        <translation>Overseas</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>添加编组</source>
        <translation>Add Group</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>请至少选择一个省市！</source>
        <translation>Please select at least one province!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>请至少输入一个字符！</source>
        <translation>Please enter at least one character!</translation>
    </message>
    <message>
        <source>编组名称不能包含“:”或“;”！</source>
        <translation>A group name cannot contain “:” or “;”!</translation>
    </message>
</context>
<context>
    <name>QKXAbnormal</name>
    <message>
        <source>退回</source>
        <translation>Return</translation>
    </message>
    <message>
        <source>转寄</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>到转第三方快递</source>
        <translation>Passed to another carrier</translation>
    </message>
    <message>
        <source>派送不成功</source>
        <translation>Delivery failed</translation>
    </message>
    <message>
        <source>滞留件入仓</source>
        <translation>Held in warehouse</translation>
    </message>
    <message>
        <source>取消|作废</source>
        <translation>Cancelled|Voided</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>QKXBtnDelegate</name>
    <message>
        <source>上传</source>
        <translation>Upload</translation>
    </message>
</context>
<context>
    <name>QKXChangeLogWidget</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>费用</source>
        <translation>Fee</translation>
    </message>
    <message>
        <source>业务类型</source>
        <translation>Service type</translation>
    </message>
    <message>
        <source>变更历史</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>受理状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>变更时间</source>
        <translation>Changed at</translation>
    </message>
    <message>
        <source>新收件人</source>
        <translation>New consignee</translation>
    </message>
    <message>
        <source>新收件电话</source>
        <translation>New phone</translation>
    </message>
    <message>
        <source>新收件地址</source>
        <translation>New address</translation>
    </message>
    <message>
        <source>原收件人</source>
        <translation>Former consignee</translation>
    </message>
    <message>
        <source>原收件电话</source>
        <translation>Former phone</translation>
    </message>
    <message>
        <source>原收件地址</source>
        <translation>Former address</translation>
    </message>
    <message>
        <source>变更记录</source>
        <translation>Change Records</translation>
    </message>
    <message>
        <source>请输入运单号</source>
        <translation>Enter waybill no.</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>温馨提示:默认展示三天内变更记录,可自行选择时间段查询更多!</source>
        <translation>Notice: changes of the last 3 days are shown; choose a time range to see more!</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Withdraw</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>变更时间: </source>
        <translation>Changed: </translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>运单数量超过20，请调整后再试！</source>
        <translation>More than 20 waybills. Please adjust and try again!</translation>
    </message>
    <message>
        <source>处理成功！</source>
        <translation>Done!</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>连接失败或者网络异常，请检查网络后重试！</source>
        <translation>Connection failed or network error. Check the network and try again!</translation>
    </message>
    <message>
        <source>新收件人电话</source>
        <translation>New consignee phone</translation>
    </message>
    <message>
        <source>新收件人地址</source>
        <translation>New consignee address</translation>
    </message>
    <message>
        <source>原收件人电话</source>
        <translation>Former consignee phone</translation>
    </message>
    <message>
        <source>原收件人地址</source>
        <translation>Former consignee address</translation>
    </message>
    <message>
        <source>导出成功！</source>
        <translation>Exported!</translation>
    </message>
    <message>
        <source>导出失败！</source>
        <translation>Export failed!</translation>
    </message>
    <message>
        <source>未收到撤销的应答，也未能读取变更记录。请稍后重新查询，以受理状态为准。</source>
        <translation>The withdrawal was not answered and the change records could not be read. Search again later and go by the status shown.</translation>
    </message>
    <message>
        <source>未收到撤销的应答，变更记录显示该申请已撤销。</source>
        <translation>The withdrawal was not answered; the change records show the request withdrawn.</translation>
    </message>
    <message>
        <source>未收到撤销的应答，变更记录显示该申请仍未撤销，可再次撤销。</source>
        <translation>The withdrawal was not answered; the change records show the request not withdrawn. You can withdraw it again.</translation>
    </message>
    <message>
        <source>未收到撤销的应答，请以变更记录中的受理状态为准。</source>
        <translation>The withdrawal was not answered; go by the status in the change records.</translation>
    </message>
    <message>
        <source>查询结果未能保存到本机，列表不完整。</source>
        <translation>The search results could not be saved on this computer; the list is incomplete.</translation>
    </message>
</context>
<context>
    <name>QKXChangePwd</name>
    <message>
        <source>账户升级</source>
        <translation>Account Upgrade</translation>
    </message>
    <message>
        <source>检测到您的账号在凌途以下平台设置不同密码，&lt;br&gt;由于凌途账号已经进行的全面升级，选择升级后此平台的账户和密码将会作为统一登录凭证。</source>
        <translation>Your account has different passwords on the Lingtu platforms below.&lt;br&gt;Lingtu accounts have been upgraded: after the upgrade, this account and password sign in everywhere.</translation>
    </message>
    <message>
        <source>&lt;p style=&apos;color: gray&apos;&gt;密码统一&lt;/p&gt;</source>
        <translation>&lt;p style=&apos;color: gray&apos;&gt;One password&lt;/p&gt;</translation>
    </message>
    <message>
        <source>确认升级</source>
        <translation>Upgrade</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>网络异常！</source>
        <translation>Network error!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>连接失败或者网络异常，请检查网络后重试！</source>
        <translation>Connection failed or network error. Check the network and try again!</translation>
    </message>
</context>
<context>
    <name>QKXCostFee</name>
    <message>
        <source>转寄费用确认</source>
        <translation>Confirm Forwarding Fee</translation>
    </message>
    <message>
        <source>退回费用确认</source>
        <translation>Confirm Return Fee</translation>
    </message>
    <message>
        <source>费用说明:</source>
        <translation>About the fee:</translation>
    </message>
    <message>
        <source> 1.同城转寄,统一按10元服务费收取;</source>
        <translation> 1. Forwarding within the same city costs a flat service fee of 10 yuan;</translation>
    </message>
    <message>
        <source> 2.非同城转寄,按照原目的地至新目的地费用收取;</source>
        <translation> 2. Otherwise the freight from the old to the new destination is charged;</translation>
    </message>
    <message>
        <source> 3.月结账户提交成功后费用计入下期月结账单中.</source>
        <translation> 3. For monthly accounts the fee goes on the next monthly bill.</translation>
    </message>
    <message>
        <source> 1.贵司为凌途公司签订的协议用户,退回费用按原单费用收取;</source>
        <translation> 1. As a contract customer of Lingtu, you pay the original freight for a return;</translation>
    </message>
    <message>
        <source> 2.提交成功后服务费用计入下期月结账单中.</source>
        <translation> 2. Once submitted, the fee goes on the next monthly bill.</translation>
    </message>
    <message>
        <source>       转寄申请提交后可在变更记录表里撤销!</source>
        <translation>       A forwarding request can be cancelled in Change Records!</translation>
    </message>
    <message>
        <source>        退回申请提交后可在变更记录表里撤销!</source>
        <translation>        A return request can be cancelled in Change Records!</translation>
    </message>
    <message>
        <source>转寄费用:</source>
        <translation>Forwarding fee:</translation>
    </message>
    <message>
        <source>退回费用:</source>
        <translation>Return fee:</translation>
    </message>
    <message>
        <source>确认转寄</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>确认退回</source>
        <translation>Return</translation>
    </message>
    <message>
        <source>取消转寄</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>取消退回</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>原寄地址:</source>
        <translation>Original address:</translation>
    </message>
    <message>
        <source>转寄地址:</source>
        <translation>Forward to:</translation>
    </message>
    <message>
        <source>退回地址:</source>
        <translation>Return to:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>提交成功</source>
        <translation>Submitted</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>变更记录中已有该运单的这项申请，提交已生效，无需再次提交。</source>
        <translation>The change records hold this request for the waybill: it has been submitted. There is no need to submit it again.</translation>
    </message>
    <message>
        <source>未收到提交的应答，也未能读取变更记录。请稍后在变更记录中查看该运单，勿重复提交。</source>
        <translation>The submission was not answered and the change records could not be read. Look the waybill up in the change records later; do not submit it twice.</translation>
    </message>
</context>
<context>
    <name>QKXCustom</name>
    <message>
        <source>托寄物</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>保价服务费</source>
        <translation>Insurance fee</translation>
    </message>
    <message>
        <source>散单、代收货款服务费</source>
        <translation>Single order and COD fee</translation>
    </message>
    <message>
        <source>包装服务费</source>
        <translation>Packaging fee</translation>
    </message>
    <message>
        <source>易碎宝服务费</source>
        <translation>Fragile Care fee</translation>
    </message>
    <message>
        <source>超长超重服务费</source>
        <translation>Oversize/overweight fee</translation>
    </message>
    <message>
        <source>定时派送日期</source>
        <translation>Scheduled delivery date</translation>
    </message>
    <message>
        <source>双人派送</source>
        <translation>Two-person delivery</translation>
    </message>
    <message>
        <source>资源调节费</source>
        <translation>Resource surcharge</translation>
    </message>
    <message>
        <source>自取</source>
        <translation>Self pickup</translation>
    </message>
    <message>
        <source>签收确认</source>
        <translation>Signature confirmation</translation>
    </message>
    <message>
        <source>票据专送</source>
        <translation>Document delivery</translation>
    </message>
    <message>
        <source>保单配送</source>
        <translation>Policy delivery</translation>
    </message>
    <message>
        <source>上门安装</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>保鲜服务费</source>
        <translation>Fresh-keeping fee</translation>
    </message>
    <message>
        <source>运费</source>
        <translation>Freight</translation>
    </message>
    <message>
        <source>费用合计</source>
        <translation>Total fee</translation>
    </message>
    <message>
        <source>实际重量</source>
        <translation>Actual weight</translation>
    </message>
    <message>
        <source>计费重量</source>
        <translation>Chargeable weight</translation>
    </message>
    <message>
        <source>月结账号</source>
        <translation>Monthly account no.</translation>
    </message>
    <message>
        <source>签回单号</source>
        <translation>Return receipt no.</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>订单号</source>
        <translation>Order no.</translation>
    </message>
    <message>
        <source>业务类型</source>
        <translation>Service type</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>包裹件数</source>
        <translation>Pieces</translation>
    </message>
    <message>
        <source>代收卡号</source>
        <translation>COD card no.</translation>
    </message>
    <message>
        <source>保价金额</source>
        <translation>Insured value</translation>
    </message>
    <message>
        <source>代收金额</source>
        <translation>COD amount</translation>
    </message>
    <message>
        <source>&lt; 返回</source>
        <translation>&lt; Back</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>&lt;b style=&apos;color:red&apos;&gt;只支持有灰色字体区域定义，点击控件后可以选择字体粗细和大小。&lt;/b&gt;</source>
        <translation>&lt;b style=&apos;color:red&apos;&gt;Only the areas with grey text can be laid out. Click a field to choose its font weight and size.&lt;/b&gt;</translation>
    </message>
    <message>
        <source>字体粗细:</source>
        <translation>Font weight:</translation>
    </message>
    <message>
        <source>字体大小:</source>
        <translation>Font size:</translation>
    </message>
    <message>
        <source>物品信息</source>
        <translation>Goods</translation>
    </message>
    <message>
        <source>增值服务</source>
        <translation>Value-added services</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>第三联</source>
        <translation>Part 3</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>加粗</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>打印数据只能在指定的位置，三联数据只能放在第三联！</source>
        <translation>Print fields must stay in their area; part 3 fields only in part 3!</translation>
    </message>
    <message>
        <source>打印数据超出可选范围！</source>
        <translation>Print field is outside the allowed area!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>第一联不可定义</source>
        <translation>Part 1 is fixed</translation>
    </message>
    <message>
        <source>图标区不可定义</source>
        <translation>Logo area is fixed</translation>
    </message>
    <message>
        <source>订单信息</source>
        <translation>Order</translation>
    </message>
</context>
<context>
    <name>QKXDataReview</name>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>称重起始时间:</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>称重结束时间:</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>客户月结卡号:</source>
        <translation>Account no.:</translation>
    </message>
    <message>
        <source>收派员工号:</source>
        <translation>Courier ID:</translation>
    </message>
    <message>
        <source>配置名称:</source>
        <translation>Profile:</translation>
    </message>
    <message>
        <source>称重方式:</source>
        <translation>Method:</translation>
    </message>
    <message>
        <source>是否轻抛称重:</source>
        <translation>Volumetric:</translation>
    </message>
    <message>
        <source>提交状态:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>提交</source>
        <translation>Submit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>电子秤称重</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>默认重量</source>
        <translation>Default weight</translation>
    </message>
    <message>
        <source>手工录入</source>
        <translation>Manual entry</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>未提交</source>
        <translation>Unsubmitted</translation>
    </message>
    <message>
        <source>提交失败</source>
        <translation>Submission failed</translation>
    </message>
    <message>
        <source>提交成功</source>
        <translation>Submitted</translation>
    </message>
    <message>
        <source>提交备注</source>
        <translation>Submission remarks</translation>
    </message>
    <message>
        <source>提交状态</source>
        <translation>Submission status</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>所有子运单号</source>
        <translation>All child waybill nos.</translation>
    </message>
    <message>
        <source>客户月结卡号</source>
        <translation>Monthly account no.</translation>
    </message>
    <message>
        <source>原寄件网点</source>
        <translation>Origin outlet</translation>
    </message>
    <message>
        <source>收派员工号</source>
        <translation>Courier ID</translation>
    </message>
    <message>
        <source>提交时间</source>
        <translation>Submitted at</translation>
    </message>
    <message>
        <source>包裹件数</source>
        <translation>Pieces</translation>
    </message>
    <message>
        <source>实际重量</source>
        <translation>Actual weight</translation>
    </message>
    <message>
        <source>是否轻抛重量</source>
        <translation>Volumetric</translation>
    </message>
    <message>
        <source>轻抛重量</source>
        <translation>Volumetric weight</translation>
    </message>
    <message>
        <source>长(cm)</source>
        <translation>L (cm)</translation>
    </message>
    <message>
        <source>宽(cm)</source>
        <translation>W (cm)</translation>
    </message>
    <message>
        <source>高(cm)</source>
        <translation>H (cm)</translation>
    </message>
    <message>
        <source>体积(cm3)</source>
        <translation>Volume (cm3)</translation>
    </message>
    <message>
        <source>称重时间</source>
        <translation>Weighed at</translation>
    </message>
    <message>
        <source>业务类型</source>
        <translation>Service type</translation>
    </message>
    <message>
        <source>称重方式</source>
        <translation>Weighing method</translation>
    </message>
    <message>
        <source>订单数：%1  （子母件共：%2）已选：%3  （子母件共：%4）</source>
        <translation>Orders: %1  (pieces: %2)  Selected: %3  (pieces: %4)</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>服务器数据异常。</source>
        <translation>Invalid data from the server.</translation>
    </message>
    <message>
        <source>请输入运单号进行查询！</source>
        <translation>Enter a waybill no. to query!</translation>
    </message>
    <message>
        <source>已提交成功的数据不能再次提交！</source>
        <translation>Records already submitted cannot be submitted again!</translation>
    </message>
    <message>
        <source>请选择未提交或者称重失败的数据进行提交！</source>
        <translation>Select records not submitted or failed to submit!</translation>
    </message>
    <message>
        <source>已提交成功的数据不能编辑！</source>
        <translation>Submitted records cannot be edited!</translation>
    </message>
    <message>
        <source>请选择未提交或者提交失败的数据！</source>
        <translation>Select records not submitted or failed!</translation>
    </message>
    <message>
        <source>请选择一条未提交或者提交失败的数据！</source>
        <translation>Select one record not submitted or failed!</translation>
    </message>
    <message>
        <source>已提交的数据不能删除！</source>
        <translation>Submitted records cannot be deleted!</translation>
    </message>
    <message>
        <source>请选择未提交的数据！</source>
        <translation>Select records not submitted!</translation>
    </message>
    <message>
        <source>没有数据可以导出！</source>
        <translation>Nothing to export!</translation>
    </message>
    <message>
        <source>称重数据-</source>
        <translation>Weighing data-</translation>
    </message>
    <message>
        <source>称重信息导出成功!</source>
        <translation>Weighing data exported!</translation>
    </message>
    <message>
        <source>称重信息导出失败！</source>
        <translation>Weighing data export failed!</translation>
    </message>
    <message>
        <source>称重导出</source>
        <translation>Weighing Export</translation>
    </message>
    <message>
        <source>称重数据保存失败，没有提交。</source>
        <translation>The weighing could not be saved, so it was not submitted.</translation>
    </message>
    <message numerus="yes">
        <source>确定删除%n条数据？</source>
        <translation>
            <numerusform>Delete %n record?</numerusform>
            <numerusform>Delete %n records?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>正在向服务器查询%n条称重的提交结果，请稍候…</source>
        <translation>
            <numerusform>Asking the server for the outcome of %n weighing, please wait…</numerusform>
            <numerusform>Asking the server for the outcome of %n weighings, please wait…</numerusform>
        </translation>
    </message>
    <message>
        <source>称重数据保存失败。</source>
        <translation>The weighing could not be saved.</translation>
    </message>
    <message>
        <source>修改已保存，正在进行的操作结束后提交。</source>
        <translation>Your edit was saved; it is submitted once the operation in progress has ended.</translation>
    </message>
    <message>
        <source>本机的称重记录无法读取。</source>
        <translation>The weighings on this computer cannot be read.</translation>
    </message>
    <message numerus="yes">
        <source>%n条数据没有删除。</source>
        <translation>
            <numerusform>%n record was not deleted.</numerusform>
            <numerusform>%n records were not deleted.</numerusform>
        </translation>
    </message>
    <message>
        <source>服务器的称重记录没能保存到本机，列表仍是本机原有的记录。</source>
        <translation>The server&apos;s weighing records could not be saved on this computer; the list still shows the records this computer had.</translation>
    </message>
    <message>
        <source>本机可以写入后，再次查询或搜索，服务器上的记录会保存到本机。</source>
        <translation>Once this computer can write, Query or Search again and the server&apos;s records will be saved on this computer.</translation>
    </message>
</context>
<context>
    <name>QKXDataReviewEdit</name>
    <message>
        <source>修改信息</source>
        <translation>Edit Record</translation>
    </message>
    <message>
        <source>轻抛称重</source>
        <translation>Volumetric</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>保存并提交</source>
        <translation>Save and Submit</translation>
    </message>
    <message>
        <source>长(cm)</source>
        <translation>L (cm)</translation>
    </message>
    <message>
        <source>宽(cm)</source>
        <translation>W (cm)</translation>
    </message>
    <message>
        <source>高(cm)</source>
        <translation>H (cm)</translation>
    </message>
    <message>
        <source>体积(cm3)</source>
        <translation>Volume (cm3)</translation>
    </message>
    <message>
        <source>运单号:</source>
        <translation>Waybill no.:</translation>
    </message>
    <message>
        <source>子单号:</source>
        <translation>Child waybill no.:</translation>
    </message>
    <message>
        <source>客户月结卡号:</source>
        <translation>Monthly account no.:</translation>
    </message>
    <message>
        <source>收派员工号:</source>
        <translation>Courier ID:</translation>
    </message>
    <message>
        <source>实际重量(KG):</source>
        <translation>Actual weight (kg):</translation>
    </message>
    <message>
        <source>轻抛重量(KG):</source>
        <translation>Volumetric weight (kg):</translation>
    </message>
    <message>
        <source>业务类型:</source>
        <translation>Service type:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>长宽高相加不能超过300cm！</source>
        <translation>Length + width + height cannot exceed 300 cm!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>体积不合法！</source>
        <translation>Invalid volume!</translation>
    </message>
</context>
<context>
    <name>QKXDialog</name>
    <message>
        <source>温馨提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>1.证件信息需与收件人信息保持一致;</source>
        <translation>1. The ID must match the consignee&apos;s details;</translation>
    </message>
    <message>
        <source>2.每张证件图片小于2MB, 图片信息清晰可见;</source>
        <translation>2. Each ID picture under 2 MB and clearly legible;</translation>
    </message>
    <message>
        <source>3.图片格式必须是jpg, png, gif其中一种;</source>
        <translation>3. Pictures must be jpg, png or gif;</translation>
    </message>
    <message>
        <source>4.请优先使用运单号上传身份证图片，运单号上传请使用母单号;</source>
        <translation>4. Name ID card pictures by waybill no. where possible, using the parent waybill no.;</translation>
    </message>
    <message>
        <source>5.命名规则:</source>
        <translation>5. Naming rules:</translation>
    </message>
    <message>
        <source>(1)正反面独立:请以运单号或者姓名+手机号命名, 正反面以后缀添加-1, -2区别，</source>
        <translation>(1) Front and back apart: name by waybill no. or name+mobile, with -1 and -2 for front and back,</translation>
    </message>
    <message>
        <source>例如：764591589223-1, 764591589223-2, 或者王某某+16123456789-1, 王某某+16123456789-2;</source>
        <translation>e.g. 764591589223-1, 764591589223-2, or Name+16123456789-1, Name+16123456789-2;</translation>
    </message>
    <message>
        <source>(2)正反面合并:请以运单号或者姓名+手机号命名，例如764591589223或者王某某+16123456789;</source>
        <translation>(2) Front and back in one: name by waybill no. or name+mobile, e.g. 764591589223 or Name+16123456789;</translation>
    </message>
    <message>
        <source>6.最多一次性上传50张图片。</source>
        <translation>6. At most 50 pictures per upload.</translation>
    </message>
    <message>
        <source>上传图片</source>
        <translation>Upload Pictures</translation>
    </message>
</context>
<context>
    <name>QKXHideInfo</name>
    <message>
        <source>面单隐藏信息设置(&lt;font color=red&gt;请勾选需要隐藏的信息，勾选表示不打印于面单上&lt;/font&gt;)</source>
        <translation>Hidden label fields (&lt;font color=red&gt;ticked fields do not print on the label&lt;/font&gt;)</translation>
    </message>
    <message>
        <source>基础信息</source>
        <translation>Basic</translation>
    </message>
    <message>
        <source>费用信息</source>
        <translation>Fees</translation>
    </message>
    <message>
        <source>A4相关</source>
        <translation>A4</translation>
    </message>
    <message>
        <source>凌途Logo</source>
        <translation>Lingtu logo</translation>
    </message>
    <message>
        <source>温馨提示：
1、付款方式为到付时，寄方寄件信息将不隐藏。
2、为保证信息安全，代收金额和保价金额将只打印于三联存根联上。
3、因打印空间有限，若选择字段过多超过可容纳范围，将根据实际情况截取打印。</source>
        <translation>Notice:
1. With freight collect, sender details are not hidden.
2. For security, COD and insured values print only on the stub of 3-part labels.
3. Space is limited: if too many fields are chosen, some are cut when printing.</translation>
    </message>
    <message>
        <source>已签署《免责协议》,将直接在面单上显示寄件人电话。</source>
        <translation>Disclaimer signed: the sender phone prints on the label.</translation>
    </message>
    <message>
        <source>已签署《免责协议》,将直接在面单上显示收件人电话。</source>
        <translation>Disclaimer signed: the consignee phone prints on the label.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>是否保存此面单信息？</source>
        <translation>Save this label template?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>QKXIDCardUpload</name>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>证件上传</source>
        <translation>ID Upload</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>订单号</source>
        <translation>Order no.</translation>
    </message>
    <message>
        <source>月结卡号</source>
        <translation>Monthly account no.</translation>
    </message>
    <message>
        <source>证件号码</source>
        <translation>ID number</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>已上传</source>
        <translation>Uploaded</translation>
    </message>
    <message>
        <source>未上传</source>
        <translation>Not uploaded</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>批量上传</source>
        <translation>Batch Upload</translation>
    </message>
    <message>
        <source>上传状态</source>
        <translation>Upload status</translation>
    </message>
    <message>
        <source>下单时间</source>
        <translation>Order time</translation>
    </message>
    <message>
        <source>操作备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>寄件人地区</source>
        <translation>Sender region</translation>
    </message>
    <message>
        <source>收件人地区</source>
        <translation>Consignee region</translation>
    </message>
    <message>
        <source>提交状态</source>
        <translation>Submission status</translation>
    </message>
    <message>
        <source>证件类型</source>
        <translation>ID type</translation>
    </message>
    <message>
        <source>收件人</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>收件电话</source>
        <translation>Consignee phone</translation>
    </message>
    <message>
        <source>提交时间</source>
        <translation>Submitted at</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>服务器数据异常。</source>
        <translation>Invalid data from the server.</translation>
    </message>
    <message>
        <source>共有:%1  已选:%2  </source>
        <translation>Total: %1  Selected: %2  </translation>
    </message>
    <message>
        <source>图片选择</source>
        <translation>Choose Pictures</translation>
    </message>
    <message>
        <source>没有需要上传的运单</source>
        <translation>No waybills to upload</translation>
    </message>
    <message>
        <source>所选择的图片不能超过50张</source>
        <translation>No more than 50 pictures can be chosen</translation>
    </message>
    <message>
        <source>已上传成功运单不需要再次提交</source>
        <translation>Uploaded waybills need not be submitted again</translation>
    </message>
    <message>
        <source>每条运单最多选择2张图片</source>
        <translation>At most 2 pictures per waybill</translation>
    </message>
    <message>
        <source>该运单上次上传未收到应答，服务器上的结果尚未确认，请稍后再试。</source>
        <translation>The last upload for this waybill got no answer and its result on the server is not confirmed yet. Please try again later.</translation>
    </message>
    <message>
        <source>本机的证件上传列表无法读取。</source>
        <translation>The ID picture upload list on this computer cannot be read.</translation>
    </message>
    <message numerus="yes">
        <source>本机列表中有%n条运单未能向服务器核对上传状态，请先点击“查询”。</source>
        <translation>
            <numerusform>The upload status of %n waybill in the list on this computer could not be checked with the server. Click &quot;Query&quot; first.</numerusform>
            <numerusform>The upload status of %n waybills in the list on this computer could not be checked with the server. Click &quot;Query&quot; first.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>本机未能记录%n条运单的上传结果，暂不能查询或上传。</source>
        <translation>
            <numerusform>The upload result of %n waybill could not be recorded on this computer; searching and uploading are not possible for now.</numerusform>
            <numerusform>The upload results of %n waybills could not be recorded on this computer; searching and uploading are not possible for now.</numerusform>
        </translation>
    </message>
    <message>
        <source>查询结果未能保存到本机，列表仍是查询前的内容。</source>
        <translation>The search results could not be saved on this computer; the list still shows what it showed before the search.</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>QKXInfoWrite</name>
    <message>
        <source>网络异常！</source>
        <translation>Network error!</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>连接失败或者网络异常，请检查网络后重试！</source>
        <translation>Connection failed or network error. Check the network and try again!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>填写转寄信息</source>
        <translation>Forwarding Details</translation>
    </message>
    <message>
        <source>填写退回信息</source>
        <translation>Return Details</translation>
    </message>
    <message>
        <source>付款方式：</source>
        <translation>Payment method:</translation>
    </message>
    <message>
        <source>业务类型：</source>
        <translation>Service type:</translation>
    </message>
    <message>
        <source>商品信息：</source>
        <translation>Goods:</translation>
    </message>
    <message>
        <source>收件人姓名：</source>
        <translation>Consignee name:</translation>
    </message>
    <message>
        <source>联系电话：</source>
        <translation>Phone:</translation>
    </message>
    <message>
        <source>提交</source>
        <translation>Submit</translation>
    </message>
    <message>
        <source>从通讯录选择</source>
        <translation>Address Book</translation>
    </message>
    <message>
        <source>详细地址</source>
        <translation>Street address</translation>
    </message>
    <message>
        <source>（不可更改）</source>
        <translation>(cannot be changed)</translation>
    </message>
    <message>
        <source>寄付月结</source>
        <translation>Sender pays, monthly account</translation>
    </message>
    <message>
        <source>第三方月结</source>
        <translation>Third-party monthly account</translation>
    </message>
    <message>
        <source>请输入退回收件人的姓名!</source>
        <translation>Enter the name!</translation>
    </message>
    <message>
        <source>   请输入退回收件人的电话!</source>
        <translation>   Enter the phone!</translation>
    </message>
    <message>
        <source>请输入转寄件人的姓名!</source>
        <translation>Enter the name!</translation>
    </message>
    <message>
        <source>   请输入转寄件人的电话!</source>
        <translation>   Enter the phone!</translation>
    </message>
    <message>
        <source>需填写详细地址:如广东省深圳市XXX区XXX路XXX号</source>
        <translation>Full address, e.g. No. X, X Road, X District, Shenzhen, Guangdong</translation>
    </message>
</context>
<context>
    <name>QKXMessageBoxEx</name>
    <message>
        <source>编组名称:</source>
        <translation>Group name:</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>QKXMonitorResultModel</name>
    <message>
        <source>寄付月结</source>
        <translation>Sender pays, monthly account</translation>
    </message>
    <message>
        <source>寄付现结</source>
        <translation>Sender pays, cash</translation>
    </message>
    <message>
        <source>到付现结</source>
        <translation>Freight collect, cash</translation>
    </message>
    <message>
        <source>第三方月结</source>
        <translation>Third-party monthly account</translation>
    </message>
    <message>
        <source>寄付</source>
        <translation>Sender pays</translation>
    </message>
    <message>
        <source>到付</source>
        <translation>Freight collect</translation>
    </message>
    <message>
        <source>第三方付</source>
        <translation>Third party pays</translation>
    </message>
    <message>
        <source>路由详情</source>
        <translation>Tracking</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>QKXMontionView</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制整行</source>
        <translation>Copy Row</translation>
    </message>
</context>
<context>
    <name>QKXOverTemplate</name>
    <message>
        <source>寄件必填</source>
        <translation>Shipping (required)</translation>
    </message>
    <message>
        <source>寄方姓名</source>
        <translation>Sender name</translation>
    </message>
    <message>
        <source>寄方联系方式</source>
        <translation>Sender phone</translation>
    </message>
    <message>
        <source>寄方国家/地区</source>
        <translation>Sender country/region</translation>
    </message>
    <message>
        <source>寄方地址</source>
        <translation>Sender address</translation>
    </message>
    <message>
        <source>收方姓名</source>
        <translation>Consignee name</translation>
    </message>
    <message>
        <source>收方联系方式</source>
        <translation>Consignee phone</translation>
    </message>
    <message>
        <source>收方国家/地区</source>
        <translation>Consignee country/region</translation>
    </message>
    <message>
        <source>收方地址</source>
        <translation>Consignee address</translation>
    </message>
    <message>
        <source>商品名称</source>
        <translation>Goods name</translation>
    </message>
    <message>
        <source>商品数量</source>
        <translation>Goods quantity</translation>
    </message>
    <message>
        <source>包裹件数</source>
        <translation>Pieces</translation>
    </message>
    <message>
        <source>业务类型</source>
        <translation>Service type</translation>
    </message>
    <message>
        <source>支付方式</source>
        <translation>Payment method</translation>
    </message>
    <message>
        <source>月结卡号</source>
        <translation>Monthly account no.</translation>
    </message>
    <message>
        <source>清关必填</source>
        <translation>Customs (required)</translation>
    </message>
    <message>
        <source>商品单位</source>
        <translation>Goods unit</translation>
    </message>
    <message>
        <source>商品单价</source>
        <translation>Unit price</translation>
    </message>
    <message>
        <source>商品原产地</source>
        <translation>Origin</translation>
    </message>
    <message>
        <source>商品币别</source>
        <translation>Currency</translation>
    </message>
    <message>
        <source>税金付款方式</source>
        <translation>Duty payment method</translation>
    </message>
    <message>
        <source>税金账号</source>
        <translation>Duty account</translation>
    </message>
    <message>
        <source>条件必填</source>
        <translation>Required if applicable</translation>
    </message>
    <message>
        <source>寄方公司</source>
        <translation>Sender company</translation>
    </message>
    <message>
        <source>寄方邮政编码</source>
        <translation>Sender postal code</translation>
    </message>
    <message>
        <source>寄方邮箱</source>
        <translation>Sender email</translation>
    </message>
    <message>
        <source>寄方统编号</source>
        <translation>Sender unified business no.</translation>
    </message>
    <message>
        <source>收方公司</source>
        <translation>Consignee company</translation>
    </message>
    <message>
        <source>收方邮政编码</source>
        <translation>Consignee postal code</translation>
    </message>
    <message>
        <source>收方邮箱</source>
        <translation>Consignee email</translation>
    </message>
    <message>
        <source>收方统编号</source>
        <translation>Consignee unified business no.</translation>
    </message>
    <message>
        <source>证件类型</source>
        <translation>ID type</translation>
    </message>
    <message>
        <source>证件号码</source>
        <translation>ID number</translation>
    </message>
    <message>
        <source>非必填</source>
        <translation>Optional</translation>
    </message>
    <message>
        <source>寄方备注</source>
        <translation>Sender remarks</translation>
    </message>
    <message>
        <source>商品编码</source>
        <translation>Goods code</translation>
    </message>
    <message>
        <source>商品属性</source>
        <translation>Goods attributes</translation>
    </message>
    <message>
        <source>订单号</source>
        <translation>Order no.</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>子单号</source>
        <translation>Child waybill no.</translation>
    </message>
    <message>
        <source>包裹重量/KG</source>
        <translation>Weight (kg)</translation>
    </message>
    <message>
        <source>代收金额</source>
        <translation>COD amount</translation>
    </message>
    <message>
        <source>代收卡号</source>
        <translation>COD card no.</translation>
    </message>
    <message>
        <source>保价金额</source>
        <translation>Insured value</translation>
    </message>
    <message>
        <source>长(cm)</source>
        <translation>L (cm)</translation>
    </message>
    <message>
        <source>宽(cm)</source>
        <translation>W (cm)</translation>
    </message>
    <message>
        <source>高(cm)</source>
        <translation>H (cm)</translation>
    </message>
    <message>
        <source>报关批次</source>
        <translation>Customs batch</translation>
    </message>
    <message>
        <source>签收确认</source>
        <translation>Signature confirmation</translation>
    </message>
    <message>
        <source>温区</source>
        <translation>Temperature zone</translation>
    </message>
    <message>
        <source>签单返还</source>
        <translation>Signed document return</translation>
    </message>
    <message>
        <source>报关服务</source>
        <translation>Customs clearance</translation>
    </message>
    <message>
        <source>原产证代办</source>
        <translation>Certificate of origin service</translation>
    </message>
    <message>
        <source>偏远附加费</source>
        <translation>Remote area surcharge</translation>
    </message>
    <message>
        <source>住宅附加费</source>
        <translation>Residential surcharge</translation>
    </message>
    <message>
        <source>寄方付</source>
        <translation>Sender pays</translation>
    </message>
    <message>
        <source>到方付</source>
        <translation>Consignee pays</translation>
    </message>
    <message>
        <source>第三方付</source>
        <translation>Third party pays</translation>
    </message>
    <message>
        <source>身份证</source>
        <translation>ID card</translation>
    </message>
    <message>
        <source>护照</source>
        <translation>Passport</translation>
    </message>
    <message>
        <source>出口简易报关</source>
        <translation>Simple export declaration</translation>
    </message>
    <message>
        <source>出口正式报关</source>
        <translation>Formal export declaration</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>月结卡号必须为10位。</source>
        <translation>The monthly account no. must have 10 digits.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>QKXRecodeCheckView</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制整行</source>
        <translation>Copy Row</translation>
    </message>
</context>
<context>
    <name>QKXResultDialog</name>
    <message>
        <source>上传结果</source>
        <translation>Upload Result</translation>
    </message>
    <message>
        <source>上传结果：</source>
        <translation>Upload result:</translation>
    </message>
    <message>
        <source>1、上传图片成功运单数量：%1条</source>
        <translation>1. Waybills with pictures uploaded: %1</translation>
    </message>
    <message>
        <source>2、上传失败数量：%2条</source>
        <translation>2. Failed: %2</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>继续上传</source>
        <translation>Upload More</translation>
    </message>
    <message>
        <source>3、未收到应答、结果未确认数量：%1条
（再次上传前先向服务器核对）</source>
        <translation>3. No answer, result not confirmed: %1
(checked with the server before any new upload)</translation>
    </message>
    <message>
        <source>%1、服务器已收到、本机未能记录结果数量：%2条
（不会再次上传，本机可写入后记录）</source>
        <translation>%1. Received by the server, result not recorded on this computer: %2
(not uploaded again; recorded once this computer can write)</translation>
    </message>
    <message numerus="yes">
        <source>其中%n条未能记录到本机：程序退出前再次上传仍会先核对，退出后不再记得。本机可以写入后请点击“查询”，以便本机记录。</source>
        <translation>
            <numerusform>%n of them could not be recorded on this computer: until the program exits, it is checked with the server before another upload; after an exit this is forgotten. Once this computer can write again, click &quot;Query&quot; so that it records it.</numerusform>
            <numerusform>%n of them could not be recorded on this computer: until the program exits, they are checked with the server before another upload; after an exit this is forgotten. Once this computer can write again, click &quot;Query&quot; so that it records them.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>QKXTableView</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
</context>
<context>
    <name>QKXTemplateImport</name>
    <message>
        <source>订单表</source>
        <translation>Order field</translation>
    </message>
    <message>
        <source>Excel 表头</source>
        <translation>Excel column</translation>
    </message>
    <message>
        <source>默认值</source>
        <translation>Default value</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>请上传Excel文件</source>
        <translation>Upload an Excel file</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>业务类型为空。</source>
        <translation>Service type is empty.</translation>
    </message>
</context>
<context>
    <name>QKXVolume</name>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>新增</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>长(cm)</source>
        <translation>L (cm)</translation>
    </message>
    <message>
        <source>宽(cm)</source>
        <translation>W (cm)</translation>
    </message>
    <message>
        <source>高(cm)</source>
        <translation>H (cm)</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>已保存到服务器，写入本地失败。</source>
        <translation>Saved on the server but could not be saved locally.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>已在服务器删除，本机删除失败。</source>
        <translation>Deleted on the server, but it could not be deleted on this computer.</translation>
    </message>
    <message>
        <source>服务器的体积预设未能保存到本机，列表仍是本机原有的体积预设。</source>
        <translation>The server&apos;s volume presets could not be saved on this computer; the list still shows the presets this computer had.</translation>
    </message>
</context>
<context>
    <name>QKXVolumeAdd</name>
    <message>
        <source>新增</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>名称:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>长(cm):</source>
        <translation>L (cm):</translation>
    </message>
    <message>
        <source>宽(cm):</source>
        <translation>W (cm):</translation>
    </message>
    <message>
        <source>高(cm):</source>
        <translation>H (cm):</translation>
    </message>
    <message>
        <source>名称不能为空！</source>
        <translation>Name cannot be empty!</translation>
    </message>
    <message>
        <source>长不能为空！</source>
        <translation>Length cannot be empty!</translation>
    </message>
    <message>
        <source>宽不能为空！</source>
        <translation>Width cannot be empty!</translation>
    </message>
    <message>
        <source>高不能为空！</source>
        <translation>Height cannot be empty!</translation>
    </message>
    <message>
        <source>长宽高相加不能超过300cm！</source>
        <translation>Length + width + height cannot exceed 300 cm!</translation>
    </message>
</context>
<context>
    <name>QKXWeightAction</name>
    <message>
        <source>配置名称:</source>
        <translation>Profile:</translation>
    </message>
    <message>
        <source>客户月结卡号:</source>
        <translation>Account no.:</translation>
    </message>
    <message>
        <source>串口号:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>称重方式:</source>
        <translation>Method:</translation>
    </message>
    <message>
        <source>运单号&lt;font color=red&gt;*&lt;/font&gt;:</source>
        <translation>Waybill no.&lt;font color=red&gt;*&lt;/font&gt;:</translation>
    </message>
    <message>
        <source>子单号:</source>
        <translation>Child waybill no.:</translation>
    </message>
    <message>
        <source>请用逗号或者空格隔开,回车添加到列表</source>
        <translation>Separate with commas or spaces; Enter adds to the list</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>子单号</source>
        <translation>Child waybill no.</translation>
    </message>
    <message>
        <source>体积/6000</source>
        <translation>Volume/6000</translation>
    </message>
    <message>
        <source>体积/12000</source>
        <translation>Volume/12000</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>长(cm)</source>
        <translation>L (cm)</translation>
    </message>
    <message>
        <source>宽(cm)</source>
        <translation>W (cm)</translation>
    </message>
    <message>
        <source>高(cm)</source>
        <translation>H (cm)</translation>
    </message>
    <message>
        <source>体积(cm3)</source>
        <translation>Volume (cm3)</translation>
    </message>
    <message>
        <source>语音提醒</source>
        <translation>Voice alert</translation>
    </message>
    <message>
        <source>自动提交</source>
        <translation>Auto submit</translation>
    </message>
    <message>
        <source>需人工确认</source>
        <translation>Confirm manually</translation>
    </message>
    <message>
        <source>轻抛称重</source>
        <translation>Volumetric</translation>
    </message>
    <message>
        <source>实际重量&lt;font color=red&gt;*&lt;/font&gt;:</source>
        <translation>Actual weight&lt;font color=red&gt;*&lt;/font&gt;:</translation>
    </message>
    <message>
        <source>业务类型:</source>
        <translation>Service type:</translation>
    </message>
    <message>
        <source>轻抛重量:</source>
        <translation>Volumetric weight:</translation>
    </message>
    <message>
        <source>提交</source>
        <translation>Submit</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>电子秤称重</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>默认重量</source>
        <translation>Default weight</translation>
    </message>
    <message>
        <source>手工录入</source>
        <translation>Manual entry</translation>
    </message>
    <message>
        <source>提交状态</source>
        <translation>Submission status</translation>
    </message>
    <message>
        <source>提交备注</source>
        <translation>Submission remarks</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>实际重量(kg)</source>
        <translation>Actual weight (kg)</translation>
    </message>
    <message>
        <source>轻抛重量</source>
        <translation>Volumetric weight</translation>
    </message>
    <message>
        <source>业务类型</source>
        <translation>Service type</translation>
    </message>
    <message>
        <source>月结卡号</source>
        <translation>Monthly account no.</translation>
    </message>
    <message>
        <source>原寄地网点</source>
        <translation>Origin outlet</translation>
    </message>
    <message>
        <source>收派员工号</source>
        <translation>Courier ID</translation>
    </message>
    <message>
        <source>称重方式</source>
        <translation>Weighing method</translation>
    </message>
    <message>
        <source>共有：%1  </source>
        <translation>Total: %1  </translation>
    </message>
    <message>
        <source>串口打开失败！</source>
        <translation>Could not open the serial port!</translation>
    </message>
    <message>
        <source>电子秤串口已断开，请检查连接后重新选择串口号！</source>
        <translation>The scale&apos;s serial port was disconnected. Check the cable and choose the port again!</translation>
    </message>
    <message>
        <source>%1已经添加到列表，不能重复添加!</source>
        <translation>%1 already in the list; cannot add again!</translation>
    </message>
    <message>
        <source>长宽高之一不能为空或者体积不为空！</source>
        <translation>Enter length, width and height, or the volume!</translation>
    </message>
    <message>
        <source>体积不能小于0cm3！</source>
        <translation>Volume cannot be less than 0 cm3!</translation>
    </message>
    <message>
        <source>客户月结卡号不能为空！</source>
        <translation>Monthly account no. cannot be empty!</translation>
    </message>
    <message>
        <source>默认重量不能为空！</source>
        <translation>Default weight cannot be empty!</translation>
    </message>
    <message>
        <source>需要将长宽高设为默认！</source>
        <translation>Set length, width and height as default!</translation>
    </message>
    <message>
        <source>请选择串口号！</source>
        <translation>Choose a serial port!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>体积不能为空。</source>
        <translation>Volume cannot be empty.</translation>
    </message>
    <message>
        <source>长宽高相加不能超过300cm！</source>
        <translation>Length + width + height cannot exceed 300 cm!</translation>
    </message>
    <message>
        <source>请填写实际重量。</source>
        <translation>Enter the actual weight.</translation>
    </message>
    <message>
        <source>没有读取到数据。</source>
        <translation>No data read.</translation>
    </message>
    <message>
        <source>运单号不能为空。</source>
        <translation>Waybill no. cannot be empty.</translation>
    </message>
    <message>
        <source>KG</source>
        <translation>kg</translation>
    </message>
    <message>
        <source>称重数据保存失败，没有提交。</source>
        <translation>The weighing could not be saved, so it was not submitted.</translation>
    </message>
    <message>
        <source>称重数据保存失败。</source>
        <translation>The weighing could not be saved.</translation>
    </message>
    <message>
        <source>本机的称重记录无法读取。</source>
        <translation>The weighings on this computer cannot be read.</translation>
    </message>
</context>
<context>
    <name>QKXWeightBussiness</name>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>新增</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>业务名称</source>
        <translation>Profile name</translation>
    </message>
    <message>
        <source>客户月结卡号</source>
        <translation>Monthly account no.</translation>
    </message>
    <message>
        <source>原寄件网点</source>
        <translation>Origin outlet</translation>
    </message>
    <message>
        <source>收派员工号</source>
        <translation>Courier ID</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>共有:%1  已选:%2  </source>
        <translation>Total: %1  Selected: %2  </translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>写入用户文件失败，没有发送。</source>
        <translation>Writing the user file failed, so nothing was sent.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>已保存到服务器，写入本地失败。</source>
        <translation>Saved on the server but could not be saved locally.</translation>
    </message>
    <message>
        <source>本机的业务配置无法读取。</source>
        <translation>The service profiles on this computer cannot be read.</translation>
    </message>
    <message>
        <source>服务器的业务配置未能保存到本机。</source>
        <translation>The server&apos;s service profiles could not be saved on this computer.</translation>
    </message>
    <message>
        <source>服务器的业务配置未能保存到本机，列表仍是本机原有的配置。</source>
        <translation>The server&apos;s service profiles could not be saved on this computer; the list still shows the profiles this computer had.</translation>
    </message>
    <message>
        <source>已在服务器删除，本机删除失败。</source>
        <translation>Deleted on the server, but it could not be deleted on this computer.</translation>
    </message>
</context>
<context>
    <name>QKXWeightBussinessAdd</name>
    <message>
        <source>新增业务配置</source>
        <translation>Add Service Profile</translation>
    </message>
    <message>
        <source>配置名称:</source>
        <translation>Profile name:</translation>
    </message>
    <message>
        <source>客户月结卡号:</source>
        <translation>Monthly account no.:</translation>
    </message>
    <message>
        <source>收派员工号:</source>
        <translation>Courier ID:</translation>
    </message>
    <message>
        <source>原寄件网点:</source>
        <translation>Origin outlet:</translation>
    </message>
    <message>
        <source>最多可输入100字符</source>
        <translation>Up to 100 characters</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>备注:</source>
        <translation>Remarks:</translation>
    </message>
    <message>
        <source>名称不能为空！</source>
        <translation>Name cannot be empty!</translation>
    </message>
    <message>
        <source>月结卡号不能为空！</source>
        <translation>Monthly account no. cannot be empty!</translation>
    </message>
    <message>
        <source>月结卡号格式错误！</source>
        <translation>Invalid monthly account no.!</translation>
    </message>
    <message>
        <source>网点编码不能为空！</source>
        <translation>Outlet code cannot be empty!</translation>
    </message>
    <message>
        <source>收派员工号不能为空！</source>
        <translation>Courier ID cannot be empty!</translation>
    </message>
    <message>
        <source>最多输入100字符！</source>
        <translation>Up to 100 characters!</translation>
    </message>
</context>
<context>
    <name>QKXWeightConfirm</name>
    <message>
        <source>&lt; 返回</source>
        <translation>&lt; Back</translation>
    </message>
    <message>
        <source>称重</source>
        <translation>Weighing</translation>
    </message>
    <message>
        <source>称重操作</source>
        <translation>Weigh</translation>
    </message>
    <message>
        <source>数据审核</source>
        <translation>Review</translation>
    </message>
    <message>
        <source>业务维护</source>
        <translation>Profiles</translation>
    </message>
</context>
<context>
    <name>QKXWeightReviewSqlQueryModel</name>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>QKXbindPhone</name>
    <message>
        <source>资料补全</source>
        <translation>Complete Details</translation>
    </message>
    <message>
        <source>手机绑定</source>
        <translation>Link Mobile Number</translation>
    </message>
    <message>
        <source>检测到该账户下没有绑定手机号，请您绑定手机号！</source>
        <translation>No mobile number is linked to this account. Please link one!</translation>
    </message>
    <message>
        <source>请输入手机号</source>
        <translation>Enter mobile number</translation>
    </message>
    <message>
        <source>请输入验证码</source>
        <translation>Enter verification code</translation>
    </message>
    <message>
        <source>获取验证码</source>
        <translation>Get Code</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>未绑定手机号，无法登录，程序即将退出！</source>
        <translation>Cannot sign in without a linked mobile number. The program will exit!</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>手机号码格式不正确！</source>
        <translation>Invalid mobile number!</translation>
    </message>
    <message>
        <source>验证码格式不正确！</source>
        <translation>Invalid verification code!</translation>
    </message>
    <message>
        <source>网络异常！</source>
        <translation>Network error!</translation>
    </message>
    <message>
        <source>网络异常，请检查网络连接。</source>
        <translation>Network error. Please check your connection.</translation>
    </message>
</context>
<context>
    <name>QKXroutePicDownload</name>
    <message>
        <source>下载中</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>下载完成！</source>
        <translation>Download complete!</translation>
    </message>
    <message>
        <source>选择目录</source>
        <translation>Choose Folder</translation>
    </message>
    <message>
        <source>未选择保存文件夹，无法下载！</source>
        <translation>No folder chosen; cannot download!</translation>
    </message>
    <message numerus="yes">
        <source>下载结束，%n 张图片未能保存！</source>
        <translation>
            <numerusform>Download finished; %n picture could not be saved!</numerusform>
            <numerusform>Download finished; %n pictures could not be saved!</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>QKXviewPhotosWidget</name>
    <message>
        <source>图片查看</source>
        <translation>Pictures</translation>
    </message>
    <message>
        <source>运单号：</source>
        <translation>Waybill no.:</translation>
    </message>
    <message>
        <source> 运单号：</source>
        <translation> Waybill no.:</translation>
    </message>
</context>
<context>
    <name>QLabelPushButton</name>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>确定要删除这项？</source>
        <translation>Delete this item?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>QNewProbleWdt</name>
    <message>
        <source>点击此处反馈问题/查看问题处理情况</source>
        <translation>Click here to report a problem / track your reports</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>网络连接错误!</source>
        <translation>Network connection error!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>网络连接超时!</source>
        <translation>Network connection timed out!</translation>
    </message>
</context>
<context>
    <name>QOperationLogWidget</name>
    <message>
        <source>最近100条用户操作日志</source>
        <translation>Last 100 user actions</translation>
    </message>
</context>
<context>
    <name>QOrderFilterWidget</name>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>请输入完整运单号</source>
        <translation>Full waybill no.</translation>
    </message>
    <message>
        <source>订单号</source>
        <translation>Order no.</translation>
    </message>
    <message>
        <source>请输入完整订单号</source>
        <translation>Full order no.</translation>
    </message>
    <message>
        <source>收件人</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>创建时间</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>收件人电话</source>
        <translation>Consignee phone</translation>
    </message>
    <message>
        <source>请输入电话后四位</source>
        <translation>Last 4 digits</translation>
    </message>
    <message>
        <source>收件市</source>
        <translation>City</translation>
    </message>
    <message>
        <source>商品名称</source>
        <translation>Goods name</translation>
    </message>
    <message>
        <source>订单状态</source>
        <translation>Order status</translation>
    </message>
    <message>
        <source>打印状态</source>
        <translation>Print status</translation>
    </message>
    <message>
        <source>订单来源</source>
        <translation>Order source</translation>
    </message>
    <message>
        <source>打印时间</source>
        <translation>Print time</translation>
    </message>
    <message>
        <source>收件地区</source>
        <translation>Consignee region</translation>
    </message>
    <message>
        <source>包裹件数</source>
        <translation>Pieces</translation>
    </message>
    <message>
        <source>增值服务</source>
        <translation>Value-added services</translation>
    </message>
    <message>
        <source>包裹重量</source>
        <translation>Weight</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>未提交</source>
        <translation>Unsubmitted</translation>
    </message>
    <message>
        <source>已提交</source>
        <translation>Submitted</translation>
    </message>
    <message>
        <source>已揽收</source>
        <translation>Picked up</translation>
    </message>
    <message>
        <source>运输中</source>
        <translation>In transit</translation>
    </message>
    <message>
        <source>派送中</source>
        <translation>Out for delivery</translation>
    </message>
    <message>
        <source>已签收</source>
        <translation>Signed for</translation>
    </message>
    <message>
        <source>异常件</source>
        <translation>Exceptions</translation>
    </message>
    <message>
        <source>已撤销</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>未打印</source>
        <translation>Unprinted</translation>
    </message>
    <message>
        <source>已打印</source>
        <translation>Printed</translation>
    </message>
    <message>
        <source>手工创建</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>批量导入</source>
        <translation>Batch Import</translation>
    </message>
    <message>
        <source>保价</source>
        <translation>Insured</translation>
    </message>
    <message>
        <source>代收货款</source>
        <translation>COD</translation>
    </message>
    <message>
        <source>签回单</source>
        <translation>Return receipt</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>收起</source>
        <translation>Less</translation>
    </message>
    <message>
        <source>展开</source>
        <translation>More</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>请输入4位数字！</source>
        <translation>Please enter 4 digits!</translation>
    </message>
</context>
<context>
    <name>QPrintHistoryWdt</name>
    <message>
        <source>打印核对</source>
        <translation>Print Check</translation>
    </message>
    <message>
        <source>为方便你核对，打印历史将保留最近50次打印记录。</source>
        <translation>Print history keeps the last 50 print runs for your checks.</translation>
    </message>
    <message>
        <source>查看</source>
        <translation>View</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>打印时间</source>
        <translation>Print time</translation>
    </message>
    <message>
        <source>打印数量</source>
        <translation>Labels printed</translation>
    </message>
    <message>
        <source>子母件数</source>
        <translation>Parent/child</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
</context>
<context>
    <name>QProvisionWidget</name>
    <message>
        <source>凌途捷寄</source>
        <translation>Lingtu Client</translation>
    </message>
    <message>
        <source> 同意 </source>
        <translation> Agree </translation>
    </message>
    <message>
        <source> 取消 </source>
        <translation> Cancel </translation>
    </message>
</context>
<context>
    <name>QSChangePwdResult</name>
    <message>
        <source>知道了</source>
        <translation>Got It</translation>
    </message>
</context>
<context>
    <name>QSubAccountsPassword</name>
    <message>
        <source>新密码不能为空</source>
        <translation>New password is required</translation>
    </message>
    <message>
        <source>新密码不能少于8位</source>
        <translation>New password needs at least 8 characters</translation>
    </message>
    <message>
        <source>新密码不能大于128位</source>
        <translation>New password cannot exceed 128 characters</translation>
    </message>
    <message>
        <source>密码强度不够，请重新输入</source>
        <translation>Password too weak. Please enter another</translation>
    </message>
    <message>
        <source>新密码不能和初始密码一样</source>
        <translation>New password must differ from the initial password</translation>
    </message>
    <message>
        <source>		 账号激活</source>
        <translation>		 Activate Account</translation>
    </message>
    <message>
        <source>输入新密码:</source>
        <translation>New password:</translation>
    </message>
    <message>
        <source>密码规则提醒：大写字母，小写字母，数字，符号（任选3种，不少于8位）。</source>
        <translation>Password rule: at least 8 characters, using 3 of: upper case, lower case, digits, symbols.</translation>
    </message>
    <message>
        <source>提交</source>
        <translation>Submit</translation>
    </message>
</context>
<context>
    <name>RailCheck</name>
    <message>
        <source>您好，您的该条订单不符合dozev次晨条件，请您重新选择业务类型！</source>
        <translation>Sorry, this order does not qualify for dozev Next Morning. Please choose another service type!</translation>
    </message>
    <message>
        <source>您好，你的订单超过今日dozev次晨的截单时间，请您重新选择业务类型！</source>
        <translation>Sorry, your order is past today&apos;s dozev Next Morning cut-off. Please choose another service type!</translation>
    </message>
    <message>
        <source>请选择一张月结卡用于支付！</source>
        <translation>Please choose a monthly account to pay!</translation>
    </message>
</context>
<context>
    <name>ReceiverAbstractWidget</name>
    <message>
        <source>收件人信息</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>新增收件人</source>
        <translation>Add Consignee</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>已添加收件人 (%1 人)</source>
        <translation>Added consignees (%1)</translation>
    </message>
    <message>
        <source>收件人不得简写，必须全称，填写身份证姓名</source>
        <translation>Enter the consignee&apos;s full name as on the ID card, not abbreviated</translation>
    </message>
</context>
<context>
    <name>ReceiverCountryPanel</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>收件人姓名：</source>
        <translation>Consignee:</translation>
    </message>
    <message>
        <source>请输入收件人真实姓名</source>
        <translation>Consignee&apos;s real name</translation>
    </message>
    <message>
        <source>从通讯录选择</source>
        <translation>Address Book</translation>
    </message>
    <message>
        <source>公司名称：</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>请输入公司的全称, 例如***有限公司</source>
        <translation>Full company name, e.g. *** Co., Ltd.</translation>
    </message>
    <message>
        <source>统编号:</source>
        <translation>UBN:</translation>
    </message>
    <message>
        <source>用于海关清关。</source>
        <translation>Used for customs clearance.</translation>
    </message>
    <message>
        <source>收件地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
</context>
<context>
    <name>ReceiverHmtWidget</name>
    <message>
        <source>姓名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>公司</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>联系方式</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>详细地址</source>
        <translation>Street address</translation>
    </message>
    <message>
        <source>国家/地区</source>
        <translation>Country/region</translation>
    </message>
    <message>
        <source>邮箱</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>邮政编码</source>
        <translation>Postal code</translation>
    </message>
    <message>
        <source>统编号</source>
        <translation>Unified business no.</translation>
    </message>
    <message>
        <source>证件类型</source>
        <translation>ID type</translation>
    </message>
    <message>
        <source>证件号码</source>
        <translation>ID number</translation>
    </message>
    <message>
        <source>请输入收件人信息，用空格或逗号分隔，例如：张×，135××××××××，××省××市××区××</source>
        <translation>Name, phone, address; split by spaces or commas</translation>
    </message>
    <message>
        <source>地区</source>
        <translation>Region</translation>
    </message>
    <message>
        <source>邮政编码:</source>
        <translation>Postal code:</translation>
    </message>
    <message>
        <source>联系电话：</source>
        <translation>Phone:</translation>
    </message>
    <message>
        <source>台湾件需要填写公司税号或者身份证号或者护照号码!</source>
        <translation>Tax/ID/passport no.</translation>
    </message>
</context>
<context>
    <name>ReceiverLayout</name>
    <message>
        <source>身份证</source>
        <translation>ID card</translation>
    </message>
    <message>
        <source>护照</source>
        <translation>Passport</translation>
    </message>
    <message>
        <source>请填写证件号码</source>
        <translation>ID no.</translation>
    </message>
    <message>
        <source>请输入收件人的详细地址, 例如 the XX Road, XX District, XX District, XX Province, XX.</source>
        <translation>Consignee&apos;s street address, e.g. XX Road, XX District, XX Province</translation>
    </message>
    <message>
        <source>我司台湾区接当地海关通知，2020年1月16日起，寄往该地区收方为当地户&lt;br&gt;籍个人的快件，未经实名认证委托将无法通关，请如实填写收方信息并告知&lt;br&gt;收方提前手机下载EZ WAY易利委APP实名认证！</source>
        <translation>Taiwan customs notice: from 16 January 2020, shipments to individual residents&lt;br&gt;cannot clear customs without real-name authorization. Enter the consignee&apos;s true details and ask&lt;br&gt;the consignee to verify in advance with the EZ WAY app!</translation>
    </message>
</context>
<context>
    <name>ReceiverRules</name>
    <message>
        <source>%1 %2 %3
收件人已添加！</source>
        <translation>%1 %2 %3
Consignee already added!</translation>
    </message>
    <message>
        <source>寄件人或收件人的国家/地区是海外时，收件人的姓名、公司名称、收件地址必须是英文！</source>
        <translation>When the sender&apos;s or consignee&apos;s country/region is abroad, the consignee&apos;s name, company and address must be in English!</translation>
    </message>
    <message>
        <source>收件人姓名不能为空！</source>
        <translation>Consignee name is required!</translation>
    </message>
    <message>
        <source>收件人姓名不能小于2个字符！</source>
        <translation>Consignee name needs at least 2 characters!</translation>
    </message>
    <message>
        <source>收件人的国家/地区不能为空</source>
        <translation>Consignee country/region is required</translation>
    </message>
    <message>
        <source>收件人的国家/地区不合法</source>
        <translation>Consignee country/region is invalid</translation>
    </message>
    <message>
        <source>地址不能全为数字</source>
        <translation>The address cannot be digits only</translation>
    </message>
    <message>
        <source>收件人的地址不能小于5字符。</source>
        <translation>Consignee address needs at least 5 characters.</translation>
    </message>
    <message>
        <source>收件人公司名称不小于5个字符</source>
        <translation>Consignee company name needs at least 5 characters</translation>
    </message>
    <message>
        <source>需要填写公司税号或者身份证号或者护照号码!</source>
        <translation>Enter a company tax no., ID card no. or passport no.!</translation>
    </message>
    <message>
        <source>收件人的地址不能小于4字符或两个单词。</source>
        <translation>Consignee address needs at least 4 characters or two words.</translation>
    </message>
    <message>
        <source>收件人的邮政编码不能为空</source>
        <translation>Consignee postal code is required</translation>
    </message>
    <message>
        <source>收件人统编号需要填写公司税号或者身份证号或者护照号码!</source>
        <translation>Consignee UBN: enter a company tax no., ID card no. or passport no.!</translation>
    </message>
    <message>
        <source>收件人统编号长度不得小于5或者大于20!</source>
        <translation>Consignee UBN must be 5 to 20 characters!</translation>
    </message>
    <message>
        <source>收件人的邮箱不能为空。</source>
        <translation>Consignee email is required.</translation>
    </message>
    <message>
        <source>收件人的邮箱格式不正确。</source>
        <translation>Consignee email is invalid.</translation>
    </message>
    <message>
        <source>请输入正确的公司名称！</source>
        <translation>Enter a valid company name!</translation>
    </message>
    <message>
        <source>暂不支持P.O.BOX地址</source>
        <translation>P.O. Box addresses are not supported</translation>
    </message>
</context>
<context>
    <name>ReceiverSeasWidget</name>
    <message>
        <source>国家/地区</source>
        <translation>Country/region</translation>
    </message>
    <message>
        <source>邮政编码:</source>
        <translation>Postal code:</translation>
    </message>
    <message>
        <source>联系电话：</source>
        <translation>Phone:</translation>
    </message>
    <message>
        <source>邮箱:</source>
        <translation>Email:</translation>
    </message>
    <message>
        <source>需要填写公司税号或者身份证号或者护照号码!</source>
        <translation>Tax/ID/passport no.</translation>
    </message>
    <message>
        <source>姓名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>公司</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>联系方式</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>详细地址</source>
        <translation>Street address</translation>
    </message>
    <message>
        <source>邮箱</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>邮政编码</source>
        <translation>Postal code</translation>
    </message>
    <message>
        <source>统编号</source>
        <translation>Unified business no.</translation>
    </message>
    <message>
        <source>证件类型</source>
        <translation>ID type</translation>
    </message>
    <message>
        <source>证件号码</source>
        <translation>ID number</translation>
    </message>
</context>
<context>
    <name>ReferenceHandlers</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>写入本地数据库失败。</source>
        <translation>Writing to the local database failed.</translation>
    </message>
    <message>
        <source>下载的基础资料没能保存到本地，本次登录仍使用之前保存的资料。</source>
        <translation>The downloaded reference data could not be saved locally; this session uses the data saved before.</translation>
    </message>
    <message>
        <source>下载的基础资料没能保存到本地，本次登录使用新下载的资料，但退出后不会保留。</source>
        <translation>The downloaded reference data could not be saved locally; this session uses the newly downloaded data, but it will not be kept after you exit.</translation>
    </message>
</context>
<context>
    <name>RichButton</name>
    <message>
        <source>开发中</source>
        <translation>Coming soon</translation>
    </message>
</context>
<context>
    <name>RoutePhotos</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>网络异常！</source>
        <translation>Network error!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>连接失败或者网络异常，请检查网络后重试！</source>
        <translation>Connection failed or network error. Check the network and try again!</translation>
    </message>
</context>
<context>
    <name>ScanPrintWidget</name>
    <message>
        <source>订单数:%1  （子母件共：%2）已选择:%3  （子母件共：%4）</source>
        <translation>Orders: %1  (pieces: %2)  Selected: %3  (pieces: %4)</translation>
    </message>
    <message>
        <source>逐单打印</source>
        <translation>One by One</translation>
    </message>
    <message>
        <source>连续打印</source>
        <translation>Continuous</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>订单号</source>
        <translation>Order no.</translation>
    </message>
    <message>
        <source>请输入信息</source>
        <translation>Enter text</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>全部状态</source>
        <translation>All statuses</translation>
    </message>
    <message>
        <source>未打印</source>
        <translation>Not printed</translation>
    </message>
    <message>
        <source>已打印</source>
        <translation>Printed</translation>
    </message>
    <message>
        <source>&lt; 返回</source>
        <translation>&lt; Back</translation>
    </message>
    <message>
        <source>扫描打印</source>
        <translation>Scan and Print</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>显示设置</source>
        <translation>Display Settings</translation>
    </message>
    <message>
        <source>订单信息不可用，请重新扫描！</source>
        <translation>Order details unavailable. Please scan again!</translation>
    </message>
    <message>
        <source>订单没有提交，请先提交打印再进行扫描！</source>
        <translation>Order not submitted. Submit and print it before scanning!</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>已撤销订单不能打印，请重新扫描！</source>
        <translation>Cancelled orders cannot be printed. Please scan again!</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>请选择一个需要打印的订单</source>
        <translation>Select an order to print</translation>
    </message>
    <message>
        <source>抱歉,没有可以导出的订单!</source>
        <translation>Sorry, no orders to export!</translation>
    </message>
    <message>
        <source>内地件订单导出-</source>
        <translation>Mainland orders export-</translation>
    </message>
    <message>
        <source>境外件订单导出-</source>
        <translation>International orders export-</translation>
    </message>
    <message numerus="yes">
        <source>您选择的订单中有: %n 条订单已经被打印过,是否需要再次打印？</source>
        <translation>
            <numerusform>%n of the selected orders was printed before. Print it again?</numerusform>
            <numerusform>%n of the selected orders were printed before. Print them again?</numerusform>
        </translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>扫描的订单没有勾选，也没有打印：%1。请稍后重新扫描。</source>
        <translation>The scanned order was not ticked and not printed: %1. Scan it again in a moment.</translation>
    </message>
    <message>
        <source>扫描的订单没有保存，也没有打印：%1。请稍后重新扫描。</source>
        <translation>The scanned order was not saved and not printed: %1. Scan it again in a moment.</translation>
    </message>
</context>
<context>
    <name>SearchResultWdt</name>
    <message>
        <source>搜索不到您想要的结果,您可以点击了解更多。</source>
        <translation>No results found. Click to learn more.</translation>
    </message>
</context>
<context>
    <name>SecurityStyles</name>
    <message>
        <source>%1s 重新获取</source>
        <translation>Resend in %1s</translation>
    </message>
</context>
<context>
    <name>SelectRecDialog</name>
    <message>
        <source>所有</source>
        <translation>All</translation>
    </message>
    <message>
        <source>收件人</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>收件人公司</source>
        <translation>Consignee company</translation>
    </message>
    <message>
        <source>收件人电话</source>
        <translation>Consignee phone</translation>
    </message>
    <message>
        <source>收件人地址</source>
        <translation>Consignee address</translation>
    </message>
    <message>
        <source>国家/地区</source>
        <translation>Country/region</translation>
    </message>
    <message>
        <source>邮箱</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>邮政编码</source>
        <translation>Postal code</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>统编号</source>
        <translation>Unified business no.</translation>
    </message>
    <message>
        <source>证件类型</source>
        <translation>ID type</translation>
    </message>
    <message>
        <source>证件号码</source>
        <translation>ID number</translation>
    </message>
    <message>
        <source>公司</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>联系电话</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>详细地址</source>
        <translation>Street address</translation>
    </message>
    <message>
        <source>收件人选择</source>
        <translation>Choose Consignees</translation>
    </message>
    <message>
        <source>请输入关键字搜索收件人</source>
        <translation>Search consignees by keyword</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>请选择一列。</source>
        <translation>Please select a row.</translation>
    </message>
    <message numerus="yes">
        <source>总共选择了 %n 个联系人</source>
        <translation>
            <numerusform>%n contact selected</numerusform>
            <numerusform>%n contacts selected</numerusform>
        </translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>本地数据库更新失败!</source>
        <translation>Could not update the local database!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>SelectSender</name>
    <message>
        <source>所有</source>
        <translation>All</translation>
    </message>
    <message>
        <source>寄件人</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>寄件人公司</source>
        <translation>Sender company</translation>
    </message>
    <message>
        <source>寄件人电话</source>
        <translation>Sender phone</translation>
    </message>
    <message>
        <source>寄件人地址</source>
        <translation>Sender address</translation>
    </message>
    <message>
        <source>国家/地区</source>
        <translation>Country/region</translation>
    </message>
    <message>
        <source>邮箱</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>邮政编码</source>
        <translation>Postal code</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>统编号</source>
        <translation>Unified business no.</translation>
    </message>
    <message>
        <source>公司</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>联系电话</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>详细地址</source>
        <translation>Street address</translation>
    </message>
    <message>
        <source>寄件人选择</source>
        <translation>Choose Sender</translation>
    </message>
    <message>
        <source>请输入关键字搜索寄件人</source>
        <translation>Search senders by keyword</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>请选择一行！</source>
        <translation>Please select a row!</translation>
    </message>
</context>
<context>
    <name>SenderAbstractWidget</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>从通讯录选择</source>
        <translation>Address Book</translation>
    </message>
    <message>
        <source>寄件地址：</source>
        <translation>Address:</translation>
    </message>
</context>
<context>
    <name>SenderCountryPanel</name>
    <message>
        <source>寄件人信息</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>寄件人姓名：</source>
        <translation>Sender:</translation>
    </message>
    <message>
        <source>请输入寄件人真实姓名</source>
        <translation>Sender&apos;s real name</translation>
    </message>
    <message>
        <source>国家/地区</source>
        <translation>Country/region</translation>
    </message>
    <message>
        <source>地区</source>
        <translation>Region</translation>
    </message>
    <message>
        <source>邮政编码:</source>
        <translation>Postal code:</translation>
    </message>
    <message>
        <source>联系电话：</source>
        <translation>Phone:</translation>
    </message>
    <message>
        <source>邮箱:</source>
        <translation>Email:</translation>
    </message>
    <message>
        <source>公司名称：</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>请输入公司全称，如***有限公司</source>
        <translation>Full company name, e.g. *** Co., Ltd.</translation>
    </message>
    <message>
        <source>统编号:</source>
        <translation>UBN:</translation>
    </message>
    <message>
        <source>需要填写公司税号或者身份证号或者护照号码!</source>
        <translation>Tax, ID or passport no.</translation>
    </message>
    <message>
        <source>始发地为台湾需要填写公司税号或者身份证号或者护照号码!</source>
        <translation>From Taiwan: tax, ID or passport no.</translation>
    </message>
    <message>
        <source>用于海关清关。</source>
        <translation>Used for customs clearance.</translation>
    </message>
    <message>
        <source>请输入寄件人的详细地址, 例如 the XX Road, XX District, XX District, XX Province, XX.</source>
        <translation>Sender&apos;s street address, e.g. XX Road, XX District, XX Province</translation>
    </message>
    <message>
        <source>寄件人不得简写，必须全称，填写身份证姓名</source>
        <translation>Enter the sender&apos;s full name as on the ID card, not abbreviated</translation>
    </message>
</context>
<context>
    <name>SenderRules</name>
    <message>
        <source>地址不能全为数字</source>
        <translation>The address cannot be digits only</translation>
    </message>
    <message>
        <source>寄件人姓名不能小于2个字符！</source>
        <translation>Sender name needs at least 2 characters!</translation>
    </message>
    <message>
        <source>寄件人公司名称不得小于5个字符</source>
        <translation>Sender company name needs at least 5 characters</translation>
    </message>
    <message>
        <source>寄件人的国家/地区不能为空</source>
        <translation>Sender country/region is required</translation>
    </message>
    <message>
        <source>寄件人的国家/地区不合法</source>
        <translation>Sender country/region is invalid</translation>
    </message>
    <message>
        <source>寄件人的地址不能小于5字符。</source>
        <translation>Sender address needs at least 5 characters.</translation>
    </message>
    <message>
        <source>始发地为台湾需要填写公司税号或者身份证号或者护照号码!</source>
        <translation>Shipments from Taiwan need a company tax no., ID card no. or passport no.!</translation>
    </message>
    <message>
        <source>寄件人的邮政编码不能为空</source>
        <translation>Sender postal code is required</translation>
    </message>
    <message>
        <source>寄件人的地址不能小于4字符或两个单词。</source>
        <translation>Sender address needs at least 4 characters or two words.</translation>
    </message>
    <message>
        <source>需要填写公司税号或者身份证号或者护照号码!</source>
        <translation>Enter a company tax no., ID card no. or passport no.!</translation>
    </message>
    <message>
        <source>寄件人的邮箱格式不正确。</source>
        <translation>Sender email is invalid.</translation>
    </message>
    <message>
        <source>请输入正确的公司名称</source>
        <translation>Enter a valid company name</translation>
    </message>
    <message>
        <source>暂不支持P.O.BOX地址</source>
        <translation>P.O. Box addresses are not supported</translation>
    </message>
</context>
<context>
    <name>Sentences</name>
    <message>
        <source>%1%2</source>
        <translation>%1 %2</translation>
    </message>
</context>
<context>
    <name>SignbackWidget</name>
    <message>
        <source>当前图片数量: %1, 已选择 %2 项</source>
        <translation>Pictures: %1, selected: %2</translation>
    </message>
    <message>
        <source>&lt; 返回</source>
        <translation>&lt; Back</translation>
    </message>
    <message>
        <source>签单返还</source>
        <translation>Signed Document Return</translation>
    </message>
    <message>
        <source>新增</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>文件选择</source>
        <translation>Choose Files</translation>
    </message>
    <message>
        <source>存在相同文件名文件，请修改文件名后重新添加！</source>
        <translation>A file with the same name exists. Rename it and add it again!</translation>
    </message>
    <message>
        <source>图片大小不能超过300KB，请重新选择！</source>
        <translation>Pictures cannot exceed 300 KB. Please choose again!</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>新增成功 </source>
        <translation>Added </translation>
    </message>
    <message>
        <source>新增成功 %1 张， 失败 %2 张</source>
        <translation>Added %1, failed %2</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>删除失败</source>
        <translation>Delete failed</translation>
    </message>
    <message>
        <source>网络异常，请稍后再试！ </source>
        <translation>Network error. Please try again later! </translation>
    </message>
    <message numerus="yes">
        <source>确定删除所选的%n个模板?</source>
        <translation>
            <numerusform>Delete the %n selected template?</numerusform>
            <numerusform>Delete the %n selected templates?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>图片数量已超最大限制 %n 张，请先删除！</source>
        <translation>
            <numerusform>The limit of %n picture is reached. Delete some first!</numerusform>
            <numerusform>The limit of %n pictures is reached. Delete some first!</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>图片数量已超最大限制 %n 张，请重新选择！</source>
        <translation>
            <numerusform>More than the limit of %n picture. Please choose again!</numerusform>
            <numerusform>More than the limit of %n pictures. Please choose again!</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SmsCodeCountdown</name>
    <message>
        <source>获取验证码</source>
        <translation>Get Code</translation>
    </message>
</context>
<context>
    <name>SqlTableModel</name>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>未提交</source>
        <translation>Unsubmitted</translation>
    </message>
    <message>
        <source>已提交</source>
        <translation>Submitted</translation>
    </message>
    <message>
        <source>已揽收</source>
        <translation>Picked up</translation>
    </message>
    <message>
        <source>运输中</source>
        <translation>In transit</translation>
    </message>
    <message>
        <source>派送中</source>
        <translation>Out for delivery</translation>
    </message>
    <message>
        <source>已签收</source>
        <translation>Signed for</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>Exception</translation>
    </message>
    <message>
        <source>已撤销</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>手工新建</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>批量导入</source>
        <translation>Batch Import</translation>
    </message>
    <message>
        <source>寄付月结</source>
        <translation>Sender pays, monthly account</translation>
    </message>
    <message>
        <source>寄付现结</source>
        <translation>Sender pays, cash</translation>
    </message>
    <message>
        <source>到付现结</source>
        <translation>Freight collect, cash</translation>
    </message>
    <message>
        <source>第三方月结</source>
        <translation>Third-party monthly account</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>客户端正在运行中！</source>
        <translation>The client is already running!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>客户端正在退出，请稍候…</source>
        <translation>The client is exiting. Please wait…</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>退出后将自动启动，最多再等%1秒。</source>
        <translation>Starts as soon as it has exited; at most %1 s more.</translation>
    </message>
</context>
<context>
    <name>SubmitResult</name>
    <message>
        <source>导出失败运单</source>
        <translation>Export failed waybills</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>订单打印结果</source>
        <translation>Order Print Result</translation>
    </message>
    <message>
        <source>获取失败单数:&lt;font color=&apos;red&apos;&gt;%1&lt;/font&gt;条</source>
        <translation>Failed to get waybills: &lt;font color=&apos;red&apos;&gt;%1&lt;/font&gt;</translation>
    </message>
    <message>
        <source>提交打印单数:%1条(包含子母件:%2条)</source>
        <translation>Submitted for print: %1 (incl. parent/child: %2)</translation>
    </message>
    <message>
        <source>打印成功单数:&lt;font color=&apos;green&apos;&gt;%1&lt;/font&gt;条</source>
        <translation>Printed: &lt;font color=&apos;green&apos;&gt;%1&lt;/font&gt;</translation>
    </message>
    <message>
        <source>未打印单数:&lt;font color=&apos;red&apos;&gt;%1&lt;/font&gt;条</source>
        <translation>Not printed: &lt;font color=&apos;red&apos;&gt;%1&lt;/font&gt;</translation>
    </message>
    <message>
        <source>打印队列中等待单数:&lt;font color=&apos;#e67e00&apos;&gt;%1&lt;/font&gt;条</source>
        <translation>Waiting in the print queue: &lt;font color=&apos;#e67e00&apos;&gt;%1&lt;/font&gt;</translation>
    </message>
    <message>
        <source>未能确认是否打印单数:&lt;font color=&apos;#e67e00&apos;&gt;%1&lt;/font&gt;条</source>
        <translation>Not known whether printed: &lt;font color=&apos;#e67e00&apos;&gt;%1&lt;/font&gt;</translation>
    </message>
</context>
<context>
    <name>SysSettingsWidget</name>
    <message>
        <source>系统设置</source>
        <translation>System Settings</translation>
    </message>
    <message>
        <source>网络设置</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>语言设置</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>版本更新</source>
        <translation>Updates</translation>
    </message>
</context>
<context>
    <name>TableView</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制整行</source>
        <translation>Copy Row</translation>
    </message>
    <message>
        <source>操作备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>订单状态</source>
        <translation>Order status</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>凌途订单号</source>
        <translation>Lingtu order no.</translation>
    </message>
    <message>
        <source>订单号</source>
        <translation>Order no.</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>子单号</source>
        <translation>Child waybill no.</translation>
    </message>
    <message>
        <source>提交时间</source>
        <translation>Submitted at</translation>
    </message>
    <message>
        <source>打印次数</source>
        <translation>Print count</translation>
    </message>
    <message>
        <source>打印时间</source>
        <translation>Print time</translation>
    </message>
    <message>
        <source>创建时间</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>寄件人公司</source>
        <translation>Sender company</translation>
    </message>
    <message>
        <source>寄件人</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>寄件人电话</source>
        <translation>Sender phone</translation>
    </message>
    <message>
        <source>寄件人地址</source>
        <translation>Sender address</translation>
    </message>
    <message>
        <source>收件人公司</source>
        <translation>Consignee company</translation>
    </message>
    <message>
        <source>收件人</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>收件人电话</source>
        <translation>Consignee phone</translation>
    </message>
    <message>
        <source>收件人地址</source>
        <translation>Consignee address</translation>
    </message>
    <message>
        <source>目的地代码</source>
        <translation>Destination code</translation>
    </message>
    <message>
        <source>商品信息</source>
        <translation>Goods</translation>
    </message>
    <message>
        <source>寄件人备注</source>
        <translation>Sender remarks</translation>
    </message>
    <message>
        <source>包裹件数</source>
        <translation>Pieces</translation>
    </message>
    <message>
        <source>支付方式</source>
        <translation>Payment method</translation>
    </message>
    <message>
        <source>第三方月结</source>
        <translation>Third-party monthly account</translation>
    </message>
    <message>
        <source>包裹重量</source>
        <translation>Weight</translation>
    </message>
    <message>
        <source>业务类型</source>
        <translation>Service type</translation>
    </message>
    <message>
        <source>是否保价</source>
        <translation>Insured</translation>
    </message>
    <message>
        <source>保价金额</source>
        <translation>Insured value</translation>
    </message>
    <message>
        <source>是否代收货款</source>
        <translation>COD</translation>
    </message>
    <message>
        <source>代收货款金额</source>
        <translation>COD amount</translation>
    </message>
    <message>
        <source>代收货款卡号</source>
        <translation>COD account no.</translation>
    </message>
    <message>
        <source>是否易碎件</source>
        <translation>Fragile</translation>
    </message>
    <message>
        <source>易碎宝/元</source>
        <translation>Fragile Care (yuan)</translation>
    </message>
    <message>
        <source>其他费用/元</source>
        <translation>Other fees (yuan)</translation>
    </message>
    <message>
        <source>是否签回单</source>
        <translation>Return receipt</translation>
    </message>
    <message>
        <source>签回单号</source>
        <translation>Return receipt no.</translation>
    </message>
    <message>
        <source>是否电子验收</source>
        <translation>E-acceptance</translation>
    </message>
    <message>
        <source>是否保单配送</source>
        <translation>Policy delivery</translation>
    </message>
    <message>
        <source>是否拍照验证</source>
        <translation>Photo check</translation>
    </message>
    <message>
        <source>是否票据专送</source>
        <translation>Document delivery</translation>
    </message>
    <message>
        <source>是否超长超重</source>
        <translation>Oversize/overweight</translation>
    </message>
    <message>
        <source>超长超重服务费</source>
        <translation>Oversize/overweight fee</translation>
    </message>
    <message>
        <source>是否双人派送</source>
        <translation>Two-person delivery</translation>
    </message>
    <message>
        <source>体积</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>是否上门安装</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>扩展字段1</source>
        <translation>Extra field 1</translation>
    </message>
    <message>
        <source>扩展字段2</source>
        <translation>Extra field 2</translation>
    </message>
    <message>
        <source>扩展字段3</source>
        <translation>Extra field 3</translation>
    </message>
    <message>
        <source>扩展字段4</source>
        <translation>Extra field 4</translation>
    </message>
    <message>
        <source>是否定时派送</source>
        <translation>Scheduled delivery</translation>
    </message>
    <message>
        <source>派送日期</source>
        <translation>Delivery date</translation>
    </message>
    <message>
        <source>派送时间</source>
        <translation>Delivery time</translation>
    </message>
    <message>
        <source>运费</source>
        <translation>Freight</translation>
    </message>
    <message>
        <source>扩展字段5</source>
        <translation>Extra field 5</translation>
    </message>
    <message>
        <source>KEJ基础</source>
        <translation>KEJ Basic</translation>
    </message>
    <message>
        <source>KEJ尊享</source>
        <translation>KEJ Premium</translation>
    </message>
    <message>
        <source>保鲜服务</source>
        <translation>Fresh-keeping</translation>
    </message>
    <message>
        <source>揽收时间</source>
        <translation>Pickup time</translation>
    </message>
    <message>
        <source>优惠月结卡号</source>
        <translation>Discount monthly account no.</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>未找到要修改的订单</source>
        <translation>The order to edit was not found</translation>
    </message>
    <message>
        <source>包装服务费/元</source>
        <comment>standard packaging fee</comment>
        <translation>Packaging fee, standard (yuan)</translation>
    </message>
    <message>
        <source>包装服务费/元</source>
        <comment>custom packaging fee</comment>
        <translation>Packaging fee, custom (yuan)</translation>
    </message>
</context>
<context>
    <name>TemplatePrintBill</name>
    <message>
        <source>模板名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>面单类型</source>
        <translation>Label type</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>面单打印模板</source>
        <translation>Label Templates</translation>
    </message>
    <message>
        <source>新建打印模板</source>
        <translation>New Label Template</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>设为默认</source>
        <translation>Set Default</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>面单打印模板不能超过20个!</source>
        <translation>At most 20 label templates!</translation>
    </message>
    <message>
        <source>不能编辑母账号打印面单!</source>
        <translation>You cannot edit the main account&apos;s label templates!</translation>
    </message>
    <message>
        <source>新建的面单打印模板名称已存在，请检查后重试</source>
        <translation>A label template with this name already exists. Check and try again</translation>
    </message>
    <message>
        <source>修改的单打印模板名称已存在，请检查后重试</source>
        <translation>A label template with this name already exists. Check and try again</translation>
    </message>
    <message>
        <source>模板上传失败，请重新上传。</source>
        <translation>Template upload failed. Upload it again.</translation>
    </message>
    <message>
        <source>本地数据库更新失败。</source>
        <translation>Could not update the local database.</translation>
    </message>
    <message>
        <source>不能删除母账号打印面单!</source>
        <translation>You cannot delete the main account&apos;s label templates!</translation>
    </message>
    <message>
        <source>服务器连接失败，请检查网络连接是否正常。</source>
        <translation>Could not reach the server. Check your network connection.</translation>
    </message>
    <message>
        <source>新增模板失败。</source>
        <translation>Could not add the template.</translation>
    </message>
    <message>
        <source>本地数据库更新失败!</source>
        <translation>Could not update the local database!</translation>
    </message>
    <message>
        <source>服务器连接失败，请检查网络连接是否正常!</source>
        <translation>Could not reach the server. Check your network connection!</translation>
    </message>
    <message>
        <source>服务器上的默认面单打印模板为“%1”，本机已随之更改，打印面单将使用该模板。</source>
        <translation>The default label template on the server is &quot;%1&quot;. It is now the default here as well, and labels will print with it.</translation>
    </message>
    <message>
        <source>当前默认模板：“%1”。</source>
        <translation>Default template: &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>新建模板“%1”未收到服务器应答，向服务器核对也未成功，该模板可能已经新建。
再次提交时将先向服务器核对，不会重复新建。</source>
        <translation>No answer came for the new template &quot;%1&quot;, and the server&apos;s templates could not be checked either: the template may have been created.
Saving again checks the server first and creates nothing twice.</translation>
    </message>
    <message>
        <source>新建模板“%1”未收到服务器应答。
经向服务器核对，该模板已经新建，但保存到本机失败，请重新登录后查看。</source>
        <translation>No answer came for the new template &quot;%1&quot;.
The server has it, but it could not be saved on this computer. Log in again to see it.</translation>
    </message>
    <message>
        <source>新建模板“%1”未收到服务器应答。
经向服务器核对，该模板已经新建，已保存到本机。</source>
        <translation>No answer came for the new template &quot;%1&quot;.
The server has it; it is now saved on this computer.</translation>
    </message>
    <message>
        <source>新建模板“%1”未收到服务器应答。
经向服务器核对，服务器上暂无该模板，可以再次提交。</source>
        <translation>No answer came for the new template &quot;%1&quot;.
The server does not have it; you can save it again.</translation>
    </message>
    <message>
        <source>已保存到服务器，写入本地失败。</source>
        <translation>Saved on the server, but it could not be saved on this computer.</translation>
    </message>
    <message>
        <source>已在服务器删除，本机删除失败。</source>
        <translation>Deleted on the server, but it could not be deleted on this computer.</translation>
    </message>
    <message>
        <source>服务器的面单模板未能保存到本机，列表仍是本机原有的模板，打印面单仍使用原有模板。</source>
        <translation>The server&apos;s label templates could not be saved on this computer; the list still shows the templates this computer had, and labels still print with them.</translation>
    </message>
</context>
<context>
    <name>TickRefusal</name>
    <message>
        <source>勾选没有保存，列表显示的是保存的勾选。</source>
        <translation>The tick was not saved; the list shows the saved ticks.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>还原</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>最大化</source>
        <translation>Maximize</translation>
    </message>
</context>
<context>
    <name>TitleBarWidget</name>
    <message>
        <source>切换账号</source>
        <translation>Switch Account</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>最大化</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>打印发货</source>
        <translation>Print and Ship</translation>
    </message>
    <message>
        <source>物流监控</source>
        <translation>Shipment Monitoring</translation>
    </message>
    <message>
        <source>工具箱</source>
        <translation>Toolbox</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>帮助反馈</source>
        <translation>Help and Feedback</translation>
    </message>
</context>
<context>
    <name>ToolWdt</name>
    <message>
        <source>&lt; 返回</source>
        <translation>&lt; Back</translation>
    </message>
</context>
<context>
    <name>ToolWidget</name>
    <message>
        <source>扫描打印</source>
        <translation>Scan and Print</translation>
    </message>
    <message>
        <source>扫描订单，打印运单</source>
        <translation>Scan orders, print waybills</translation>
    </message>
    <message>
        <source>天眺看板</source>
        <translation>Dashboard</translation>
    </message>
    <message>
        <source>快递实时动态、快件及
时预警、全面的数据分
析、物流可视化大屏</source>
        <translation>Live shipment updates,
timely alerts, full data
analysis, visual dashboard</translation>
    </message>
    <message>
        <source>打印驱动</source>
        <translation>Printer Drivers</translation>
    </message>
    <message>
        <source>下载打印驱动</source>
        <translation>Download printer drivers</translation>
    </message>
    <message>
        <source>账单查询</source>
        <translation>Bills</translation>
    </message>
    <message>
        <source>使用凌途账期通账号
查询账单，下载账单</source>
        <translation>View and download bills
with your Lingtu billing account</translation>
    </message>
    <message>
        <source>收派范围查询</source>
        <translation>Service Area</translation>
    </message>
    <message>
        <source>查询凌途收派范围</source>
        <translation>Check Lingtu&apos;s service area</translation>
    </message>
    <message>
        <source>运费查询</source>
        <translation>Freight Rates</translation>
    </message>
    <message>
        <source>查询凌途运费</source>
        <translation>Check Lingtu freight rates</translation>
    </message>
    <message>
        <source>证件上传</source>
        <translation>ID Upload</translation>
    </message>
    <message>
        <source>支持批量上传港澳台至
中国内地个人物品
收件人身份证图片</source>
        <translation>Batch upload consignee ID pictures
for personal items from Hong Kong,
Macao and Taiwan to the mainland</translation>
    </message>
    <message>
        <source>部门管理</source>
        <translation>Departments</translation>
    </message>
    <message>
        <source>管理子账号及权限</source>
        <translation>Manage sub-accounts and rights</translation>
    </message>
    <message>
        <source>运单抓取</source>
        <translation>Grab Waybills</translation>
    </message>
    <message>
        <source>抓单，支持抓取凌途内地件
和港澳台件</source>
        <translation>Grab Lingtu orders for mainland,
Hong Kong, Macao and Taiwan</translation>
    </message>
    <message>
        <source>签单返还</source>
        <translation>Signed Document Return</translation>
    </message>
    <message>
        <source>取件时图片验证服务</source>
        <translation>Picture check at pickup</translation>
    </message>
    <message>
        <source>称重</source>
        <translation>Weighing</translation>
    </message>
    <message>
        <source>提供称重订单接口确认</source>
        <translation>Confirm orders by weighing</translation>
    </message>
    <message>
        <source>补打子单</source>
        <translation>Reprint Child Waybills</translation>
    </message>
    <message>
        <source>可增加并打印子单，
支持内地件和港澳台件</source>
        <translation>Add and print child waybills for
mainland, Hong Kong, Macao and Taiwan</translation>
    </message>
</context>
<context>
    <name>TraceRouteHeader</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>地点和追踪进度</source>
        <translation>Place and progress</translation>
    </message>
</context>
<context>
    <name>TracerouteDlg</name>
    <message>
        <source>路由追踪</source>
        <translation>Tracking</translation>
    </message>
    <message>
        <source>凌途单号：</source>
        <translation>Lingtu waybill no.:</translation>
    </message>
    <message>
        <source>电话：</source>
        <translation>Phone:</translation>
    </message>
</context>
<context>
    <name>TreeWidget</name>
    <message>
        <source>月结卡号管理</source>
        <translation>Monthly Accounts</translation>
    </message>
    <message>
        <source>通讯录</source>
        <translation>Address Book</translation>
    </message>
    <message>
        <source>寄件人</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>收件人</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>批量导入模板</source>
        <translation>Import Templates</translation>
    </message>
    <message>
        <source>面单打印模板</source>
        <translation>Label Templates</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>System Settings</translation>
    </message>
</context>
<context>
    <name>ValueAdded</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>代收货款金额必须大于0.00元。</source>
        <translation>The COD amount must be above 0.00 yuan.</translation>
    </message>
    <message>
        <source>代收卡号必须为十位数字!</source>
        <translation>The COD card no. must have 10 digits!</translation>
    </message>
    <message>
        <source>保价金额必须大于0.00元。</source>
        <translation>The insured value must be above 0.00 yuan.</translation>
    </message>
    <message>
        <source>派送日期不能早于当前日期。</source>
        <translation>The delivery date cannot be before today.</translation>
    </message>
    <message>
        <source>包装服务费必须大于0.00元。</source>
        <translation>The packaging fee must be above 0.00 yuan.</translation>
    </message>
    <message>
        <source>优惠月结卡号必须为十位数字!</source>
        <translation>The discount monthly account no. must have 10 digits!</translation>
    </message>
    <message>
        <source>商品原产地不合法</source>
        <translation>Invalid origin</translation>
    </message>
    <message>
        <source>商品币别不合法</source>
        <translation>Invalid currency</translation>
    </message>
    <message>
        <source>税金付款方式为寄方或者第三方，税金账号不能为空。</source>
        <translation>When the sender or a third party pays duties, enter the duty account.</translation>
    </message>
    <message>
        <source>报关批次只能填写数字！</source>
        <translation>The customs batch must be digits only!</translation>
    </message>
</context>
<context>
    <name>VerificationWidget</name>
    <message>
        <source>资料补全</source>
        <translation>Complete Details</translation>
    </message>
    <message>
        <source>NQP 安全验证</source>
        <translation>NQP Security Check</translation>
    </message>
    <message>
        <source>您的密码连续错误超过5次，为了账号安全性需要向您认证手机号%1发送验证短信</source>
        <translation>Wrong password more than 5 times. For your account&apos;s security, a verification SMS will be sent to %1</translation>
    </message>
    <message>
        <source>请输入验证码</source>
        <translation>Enter verification code</translation>
    </message>
    <message>
        <source>获取验证码</source>
        <translation>Get Code</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>网络异常，请检查网络连接。</source>
        <translation>Network error. Please check your connection.</translation>
    </message>
</context>
<context>
    <name>VerifyTypeDialog</name>
    <message>
        <source>权限验证</source>
        <translation>Authorization</translation>
    </message>
    <message>
        <source>请选择验证方式</source>
        <translation>Choose how to verify</translation>
    </message>
    <message>
        <source>1.密码为母账号设置的二级密码
2.手机验证码将发送至母账号的绑定手机号</source>
        <translation>1. The password is the second password set by the main account
2. The code is sent to the main account&apos;s linked mobile</translation>
    </message>
    <message>
        <source>输入密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>手机验证</source>
        <translation>Mobile Code</translation>
    </message>
</context>
<context>
    <name>VersionUpdateWidget</name>
    <message>
        <source>当前版本：</source>
        <translation>Current version:</translation>
    </message>
    <message>
        <source>程序版本: %1</source>
        <translation>Build: %1</translation>
    </message>
</context>
<context>
    <name>WaitLoadingWidget</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在处理中，请勿关闭客户端！</source>
        <translation>Working. Please do not close the client!</translation>
    </message>
</context>
<context>
    <name>Weighing</name>
    <message>
        <source>称重失败</source>
        <translation>Weighing failed</translation>
    </message>
    <message>
        <source>称重成功</source>
        <translation>Weighed</translation>
    </message>
    <message>
        <source>未提交</source>
        <translation>Unsubmitted</translation>
    </message>
    <message>
        <source>电子秤称重</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>默认重量</source>
        <translation>Default weight</translation>
    </message>
    <message>
        <source>手工录入</source>
        <translation>Manual entry</translation>
    </message>
    <message>
        <source>正在提交</source>
        <translation>Submitting</translation>
    </message>
    <message>
        <source>未收到服务器答复，正在向服务器查询</source>
        <translation>No answer from the server: asking the server</translation>
    </message>
    <message>
        <source>提交结果未知，请稍后查询，勿重复提交</source>
        <translation>Outcome unknown: query it later, and do not submit it again</translation>
    </message>
    <message>
        <source>服务器没有收到此称重，可重新提交</source>
        <translation>The server did not receive this weighing: it may be submitted again</translation>
    </message>
    <message>
        <source>运单%1上一次称重的提交结果未知，正在向服务器查询，请查询结束后再提交。</source>
        <translation>The outcome of the last weighing of waybill %1 is unknown. The server is being asked; submit again once the answer is in.</translation>
    </message>
    <message>
        <source>读取称重的提交记录失败，无法确认上一次称重的提交结果，这次操作没有执行。
请稍后再试。</source>
        <translation>Could not read the record of weighings submitted, so the result of the last weighing is unknown and nothing was done.
Please try again later.</translation>
    </message>
    <message>
        <source>服务器没有接受这次提交：%1
数据已保存为未提交，可稍后重新提交。</source>
        <translation>The server did not accept this submission: %1
The data are kept as unsubmitted and may be submitted again later.</translation>
    </message>
    <message numerus="yes">
        <source>称重提交没有收到服务器的答复，向服务器查询也没有结果：%n条称重的提交结果未知，请稍后在数据审核中查询，勿重复提交。</source>
        <translation>
            <numerusform>No answer came back from the server for the weighing submission, and asking the server brought no answer either: the outcome of %n weighing is unknown. Query it later under Review, and do not submit it again.</numerusform>
            <numerusform>No answer came back from the server for the weighing submission, and asking the server brought no answer either: the outcome of %n weighings is unknown. Query them later under Review, and do not submit them again.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>称重提交没有收到服务器的答复，已向服务器查询%n条称重：</source>
        <translation>
            <numerusform>No answer came back from the server for the weighing submission, so the server was asked about %n weighing:</numerusform>
            <numerusform>No answer came back from the server for the weighing submission, so the server was asked about %n weighings:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>服务器已收到%n条，结果已显示在列表中；</source>
        <translation>
            <numerusform>%n received by the server; its result is shown in the list;</numerusform>
            <numerusform>%n received by the server; their results are shown in the list;</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>服务器没有收到%n条（%1），已保存为未提交，可在数据审核中重新提交；</source>
        <translation>
            <numerusform>%n not received by the server (%1), kept as unsubmitted: it may be submitted again under Review;</numerusform>
            <numerusform>%n not received by the server (%1), kept as unsubmitted: they may be submitted again under Review;</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n条（%1）暂未查到结果，请稍后在数据审核中查询，勿重复提交。</source>
        <translation>
            <numerusform>%n (%1) without a result yet: query it later under Review, and do not submit it again.</numerusform>
            <numerusform>%n (%1) without a result yet: query them later under Review, and do not submit them again.</numerusform>
        </translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>子单号</source>
        <translation>Child waybill no.</translation>
    </message>
    <message>
        <source>月结卡号</source>
        <translation>Monthly account no.</translation>
    </message>
    <message>
        <source>原寄件网点</source>
        <translation>Origin outlet</translation>
    </message>
    <message>
        <source>收派员工号</source>
        <translation>Courier ID</translation>
    </message>
    <message>
        <source>包裹件数</source>
        <translation>Number of pieces</translation>
    </message>
    <message>
        <source>实际重量</source>
        <translation>Actual weight</translation>
    </message>
    <message>
        <source>轻抛称重</source>
        <translation>Volumetric weighing</translation>
    </message>
    <message>
        <source>轻抛重量</source>
        <translation>Volumetric weight</translation>
    </message>
    <message>
        <source>长(cm)</source>
        <translation>L (cm)</translation>
    </message>
    <message>
        <source>宽(cm)</source>
        <translation>W (cm)</translation>
    </message>
    <message>
        <source>高(cm)</source>
        <translation>H (cm)</translation>
    </message>
    <message>
        <source>体积(cm3)</source>
        <translation>Volume (cm3)</translation>
    </message>
    <message>
        <source>业务类型</source>
        <translation>Service type</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>空</source>
        <translation>empty</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>服务器收到的是修改前的数据（%1），修改后的数据没有发送，请提交以更正</source>
        <translation>The server holds the data from before the edit (%1); the edited data was not sent. Submit it to correct the record</translation>
    </message>
    <message>
        <source>运单%1：服务器收到的是您修改前提交的数据（%2），您修改后的数据（%3）没有发送。</source>
        <translation>Waybill %1: the server holds the data you submitted before your edit (%2); your edited data (%3) was not sent.</translation>
    </message>
    <message>
        <source>您修改后的数据现在作为更正提交给服务器。</source>
        <translation>Your edited data is now being submitted to the server as the correction.</translation>
    </message>
    <message>
        <source>列表中保留您修改后的数据（未提交），提交后作为更正发送给服务器。</source>
        <translation>The list keeps your edited data (unsubmitted); submitting it sends it to the server as the correction.</translation>
    </message>
    <message>
        <source>较早的一次提交后到达服务器，服务器现在保存的是较早的数据（%1），请提交以更正</source>
        <translation>An earlier submission reached the server later, and the server now holds the earlier data (%1). Submit to correct the record</translation>
    </message>
    <message>
        <source>运单%1：您较早的一次提交在后来的提交之后才到达服务器，服务器现在保存的是较早的数据（%2），不是您后来提交的数据（%3）。</source>
        <translation>Waybill %1: an earlier submission of yours reached the server after your later one; the server now holds the earlier data (%2), not the data you submitted later (%3).</translation>
    </message>
    <message>
        <source>列表中保留您后来提交的数据（未提交），提交后作为更正发送给服务器。</source>
        <translation>The list keeps the data you submitted later (unsubmitted); submitting it sends it to the server as the correction.</translation>
    </message>
    <message>
        <source>修改已保存，尚未提交</source>
        <translation>Edit saved, not submitted yet</translation>
    </message>
    <message>
        <source>服务器数据异常。</source>
        <translation>Invalid data from the server.</translation>
    </message>
    <message>
        <source>运单%1：称重成功</source>
        <translation>Waybill %1: weighed</translation>
    </message>
    <message>
        <source>运单%1：称重失败</source>
        <translation>Waybill %1: weighing failed</translation>
    </message>
    <message>
        <source>运单%1：称重失败（%2）</source>
        <translation>Waybill %1: weighing failed (%2)</translation>
    </message>
    <message numerus="yes">
        <source>请勿重复提交。本机可以写入后，打开数据审核或点击“查询”，服务器上的结果会保存到本机。</source>
        <translation>
            <numerusform>Do not submit it again. Once this computer can write again, open Review or click &quot;Query&quot;, and the result the server holds is saved on this computer.</numerusform>
            <numerusform>Do not submit them again. Once this computer can write again, open Review or click &quot;Query&quot;, and the results the server holds are saved on this computer.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>服务器已答复%n条称重，但答复没能保存到本机：</source>
        <translation>
            <numerusform>The server answered %n weighing, but its answer could not be saved on this computer:</numerusform>
            <numerusform>The server answered %n weighings, but its answers could not be saved on this computer:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已向服务器查询%n条称重的提交结果：</source>
        <translation>
            <numerusform>The server was asked for the outcome of %n weighing:</numerusform>
            <numerusform>The server was asked for the outcome of %n weighings:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>服务器已收到%n条，但结果没能保存到本机：</source>
        <translation>
            <numerusform>%n received by the server, but its result could not be saved on this computer:</numerusform>
            <numerusform>%n received by the server, but their results could not be saved on this computer:</numerusform>
        </translation>
    </message>
    <message>
        <source>服务器没有接受这次提交：%1
这个结果没能保存到本机：%2
本机可以写入后，再次提交前会先向服务器核对这次提交。</source>
        <translation>The server did not accept this submission: %1
This result could not be saved on this computer: %2
Once this computer can write again, the server is asked about this submission before it is submitted again.</translation>
    </message>
    <message>
        <source>这次提交的%1条称重中，服务器已接受并答复%2条；另有%3条服务器没有接受：%4</source>
        <translation>Weighings submitted: %1. Taken and answered by the server: %2. Not taken by the server: %3. The server said: %4</translation>
    </message>
    <message numerus="yes">
        <source>没有接受的%n条已保存为未提交，可稍后重新提交。</source>
        <translation>
            <numerusform>The %n weighing not taken is kept as unsubmitted and may be submitted again later.</numerusform>
            <numerusform>The %n weighings not taken are kept as unsubmitted and may be submitted again later.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>没有接受的%n条的结果没能保存到本机：%1
本机可以写入后，再次提交前会先向服务器核对这次提交。</source>
        <translation>
            <numerusform>The result of the %n weighing not taken could not be saved on this computer: %1
Once this computer can write again, the server is asked about this submission before it is submitted again.</numerusform>
            <numerusform>The result of the %n weighings not taken could not be saved on this computer: %1
Once this computer can write again, the server is asked about this submission before it is submitted again.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>WeighingBusiness</name>
    <message>
        <source>新增业务配置“%1”</source>
        <translation>Adding profile &quot;%1&quot;</translation>
    </message>
    <message>
        <source>编辑业务配置“%1”</source>
        <translation>Editing profile &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1没有收到服务器的答复，已读取服务器的配置列表：服务器已完成，列表已更新。</source>
        <translation>%1: no answer came back from the server, so the server&apos;s profile list was read: the server has done it, and the list is updated.</translation>
    </message>
    <message>
        <source>%1没有收到服务器的答复，已读取服务器的配置列表：服务器没有完成，可重新操作。</source>
        <translation>%1: no answer came back from the server, so the server&apos;s profile list was read: the server has not done it, and it may be done again.</translation>
    </message>
    <message>
        <source>%1没有收到服务器的答复，已读取服务器的配置列表：暂未看到结果，请稍后点击“查询”核对，不要重复操作。</source>
        <translation>%1: no answer came back from the server, so the server&apos;s profile list was read: no result is seen yet. Click &quot;Query&quot; later to check, and do not do it again.</translation>
    </message>
    <message>
        <source>%1没有收到服务器的答复，读取服务器的配置列表也没有成功：结果未知，请稍后点击“查询”核对，不要重复操作。</source>
        <translation>%1: no answer came back from the server, and the server&apos;s profile list could not be read either: the result is unknown. Click &quot;Query&quot; later to check, and do not do it again.</translation>
    </message>
    <message>
        <source>读取业务配置的修改记录失败，无法确认上一次修改的结果，这次操作没有执行。
请稍后再试。</source>
        <translation>Could not read the record of configuration changes, so the result of the last change is unknown and nothing was done.
Please try again later.</translation>
    </message>
    <message numerus="yes">
        <source>删除%n条业务配置</source>
        <translation>
            <numerusform>Deleting %n profile</numerusform>
            <numerusform>Deleting %n profiles</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>WeighingGatewayList</name>
    <message>
        <source>请选择一条数据！</source>
        <translation>Select one record!</translation>
    </message>
    <message>
        <source>请选择至少一条数据！</source>
        <translation>Select at least one record!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>服务器数据异常。</source>
        <translation>Invalid data from the server.</translation>
    </message>
    <message numerus="yes">
        <source>确定删除%n条数据？</source>
        <translation>
            <numerusform>Delete %n record?</numerusform>
            <numerusform>Delete %n records?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>WeighingTables</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>勾选没有保存，列表显示的是保存的勾选。</source>
        <translation>The tick was not saved; the list shows the saved ticks.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>card_number_manager</name>
    <message>
        <source>月结卡号管理</source>
        <translation>Monthly Accounts</translation>
    </message>
    <message>
        <source>申请月结卡号</source>
        <translation>Apply for Monthly Account</translation>
    </message>
    <message>
        <source>新增月结卡号</source>
        <translation>Add Monthly Account</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>暂未绑定月结卡号</source>
        <translation>No monthly account linked yet</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>上传数据失败!</source>
        <translation>Upload failed!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>网络异常，请检查网络连接</source>
        <translation>Network error. Please check your connection</translation>
    </message>
    <message>
        <source>月结卡号数据传输错误</source>
        <translation>Monthly account data transfer error</translation>
    </message>
    <message>
        <source>上传数据失败。</source>
        <translation>Upload failed.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>新增月结卡号成功</source>
        <translation>Monthly account added</translation>
    </message>
    <message>
        <source>您填写的月结信息与签署协议时录入信息不符，请与对应快递员/销售沟通进行人工审核</source>
        <translation>The account details differ from those given when the agreement was signed. Ask your courier or sales contact for a manual review</translation>
    </message>
    <message>
        <source>该账户无月结卡号</source>
        <translation>This account has no monthly account no.</translation>
    </message>
    <message>
        <source>手工新建的默认月结卡号如果未改变,需要通过手工新建的默认设置进行设置</source>
        <translation>A default monthly account added by hand stays default until you change it where it was added</translation>
    </message>
    <message>
        <source>请将其他月结卡号设置为默认后,方可删除!</source>
        <translation>Set another monthly account as default before deleting this one!</translation>
    </message>
    <message>
        <source>是否确认删除?</source>
        <translation>Delete?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>网络异常，请检查网络连接!</source>
        <translation>Network error. Check your connection!</translation>
    </message>
    <message>
        <source>未收到新增的应答，该月结卡号已在列表中。</source>
        <translation>The add was not answered; the monthly account no. is in the list.</translation>
    </message>
    <message>
        <source>未收到新增的应答，列表中没有该月结卡号，可重新提交。</source>
        <translation>The add was not answered and the monthly account no. is not in the list. You can submit it again.</translation>
    </message>
    <message>
        <source>未收到新增的应答，也未能读取月结卡号列表。请稍后查看列表，再决定是否重新提交。</source>
        <translation>The add was not answered and the list of monthly account nos. could not be read. Look at the list later before submitting again.</translation>
    </message>
    <message>
        <source>月结卡列表未能保存到本机。</source>
        <translation>The monthly account list could not be saved on this computer.</translation>
    </message>
    <message>
        <source>已保存到服务器，写入本地失败。</source>
        <translation>Saved on the server, but it could not be saved on this computer.</translation>
    </message>
    <message>
        <source>已在服务器删除，本机删除失败。</source>
        <translation>Deleted on the server, but it could not be deleted on this computer.</translation>
    </message>
</context>
<context>
    <name>createOrderWidget</name>
    <message>
        <source>编辑订单</source>
        <translation>Edit Order</translation>
    </message>
    <message>
        <source>新建订单</source>
        <translation>New Order</translation>
    </message>
    <message>
        <source>由于海关清关限制，涉及到海外流向的快件，所有信息必须填写英文否则无法下单，望理解。</source>
        <translation>Customs rules: international shipments must be filled in English, or the order cannot be placed.</translation>
    </message>
    <message>
        <source>默认设置</source>
        <translation>Default Settings</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>内地互寄</source>
        <translation>Mainland</translation>
    </message>
    <message>
        <source>港澳台件</source>
        <translation>Hong Kong, Macao and Taiwan</translation>
    </message>
    <message>
        <source>海外件</source>
        <translation>International</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>保鲜服务不支持到付！</source>
        <translation>Fresh-keeping cannot be freight collect!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>到付现结优惠只支持专线普运，重货包裹，小票零担！</source>
        <translation>The freight-collect cash discount is only for dedicated-line, heavy-parcel and small LTL services!</translation>
    </message>
    <message>
        <source>到付现结优惠只支持到付！</source>
        <translation>The freight-collect cash discount needs freight collect!</translation>
    </message>
    <message>
        <source>该单可能产生住宅/偏远附加费用：
您可点击“确认”选择由您支付该费用，
否则将由收方支付</source>
        <translation>This order may incur a residential/remote-area surcharge:
click “OK” to pay it yourself,
otherwise the consignee pays</translation>
    </message>
</context>
<context>
    <name>create_template_print_bill</name>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>提交</source>
        <translation>Submit</translation>
    </message>
    <message>
        <source>&lt; 返回</source>
        <translation>&lt; Back</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>请输入模板名称</source>
        <translation>Enter template name</translation>
    </message>
    <message>
        <source>请输入备注</source>
        <translation>Enter remarks</translation>
    </message>
    <message>
        <source>默认备注统一打印在面单备注栏</source>
        <translation>Default remarks print in the label&apos;s remarks box</translation>
    </message>
    <message>
        <source>新建面单打印模板</source>
        <translation>New Label Template</translation>
    </message>
    <message>
        <source>模板名称</source>
        <translation>Template name</translation>
    </message>
    <message>
        <source>模板备注</source>
        <translation>Template remarks</translation>
    </message>
    <message>
        <source>设置默认模板</source>
        <translation>Default template</translation>
    </message>
    <message>
        <source>选择打印模板</source>
        <translation>Label type</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>是否保存此面单信息？</source>
        <translation>Save this label template?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>只支持匿码150、匿码180、匿码210面单！</source>
        <translation>Only Masked 150, Masked 180 and Masked 210 labels!</translation>
    </message>
</context>
<context>
    <name>downloadUpdateDialog</name>
    <message>
        <source>为给您提供优质的服务，请升级至捷寄最新版本！</source>
        <translation>Please update to the latest version of the client!</translation>
    </message>
    <message>
        <source>马上升级</source>
        <translation>Update Now</translation>
    </message>
    <message>
        <source>下载中</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>下载完成</source>
        <translation>Download complete</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>下载参数不合法。</source>
        <translation>Invalid download details.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>URL无效！</source>
        <translation>Invalid URL!</translation>
    </message>
    <message>
        <source>网络错误，下载失败！</source>
        <translation>Network error. Download failed!</translation>
    </message>
    <message>
        <source>启动安装包失败。</source>
        <translation>Could not start the installer.</translation>
    </message>
    <message>
        <source>安装文件不合法！</source>
        <translation>Invalid installer file!</translation>
    </message>
    <message>
        <source>安装文件无法保存。</source>
        <translation>Could not save the installer.</translation>
    </message>
    <message>
        <source>安装文件无法保存（%1）。</source>
        <translation>Could not save the installer (%1).</translation>
    </message>
</context>
<context>
    <name>export_auth_box</name>
    <message>
        <source>%1秒后请重试！</source>
        <translation>Try again in %1 s!</translation>
    </message>
    <message>
        <source>请输入母账号设置的二级密码:</source>
        <translation>Second password of the main account:</translation>
    </message>
    <message>
        <source>系统已发送验证码到母账号绑定的手机!(%1)</source>
        <translation>A code was sent to the main account&apos;s mobile! (%1)</translation>
    </message>
    <message>
        <source>请输入手机验证码！</source>
        <translation>Enter the SMS code!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>显示设置</source>
        <translation>Display Settings</translation>
    </message>
</context>
<context>
    <name>goods_child_widget</name>
    <message>
        <source>输入信息,回车查询</source>
        <translation>Type and press Enter to search</translation>
    </message>
    <message>
        <source>商品编码：</source>
        <translation>Code:</translation>
    </message>
    <message>
        <source>单位:</source>
        <translation>Unit:</translation>
    </message>
    <message>
        <source>商品属性：</source>
        <translation>Attributes:</translation>
    </message>
    <message>
        <source>数量：</source>
        <translation>Qty:</translation>
    </message>
    <message>
        <source>单价:</source>
        <translation>Price:</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>添加商品</source>
        <translation>Add Item</translation>
    </message>
    <message>
        <source>商品名称%1:</source>
        <translation>Goods %1:</translation>
    </message>
</context>
<context>
    <name>goods_widget</name>
    <message>
        <source>商品信息</source>
        <translation>Goods</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>Docs</translation>
    </message>
    <message>
        <source>数码产品</source>
        <translation>Digital</translation>
    </message>
    <message>
        <source>服饰</source>
        <translation>Clothing</translation>
    </message>
    <message>
        <source>食品</source>
        <translation>Food</translation>
    </message>
    <message>
        <source>日用品</source>
        <translation>Daily use</translation>
    </message>
    <message>
        <source>总价值：</source>
        <translation>Total:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>网络错误，请检查网络后重试！</source>
        <translation>Network error. Check your connection and try again!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>im_export_excel_widget</name>
    <message>
        <source>导入文件</source>
        <translation>Import File</translation>
    </message>
    <message>
        <source>导入结果</source>
        <translation>Import result</translation>
    </message>
    <message>
        <source>正在导入，请稍等</source>
        <translation>Importing, please wait</translation>
    </message>
    <message>
        <source>导出失败数据</source>
        <translation>Export failed rows</translation>
    </message>
    <message>
        <source>导入中...</source>
        <translation>Importing...</translation>
    </message>
    <message>
        <source>导入的联系人已存在!</source>
        <translation>This contact already exists!</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>导入成功 %1</source>
        <translation>Imported %1</translation>
    </message>
    <message>
        <source>导入失败 %1</source>
        <translation>Failed %1</translation>
    </message>
    <message>
        <source>Excel导入失败</source>
        <translation>Excel Import Failures</translation>
    </message>
    <message>
        <source>联系人</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>公司</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>第%1行 %2</source>
        <translation>Row %1 %2</translation>
    </message>
    <message>
        <source>导入文件读取失败，未导入任何联系人！</source>
        <translation>Reading the import file failed. No contacts imported!</translation>
    </message>
    <message>
        <source>联系人保存失败，未导入任何联系人！</source>
        <translation>Saving the contacts failed. No contacts imported!</translation>
    </message>
    <message>
        <source>等%1处</source>
        <translation>and others, %1 in all</translation>
    </message>
    <message>
        <source>已去除生僻字或表情等无法保存的字符：%1</source>
        <translation>Removed characters that cannot be saved (rare characters, emoji): %1</translation>
    </message>
    <message>
        <source>导入失败</source>
        <translation>Import failed</translation>
    </message>
    <message>
        <source>导入收件人错误</source>
        <translation>Consignee import errors</translation>
    </message>
    <message>
        <source>导入寄件人错误</source>
        <translation>Sender import errors</translation>
    </message>
</context>
<context>
    <name>mergeResultWidget</name>
    <message>
        <source>合单结果</source>
        <translation>Merge Result</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>message_box</name>
    <message>
        <source>确定要删除?</source>
        <translation>Delete?</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>new_message_box</name>
    <message>
        <source>确定要删除?</source>
        <translation>Delete?</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>为满足香港住宅/偏远地址客户的寄/收件需求,
对香港地区住宅的快件需支付港币$20的住宅附加费；
对偏远地址的快件需支付港币$20的偏远附加费。
该费用仅在派件时确认是否产生。</source>
        <translation>To serve residential and remote addresses in Hong Kong,
shipments to Hong Kong residences pay a HK$20 residential surcharge;
shipments to remote addresses pay a HK$20 remote-area surcharge.
The surcharge is confirmed only at delivery.</translation>
    </message>
</context>
<context>
    <name>ns_print::CBasePrinter</name>
    <message>
        <source>错误提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>other_widget</name>
    <message>
        <source>元</source>
        <translation>yuan</translation>
    </message>
    <message>
        <source>其他信息</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>代收货款</source>
        <translation>COD</translation>
    </message>
    <message>
        <source>保价</source>
        <translation>Insured</translation>
    </message>
    <message>
        <source>声明价值的填写</source>
        <translation>How to fill in the declared value</translation>
    </message>
    <message>
        <source>签收确认</source>
        <translation>Signature confirmation</translation>
    </message>
    <message>
        <source>定时派送</source>
        <translation>Scheduled delivery</translation>
    </message>
    <message>
        <source>易碎宝</source>
        <translation>Fragile Care</translation>
    </message>
    <message>
        <source>包装服务</source>
        <translation>Packaging</translation>
    </message>
    <message>
        <source>超长超重</source>
        <translation>Oversize</translation>
    </message>
    <message>
        <source>自取</source>
        <translation>Self pickup</translation>
    </message>
    <message>
        <source>上门安装</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>保单配送</source>
        <translation>Policy delivery</translation>
    </message>
    <message>
        <source>票据专送</source>
        <translation>Document delivery</translation>
    </message>
    <message>
        <source>签单返还-纸质回单</source>
        <translation>Paper return receipt</translation>
    </message>
    <message>
        <source>双人派送</source>
        <translation>Two-person</translation>
    </message>
    <message>
        <source>KEJ基础</source>
        <translation>KEJ Basic</translation>
    </message>
    <message>
        <source>KEJ尊享</source>
        <translation>KEJ Premium</translation>
    </message>
    <message>
        <source>保鲜服务</source>
        <translation>Fresh-keeping</translation>
    </message>
    <message>
        <source>到付现结优惠</source>
        <translation>Freight-collect cash discount</translation>
    </message>
    <message>
        <source>扩展字段%1:</source>
        <translation>Extra field %1:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>签单返还仅限1公斤以内可装载在文件封内的文件资料！</source>
        <translation>Signed document return is only for documents up to 1 kg that fit in a document envelope!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>package_widget</name>
    <message>
        <source>客户订单号</source>
        <translation>Customer order no.</translation>
    </message>
    <message>
        <source>寄付月结</source>
        <translation>Sender pays, monthly</translation>
    </message>
    <message>
        <source>寄付现结</source>
        <translation>Sender pays, cash</translation>
    </message>
    <message>
        <source>到付现结</source>
        <translation>Freight collect, cash</translation>
    </message>
    <message>
        <source>第三方月结</source>
        <translation>Third party, monthly</translation>
    </message>
    <message>
        <source>包裹信息</source>
        <translation>Package</translation>
    </message>
    <message>
        <source>包裹件数:</source>
        <translation>Pieces:</translation>
    </message>
    <message>
        <source>包裹重量：</source>
        <translation>Weight:</translation>
    </message>
    <message>
        <source>订单号：</source>
        <translation>Cust. order:</translation>
    </message>
    <message>
        <source>业务类型：</source>
        <translation>Service:</translation>
    </message>
    <message>
        <source>温区：</source>
        <translation>Temp. zone:</translation>
    </message>
    <message>
        <source>付款方式：</source>
        <translation>Payment:</translation>
    </message>
    <message>
        <source>月结卡号：</source>
        <translation>Acct no.:</translation>
    </message>
    <message>
        <source>包裹体积： 长</source>
        <translation>Size: L</translation>
    </message>
    <message>
        <source>*宽</source>
        <translation>*W</translation>
    </message>
    <message>
        <source>*高</source>
        <translation>*H</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>网络异常，获取推荐业务失败！</source>
        <translation>Network error: cannot get the recommended service types!</translation>
    </message>
    <message>
        <source>网络异常！</source>
        <translation>Network error!</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>连接失败或者网络异常，请检查网络后重试！</source>
        <translation>Connection failed or network error. Check the network and try again!</translation>
    </message>
    <message>
        <source>温馨提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>订单号中存在不符合要求的字符，已自动删除，请确认！</source>
        <translation>Invalid characters were removed from the order no. Please check it!</translation>
    </message>
</context>
<context>
    <name>printrun</name>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>等</source>
        <translation> etc.</translation>
    </message>
    <message>
        <source>%1的发票页</source>
        <translation>the invoice page of %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message numerus="yes">
        <source>打印机未就绪，以下%n条订单未打印：%1</source>
        <translation>
            <numerusform>The printer is not ready. %n order was not printed: %1</numerusform>
            <numerusform>The printer is not ready. %n orders were not printed: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>打印已停止：%1
以下%n条订单未打印，仍为未打印状态，处理后可重新打印：%2</source>
        <translation>
            <numerusform>Printing stopped: %1
The following %n order was not printed and remains unprinted; print it again once the problem is fixed: %2</numerusform>
            <numerusform>Printing stopped: %1
The following %n orders were not printed and remain unprinted; print them again once the problem is fixed: %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>以下%n条订单的打印任务交给打印服务器时未获应答，尚不知打印服务器是否已完整收到：%1。打印服务器告知打印完成后自动记为已打印，否则仍为未打印；确认前请勿重复打印。</source>
        <translation>
            <numerusform>The print server did not answer while the print jobs of the following %n order were handed to it; whether it received them whole is not yet known: %1. Once the print server reports it as printed it is recorded as printed, otherwise it stays unprinted. Do not print it again until then.</numerusform>
            <numerusform>The print server did not answer while the print jobs of the following %n orders were handed to it; whether it received them whole is not yet known: %1. Once the print server reports them as printed they are recorded as printed, otherwise they stay unprinted. Do not print them again until then.</numerusform>
        </translation>
    </message>
    <message>
        <source>已打出：%1</source>
        <translation>printed: %1</translation>
    </message>
    <message>
        <source>可能已打出或还会打出：%1</source>
        <translation>may have printed or may still print: %1</translation>
    </message>
    <message>
        <source>未打出：%1</source>
        <translation>not printed: %1</translation>
    </message>
    <message>
        <source>订单%1%2</source>
        <translation>Order %1 (%2)</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>以上订单没有完整打出（只打出了或可能打出了列出的部分面单），不记为已打印，也不上传打印次数；请作废已打出的面单（可能还会打出的，打出后也请作废），再重新打印整单。</source>
        <translation>The orders above did not print whole (only the labels listed printed, or may have). They are not recorded as printed and no print counts are uploaded; discard the labels that printed (and those that may still print, once they do) and print each whole order again.</translation>
    </message>
    <message numerus="yes">
        <source>以下%n条订单的面单已交给打印机，但未能记为已打印：%1。打印已停止；可写入后将自动补记，打印完成后上传打印次数；请勿重复打印。</source>
        <translation>
            <numerusform>The labels of the following %n order went to the printer but could not be recorded as printed: %1. Printing has stopped; the order will be recorded once the file can be written, and its print count uploaded once it has printed. Do not print it again.</numerusform>
            <numerusform>The labels of the following %n orders went to the printer but could not be recorded as printed: %1. Printing has stopped; the orders will be recorded once the file can be written, and their print counts uploaded once they have printed. Do not print them again.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>以下%n条订单的面单已交给打印机，但未能记为已打印：%1。退出后不会再补记，列表中仍显示为未打印，打印次数也不会上传；请勿重复打印。</source>
        <translation>
            <numerusform>The labels of the following %n order went to the printer but could not be recorded as printed: %1. They will not be recorded after you exit: the list still shows the order as unprinted and its print count will not be uploaded. Do not print it again.</numerusform>
            <numerusform>The labels of the following %n orders went to the printer but could not be recorded as printed: %1. They will not be recorded after you exit: the list still shows the orders as unprinted and their print counts will not be uploaded. Do not print them again.</numerusform>
        </translation>
    </message>
    <message>
        <source>本次未打印任何面单：之前打印的记录尚未写入，写入前不能再打印。</source>
        <translation>Nothing was printed: the record of an earlier print run has not been saved yet, and nothing prints until it is.</translation>
    </message>
    <message>
        <source>打印记录未能写入。</source>
        <translation>The print record could not be written.</translation>
    </message>
    <message numerus="yes">
        <source>以下%n次打印的打印记录（打印历史、打印核对）未能保存，退出后不会再补记：%1。</source>
        <translation>
            <numerusform>The record (Print History, Print Check) of the following %n print run could not be saved and will not be added after you exit: %1.</numerusform>
            <numerusform>The records (Print History, Print Check) of the following %n print runs could not be saved and will not be added after you exit: %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>以下%n条订单本次没有打印，此前的打印仍然有效，仍为已打印状态，无需再次打印：%1</source>
        <translation>
            <numerusform>The following %n order did not print this time; its earlier print stands and it is still printed, so do not print it again: %1</numerusform>
            <numerusform>The following %n orders did not print this time; their earlier prints stand and they are still printed, so do not print them again: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>以上订单此前已完整打印，仍为已打印状态，无需再次打印；请作废本次已打出的面单（可能还会打出的，打出后也请作废）。</source>
        <translation>The orders above printed whole earlier and are still printed, so do not print them again; void the labels this print put on paper (and those that may still print, once they do).</translation>
    </message>
</context>
<context>
    <name>railfilterwidget</name>
    <message>
        <source>温馨提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>公司</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>联系人</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>电话</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>详细地址</source>
        <translation>Street address</translation>
    </message>
    <message>
        <source>截单时间</source>
        <translation>Cut-off time</translation>
    </message>
    <message>
        <source>暂不使用</source>
        <translation>Not Now</translation>
    </message>
    <message>
        <source>提交打印</source>
        <translation>Submit and Print</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
    <message numerus="yes">
        <source>您有 %n 条订单符合dozev次晨条件，收件人明天早上就能收到快件哦！是否使用dozev次晨并马上提交打印？（勾选代表使用dozev次晨）</source>
        <translation>
            <numerusform>%n order qualifies for dozev Next Morning: the consignee gets it tomorrow morning! Use dozev Next Morning and submit for printing now? (Ticked orders use it)</numerusform>
            <numerusform>%n orders qualify for dozev Next Morning: consignees get them tomorrow morning! Use dozev Next Morning and submit for printing now? (Ticked orders use it)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>receiver_widget</name>
    <message>
        <source>请输入收件人信息，用空格或逗号分隔，例如：张×，135××××××××，××省××市××区××</source>
        <translation>Enter consignee details separated by spaces or commas, e.g. Zhang X, 135XXXXXXXX, XX District XX</translation>
    </message>
    <message>
        <source>收件人姓名：</source>
        <translation>Consignee:</translation>
    </message>
    <message>
        <source>从通讯录选择</source>
        <translation>Address Book</translation>
    </message>
    <message>
        <source>联系电话：</source>
        <translation>Phone:</translation>
    </message>
    <message>
        <source>公司名称：</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>收件地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>请输入至少8位字符的地址。</source>
        <translation>Enter an address of at least 8 characters.</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>姓名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>公司</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>联系方式</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>详细地址</source>
        <translation>Street address</translation>
    </message>
</context>
<context>
    <name>sender_widget</name>
    <message>
        <source>寄件人信息</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>寄件人姓名：</source>
        <translation>Sender:</translation>
    </message>
    <message>
        <source>联系电话：</source>
        <translation>Phone:</translation>
    </message>
    <message>
        <source>公司名称：</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>请输入至少8位字符的地址。</source>
        <translation>Enter an address of at least 8 characters.</translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Remarks:</translation>
    </message>
    <message>
        <source>输入后将打印在面单备注栏中。</source>
        <translation>Printed in the label&apos;s remarks box.</translation>
    </message>
</context>
<context>
    <name>show_setting</name>
    <message>
        <source>操作备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>订单号</source>
        <translation>Order no.</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>子单号</source>
        <translation>Child waybill no.</translation>
    </message>
    <message>
        <source>订单状态</source>
        <translation>Order status</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>创建时间</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>提交时间</source>
        <translation>Submitted at</translation>
    </message>
    <message>
        <source>寄件人公司</source>
        <translation>Sender company</translation>
    </message>
    <message>
        <source>寄件人</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>寄件人电话</source>
        <translation>Sender phone</translation>
    </message>
    <message>
        <source>寄件人地址</source>
        <translation>Sender address</translation>
    </message>
    <message>
        <source>收件人公司</source>
        <translation>Consignee company</translation>
    </message>
    <message>
        <source>收件人</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>收件人电话</source>
        <translation>Consignee phone</translation>
    </message>
    <message>
        <source>收件人地址</source>
        <translation>Consignee address</translation>
    </message>
    <message>
        <source>寄件人备注</source>
        <translation>Sender remarks</translation>
    </message>
    <message>
        <source>商品信息</source>
        <translation>Goods</translation>
    </message>
    <message>
        <source>运费</source>
        <translation>Freight</translation>
    </message>
    <message>
        <source>打印次数</source>
        <translation>Print count</translation>
    </message>
    <message>
        <source>打印时间</source>
        <translation>Print time</translation>
    </message>
    <message>
        <source>包裹件数</source>
        <translation>Pieces</translation>
    </message>
    <message>
        <source>支付方式</source>
        <translation>Payment method</translation>
    </message>
    <message>
        <source>第三方月结</source>
        <translation>Third-party monthly account</translation>
    </message>
    <message>
        <source>包裹重量</source>
        <translation>Weight</translation>
    </message>
    <message>
        <source>体积</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>业务类型</source>
        <translation>Service type</translation>
    </message>
    <message>
        <source>是否保价</source>
        <translation>Insured</translation>
    </message>
    <message>
        <source>保价金额</source>
        <translation>Insured value</translation>
    </message>
    <message>
        <source>是否代收货款</source>
        <translation>COD</translation>
    </message>
    <message>
        <source>代收货款金额</source>
        <translation>COD amount</translation>
    </message>
    <message>
        <source>代收货款卡号</source>
        <translation>COD account no.</translation>
    </message>
    <message>
        <source>包装服务装费/元</source>
        <translation>Packaging fee, standard (yuan)</translation>
    </message>
    <message>
        <source>易碎宝/元</source>
        <translation>Fragile Care (yuan)</translation>
    </message>
    <message>
        <source>其他费用/元</source>
        <translation>Other fees (yuan)</translation>
    </message>
    <message>
        <source>是否签回单</source>
        <translation>Return receipt</translation>
    </message>
    <message>
        <source>签回单号</source>
        <translation>Return receipt no.</translation>
    </message>
    <message>
        <source>是否易碎件</source>
        <translation>Fragile</translation>
    </message>
    <message>
        <source>是否票据专送</source>
        <translation>Document delivery</translation>
    </message>
    <message>
        <source>是否超长超重</source>
        <translation>Oversize/overweight</translation>
    </message>
    <message>
        <source>超长超重服务费</source>
        <translation>Oversize/overweight fee</translation>
    </message>
    <message>
        <source>是否双人派送</source>
        <translation>Two-person delivery</translation>
    </message>
    <message>
        <source>KEJ基础</source>
        <translation>KEJ Basic</translation>
    </message>
    <message>
        <source>KEJ尊享</source>
        <translation>KEJ Premium</translation>
    </message>
    <message>
        <source>是否定时派送</source>
        <translation>Scheduled delivery</translation>
    </message>
    <message>
        <source>派送日期</source>
        <translation>Delivery date</translation>
    </message>
    <message>
        <source>派送时间</source>
        <translation>Delivery time</translation>
    </message>
    <message>
        <source>是否电子验收</source>
        <translation>E-acceptance</translation>
    </message>
    <message>
        <source>是否保单配送</source>
        <translation>Policy delivery</translation>
    </message>
    <message>
        <source>是否拍照验证</source>
        <translation>Photo check</translation>
    </message>
    <message>
        <source>是否上门安装</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>是否保鲜服务</source>
        <translation>Fresh-keeping</translation>
    </message>
    <message>
        <source>揽收时间</source>
        <translation>Pickup time</translation>
    </message>
    <message>
        <source>目的地代码</source>
        <translation>Destination code</translation>
    </message>
    <message>
        <source>优惠月结卡号</source>
        <translation>Discount monthly account no.</translation>
    </message>
    <message>
        <source>扩展字段1</source>
        <translation>Extra field 1</translation>
    </message>
    <message>
        <source>扩展字段2</source>
        <translation>Extra field 2</translation>
    </message>
    <message>
        <source>扩展字段3</source>
        <translation>Extra field 3</translation>
    </message>
    <message>
        <source>扩展字段4</source>
        <translation>Extra field 4</translation>
    </message>
    <message>
        <source>扩展字段5</source>
        <translation>Extra field 5</translation>
    </message>
    <message>
        <source>每次打印显示打印历史</source>
        <translation>Show print history after each print</translation>
    </message>
    <message>
        <source>每次打印显示打印结果</source>
        <translation>Show print result after each print</translation>
    </message>
    <message>
        <source>显示10行</source>
        <translation>10 rows</translation>
    </message>
    <message>
        <source>显示20行</source>
        <translation>20 rows</translation>
    </message>
    <message>
        <source>显示50行</source>
        <translation>50 rows</translation>
    </message>
    <message>
        <source>显示100行</source>
        <translation>100 rows</translation>
    </message>
    <message>
        <source>显示设置</source>
        <translation>Display Settings</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>订单</source>
        <translation>Orders</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>物流</source>
        <translation>Shipping</translation>
    </message>
    <message>
        <source>其他设置(打印发货界面)</source>
        <translation>Other (Print and Ship page)</translation>
    </message>
    <message>
        <source>显示数量</source>
        <translation>Rows per page</translation>
    </message>
    <message>
        <source>包装服务费/元</source>
        <comment>custom packaging fee</comment>
        <translation>Packaging fee, custom (yuan)</translation>
    </message>
    <message>
        <source>显示设置保存失败。</source>
        <translation>The display settings could not be saved.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>show_settingRoute</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>运单类型</source>
        <translation>Waybill type</translation>
    </message>
    <message>
        <source>寄件人</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>寄方电话</source>
        <translation>Sender phone</translation>
    </message>
    <message>
        <source>寄方地址</source>
        <translation>Sender address</translation>
    </message>
    <message>
        <source>收件人</source>
        <translation>Consignee</translation>
    </message>
    <message>
        <source>收方电话</source>
        <translation>Consignee phone</translation>
    </message>
    <message>
        <source>收方公司</source>
        <translation>Consignee company</translation>
    </message>
    <message>
        <source>收方地址</source>
        <translation>Consignee address</translation>
    </message>
    <message>
        <source>提交时间</source>
        <translation>Submitted at</translation>
    </message>
    <message>
        <source>寄送状态</source>
        <translation>Shipping status</translation>
    </message>
    <message>
        <source>当前地点</source>
        <translation>Current location</translation>
    </message>
    <message>
        <source>路由更新时间</source>
        <translation>Tracking updated at</translation>
    </message>
    <message>
        <source>当前路由</source>
        <translation>Latest tracking</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>商品名称</source>
        <translation>Goods name</translation>
    </message>
    <message>
        <source>业务类型</source>
        <translation>Service type</translation>
    </message>
    <message>
        <source>付款方式</source>
        <translation>Payment method</translation>
    </message>
    <message>
        <source>实际重量</source>
        <translation>Actual weight</translation>
    </message>
    <message>
        <source>包裹数</source>
        <translation>Pieces</translation>
    </message>
    <message>
        <source>计费重量</source>
        <translation>Chargeable weight</translation>
    </message>
    <message>
        <source>运费</source>
        <translation>Freight</translation>
    </message>
    <message>
        <source>是否保价</source>
        <translation>Insured</translation>
    </message>
    <message>
        <source>保价金额</source>
        <translation>Insured value</translation>
    </message>
    <message>
        <source>是否代收货款</source>
        <translation>COD</translation>
    </message>
    <message>
        <source>代收货款金额</source>
        <translation>COD amount</translation>
    </message>
    <message>
        <source>代收卡号</source>
        <translation>COD card no.</translation>
    </message>
    <message>
        <source>易碎宝</source>
        <translation>Fragile Care</translation>
    </message>
    <message>
        <source>其他费用</source>
        <translation>Other fees</translation>
    </message>
    <message>
        <source>是否自取</source>
        <translation>Self pickup</translation>
    </message>
    <message>
        <source>是否签回单</source>
        <translation>Return receipt</translation>
    </message>
    <message>
        <source>签回单号</source>
        <translation>Return receipt no.</translation>
    </message>
    <message>
        <source>是否保单配送</source>
        <translation>Policy delivery</translation>
    </message>
    <message>
        <source>电子验收拍照类型</source>
        <translation>E-acceptance photo type</translation>
    </message>
    <message>
        <source>是否拍照验证</source>
        <translation>Photo check</translation>
    </message>
    <message>
        <source>是否易碎件</source>
        <translation>Fragile</translation>
    </message>
    <message>
        <source>是否票据专送</source>
        <translation>Document delivery</translation>
    </message>
    <message>
        <source>是否超长超重服务</source>
        <translation>Oversize/overweight service</translation>
    </message>
    <message>
        <source>是否合单</source>
        <translation>Merged</translation>
    </message>
    <message>
        <source>超长超重服务费</source>
        <translation>Oversize/overweight fee</translation>
    </message>
    <message>
        <source>是否定时派送</source>
        <translation>Scheduled delivery</translation>
    </message>
    <message>
        <source>派送日期</source>
        <translation>Delivery date</translation>
    </message>
    <message>
        <source>派送时间</source>
        <translation>Delivery time</translation>
    </message>
    <message>
        <source>是否签收短信通知</source>
        <translation>Signed-for SMS</translation>
    </message>
    <message>
        <source>是否派件出仓短信</source>
        <translation>Out-for-delivery SMS</translation>
    </message>
    <message>
        <source>是否签收确认</source>
        <translation>Signature confirmation</translation>
    </message>
    <message>
        <source>是否上门安装</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>安装类型</source>
        <translation>Installation type</translation>
    </message>
    <message>
        <source>税金付款方式</source>
        <translation>Duty payment method</translation>
    </message>
    <message>
        <source>订单</source>
        <translation>Orders</translation>
    </message>
    <message>
        <source>包装服务</source>
        <comment>standard packaging</comment>
        <translation>Packaging (standard)</translation>
    </message>
    <message>
        <source>包装服务</source>
        <comment>custom packaging</comment>
        <translation>Packaging (custom)</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>显示设置保存失败。</source>
        <translation>The display settings could not be saved.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>sys_notification_t</name>
    <message>
        <source>系统公告</source>
        <translation>Announcement</translation>
    </message>
    <message>
        <source>不再提示这条</source>
        <translation>Don&apos;t show again</translation>
    </message>
    <message>
        <source>立即前往</source>
        <translation>Go Now</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>跳转失败，URL不合法！</source>
        <translation>Could not open: invalid URL!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>“不再提示这条”未能保存，下次登录仍会显示此公告。</source>
        <translation>“Don&apos;t show again” was not saved: this announcement will show again at the next login.</translation>
    </message>
    <message>
        <source>“不再提示这条”未能取消，下次登录不再显示此公告。</source>
        <translation>“Don&apos;t show again” could not be cleared: this announcement will not show again at the next login.</translation>
    </message>
</context>
<context>
    <name>template_import</name>
    <message>
        <source>批量导入模板</source>
        <translation>Import Templates</translation>
    </message>
    <message>
        <source>新建导入模板</source>
        <translation>New Import Template</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>模板名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Excel名称</source>
        <translation>Excel file</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>设为默认</source>
        <translation>Set Default</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>更新模板失败！</source>
        <translation>Could not update the template!</translation>
    </message>
    <message>
        <source>系统模板不能删除！</source>
        <translation>System templates cannot be deleted!</translation>
    </message>
    <message>
        <source>系统模板不能删除，请先去掉系统模板后再试。</source>
        <translation>System templates cannot be deleted. Unselect them and try again.</translation>
    </message>
    <message>
        <source>服务器连接失败，请检查网络连接是否正常。</source>
        <translation>Could not reach the server. Check your network connection.</translation>
    </message>
    <message>
        <source>批量导入模板不能超过20个!</source>
        <translation>At most 20 import templates!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>不能编辑系统模板！</source>
        <translation>System templates cannot be edited!</translation>
    </message>
    <message>
        <source>不能编辑母账号模板！</source>
        <translation>You cannot edit the main account&apos;s templates!</translation>
    </message>
    <message>
        <source>请先勾选项</source>
        <translation>Select entries first</translation>
    </message>
    <message>
        <source>不能删除系统模板和母账号模板！</source>
        <translation>System and main account templates cannot be deleted!</translation>
    </message>
    <message>
        <source>不能删除系统模板！</source>
        <translation>System templates cannot be deleted!</translation>
    </message>
    <message>
        <source>不能删除母账号模板！</source>
        <translation>Main account templates cannot be deleted!</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message numerus="yes">
        <source>是否确认删除选中的%n条数据？</source>
        <translation>
            <numerusform>Delete the %n selected entry?</numerusform>
            <numerusform>Delete the %n selected entries?</numerusform>
        </translation>
    </message>
    <message>
        <source>模板已提交到服务器，但未能保存到本机，请再次提交。</source>
        <translation>The server has the template, but it could not be saved on this computer. Please submit it again.</translation>
    </message>
    <message>
        <source>已保存到服务器，写入本地失败。</source>
        <translation>Saved on the server, but it could not be saved on this computer.</translation>
    </message>
    <message>
        <source>本地数据库更新失败!</source>
        <translation>Could not update the local database!</translation>
    </message>
    <message>
        <source>服务器的导入模板未能保存到本机，列表仍是本机原有的模板。</source>
        <translation>The server&apos;s import templates could not be saved on this computer; the list still shows the templates this computer had.</translation>
    </message>
</context>
<context>
    <name>template_import_achieve</name>
    <message>
        <source>未能找到标题信息，请确认Excel文件中标题行是否存在（标题行起始必须在第一行且最多不能超过3行）。</source>
        <translation>No title row found. Check the Excel file has one (titles start in row 1 and take at most 3 rows).</translation>
    </message>
    <message>
        <source>&lt; 返回</source>
        <translation>&lt; Back</translation>
    </message>
    <message>
        <source>设置批量导入模板</source>
        <translation>Import Template</translation>
    </message>
    <message>
        <source>提交</source>
        <translation>Submit</translation>
    </message>
    <message>
        <source>基本信息</source>
        <translation>Basics</translation>
    </message>
    <message>
        <source>请输入模板名称</source>
        <translation>Enter template name</translation>
    </message>
    <message>
        <source>导入模板名称 </source>
        <translation>Template name </translation>
    </message>
    <message>
        <source>请输入模板备注</source>
        <translation>Enter template remarks</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>设置默认模板</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>表头行数</source>
        <translation>Title rows</translation>
    </message>
    <message>
        <source>内地模板(中国内地互寄)</source>
        <translation>Mainland (within mainland China)</translation>
    </message>
    <message>
        <source>境外件模板(港澳台+海外)</source>
        <translation>International (Hong Kong, Macao and Taiwan + overseas)</translation>
    </message>
    <message>
        <source>模板属性</source>
        <translation>Template type</translation>
    </message>
    <message>
        <source>上传模板文件</source>
        <translation>Upload template file</translation>
    </message>
    <message>
        <source>上传导入模板</source>
        <translation>File</translation>
    </message>
    <message>
        <source>上传excel模板</source>
        <translation>Upload Excel</translation>
    </message>
    <message>
        <source>匹配快递单字段</source>
        <translation>Match waybill fields</translation>
    </message>
    <message>
        <source>使用默认寄件人</source>
        <translation>Use default sender</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>不能为空。</source>
        <translation>Required.</translation>
    </message>
    <message>
        <source>存在无效的字符!</source>
        <translation>Invalid characters!</translation>
    </message>
    <message>
        <source>不能全部为数字。</source>
        <translation>Cannot be all digits.</translation>
    </message>
    <message>
        <source>模板名称已存在。</source>
        <translation>Template name already exists.</translation>
    </message>
    <message>
        <source>如果您重新上传文件需要重新匹配字段，
是否继续重新上传文件？</source>
        <translation>Uploading again means matching the fields again.
Upload a new file?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>导入失败</source>
        <translation>Import failed</translation>
    </message>
    <message>
        <source>上传文件失败, 请尝试使用更高版本的办公软件！</source>
        <translation>Upload failed. Try a newer version of your office software!</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>改变表头行数需要重新加载模板文件。</source>
        <translation>Changing the title rows reloads the template file.</translation>
    </message>
    <message>
        <source>请输入模板名称!</source>
        <translation>Enter template name!</translation>
    </message>
    <message>
        <source>必须匹配项不能为空，请匹配字段或填写默认值。</source>
        <translation>Required fields cannot be empty. Match a column or enter a default value.</translation>
    </message>
    <message>
        <source>请上传excel文件</source>
        <translation>Upload an Excel file</translation>
    </message>
</context>
<context>
    <name>template_import_gridwidget</name>
    <message>
        <source>必须匹配</source>
        <translation>Required</translation>
    </message>
    <message>
        <source>寄方姓名</source>
        <translation>Sender name</translation>
    </message>
    <message>
        <source>寄方联系方式</source>
        <translation>Sender phone</translation>
    </message>
    <message>
        <source>寄方地址</source>
        <translation>Sender address</translation>
    </message>
    <message>
        <source>收方姓名</source>
        <translation>Consignee name</translation>
    </message>
    <message>
        <source>收方联系方式</source>
        <translation>Consignee phone</translation>
    </message>
    <message>
        <source>收方地址</source>
        <translation>Consignee address</translation>
    </message>
    <message>
        <source>商品名称</source>
        <translation>Goods name</translation>
    </message>
    <message>
        <source>包裹件数</source>
        <translation>Pieces</translation>
    </message>
    <message>
        <source>业务类型</source>
        <translation>Service type</translation>
    </message>
    <message>
        <source>支付方式</source>
        <translation>Payment method</translation>
    </message>
    <message>
        <source>月结卡号</source>
        <translation>Monthly account no.</translation>
    </message>
    <message>
        <source>非必须匹配</source>
        <translation>Optional</translation>
    </message>
    <message>
        <source>订单号</source>
        <translation>Order no.</translation>
    </message>
    <message>
        <source>运单号</source>
        <translation>Waybill no.</translation>
    </message>
    <message>
        <source>子单号</source>
        <translation>Child waybill no.</translation>
    </message>
    <message>
        <source>签回单号</source>
        <translation>Return receipt no.</translation>
    </message>
    <message>
        <source>寄方备注</source>
        <translation>Sender remarks</translation>
    </message>
    <message>
        <source>商品数量</source>
        <translation>Goods quantity</translation>
    </message>
    <message>
        <source>包裹重量/kg</source>
        <translation>Weight (kg)</translation>
    </message>
    <message>
        <source>代收金额/元</source>
        <translation>COD amount (yuan)</translation>
    </message>
    <message>
        <source>代收卡号</source>
        <translation>COD card no.</translation>
    </message>
    <message>
        <source>保价金额/元</source>
        <translation>Insured value (yuan)</translation>
    </message>
    <message>
        <source>寄方公司</source>
        <translation>Sender company</translation>
    </message>
    <message>
        <source>收方公司</source>
        <translation>Consignee company</translation>
    </message>
    <message>
        <source>商品属性</source>
        <translation>Goods attributes</translation>
    </message>
    <message>
        <source>商品编码</source>
        <translation>Goods code</translation>
    </message>
    <message>
        <source>商品单价/元</source>
        <translation>Unit price (yuan)</translation>
    </message>
    <message>
        <source>商品货号</source>
        <translation>Item no.</translation>
    </message>
    <message>
        <source>是否签回单</source>
        <translation>Return receipt</translation>
    </message>
    <message>
        <source>派送日期</source>
        <translation>Delivery date</translation>
    </message>
    <message>
        <source>派送时段</source>
        <translation>Delivery time slot</translation>
    </message>
    <message>
        <source>是否自取件</source>
        <translation>Self pickup</translation>
    </message>
    <message>
        <source>是否保单配送</source>
        <translation>Policy delivery</translation>
    </message>
    <message>
        <source>是否票据专送</source>
        <translation>Document delivery</translation>
    </message>
    <message>
        <source>是否易碎宝</source>
        <translation>Fragile Care</translation>
    </message>
    <message>
        <source>易碎宝服务费用/元</source>
        <translation>Fragile Care fee (yuan)</translation>
    </message>
    <message>
        <source>是否签收确认</source>
        <translation>Signature confirmation</translation>
    </message>
    <message>
        <source>包装服务费用/元</source>
        <comment>standard packaging fee</comment>
        <translation>Packaging fee, standard (yuan)</translation>
    </message>
    <message>
        <source>包装服务费用/元</source>
        <comment>custom packaging fee</comment>
        <translation>Packaging fee, custom (yuan)</translation>
    </message>
    <message>
        <source>其它费用/元</source>
        <translation>Other fees (yuan)</translation>
    </message>
    <message>
        <source>超长超重服务费/元</source>
        <translation>Oversize/overweight fee (yuan)</translation>
    </message>
    <message>
        <source>是否双人派送</source>
        <translation>Two-person delivery</translation>
    </message>
    <message>
        <source>长(cm)</source>
        <translation>L (cm)</translation>
    </message>
    <message>
        <source>宽(cm)</source>
        <translation>W (cm)</translation>
    </message>
    <message>
        <source>高(cm)</source>
        <translation>H (cm)</translation>
    </message>
    <message>
        <source>用户定义</source>
        <translation>User-defined</translation>
    </message>
    <message>
        <source>扩展字段1</source>
        <translation>Extra field 1</translation>
    </message>
    <message>
        <source>扩展字段2</source>
        <translation>Extra field 2</translation>
    </message>
    <message>
        <source>扩展字段3</source>
        <translation>Extra field 3</translation>
    </message>
    <message>
        <source>扩展字段4</source>
        <translation>Extra field 4</translation>
    </message>
    <message>
        <source>扩展字段5</source>
        <translation>Extra field 5</translation>
    </message>
    <message>
        <source>温区</source>
        <translation>Temperature zone</translation>
    </message>
    <message>
        <source>签单返还范本</source>
        <translation>Signed document return sample</translation>
    </message>
    <message>
        <source>保鲜服务</source>
        <translation>Fresh-keeping</translation>
    </message>
    <message>
        <source>KEJ基础</source>
        <translation>KEJ Basic</translation>
    </message>
    <message>
        <source>KEJ尊享</source>
        <translation>KEJ Premium</translation>
    </message>
    <message>
        <source>是否到付优惠</source>
        <translation>Freight collect discount</translation>
    </message>
    <message>
        <source>到付优惠月结卡号</source>
        <translation>Freight collect discount account no.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>地址长度不能少于8位!</source>
        <translation>Address must be at least 8 characters!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>月结卡号必须为10位。</source>
        <translation>The monthly account no. must have 10 digits.</translation>
    </message>
    <message>
        <source>长、宽、高之和必须小于300cm</source>
        <translation>Length + width + height must be under 300 cm</translation>
    </message>
</context>
<context>
    <name>union_edit_box</name>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>冷藏</source>
        <translation>Chilled</translation>
    </message>
    <message>
        <source>常温</source>
        <translation>Ambient</translation>
    </message>
    <message>
        <source>冷冻</source>
        <translation>Frozen</translation>
    </message>
</context>
</TS>
