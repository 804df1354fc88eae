/*
 * Filters a login or typed name down to what the table accepts; loginName sends its result through
 * cleanName too.
 */
#include "app/player_name.h"

#include <pwd.h>
#include <unistd.h>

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
        // Tabs and newlines are control characters, so a tab between "a" and "b" gives "ab", not
        // "a b".
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) continue;
        kept.append(c);
    }
    kept = kept.simplified();
    if (kept.size() > MAX_PLAYER_NAME) {
        kept.truncate(MAX_PLAYER_NAME);
        if (kept.back().isHighSurrogate()) kept.chop(1);   // no half character at the end
        // The cut can fall just after a space, leaving one at the end.
        kept = kept.trimmed();
    }
    return kept.isEmpty() ? fallback : kept;
}

}   // namespace marshdash
