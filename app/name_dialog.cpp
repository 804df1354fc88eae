#include "app/name_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/high_scores.h"

namespace marshdash {

NameDialog::NameDialog(QWidget* owner, int place, int32_t score, const QString& name)
    : QDialog(owner), edit_(new QLineEdit(name, this)), offered_(name) {
    setWindowTitle(QStringLiteral("New High Score"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("%1 points: place %2 of %3 in the high scores.\nYour name:")
                                     .arg(score)
                                     .arg(place + 1)
                                     .arg(HIGH_SCORE_PLACES),
                                 this));
    edit_->setMaxLength(MAX_PLAYER_NAME);
    edit_->selectAll();
    layout->addWidget(edit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    edit_->setFocus();
}

QString NameDialog::name() const { return cleanName(edit_->text(), offered_); }

}   // namespace marshdash
