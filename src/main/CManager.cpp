#include "CManager.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "platform/AppPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QWidget>

RegionTable g_regionTable;

CManager *CManager::instance()
{
    static CManager *manager = new CManager;
    return manager;
}

bool CManager::init()
{
    if (!ClientLog::openLogFile(AppPaths::appDir() + QStringLiteral("/NQPClient.log"))) {
        m_errorText = QStringLiteral(
            "初始化日志失败，请联系系统管理员放开捷寄客户端安装目录读写权限后再启动！");
        return false;
    }

    m_database = new DatabaseOperator(this);
    if (!m_database->openUserConfigDatabase() || !m_database->openSystemDatabase()) {
        m_errorText = QStringLiteral("初始化系统配置出错，请尝试卸载捷寄客户端后重新安装使用！");
        return false;
    }
    return true;
}

bool CManager::userDatabaseExists(const QString &md5Hex)
{
    if (md5Hex.isEmpty()) {
        CLIENT_LOG("错误", "窗口主体", QStringLiteral("用户登录名为空！"));
        return true;
    }
    return QFileInfo(AppPaths::appDir() + QStringLiteral("/data/") + md5Hex + QStringLiteral(".db"))
        .isFile();
}

void CManager::hideWidgetTree(QWidget *widget)
{
    if (!widget)
        return;
    const auto children = widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        hideWidgetTree(child);
    widget->hide();
}

void CManager::loadRegionTable()
{
    QFile file(AppPaths::appDir() + QStringLiteral("/pcd.csv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        CLIENT_LOG("错误", "窗口主体",
                   QStringLiteral("初始化省市区数据失败，错误： ") + file.errorString());
        return;
    }
    g_regionTable.clear();
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char(','));
        if (fields.size() < 3)
            continue;
        g_regionTable[fields.at(0)][fields.at(1)].append(fields.at(2));
    }
}
