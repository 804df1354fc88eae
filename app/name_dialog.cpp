#include "app/name_dialog.h"

#include <pwd.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/high_scores.h"

namespace marshdash {

QString loginName() {
    const passwd* user = ::getpwuid(::getuid());
    QString name = user != nullptr ? QString::fromLocal8Bit(user->pw_name) : qEnvironmentVariable("USER");
    return cleanName(name, QStringLiteral("Player"));
}

QString cleanName(const QString& typed, const QString& fallback) {
    QString kept;
    for (const QChar c : typed) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) continue;
        kept.append(c);
    }
    kept = kept.simplified();
    if (kept.size() > MAX_PLAYER_NAME) {
        kept.truncate(MAX_PLAYER_NAME);
        if (kept.back().isHighSurrogate()) kept.chop(1);   // no half character at the end
        kept = kept.trimmed();
    }
    return kept.isEmpty() ? fallback : kept;
}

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
