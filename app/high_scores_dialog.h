#pragma once
// Game > High Scores: the table, and Clear, which asks first.

#include <QDialog>

#include "app/high_scores.h"

class QPushButton;
class QTableWidget;

namespace marshdash {

class HighScoresDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the table in `settingsPath`; `highlight` marks a row (-1: none).
    HighScoresDialog(QWidget* owner, const std::string& settingsPath, int highlight = -1);

    QTableWidget* table() const { return view_; }
    QPushButton* clearButton() const { return clear_; }

private:
    void fill(const HighScoreTable& scores, int highlight);
    void askToClear();

    std::string settingsPath_;
    QTableWidget* view_;
    QPushButton* clear_;
};

}   // namespace marshdash
