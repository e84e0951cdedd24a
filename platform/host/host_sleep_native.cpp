/*
 * Blocks only the calling thread; other threads keep running meanwhile.
 */
#include <chrono>
#include <thread>

#include "platform/host/host_sleep.hpp"

namespace k2 {

void host_sleep(int64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

}  // namespace k2
