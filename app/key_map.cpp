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

// The key names of a [Keys] line: one or two, separated by a comma. Where a
// name is due a comma is the Comma key's own name, so "Comma and Plus" reads
// back from ",,+" as it is written. Empty when the line is not that.
QStringList keyNames(const QString& text) {
    QStringList names;
    const auto skipBlanks = [&text](qsizetype at) {
        while (at < text.size() && text[at].isSpace()) ++at;
        return at;
    };
    qsizetype at = skipBlanks(0);
    while (at < text.size() && names.size() <= KEYS_PER_ACTION) {
        qsizetype end = at + 1;
        if (text[at] != QLatin1Char(',')) {
            end = text.indexOf(QLatin1Char(','), at);
            if (end < 0) end = text.size();
        }
        names << text.mid(at, end - at).trimmed();
        at = skipBlanks(end);
        if (at == text.size()) return names;
        if (text[at] != QLatin1Char(',')) return {};
        at = skipBlanks(at + 1);   // the separator: a name must follow
        if (at == text.size()) return {};
    }
    return {};
}

// One action's keys from a [Keys] line; false when the line is not one or
// two good key names.
bool readKeysLine(const QString& text, std::array<int, KEYS_PER_ACTION>& keys) {
    const QStringList names = keyNames(text);
    keys = {};
    bool good = !names.isEmpty() && names.size() <= KEYS_PER_ACTION;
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
    if (settingsPath.empty()) return KeyMap::arrows();
    return readKeyMap(ProfileText::read(settingsPath.c_str()));
}

KeyMap readKeyMap(const ProfileText& file) {
    const KeyMap map = KeyMap::arrows();
    KeyMap read = map;
    for (int a = 0; a < ACTION_COUNT; ++a) {
        const SettingKey& line = *ACTIONS[a].setting;
        std::array<int, KEYS_PER_ACTION> keys{};
        if (readKeysLine(QString::fromStdString(file.string(line.section, line.name, "")), keys))
            read.keys[static_cast<size_t>(a)] = keys;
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
