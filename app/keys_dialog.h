#pragma once
// Options > Keys: one or two keys for each action, the two presets, and a
// word on why a key cannot be had.

#include <QDialog>
#include <QList>
#include <QPushButton>
#include <array>

#include "app/key_map.h"

class QLabel;

namespace marshdash {

// A button that, once clicked, takes the next key pressed on it.
class KeyButton : public QPushButton {
    Q_OBJECT
public:
    explicit KeyButton(QWidget* parent) : QPushButton(parent) { setCheckable(true); }

signals:
    // A key pressed while waiting for one.
    void keyTaken(int qtKey, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
};

class KeysDialog : public QDialog {
    Q_OBJECT
public:
    // `menuKeys`: the shortcuts of the window's menus, which no action may take.
    KeysDialog(QWidget* owner, const KeyMap& map, QList<QKeySequence> menuKeys);

    const KeyMap& keyMap() const { return map_; }
    KeyButton* keyButton(Action action, int slot) const {
        return buttons_[static_cast<size_t>(action)][static_cast<size_t>(slot)];
    }
    QPushButton* arrowsButton() const { return arrows_; }
    QPushButton* wasdButton() const { return wasd_; }
    // The last word on a refused key; empty when none.
    QString message() const;

private:
    void take(Action action, int slot, int qtKey, Qt::KeyboardModifiers modifiers);
    void showKeys(const KeyMap& map);

    KeyMap map_;
    QList<QKeySequence> menuKeys_;
    std::array<std::array<KeyButton*, KEYS_PER_ACTION>, ACTION_COUNT> buttons_{};
    QPushButton* arrows_;
    QPushButton* wasd_;
    QLabel* message_;
};

}   // namespace marshdash
