#pragma once
// The terms editor "Edit Payment Terms": the grid of `ITerms`, with Add, Edit and Delete, and an entry box with
// its own Ok button for the term being added or edited. Terms are written at once, outside any transaction.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qvn::db {
class Table;
}
namespace qvn::ui {
class TableModel;
class TableViewLink;
} // namespace qvn::ui

class TTermEdit : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TTermEdit(QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void AddBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();
    void OkBtnClick();

    QTableView *DBGrid1 = nullptr; // "Terms Description"
    QPushButton *AddBtn = nullptr;
    QPushButton *DeleteBtn = nullptr;
    QPushButton *EditBtn = nullptr;
    QPushButton *CloseBtn = nullptr; // "&Close"
    QLabel *Prompt = nullptr;
    QLineEdit *Edit1 = nullptr; // 35 characters
    QPushButton *OkBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    qvn::db::Table *terms() const;
    void endEntry();

    qvn::ui::TableModel *m_model = nullptr;
    qvn::ui::TableViewLink *m_link = nullptr;
};

extern qvn::ui::FormInstance<TTermEdit> TermEdit;
