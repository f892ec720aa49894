#pragma once

#include "AddressPickerBase.h"

#include <QModelIndex>

class QLabel;
class OrderHeaderView;
class cb_delegate;

// The receiver picker. The choice lives in user_address.is_select of the
// enabled receivers: ticking a row writes the flag at once, and the caller
// reads the ticked rows after the dialog is accepted. Mode 0 (multi-select)
// toggles single rows and offers check-all over the stored search; mode 1
// (single-select) keeps at most one receiver ticked. Ticks persist between
// openings.
class SelectRecDialog : public AddressPickerBase
{
    Q_OBJECT

public:
    enum Mode { MultiSelect = 0, SingleSelect = 1 };

    explicit SelectRecDialog(int mode, QWidget *parent = nullptr,
                             DatabaseOperator *database = nullptr);

    int mode() const { return m_mode; }
    QLabel *countLabel() const { return m_countLabel; }
    OrderHeaderView *checkHeader() const { return m_header; }
    cb_delegate *checkDelegate() const { return m_delegate; }

    // "总共选择了 N 个联系人"
    static QString countText(int count);

public slots:
    void slot_confirmClicked();
    void slot_jumpPageClicked(uint page);
    void slot_searchClicked();
    void slot_doubleClicked(const QModelIndex &index);
    void slot_headerCheckStatusClicked(bool checked);
    void slot_checkBoxClicked(const QModelIndex &index);

protected:
    void pageLoaded() override;

private:
    void showSelectedCount();
    int seqIdAt(const QModelIndex &index) const;

    int m_mode = MultiSelect;
    QLabel *m_countLabel = nullptr;
    OrderHeaderView *m_header = nullptr;
    cb_delegate *m_delegate = nullptr;
};
