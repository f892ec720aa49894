/*
 * Switches the global language for a test and, for the two languages that have one, loads and
 * installs the matching catalogue; the destructor undoes both.
 */
#include "CatalogueScope.h"

#include "common/GlobalData.h"

#include <QCoreApplication>

CatalogueScope::CatalogueScope(int language) : m_previous(GlobalData::instance()->language)
{
    GlobalData::instance()->language = language;
    if (language != GlobalData::Language_TraditionalChinese && language != GlobalData::Language_English)
        return;
    const QString file = QStringLiteral(NQP_APP_DIR "/")
                         + (language == GlobalData::Language_English ? QStringLiteral("en_us.qm")
                                                                     : QStringLiteral("zh_ch.qm"));
    // A failed load skips the install and leaves both flags false, but the language stays changed
    // until the destructor.
    m_valid = m_translator.load(file) && QCoreApplication::installTranslator(&m_translator);
    m_installed = m_valid;
}

CatalogueScope::~CatalogueScope()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
    GlobalData::instance()->language = m_previous;
}
