/*
 * Finds out which drives can be used by trying to select them. Since a trial changes the current
 * drive, the routines that make one remember it first and select it again afterwards. Drives set
 * in the negligible mask are refused before a trial, except in the scan count, which takes no
 * mask.
 */
#include "platform/dos/drives.hpp"

#include "platform/dos/host_files.hpp"

namespace k2 {

namespace {

bool negligible(uint32_t negligible_drives, int drive) {
    // The range test comes first, as shifting a 32-bit value by a negative count or by 32 or more
    // is undefined. Mask 4 marks drive 2, which is C.
    return drive >= 0 && drive < kDriveCount && (negligible_drives >> drive & 1u);
}

}  // namespace

bool drive_root_exists(const HostFiles& files, int drive) { return drive_root_accessible(files, drive); }

bool drive_ready(HostFiles& files, uint32_t negligible_drives, char letter) {
    int drive = -1;
    if (letter >= 'a' && letter <= 'z') drive = letter - 'a';
    else if (letter >= 'A' && letter <= 'Z') drive = letter - 'A';
    if (drive < 0 || negligible(negligible_drives, drive)) return false;
    const int remembered = current_drive(files);
    bool ready = false;
    if (select_drive(files, drive) && current_drive(files) == drive) ready = drive_root_exists(files, drive);
    select_drive(files, remembered);
    return ready;
}

bool drive_selectable(HostFiles& files, uint32_t negligible_drives, int drive) {
    if (negligible(negligible_drives, drive)) return false;
    const int remembered = current_drive(files);
    const bool became = select_drive(files, drive) && current_drive(files) == drive;
    if (became) select_drive(files, remembered);
    return became;
}

int count_drives(HostFiles& files, uint32_t negligible_drives, int n) {
    int count = 0;
    for (int d = 0; d < n && d < kDriveCount; ++d)
        if (drive_selectable(files, negligible_drives, d)) ++count;
    return count;
}

int drives_to_scan(HostFiles& files, int n) {
    const int remembered = current_drive(files);
    int counted = 0;
    int tried = 0;
    while (counted < n && tried < kDriveCount) {
        if (select_drive(files, tried)) ++counted;
        ++tried;
    }
    select_drive(files, remembered);
    // If drives 0 and 2 can be selected and 1 cannot, n = 2 ends with tried at 3 and gives 4.
    return tried + 1;
}

}  // namespace k2
