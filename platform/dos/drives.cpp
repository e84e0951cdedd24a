#include "platform/dos/drives.hpp"

#include "platform/dos/host_files.hpp"
#include "shell/context.hpp"

namespace k2 {

namespace {

bool negligible(const Context& ctx, int drive) {
    return drive >= 0 && drive < kDriveCount && (ctx.settings.negligible_drives >> drive & 1u);
}

}  // namespace

bool drive_root_exists(const Context& ctx, int drive) { return drive_root_accessible(ctx.files, drive); }

bool drive_ready(Context& ctx, char letter) {
    int drive = -1;
    if (letter >= 'a' && letter <= 'z') drive = letter - 'a';
    else if (letter >= 'A' && letter <= 'Z') drive = letter - 'A';
    if (drive < 0 || negligible(ctx, drive)) return false;
    const int remembered = current_drive(ctx.files);
    bool ready = false;
    if (select_drive(ctx.files, drive) && current_drive(ctx.files) == drive) ready = drive_root_exists(ctx, drive);
    select_drive(ctx.files, remembered);
    return ready;
}

bool drive_selectable(Context& ctx, int drive) {
    if (negligible(ctx, drive)) return false;
    const int remembered = current_drive(ctx.files);
    const bool became = select_drive(ctx.files, drive) && current_drive(ctx.files) == drive;
    if (became) select_drive(ctx.files, remembered);
    return became;
}

int count_drives(Context& ctx, int n) {
    int count = 0;
    for (int d = 0; d < n && d < kDriveCount; ++d)
        if (drive_selectable(ctx, d)) ++count;
    return count;
}

int drives_to_scan(Context& ctx, int n) {
    const int remembered = current_drive(ctx.files);
    int counted = 0;
    int tried = 0;
    while (counted < n && tried < kDriveCount) {
        if (select_drive(ctx.files, tried)) ++counted;
        ++tried;
    }
    select_drive(ctx.files, remembered);
    return tried + 1;
}

}  // namespace k2
