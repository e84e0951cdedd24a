// Making a written file durable: fsync(2) natively. In the browser edition the page's files live
// in memory and are kept in IndexedDB: a sync there waits until the page has saved them, so a
// saved score file outlives the tab closing right after.
#pragma once

namespace k2 {

// 0 when the file's data are kept, else -1 with errno set, as fsync(2).
int host_fsync(int fd);

}  // namespace k2
