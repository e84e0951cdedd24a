// The campaign's own texts when the data set brings none (the builder defines
// KORVEL2_HAVE_BEGINNERS_HINT and KORVEL2_HAVE_RANK_ENDINGS when assets/opponents/ holds
// beginners_hint.txt and the three rank_ending_*.txt): six lines of advice, and each rank's
// closing lines. Data only; ui/campaign shows them.
#pragma once

#include <array>
#include <string_view>

#include "opponent_profiles.hpp"

namespace k2 {

#ifdef KORVEL2_HAVE_BEGINNERS_HINT
inline constexpr std::string_view kCampaignHint = kBeginnersHint;
#else
inline constexpr std::string_view kCampaignHint =
    "Advice for beginners: you are the right player. Move with the keypad:\n"
    "8 up, 2 down, 4 left, 6 right (with the option -c+, the cursor keys).\n"
    "Hold your body to the right of the ball, between the ball and your goal.\n"
    "Hold Z to repel: the ball is pushed away from you, toward the left goal.\n"
    "Hold X to brake, so you stop where you want. Do not rely on attraction.\n"
    "Press any key to meet your first opponent.";
#endif

#ifdef KORVEL2_HAVE_RANK_ENDINGS
inline constexpr std::array<std::string_view, 3> kCampaignEndings = kRankEndings;
#else
inline constexpr std::array<std::string_view, 3> kCampaignEndings{{
    // easy: two lines
    "You have beaten every opponent of the easy rank.\n"
    "But the battles until now were only a preparation: the normal rank awaits.",
    // normal: six lines
    "You have beaten every opponent of the normal rank.\n"
    "Well played: few players come this far.\n"
    "But be warned before you go on.\n"
    "The opponents of the hard rank are much stronger.\n"
    "They repel, brake and wait for your mistakes.\n"
    "Good luck.",
    // hard: seven lines
    "You have beaten the strongest opponent of all.\n"
    "Every stage of every rank is yours.\n"
    "The ladder has nothing left to teach you.\n"
    "Yet stronger opponents may still come:\n"
    "players who write their own programs in kordal.\n"
    "Perhaps the next one will be yours.\n"
    "Thank you for playing KORVEL II.",
}};
#endif

}  // namespace k2
