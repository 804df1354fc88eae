#include "app/high_scores_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace marshdash {

HighScoresDialog::HighScoresDialog(QWidget* owner, const std::string& settingsPath, int highlight)
    : QDialog(owner), settingsPath_(settingsPath), view_(new QTableWidget(this)) {
    setWindowTitle(QStringLiteral("High Scores"));
    auto* layout = new QVBoxLayout(this);
    view_->setColumnCount(5);
    view_->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Name"), QStringLiteral("Score"),
                                      QStringLiteral("Stage"), QStringLiteral("Date")});
    view_->verticalHeader()->hide();
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(view_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    clear_ = buttons->addButton(QStringLiteral("C&lear"), QDialogButtonBox::ResetRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(clear_, &QPushButton::clicked, this, &HighScoresDialog::askToClear);
    fill(loadHighScores(settingsPath_), highlight);
    resize(420, 360);
}

void HighScoresDialog::fill(const HighScoreTable& scores, int highlight) {
    view_->setRowCount(HIGH_SCORE_PLACES);
    for (int row = 0; row < HIGH_SCORE_PLACES; ++row) {
        const bool filled = row < static_cast<int>(scores.size());
        const HighScoreEntry* e = filled ? &scores[static_cast<size_t>(row)] : nullptr;
        const QString cells[] = {QString::number(row + 1), e ? QString::fromStdString(e->name) : QString(),
                                 e ? QString::number(e->score) : QString(), e ? QString::number(e->stage) : QString(),
                                 e ? QString::fromStdString(e->date) : QString()};
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column != 1) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (row == highlight) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            view_->setItem(row, column, item);
        }
    }
    clear_->setEnabled(!scores.empty());
}

void HighScoresDialog::askToClear() {
    const auto answer = QMessageBox::question(this, QStringLiteral("Clear High Scores"),
                                              QStringLiteral("Remove every entry from the high scores?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    if (!saveHighScores(settingsPath_, {})) {
        QMessageBox::warning(
            this, QStringLiteral("Clear High Scores"),
            QStringLiteral("The high scores could not be cleared in %1.").arg(QString::fromStdString(settingsPath_)));
        return;
    }
    fill({}, -1);
}

}   // namespace marshdash
