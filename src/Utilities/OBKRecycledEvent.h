#pragma once

#include <QtCore/QEvent>

#include <cstddef>

// A posted event whose memory is kept for the next one. Qt deletes a posted event after delivering
// it, so a sender that posts one per message (a joystick at 200 Hz) would otherwise allocate on
// every message; these blocks go back to a small shared free list instead of the heap.
class OBKRecycledEvent : public QEvent
{
public:
    using QEvent::QEvent;

    static void *operator new(std::size_t size);
    static void operator delete(void *block, std::size_t size) noexcept;

    // Blocks waiting on the free list.
    static std::size_t keptBlockCount();
};
