#pragma once
// What the application meets where the machine lacks one of the services every
// backend has had from the start: a service that finds nothing, reads nothing
// and starts nothing, so that each caller takes its own "not there" path
// (no disks, no fans, no keys, not available) instead of stopping.
namespace Absent {
// The absent form of service T; defined for the original services only.
template <class T> T &service();
}   // namespace Absent
