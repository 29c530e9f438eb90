// The playing child's name in the main window's title and in speech.
#include "Player.h"

#include "PackLines.h"

// Only a missing child falls back to the Guest line. A child with an empty name still shows that
// empty name.
QString PlayerName(const Player& player, const LanguageLines& lines) {
    return player.child ? player.child->name : LineOrBuiltIn(lines, PackLine::Profiles::Guest);
}

QString TitleWithPlayer(const QString& caption, const std::optional<Player>& player,
                        const LanguageLines& lines) {
    if (!player)
        return caption;
    return caption + QStringLiteral(" \u2014 ") + PlayerName(*player, lines);
}

// The name fills %1 of the IsPlaying line, which comes from the built-in English lines when the
// pack lacks it.
QString PlayerAnnouncement(const Player& player, const LanguageLines& lines) {
    return LineOrBuiltIn(lines, PackLine::Profiles::IsPlaying).arg(PlayerName(player, lines));
}
