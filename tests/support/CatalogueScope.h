#pragma once

#include <QTranslator>

// The client's interface language while it lives, as the start-up sets it:
// GlobalData::language and the catalogue of the built application folder
// (zh_ch.qm for 1 中文繁体, en_us.qm for 2 English, none for 0 中文简体).
// The previous language comes back at the end.
class CatalogueScope
{
public:
    explicit CatalogueScope(int language);
    ~CatalogueScope();
    CatalogueScope(const CatalogueScope &) = delete;
    CatalogueScope &operator=(const CatalogueScope &) = delete;

    // False when the language needs a catalogue that could not be loaded.
    bool isValid() const { return m_valid; }

private:
    QTranslator m_translator;
    int m_previous = 0;
    bool m_installed = false;
    bool m_valid = true;
};
