#include "app/keys_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>

namespace marshdash {

namespace {

constexpr char WAITING_TEXT[] = "Press a key...";
constexpr char NONE_TEXT[] = "(none)";

}   // namespace

void KeyButton::keyPressEvent(QKeyEvent* event) {
    if (!isChecked()) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    emit keyTaken(event->key(), event->modifiers());
}

// Tab and Backtab are keys to take while waiting for one.
bool KeyButton::focusNextPrevChild(bool next) { return isChecked() ? false : QPushButton::focusNextPrevChild(next); }

KeysDialog::KeysDialog(QWidget* owner, const KeyMap& map, QList<QKeySequence> menuKeys)
    : QDialog(owner), map_(map), menuKeys_(std::move(menuKeys)) {
    setWindowTitle(QStringLiteral("Keys"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int a = 0; a < ACTION_COUNT; ++a) {
        const auto action = static_cast<Action>(a);
        grid->addWidget(new QLabel(QString::fromLatin1(actionInfo(action).label), this), a, 0);
        for (int slot = 0; slot < KEYS_PER_ACTION; ++slot) {
            auto* button = new KeyButton(this);
            buttons_[static_cast<size_t>(a)][static_cast<size_t>(slot)] = button;
            grid->addWidget(button, a, slot + 1);
            connect(button, &QPushButton::clicked, this, [this, button](bool waiting) {
                for (auto& row : buttons_) {
                    for (KeyButton* other : row) {
                        if (other != button) other->setChecked(false);
                    }
                }
                showKeys(map_);
                if (waiting) button->setText(QString::fromLatin1(WAITING_TEXT));
            });
            connect(button, &KeyButton::keyTaken, this,
                    [this, action, slot](int qtKey, Qt::KeyboardModifiers mods) { take(action, slot, qtKey, mods); });
        }
    }
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("Click a key to change it. Backspace takes away a second key."), this));
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    layout->addWidget(message_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    arrows_ = buttons->addButton(QStringLiteral("&Arrows"), QDialogButtonBox::ResetRole);
    wasd_ = buttons->addButton(QStringLiteral("&WASD + arrows"), QDialogButtonBox::ResetRole);
    for (QPushButton* preset : {arrows_, wasd_}) preset->setAutoDefault(false);
    connect(arrows_, &QPushButton::clicked, this, [this] {
        map_ = KeyMap::arrows();
        message_->clear();
        showKeys(map_);
    });
    connect(wasd_, &QPushButton::clicked, this, [this] {
        map_ = KeyMap::wasdAndArrows();
        message_->clear();
        showKeys(map_);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    showKeys(map_);
}

QString KeysDialog::message() const { return message_->text(); }

void KeysDialog::take(Action action, int slot, int qtKey, Qt::KeyboardModifiers modifiers) {
    auto& keys = map_.of(action);
    KeyButton* button = keyButton(action, slot);
    button->setChecked(false);
    if (qtKey == Qt::Key_Backspace && slot > 0) {
        keys[static_cast<size_t>(slot)] = 0;
        message_->clear();
    } else if (QString why = refusalFor(qtKey, modifiers, menuKeys_); !why.isEmpty()) {
        message_->setText(why);
    } else if (const int owner = map_.actionOf(qtKey); owner >= 0 && owner != static_cast<int>(action)) {
        message_->setText(
            QStringLiteral("%1 is already the key for %2.")
                .arg(keyName(qtKey), QString::fromLatin1(actionInfo(static_cast<Action>(owner)).label).toLower()));
    } else {
        keys[static_cast<size_t>(slot)] = qtKey;
        if (keys[0] == keys[1]) keys[1] = 0;
        if (keys[0] == 0) std::swap(keys[0], keys[1]);
        message_->clear();
    }
    showKeys(map_);
}

void KeysDialog::showKeys(const KeyMap& map) {
    for (int a = 0; a < ACTION_COUNT; ++a) {
        for (int slot = 0; slot < KEYS_PER_ACTION; ++slot) {
            const int k = map.keys[static_cast<size_t>(a)][static_cast<size_t>(slot)];
            KeyButton* button = buttons_[static_cast<size_t>(a)][static_cast<size_t>(slot)];
            if (!button->isChecked()) button->setText(k != 0 ? keyName(k) : QString::fromLatin1(NONE_TEXT));
        }
    }
}

}   // namespace marshdash
