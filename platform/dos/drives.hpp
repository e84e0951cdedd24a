// The drive services of the player selection over the host drive map: which drives exist, can
// be selected and are ready. A drive whose bit is set in negligible_drives (bit n for drive
// 'a' + n) counts as absent. On
// this host probing a drive never raises a critical error: a drive without a readable root is
// simply not ready.
#pragma once

#include <cstdint>

namespace k2 {

struct HostFiles;

bool drive_root_exists(const HostFiles& files, int drive);   // drive 0 = A
// A letter of a drive that is not negligible and whose root can be read once selected; the
// current drive is put back.
bool drive_ready(HostFiles& files, uint32_t negligible_drives, char letter);
// A drive that is not negligible and can be made current; the current drive is put back.
bool drive_selectable(HostFiles& files, uint32_t negligible_drives, int drive);
// How many of the drives 0 to n - 1 are not negligible and selectable.
int count_drives(HostFiles& files, uint32_t negligible_drives, int n);
// Selects the drives from A on until n could be selected or all 26 were tried; puts the
// current drive back and returns the number of letters tried plus one.
int drives_to_scan(HostFiles& files, int n);

}  // namespace k2
