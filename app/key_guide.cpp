#include "app/key_guide.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

namespace marshdash {

namespace {

// A menu text as read: no mnemonic marks, no shortcut column, no dots.
QString plainText(QString text) {
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    if (text.endsWith(QStringLiteral("..."))) text.chop(3);
    return text;
}

void addCommands(const QMenu* menu, const QString& path, std::vector<KeyGuideRow>& rows) {
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        const QString where = path + QStringLiteral(" > ") + plainText(action->text());
        if (action->menu() != nullptr) {
            addCommands(action->menu(), where, rows);
            continue;
        }
        QStringList keys;
        for (const QKeySequence& shortcut : action->shortcuts()) keys << shortcut.toString(QKeySequence::NativeText);
        if (!keys.isEmpty()) rows.push_back({keys.join(QStringLiteral(", ")), where});
    }
}

}   // namespace

std::vector<KeyGuideRow> keyGuide(const KeyMap& map, const QMenuBar* menus) {
    std::vector<KeyGuideRow> rows;
    for (int a = 0; a < ACTION_COUNT; ++a) {
        const auto action = static_cast<Action>(a);
        rows.push_back({keysText(map, action), QString::fromLatin1(actionInfo(action).label)});
    }
    rows.push_back(
        {QStringLiteral("A letter"), QStringLiteral("Start a game too; any key leaves the game-over screen")});
    rows.push_back({QStringLiteral("A hop key while paused"), QStringLiteral("Resume")});
    rows.push_back({QStringLiteral("F10 or Alt"), QStringLiteral("Open the menus")});
    rows.push_back({QStringLiteral("Esc"), QStringLiteral("Leave full screen")});
    rows.push_back({QStringLiteral("Gamepad"),
                    QStringLiteral("D-pad or left stick hops; A or B starts a game; Start pauses and resumes")});
    if (menus == nullptr) return rows;
    for (const QAction* top : menus->actions()) {
        if (top->menu() != nullptr) addCommands(top->menu(), plainText(top->text()), rows);
    }
    return rows;
}

}   // namespace marshdash
