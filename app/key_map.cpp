#include "app/key_map.h"

#include <utility>
#include <vector>

#include "app/profile.h"
#include "game/keys.h"

namespace marshdash {

namespace {

constexpr ActionInfo ACTIONS[ACTION_COUNT] = {
    {&setting::KEY_LEFT, "Hop left", key::LEFT},
    {&setting::KEY_RIGHT, "Hop right", key::RIGHT},
    {&setting::KEY_UP, "Hop up", key::UP},
    {&setting::KEY_DOWN, "Hop down", key::DOWN},
    {&setting::KEY_START, "Start a game", key::RETURN},
    {&setting::KEY_PAUSE, "Pause and resume", key::PAUSE},
};

// Keys the window keeps for itself whatever the menus hold.
constexpr int WINDOW_KEYS[] = {Qt::Key_F10,  Qt::Key_Alt,     Qt::Key_AltGr,   Qt::Key_Escape, Qt::Key_Control,
                               Qt::Key_Meta, Qt::Key_Super_L, Qt::Key_Super_R, Qt::Key_Shift};

// One action's keys from a [Keys] line: one or two key names separated by
// a comma. False when the line is not that.
bool readKeysLine(const QString& text, std::array<int, KEYS_PER_ACTION>& keys) {
    // "," names a key of its own only alone; between two names it separates them.
    const QString line = text.trimmed();
    const QStringList names = line == QStringLiteral(",") ? QStringList{line} : line.split(QLatin1Char(','));
    keys = {};
    bool good = !line.isEmpty() && names.size() <= KEYS_PER_ACTION;
    for (int i = 0; good && i < static_cast<int>(names.size()); ++i) {
        keys[static_cast<size_t>(i)] = keyNamed(names[i]);
        good = keys[static_cast<size_t>(i)] != 0 && refusalFor(keys[static_cast<size_t>(i)], {}, {}).isEmpty();
    }
    if (good && keys[0] == keys[1]) keys[1] = 0;
    return good;
}

}   // namespace

const ActionInfo& actionInfo(Action action) { return ACTIONS[static_cast<int>(action)]; }

KeyMap KeyMap::arrows() {
    KeyMap map{};
    for (int a = 0; a < ACTION_COUNT; ++a)
        readKeysLine(QString::fromUtf8(ACTIONS[a].setting->text), map.keys[static_cast<size_t>(a)]);
    return map;
}

KeyMap KeyMap::wasdAndArrows() {
    KeyMap map = arrows();
    map.of(Action::LEFT) = {Qt::Key_A, Qt::Key_Left};
    map.of(Action::RIGHT) = {Qt::Key_D, Qt::Key_Right};
    map.of(Action::UP) = {Qt::Key_W, Qt::Key_Up};
    map.of(Action::DOWN) = {Qt::Key_S, Qt::Key_Down};
    return map;
}

int KeyMap::actionOf(int qtKey) const {
    if (qtKey == 0) return -1;
    for (int a = 0; a < ACTION_COUNT; ++a) {
        for (const int k : keys[static_cast<size_t>(a)]) {
            if (k == qtKey) return a;
        }
    }
    return -1;
}

QString keyName(int qtKey) { return QKeySequence(qtKey).toString(QKeySequence::PortableText); }

int keyNamed(const QString& name) {
    const QKeySequence sequence = QKeySequence::fromString(name.trimmed(), QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::NoModifier) return 0;
    const int qtKey = static_cast<int>(sequence[0].key());
    return qtKey == Qt::Key_unknown ? 0 : qtKey;
}

QString keysText(const KeyMap& map, Action action) {
    QStringList names;
    for (const int k : map.of(action)) {
        if (k != 0) names << keyName(k);
    }
    return names.join(QStringLiteral(", "));
}

KeyMap loadKeyMap(const std::string& settingsPath) {
    KeyMap map = KeyMap::arrows();
    if (settingsPath.empty()) return map;
    KeyMap read = map;
    for (int a = 0; a < ACTION_COUNT; ++a) {
        char text[128];
        const SettingKey& line = *ACTIONS[a].setting;
        getProfileString(line.section, line.name, "", text, sizeof text, settingsPath.c_str());
        std::array<int, KEYS_PER_ACTION> keys{};
        if (readKeysLine(QString::fromUtf8(text), keys)) read.keys[static_cast<size_t>(a)] = keys;
    }
    // A key given to two actions makes the section unusable as a whole.
    for (int a = 0; a < ACTION_COUNT; ++a) {
        for (const int k : read.keys[static_cast<size_t>(a)]) {
            if (k != 0 && read.actionOf(k) != a) return map;
        }
    }
    return read;
}

bool saveKeyMap(const std::string& settingsPath, const KeyMap& map) {
    if (settingsPath.empty()) return false;
    std::vector<std::pair<std::string, std::string>> values;
    for (int a = 0; a < ACTION_COUNT; ++a) {
        QStringList names;
        for (const int k : map.keys[static_cast<size_t>(a)]) {
            if (k != 0) names << keyName(k);
        }
        values.emplace_back(ACTIONS[a].setting->name, names.join(QLatin1Char(',')).toStdString());
    }
    return writeProfileStrings(setting::KEY_LEFT.section, values, settingsPath.c_str());
}

QString refusalFor(int qtKey, Qt::KeyboardModifiers modifiers, const QList<QKeySequence>& menuKeys) {
    const QString name = keyName(qtKey);
    for (const int own : WINDOW_KEYS) {
        if (qtKey == own) return QStringLiteral("%1 belongs to the menus and the window.").arg(name);
    }
    for (const QKeySequence& menuKey : menuKeys) {
        if (menuKey.count() == 1 && menuKey[0].key() == qtKey && menuKey[0].keyboardModifiers() == Qt::NoModifier)
            return QStringLiteral("%1 is a menu shortcut.").arg(name);
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QStringLiteral("Keys held with Ctrl, Alt or Meta belong to the menus.");
    if (qtKey == 0 || qtKey == Qt::Key_unknown) return QStringLiteral("That key has no name to keep it by.");
    return {};
}

}   // namespace marshdash
