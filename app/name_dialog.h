#pragma once
// The small dialog that asks a player who made the high-score table for a
// name, and the rules a name follows.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace marshdash {

// The user's login name, or "Player" when there is none.
QString loginName();

// A name fit for the table: spaces collapsed and trimmed, control
// characters dropped, at most MAX_PLAYER_NAME characters; `fallback` when
// nothing is left.
QString cleanName(const QString& typed, const QString& fallback);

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
