#pragma once
// The small dialog that asks a player who made the high-score table for a
// name.

#include <QDialog>
#include <QString>

#include "app/player_name.h"

class QLineEdit;
class QPushButton;

namespace marshdash {

class NameDialog : public QDialog {
    Q_OBJECT
public:
    // `place`: 0 for the top of the table. `name` is offered to start with.
    NameDialog(QWidget* owner, int place, int32_t score, const QString& name);

    // The name to keep: the typed one, cleaned; the offered one when
    // nothing usable was typed.
    QString name() const;
    QLineEdit* edit() const { return edit_; }

private:
    QLineEdit* edit_;
    QString offered_;
};

}   // namespace marshdash
