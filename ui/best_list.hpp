// The best-players screens: a rank's list of ten on the text screen (over the best-players
// picture when asked), the name entry of a new record, and the Record entry of the main menu
// that shows the three ranks' lists in turn.
#pragma once

#include <string>

namespace k2 {

struct Context;

// Shows best[0..9] of the rank in settings.rank, the new record in red; then the name entry.
void show_best_list(Context& ctx, bool with_picture);

// The name of the new record among best[0..9], typed on its row: ASCII characters up to 10
// bytes, BS or CTRL+H removes the last one, HOME/CLR empties the name, the cursor keys offer
// the names of the list in turn, RETURN (or ESC) ends. Without a new record, waits for a key.
void name_entry(Context& ctx);

// The end of a campaign: the rank's list loaded, the new record sorted in, the list shown (with
// the name entry when the record made the ten) and saved.
void record_campaign_result(Context& ctx);

// The Record entry: the lists of the easy, normal and hard ranks, one after the other, each
// until a key; ESC held then stops. settings.rank is left at the last rank shown, or 3.
void show_records(Context& ctx);

}  // namespace k2
