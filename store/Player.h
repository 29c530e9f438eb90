#pragma once

#include "Children.h"
#include "LanguagePack.h"

#include <optional>

// Who plays now: one of the children, or the guest, whose sets are not kept.
struct Player {
    std::optional<Child> child; // none for the guest

    bool isGuest() const { return !child; }
};

// The player's name as shown: the child's own, or the pack's word for the guest.
QString PlayerName(const Player& player, const LanguageLines& lines);

// The main window's title with the player after the caption ("Sumquill — Anna");
// the caption alone when no one has been chosen.
QString TitleWithPlayer(const QString& caption, const std::optional<Player>& player,
                        const LanguageLines& lines);

// What a screen reader says once a player is chosen ("Anna is playing.").
QString PlayerAnnouncement(const Player& player, const LanguageLines& lines);
